// The hand-over of triggers to the GUI thread: a trigger of the audio thread (or any thread
// without the GUI lock) waits in the component's queue and is delivered on the GUI thread's next
// pass, each one, in the order the triggers came; a trigger of a holder of the GUI lock runs
// after those waiting; a full queue refuses the newest.

#include "../graph/GraphFixture.h"

#include "engine/GuiThreadHandOver.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Carries its triggers out on the GUI thread, recording each input delivered there.
class HandedOverInst : public RecordingInst
{
public:
    explicit HandedOverInst(CInstCustom* parent) : RecordingInst(parent, 4, 0, kCtTrigger) {}

    void L2R_TriggerId(int32_t passId, int index) override
    {
        if (m_handOver.Defer(*this, index))
            return;
        delivered.push_back(index);
        RecordingInst::L2R_TriggerId(passId, index);
    }

    CGuiThreadHandOver m_handOver;
    std::vector<int> delivered;
};

class GuiThreadHandOverTest : public ::testing::Test
{
protected:
    GuiThreadHandOverTest()
        : m_schematic(m_clock, std::make_unique<platform::ManualTimer>()),
          m_component(new HandedOverInst(m_schematic.root))
    {
        m_schematic.root->m_content->AddComponent(m_component);
    }

    // The triggers, one after the other, on an audio thread of the test's own.
    void TriggerOnAudioThread(const std::vector<int>& inputs)
    {
        std::thread audio(
            [&]
            {
                platform::AudioThreadScope scope;
                for (int input : inputs)
                    m_component->L2R_TriggerId(m_component->NewPassId(), input);
            });
        audio.join();
    }

    // The GUI thread's next pass of the engine's GUI queue.
    void RunGuiPass()
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        m_schematic.synth.m_scheduler->RunDueGuiEvents();
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    TestSchematic m_schematic;
    HandedOverInst* m_component;
};

TEST_F(GuiThreadHandOverTest, EveryTriggerOfAnotherThreadArrivesOnTheGuiThreadInTheOrderItCame)
{
    // Stop, then play; then two pauses, which toggle twice.
    TriggerOnAudioThread({3, 1, 2, 2});
    EXPECT_TRUE(m_component->delivered.empty()) << "nothing runs on the audio thread";
    RunGuiPass();
    EXPECT_EQ(m_component->delivered, (std::vector<int>{3, 1, 2, 2}));
    // Each with a pass id of its own.
    ASSERT_EQ(m_component->triggers.size(), 4u);
    for (size_t i = 1; i < m_component->triggers.size(); ++i)
        EXPECT_NE(m_component->triggers[i].passId, m_component->triggers[i - 1].passId);
    RunGuiPass();
    EXPECT_EQ(m_component->delivered.size(), 4u);
}

TEST_F(GuiThreadHandOverTest, ATriggerOfTheGuiThreadRunsAfterThoseWaiting)
{
    TriggerOnAudioThread({1, 3});
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        m_component->L2R_TriggerId(m_component->NewPassId(), 2);
    }
    EXPECT_EQ(m_component->delivered, (std::vector<int>{1, 3, 2}));
    RunGuiPass();
    EXPECT_EQ(m_component->delivered, (std::vector<int>{1, 3, 2}));
}

TEST_F(GuiThreadHandOverTest, TheGuiThreadOutsideAPassLeavesTheWaitingTriggersToTheGuiLock)
{
    // Between its passes the GUI thread holds no GUI lock, and a holder of it may deliver the
    // queue meanwhile: the queue has one reader at a time, the holder of the GUI lock.
    platform::GuiThread::Get().PostOutsidePass(
        [this]
        {
            TriggerOnAudioThread({1, 3});
            m_component->L2R_TriggerId(m_component->NewPassId(), 2);
        });
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(m_component->delivered, (std::vector<int>{2}));
    RunGuiPass();
    EXPECT_EQ(m_component->delivered, (std::vector<int>{2, 1, 3}));
}

TEST_F(GuiThreadHandOverTest, AFullQueueRefusesTheNewestAndTheRestArrive)
{
    std::vector<int> inputs(CGuiThreadHandOver::kRoom + 10, 1);
    inputs.back() = 2;
    TriggerOnAudioThread(inputs);
    RunGuiPass();
    ASSERT_EQ(m_component->delivered.size(), size_t(CGuiThreadHandOver::kRoom));
    EXPECT_EQ(m_component->delivered.back(), 1) << "the trigger past the room was refused";
    // Room again for the next ones.
    TriggerOnAudioThread({3});
    RunGuiPass();
    EXPECT_EQ(m_component->delivered.back(), 3);
}

} // namespace
