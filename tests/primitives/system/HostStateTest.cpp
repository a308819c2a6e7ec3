// The offline and redraws-suspended components: the offline output follows the host's switch
// between offline and real-time processing, triggered exactly when it changes; redraws are
// suspended while a batch update runs.
#include "primitives/system/InstOfflineMode.h"

#include "engine/PlaybackInfo.h"
#include "engine/Synth.h"
#include "support/ComponentFixture.h"

#include <gtest/gtest.h>

namespace
{

class HostState : public ComponentFixture
{
protected:
    HostState()
    {
        ResetPlaybackInfo();
        NotifyPlaybackInfoListeners();
    }
    ~HostState() override { ResetPlaybackInfo(); }
};

TEST_F(HostState, OfflineTriggersExactlyWhenTheHostSwitches)
{
    auto* offline = Add<CInstOfflineMode>();
    RecordingInst* watcher = Watch(offline);
    EXPECT_FALSE(offline->R2L_GetBoolean(0, 0));
    const bool switches[] = {true, true, false, false, true};
    size_t expected = 0;
    bool previous = false;
    for (bool on : switches)
    {
        SetOfflineFlag(on);
        NotifyPlaybackInfoListeners();
        expected += on != previous;
        previous = on;
        EXPECT_EQ(watcher->triggers.size(), expected);
        EXPECT_EQ(offline->R2L_GetBoolean(0, 0), on);
    }
    // Detached it hears nothing; attached again it does.
    offline->Detach();
    SetOfflineFlag(false);
    NotifyPlaybackInfoListeners();
    EXPECT_EQ(watcher->triggers.size(), expected);
    offline->Attach();
    size_t attached = watcher->triggers.size();
    SetOfflineFlag(true);
    NotifyPlaybackInfoListeners();
    EXPECT_EQ(watcher->triggers.size(), attached + 1);
}

TEST_F(HostState, RedrawsAreSuspendedWhileABatchUpdateRuns)
{
    auto* suspended = Add<CInstRedrawsSuspended>();
    CSynth& synth = schematic.synth;
    EXPECT_FALSE(suspended->R2L_GetBoolean(0, 0));
    synth.BeginBatchUpdate(false, false, false);
    EXPECT_TRUE(suspended->R2L_GetBoolean(0, 0));
    synth.BeginBatchUpdate(false, false, false);
    synth.EndBatchUpdate(false, false, false, false);
    EXPECT_TRUE(suspended->R2L_GetBoolean(0, 0));
    synth.EndBatchUpdate(false, false, false, false);
    EXPECT_FALSE(suspended->R2L_GetBoolean(0, 0));
}

} // namespace
