/*
 * Checks a component that reports whether the engine plays, through a Boolean, a Value and a
 * Trigger output. The fixture links one recorder to each output; a test then changes the
 * transport, moves the manual clock, calls Tick or FireTrigger and counts what the recorders saw.
 * A transport change raises a flag that the next tick consumes, and a tick that finds the
 * transport stopped notes the time, which FireTrigger later holds against the clock.
 */
#include "../graph/GraphFixture.h"

#include "engine/CentralTicker.h"
#include "engine/InstIsPlayingBool.h"
#include "engine/TimedEventScheduler.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

using TenMillisecondTicker = CentralTicker<IWindowsTicker<10>>;

// An engine on a manual clock and timer, with the GUI loop in manual mode, and an is-playing
// component whose outputs are recorded.
class IsPlayingBool : public ::testing::Test
{
protected:
    IsPlayingBool()
    {
        // The clock, the GUI scope and the engine are members and already built here. The
        // component is not, so whatever it registers comes after the reset.
        platform::ResetProcessState();
        root = new CInstCustom(1, nullptr, {0, 0}, &synth);
        playing = new CInstIsPlayingBool(root, {0, 0});
        root->m_content->AddComponent(playing);
        for (int i = 0; i < 3; ++i)
        {
            // Each recorder takes its input type from the output it listens to, so sinks[i] always
            // belongs to output i.
            sinks[i] = new RecordingInst(root, 1, 0, playing->m_outputs[i]->GetType());
            root->m_content->AddComponent(sinks[i]);
            auto* link = new CLink(root);
            link->SetOutConnector(playing->m_outputs[i]);
            link->SetInConnector(sinks[i]->m_inputs[0]);
            root->m_content->AddLink(link);
        }
    }
    ~IsPlayingBool() override
    {
        // The engine is a member and outlives this body, so the component can still take itself
        // off the engine's playing list while it is destroyed.
        delete root;
        platform::ResetProcessState();
    }

    std::vector<IIsPlayingComponent*>& PlayingList()
    {
        return synth.m_settings->m_playingComponents;
    }
    bool IsListed()
    {
        auto& list = PlayingList();
        return std::find(list.begin(), list.end(), playing) != list.end();
    }
    size_t TickerEntries() { return TenMillisecondTicker::Get().CountRegistrations(playing); }
    size_t Triggers(int output) { return sinks[output]->triggers.size(); }

    // The order of these three matters: the scope and the engine hold on to the clock, so it is
    // built first and destroyed last.
    platform::ManualClock clock{10000};
    platform::ManualGuiThreadScope scope{clock};
    CSynth synth{clock, std::make_unique<platform::ManualTimer>()};
    CInstCustom* root = nullptr;
    CInstIsPlayingBool* playing = nullptr;
    RecordingInst* sinks[3] = {};
};

TEST_F(IsPlayingBool, HasBooleanValueAndTriggerOutputs)
{
    ASSERT_EQ(playing->m_outputs.size(), 3u);
    EXPECT_EQ(playing->m_outputs[0]->GetType(), kCtBoolean);
    EXPECT_EQ(playing->m_outputs[1]->GetType(), kCtValue);
    EXPECT_EQ(playing->m_outputs[2]->GetType(), kCtTrigger);
    EXPECT_TRUE(playing->m_inputs.empty());
    EXPECT_EQ(playing->GetName(), "");
}

TEST_F(IsPlayingBool, JoinsThePlayingListAndTheTickerWithItsEngine)
{
    EXPECT_TRUE(IsListed());
    EXPECT_EQ(TickerEntries(), 1u);
    playing->Detach();
    EXPECT_FALSE(IsListed());
    EXPECT_EQ(TickerEntries(), 0u);
    playing->Attach();
    EXPECT_TRUE(IsListed());
    EXPECT_EQ(TickerEntries(), 1u);
    // The notice pair OnDetach and OnAttach has the same effect on the list as Detach and Attach.
    playing->OnDetach();
    EXPECT_FALSE(IsListed());
    EXPECT_EQ(TickerEntries(), 0u);
    playing->OnAttach();
    EXPECT_TRUE(IsListed());
}

TEST_F(IsPlayingBool, LeavesThePlayingListWhenDestroyed)
{
    // Never added to the root's content: being built with a parent that has an engine is enough to
    // join the list.
    auto* other = new CInstIsPlayingBool(root, {0, 0});
    EXPECT_EQ(PlayingList().size(), 2u);
    delete other;
    EXPECT_EQ(PlayingList().size(), 1u);
    EXPECT_EQ(TenMillisecondTicker::Get().CountRegistrations(other), 0u);
}

TEST_F(IsPlayingBool, WithoutEngineItJoinsNothingAndReadsFalse)
{
    CInstIsPlayingBool loose(nullptr, {0, 0});
    EXPECT_EQ(TenMillisecondTicker::Get().CountRegistrations(&loose), 0u);
    // Without an engine Tick returns with the flag still raised, which the last check of this test
    // relies on.
    loose.SetPlayingChanged();
    loose.Tick();
    loose.FireTrigger();
    EXPECT_FALSE(loose.R2L_GetBoolean(0, 0));
    EXPECT_TRUE(loose.m_changed.load());
}

TEST_F(IsPlayingBool, BooleanOutputFiresOnTheTickAfterAChange)
{
    EXPECT_FALSE(playing->R2L_GetBoolean(0, 0));
    playing->Tick();
    EXPECT_EQ(Triggers(0), 0u);
    synth.m_settings->SetPlaying(true);
    EXPECT_TRUE(playing->m_changed.load());
    // The getter reads the new state at once; only the trigger waits for the tick.
    EXPECT_TRUE(playing->R2L_GetBoolean(0, 0));
    playing->Tick();
    EXPECT_EQ(Triggers(0), 1u);
    EXPECT_FALSE(playing->m_changed.load());
    playing->Tick();
    EXPECT_EQ(Triggers(0), 1u);
    // The ticker does it every 10 ms.
    synth.m_settings->SetPlaying(false);
    // The clock has to move before the loop is pumped, or no tick is due yet.
    clock.Advance(10);
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(Triggers(0), 2u);
}

TEST_F(IsPlayingBool, TheValueOutputReceivesTheStateAsAnEvent)
{
    synth.m_settings->SetPlaying(true);
    // The engine's timer is manual and nothing fires it here, so the event stays in the queue to
    // be counted.
    EXPECT_EQ(synth.m_scheduler->GetAudioQueueSize(), 1u);
}

TEST_F(IsPlayingBool, StopTickIsNotedOnlyWhenTheTransportStopped)
{
    synth.m_settings->SetPlaying(true);
    clock.Set(20000);
    playing->Tick();
    EXPECT_EQ(playing->m_stopTick.load(), 0u);
    synth.m_settings->SetPlaying(false);
    // The transport stopped while the clock stood at 20000, yet 30000 is stored: the stop time is
    // that of the tick that noticed it.
    clock.Set(30000);
    playing->Tick();
    EXPECT_EQ(playing->m_stopTick.load(), 30000u);
}

TEST_F(IsPlayingBool, TriggerOutputWaitsOutTheStopGuard)
{
    synth.m_settings->SetPlaying(true);
    playing->Tick();
    synth.m_settings->SetPlaying(false);
    clock.Set(50000);
    playing->Tick();
    struct Case
    {
        uint32_t now;
        size_t triggers;
    };
    // The counts are running totals. The stop was noted at 50000, so 50100 is 100 ms later and
    // still held back, while 50101 is the first time let through.
    const Case cases[] = {{50000, 0}, {50050, 0}, {50100, 0}, {50101, 1}, {51000, 2}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.now);
        clock.Set(test.now);
        playing->FireTrigger();
        EXPECT_EQ(Triggers(2), test.triggers);
    }
}

TEST_F(IsPlayingBool, StopGuardHoldsAcrossTheWrapOfTheTickCount)
{
    synth.m_settings->SetPlaying(true);
    playing->Tick();
    synth.m_settings->SetPlaying(false);
    clock.Set(0xFFFFFFF0u);
    playing->Tick();
    // From 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms, across the wrap, so the guard holds. At 0x60 it
    // is 0x70, or 112 ms, and the trigger passes.
    clock.Set(0x00000010u);
    playing->FireTrigger();
    EXPECT_EQ(Triggers(2), 0u);
    clock.Set(0x00000060u);
    playing->FireTrigger();
    EXPECT_EQ(Triggers(2), 1u);
}

TEST_F(IsPlayingBool, EngineTriggersEveryPlayingComponent)
{
    // No stop has been noted, so the stop time is still 0 and the clock must stand more than 100
    // ms past it for the trigger to pass.
    clock.Set(60000);
    synth.m_settings->TriggerPlayingComponents();
    EXPECT_EQ(Triggers(2), 1u);
}

} // namespace
