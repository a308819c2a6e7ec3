// A plug-in made from a stored schematic whose bypass switch triggers a redraw component: the
// host switches the bypass on its audio thread, and the redraw waits for the GUI thread's next
// tick instead of running there and then, once per value.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "engine/AudioEngineLock.h"
#include "engine/InstDrawRedraw.h"
#include "engine/InstPresetManager.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/vst/VstAbi.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/system/InstPresetBypass.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform::vst;

namespace
{

constexpr int kPresetAfterChangeOutput = 2;
constexpr int kRedrawTriggerInput = 1;

std::vector<uint8_t> BuildBypassSchematic()
{
    SchematicBuilder schematic("Bypass redraw");
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2.0f, 2.0f, "Presets");
    CInst* bypass = schematic.Add(CInstPresetBypass::kTypeId, 10.0f, 2.0f, "Bypass");
    CInst* redraw = schematic.Add(CInstDrawInvalidate::kTypeId, 20.0f, 2.0f, "Redraw");
    schematic.Link(manager->GetOutput(0), bypass->GetInput(0));
    schematic.Link(bypass->GetOutput(kPresetAfterChangeOutput),
                   redraw->GetInput(kRedrawTriggerInput));
    schematic.header.m_uniqueId = "VmBr";
    schematic.header.m_effectName = "Bypass Redraw";
    schematic.header.m_programCount = 1;
    return schematic.Save({manager->GetIndex()});
}

class PluginBypassRedraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVst2App::Get().StartFromSchematic(BuildBypassSchematic(), "/plugins/BypassRedraw.so");
    }
    void TearDown() override
    {
        if (m_effect != nullptr)
            Dispatch(m_effect, effClose);
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    // The redraw component of the plug-in's own graph.
    CInstDrawRedraw* FindRedraw()
    {
        auto* plugin = static_cast<CVst2Plugin*>(m_effect->object);
        for (CInst* component : plugin->GetRootModule()->m_content->m_components)
            if (auto* redraw = dynamic_cast<CInstDrawRedraw*>(component))
                return redraw;
        return nullptr;
    }

    // One pass of the GUI thread after the central tickers' period.
    void NextTick()
    {
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
};

} // namespace

TEST_F(PluginBypassRedraw, TheHostsBypassOnTheAudioThreadLeavesTheRedrawToTheNextTick)
{
    m_effect = CreateVst2Effect(&VersionOnlyHost);
    ASSERT_NE(m_effect, nullptr);
    Dispatch(m_effect, effOpen);
    Dispatch(m_effect, effMainsChanged, 0, 1);
    CInstDrawRedraw* redraw = FindRedraw();
    ASSERT_NE(redraw, nullptr);

    // The host's audio thread: it renders, then switches the bypass on and off again.
    bool pendingAfterOn = false;
    bool pendingAfterOff = false;
    bool flagLeftRaised = true;
    std::thread audio(
        [&]
        {
            float left[64] = {}, right[64] = {};
            float* outputs[] = {left, right};
            m_effect->processReplacing(m_effect, nullptr, outputs, 64);
            // Switched at once, not kept for the next block while the engine's timer holds the
            // engine.
            AudioEngineGuard engine;
            EXPECT_EQ(Dispatch(m_effect, effSetBypass, 0, 1), 1);
            pendingAfterOn = redraw->m_redrawPending.load();
            EXPECT_EQ(Dispatch(m_effect, effSetBypass, 0, 0), 1);
            pendingAfterOff = redraw->m_redrawPending.load();
            flagLeftRaised = platform::GetProcessState().hostEvent.load();
        });
    audio.join();
    EXPECT_TRUE(pendingAfterOn) << "the redraw ran on the audio thread";
    EXPECT_TRUE(pendingAfterOff);
    EXPECT_FALSE(flagLeftRaised);

    // The two switches cost one redraw, taken by the GUI thread's next tick.
    NextTick();
    EXPECT_FALSE(redraw->m_redrawPending.load());
}
