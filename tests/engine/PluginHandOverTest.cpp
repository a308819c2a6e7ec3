// Triggers that a host parameter fires on the host's audio thread, which holds the audio mutex
// for the value, for work the GUI thread owns: the thread hands each over and goes on, never
// waiting for the GUI lock (which an editor call may hold while it waits for the audio mutex),
// and the GUI thread carries it out: a Bitmap file's paste from the clipboard, a drop list's
// menu and the mouse capture.

#include "HostParameterTriggers.h"
#include "StoredPluginFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenResponder.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstGuiDropList.h"
#include "primitives/gui/InstMouseCapture.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

using namespace platform::vst;
using namespace host_parameter;

namespace plugin_hand_over
{

using PluginHandOver = StoredPluginTest;

// A component whose trigger reaches what the GUI thread owns, fired on the audio thread.
struct GuiWorkCase
{
    const char* name;
    int16_t typeId;
    int input;
    // Links what the component needs beside the trigger.
    std::function<void(SchematicBuilder&, CInst& component, CInstModuleGui& panel)> build;
    // Whether the GUI thread carried the trigger out.
    std::function<bool(CInst& component)> done;
    // Undoes, as the GUI thread, what the load's first values did.
    std::function<void(CInst& component)> reset;
};

class GuiWorkFromTheAudioThread : public PluginHandOver,
                                  public ::testing::WithParamInterface<GuiWorkCase>
{
};

TEST_P(GuiWorkFromTheAudioThread, NeverWaitsForTheGuiLockAndTheGuiThreadDoesTheWork)
{
    const GuiWorkCase& test = GetParam();
    {
        SchematicBuilder schematic("Gui work");
        const std::vector<CInst*> parameters = AddHostParameters(schematic, 1);
        auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 40, 2));
        panel->SetPanelArea(false, {0.0f, 0.0f, 20.0f, 10.0f});
        CInst* component = schematic.Add(test.typeId, 30, 2, "Under test");
        ASSERT_NE(component, nullptr);
        test.build(schematic, *component, *panel);
        schematic.Link(parameters[0]->GetOutput(0), component->GetInput(test.input));
        schematic.header.m_isSynth = 1;
        schematic.header.m_uniqueId = "VmHg";
        schematic.header.m_effectName = "Gui Work";
        Open(schematic.Save({0}), true);
    }
    Dispatch(m_effect, effMainsChanged, 0, 1);
    CInst* component = nullptr;
    for (CInst* inst : m_plugin->GetRootModule()->m_content->m_components)
        if (inst->GetTypeId() == test.typeId)
            component = inst;
    ASSERT_NE(component, nullptr);
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        test.reset(*component);
    }
    ASSERT_FALSE(test.done(*component));
    const std::unique_ptr<platform::Bitmap> picture =
        std::make_unique<platform::Bitmap>(4, 3, platform::kPixelFormat32bppArgb);
    platform::SetClipboardBitmap(*picture);
    // An editor call of the host's user-interface thread holds the GUI lock, as the editor's
    // opening does while it waits for the audio mutex.
    EXPECT_TRUE(FinishesWhileHeld(platform::GuiThread::Get().GetGuiMutex(),
                                  [&] { FireOnAudioThread(m_effect, {0}); }))
        << "the audio thread waited for the GUI lock";
    EXPECT_FALSE(test.done(*component)) << "the audio thread did the GUI thread's work";
    NextTick();
    EXPECT_TRUE(test.done(*component));
}

INSTANTIATE_TEST_SUITE_P(
    Components, GuiWorkFromTheAudioThread,
    ::testing::Values(
        GuiWorkCase{"BitmapPaste", CInstBitmapFile::kTypeId, 2,
                    [](SchematicBuilder&, CInst&, CInstModuleGui&) {},
                    [](CInst& component)
                    { return static_cast<CInstBitmapFile&>(component).GetItem() != nullptr; },
                    [](CInst& component) { component.L2R_TriggerId(component.NewPassId(), 3); }},
        GuiWorkCase{
            "DropListMenu", CInstGuiDropList::kTypeId, 4,
            [](SchematicBuilder& schematic, CInst& component, CInstModuleGui& panel)
            {
                schematic.Link(panel.GetOutput(0), component.GetInput(0));
                schematic.Link(AddEdit(schematic, CInstAllEdit::kStringTypeId, 24, 12, "One, Two")
                                   ->GetOutput(0),
                               component.GetInput(3));
                platform::OffscreenResponder::Get().Reset();
            },
            [](CInst&) { return !platform::OffscreenResponder::Get().TakeShownMenus().empty(); },
            [](CInst&) { platform::OffscreenResponder::Get().TakeShownMenus(); }},
        GuiWorkCase{"MouseCapture", CInstMouseCapture::kTypeId, 1,
                    [](SchematicBuilder& schematic, CInst& component, CInstModuleGui& panel)
                    { schematic.Link(panel.GetOutput(0), component.GetInput(0)); },
                    [](CInst& component)
                    { return static_cast<CInstMouseCapture&>(component).m_capturing; },
                    [](CInst& component) { component.L2R_TriggerId(component.NewPassId(), 2); }}),
    [](const ::testing::TestParamInfo<GuiWorkCase>& info) { return std::string(info.param.name); });

} // namespace plugin_hand_over
