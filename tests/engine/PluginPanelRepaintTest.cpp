// A plug-in whose front panel is filled red, and whose root module holds a value edit that
// receives values: the edit's own repaint requests concern the root module's schematic, which
// the plug-in's window does not show, and leave the panel as a full repaint draws it.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/sys/GuiThread.h"
#include "platform/vst/VstAbi.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstBrush.h"
#include "primitives/gui/InstViewShapes.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform::vst;

namespace
{

constexpr uint32_t kPanelRed = 0xFFE01010;
constexpr float kPanelZoom = 4.0f;
constexpr float kPanelWidth = 40.0f;
constexpr float kPanelHeight = 30.0f;

CInstAllEdit* AddPanelFloat(SchematicBuilder& schematic, float x, float y, const std::string& text,
                            const std::string& label = {})
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kFloatTypeId, x, y, label));
    edit->SetDisplayText(text);
    return edit;
}

// The panel is one red rectangle over its whole area. The root module's value edits stand
// where, in the root module's own view, the panel lies in the window.
std::vector<uint8_t> BuildRedPanelSchematic()
{
    SchematicBuilder schematic("Root");
    schematic.header.m_zoom = kPanelZoom;
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 2, 2));
    panel->SetPanelArea(false, {0.0f, 0.0f, kPanelWidth, kPanelHeight});
    CInst* rectangle = schematic.Add(CInstViewDrawRect::kTypeId, 50, 2);
    schematic.Link(panel->GetOutput(0), rectangle->GetInput(0));
    auto* area = schematic.Add<CInstAreaFromFloat>(60, 2);
    // A little larger than the panel: no edge of it shows.
    const char* values[] = {"-1", "-1", "42", "32"};
    for (int i = 0; i < 4; ++i)
        schematic.Link(AddPanelFloat(schematic, 70, 2 + 4.0f * float(i), values[i])->GetOutput(0),
                       area->GetInput(i));
    schematic.Link(area->GetOutput(0), rectangle->GetInput(1));
    auto* brush = schematic.Add<CInstBrushSolid>(40, 20);
    auto red = std::make_shared<CPaintTool>();
    red->FromColor(kPanelRed);
    brush->m_paintTool.Put(red);
    schematic.Link(brush->GetOutput(0), rectangle->GetInput(2));

    CInstAllEdit* source = AddPanelFloat(schematic, 14, 14, "0", "Source");
    CInstAllEdit* shown = AddPanelFloat(schematic, 20, 20, "0", "Shown");
    schematic.Link(source->GetOutput(0), shown->GetInput(0));

    schematic.header.m_uniqueId = "VmPr";
    schematic.header.m_effectName = "Panel Repaint";
    return schematic.Save();
}

class PluginPanelRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildRedPanelSchematic(), "/plugins/PanelRepaint.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        m_plugin = static_cast<CVst2Plugin*>(m_effect->object);
        // The root module's own view scrolled and zoomed as the window's.
        CInstCustom* root = m_plugin->GetRootModule();
        const CInstCustom* container = root->GetParent();
        root->m_zoom = container->m_zoom;
        root->m_viewOriginX = container->m_viewOriginX;
        root->m_viewOriginY = container->m_viewOriginY;
        for (CInst* component : root->m_content->m_components)
            if (component->GetLabel() == "Source")
                m_source = static_cast<CInstAllEdit*>(component);
        ASSERT_NE(m_source, nullptr);
        ASSERT_EQ(Dispatch(m_effect, effEditOpen, 0, 0, reinterpret_cast<void*>(intptr_t(0x5151))),
                  1);
        m_window = m_plugin->GetSchematicWnd();
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        if (m_effect != nullptr)
        {
            Dispatch(m_effect, effEditClose);
            Dispatch(m_effect, effClose);
        }
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    std::vector<uint32_t> Screen() const
    {
        const platform::Bitmap& surface = m_window->GetSurface();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < surface.GetHeight(); ++y)
            for (int32_t x = 0; x < surface.GetWidth(); ++x)
                pixels.push_back(surface.GetPixel(x, y) | 0xFF000000u);
        return pixels;
    }

    // The window once no picture drawn while the audio mutex was busy (an engine thread's
    // moment, which a paint does not wait for) waits for its redraw at a later flush.
    std::vector<uint32_t> SettledScreen()
    {
        CSynth* synth = m_plugin->GetSynth();
        EXPECT_TRUE(WaitFor(
            [&]
            {
                if (!synth->m_busyPaintRedraw.load() && !synth->m_redrawAllQueued.load())
                    return true;
                m_clock.Advance(10);
                platform::GuiThread::Get().Pump();
                return false;
            }));
        return Screen();
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
    CVst2Plugin* m_plugin = nullptr;
    CSchematicWnd* m_window = nullptr;
    CInstAllEdit* m_source = nullptr;
};

} // namespace

TEST_F(PluginPanelRepaint, ValuesGivenToAnEditOfTheRootModuleLeaveThePanelAsAFullRepaintDrawsIt)
{
    const std::vector<uint32_t> opened = SettledScreen();
    ASSERT_FALSE(opened.empty());
    ASSERT_EQ(std::count(opened.begin(), opened.end(), kPanelRed), int64_t(opened.size()))
        << "the panel does not fill the window red";

    for (const char* value : {"1.5", "-20", "300.25", "0.125"})
    {
        m_source->SetDisplayText(value);
        m_source->GetOutput(0)->L2R_TriggerId(m_source->NewPassId());
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }
    const std::vector<uint32_t> given = SettledScreen();

    m_window->RedrawAll(false);
    const std::vector<uint32_t> full = SettledScreen();
    ASSERT_EQ(given.size(), full.size());
    int32_t differing = 0;
    for (size_t i = 0; i < full.size(); ++i)
        differing += given[i] != full[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(std::count(given.begin(), given.end(), kPanelRed), int64_t(given.size()));
}
