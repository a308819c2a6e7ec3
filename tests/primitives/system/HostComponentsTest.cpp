// The plug-in folder, quit and redraw-limiter components.
#include "primitives/system/InstPluginFolder.h"
#include "primitives/system/InstRedrawLimiter.h"

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "platform/ProcessState.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

namespace
{

// As the first base, the manual GUI loop is built before the component fixture and goes after it.
class HostComponents : private ManualGuiLoop, public ComponentFixture
{
protected:
    ~HostComponents() override
    {
        // The run mode and the host-event flag belong to the process, so a value left behind would
        // reach later tests.
        SetRunMode(0);
        platform::GetProcessState().hostEvent = false;
    }
};

TEST_F(HostComponents, PluginFolderByRunMode)
{
    auto* folder = Add<CInstPluginFolder>();
    EXPECT_EQ(folder->R2L_GetString(0, 0), GetPreferences().m_vstSettings64.m_pluginsFolder);
    RecordingInst* text = Source(folder, 0, kCtString);
    text->stringValue = "/chosen/folder";
    EXPECT_EQ(folder->R2L_GetString(0, 0), "/chosen/folder");
    // In run mode 2 the library's own folder wins, even over the path still linked to the input.
    SetRunMode(2);
    EXPECT_EQ(folder->R2L_GetString(0, 0), GetDllFolder());

    // A trigger passes with its pass id.
    RecordingInst* watcher = Watch(folder);
    folder->L2R_TriggerId(77, 0);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].passId, 77);
}

TEST_F(HostComponents, QuitDoesNothingInThePlugin)
{
    auto* quit = Add<CInstQuitExe>();
    quit->L2R_TriggerId(1, 0);
    // Reaching this check is the real proof: a quit that took effect would have ended the test
    // process.
    EXPECT_EQ(quit->m_inputs.size(), 1u);
}

class RedrawLimiter : public HostComponents
{
protected:
    RedrawLimiter()
    {
        limiter = Add<CInstRedrawLimiter>();
        watcher = Watch(limiter);
    }
    void TriggerTimes(int count)
    {
        // Each trigger gets a new pass id, so the limiter sees separate passes.
        for (int i = 0; i < count; ++i)
            limiter->L2R_TriggerId(limiter->NewPassId(), 0);
    }

    CInstRedrawLimiter* limiter = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(RedrawLimiter, TenTriggersInOneTickGiveTwo)
{
    TriggerTimes(10);
    // The first trigger passes at once; the other nine merge into one held trigger, which the tick
    // releases, 1 + 1 = 2.
    EXPECT_EQ(watcher->triggers.size(), 1u);
    limiter->Tick();
    EXPECT_EQ(watcher->triggers.size(), 2u);
    // Nothing pending: the tick only unblocks, and the next trigger passes at once.
    limiter->Tick();
    EXPECT_EQ(watcher->triggers.size(), 2u);
    TriggerTimes(1);
    EXPECT_EQ(watcher->triggers.size(), 3u);
}

TEST_F(RedrawLimiter, HostChangesWaitForTheTick)
{
    platform::GetProcessState().hostEvent = true;
    TriggerTimes(3);
    // During a host event even the first trigger is held, and the three come out as one on the
    // tick.
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GetProcessState().hostEvent = false;
    limiter->Tick();
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

TEST_F(RedrawLimiter, BatchUpdatesLetTriggersThroughAndDropTheHeldOne)
{
    // The first passes and the second is held, so the tick below has something to drop.
    TriggerTimes(2);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    schematic.synth.m_batchNesting = 1;
    limiter->Tick();
    EXPECT_EQ(watcher->triggers.size(), 1u);
    TriggerTimes(2);
    // With the batch open both triggers pass unheld, 1 + 2 = 3.
    EXPECT_EQ(watcher->triggers.size(), 3u);
    schematic.synth.m_batchNesting = 0;
}

TEST_F(RedrawLimiter, AProgramSwitchLetsEveryTriggerThroughAndHoldsNone)
{
    schematic.synth.m_settings->m_programChanging = true;
    platform::GetProcessState().hostEvent = true;
    TriggerTimes(3);
    // Both flags are set, and the program switch wins over the host event that would hold the
    // triggers.
    EXPECT_EQ(watcher->triggers.size(), 3u);
    limiter->Tick();
    EXPECT_EQ(watcher->triggers.size(), 3u);
    schematic.synth.m_settings->m_programChanging = false;
    platform::GetProcessState().hostEvent = false;
    // Back to one trigger per tick.
    TriggerTimes(2);
    // One of the two passes and the other is held, 3 + 1 = 4.
    EXPECT_EQ(watcher->triggers.size(), 4u);
}

// Without a parent there is no engine to reach, and the test passes if neither call crashes.
TEST(RedrawLimiterWithoutEngine, PassesNothing)
{
    CInstRedrawLimiter limiter(nullptr, {0, 0});
    limiter.L2R_TriggerId(1, 0);
    limiter.Tick();
    SUCCEED();
}

} // namespace
