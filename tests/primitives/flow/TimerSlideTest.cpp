// The timer and the slide on the GUI loop in manual mode with a test clock: periods, starts
// and stops, queued ticks, the slide's steps and its exact landing, unlinking and detaching,
// and a start from another thread.

#include "graph/GraphFixture.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "primitives/flow/InstCustomTimer.h"
#include "primitives/flow/InstFloatSlide.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace
{

class TimerBench : public ::testing::Test
{
protected:
    template <typename T> T* Make(int outputType)
    {
        auto* component = static_cast<T*>(CreateInstById(T::kTypeId, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(component);
        sink = schematic.Add(1, 0, outputType);
        schematic.Link(component, 0, sink, 0);
        return component;
    }
    RecordingInst* Source(CInst* component, int input, int type)
    {
        RecordingInst* source = schematic.Add(0, 1, type);
        schematic.Link(source, 0, component, input);
        return source;
    }
    // Deletes the source's link, as the user does, so the slide hears of the link change.
    static void Unlink(RecordingInst* source)
    {
        CLink* link = source->m_outputs[0]->GetLinks().front();
        link->Disconnect(true);
        link->Delete();
    }
    // Moves the clock and runs one pass of the GUI loop; the sink's trigger count after it.
    size_t Run(uint32_t milliseconds)
    {
        clock.Advance(milliseconds);
        platform::GuiThread::Get().Pump();
        return sink->triggers.size();
    }

    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    TestSchematic schematic;
    RecordingInst* sink = nullptr;
};

TEST_F(TimerBench, PeriodZeroNeverTicksUntilAPeriodArrives)
{
    auto* timer = Make<CInstCustomTimer>(kCtTrigger);
    RecordingInst* period = Source(timer, CInstCustomTimer::kPeriod, kCtInt);
    timer->L2R_TriggerId(1, CInstCustomTimer::kStart);
    EXPECT_TRUE(timer->m_active);
    EXPECT_EQ(Run(1000), 0u);
    period->intValue = 250;
    timer->L2R_TriggerId(2, CInstCustomTimer::kPeriod);
    EXPECT_EQ(Run(100), 0u);
    EXPECT_EQ(Run(150), 1u);
    EXPECT_EQ(Run(250), 2u);
    EXPECT_NE(sink->triggers[0].passId, sink->triggers[1].passId);
}

TEST_F(TimerBench, StopBeforeAQueuedTickFiresNothing)
{
    auto* timer = Make<CInstCustomTimer>(kCtTrigger);
    Source(timer, CInstCustomTimer::kPeriod, kCtInt)->intValue = 10;
    timer->L2R_TriggerId(1, CInstCustomTimer::kStart);
    EXPECT_EQ(Run(10), 1u);
    clock.Advance(10); // a tick is due
    timer->L2R_TriggerId(2, CInstCustomTimer::kStop);
    EXPECT_EQ(Run(0), 1u);
    EXPECT_EQ(Run(50), 1u);
    EXPECT_FALSE(timer->m_active);
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
}

TEST_F(TimerBench, DetachAndTheCloseNoticeStopTheTimer)
{
    auto* timer = Make<CInstCustomTimer>(kCtTrigger);
    Source(timer, CInstCustomTimer::kPeriod, kCtInt)->intValue = 10;
    timer->L2R_TriggerId(1, CInstCustomTimer::kStart);
    timer->Detach();
    EXPECT_EQ(Run(50), 0u);
    timer->Attach();
    // Linking the sink again may trigger it once; count from here.
    const size_t attached = sink->triggers.size();
    EXPECT_EQ(Run(50), attached) << "the timer stays stopped until the next start";
    EXPECT_TRUE(timer->m_active);
    timer->L2R_TriggerId(2, CInstCustomTimer::kStart);
    EXPECT_EQ(Run(10), attached + 1);
    timer->OnAboutToClose();
    EXPECT_EQ(Run(50), attached + 1);
}

TEST_F(TimerBench, StartedFromAnotherThreadWhileTheGuiLockIsHeldStillTicks)
{
    auto* timer = Make<CInstCustomTimer>(kCtTrigger);
    Source(timer, CInstCustomTimer::kPeriod, kCtInt)->intValue = 20;
    {
        // The GUI lock is busy: the start is handed to the GUI loop instead of waiting.
        std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
        std::thread([timer] { timer->L2R_TriggerId(1, CInstCustomTimer::kStart); }).join();
    }
    EXPECT_TRUE(timer->IsTimerRunning());
    EXPECT_EQ(Run(0), 0u) << "this pass starts the timer";
    EXPECT_EQ(Run(20), 1u);
    std::thread([timer] { timer->L2R_TriggerId(2, CInstCustomTimer::kStop); }).join();
    EXPECT_EQ(Run(20), 1u);
}

// The audio thread stops the timer while the GUI loop is in a pass that has the timer's tick
// still to run: the stop waits for the next pass, and the tick fires nothing.
TEST_F(TimerBench, StopFromAnotherThreadDuringAPassSilencesTheTickLeftInIt)
{
    auto* timer = Make<CInstCustomTimer>(kCtTrigger);
    Source(timer, CInstCustomTimer::kPeriod, kCtInt)->intValue = 10;
    platform::GuiThread& gui = platform::GuiThread::Get();
    bool stopNow = false;
    // Made before the component's timer, so it runs first in a pass where both are due.
    const uint32_t earlier = gui.SetTimer(
        10,
        [&](uint32_t)
        {
            if (stopNow)
                std::thread([timer] { timer->L2R_TriggerId(2, CInstCustomTimer::kStop); }).join();
        });
    timer->L2R_TriggerId(1, CInstCustomTimer::kStart);
    EXPECT_EQ(Run(10), 1u);
    stopNow = true;
    EXPECT_EQ(Run(10), 1u) << "the tick after the stop fired";
    stopNow = false;
    EXPECT_EQ(Run(10), 1u);
    EXPECT_FALSE(timer->m_active);
    EXPECT_FALSE(timer->IsTimerRunning());
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    gui.KillTimer(earlier);
}

TEST_F(TimerBench, SlideTakesItsFirstTargetThenStepsToTheNextExactly)
{
    auto* slide = Make<CInstFloatSlide>(kCtFloat);
    RecordingInst* target = Source(slide, CInstFloatSlide::kTarget, kCtFloat);
    Source(slide, CInstFloatSlide::kPeriod, kCtInt)->intValue = 10;
    RecordingInst* step = Source(slide, CInstFloatSlide::kStep, kCtFloat);
    target->floatValue = 5.0f;
    slide->L2R_TriggerId(1, CInstFloatSlide::kTarget);
    EXPECT_EQ(slide->m_current, 5.0f);
    EXPECT_EQ(sink->triggers.size(), 1u);
    step->floatValue = -0.3f; // the sign is ignored
    slide->L2R_TriggerId(2, CInstFloatSlide::kStep);
    slide->L2R_TriggerId(3, CInstFloatSlide::kPeriod);
    target->floatValue = 6.0f;
    slide->L2R_TriggerId(4, CInstFloatSlide::kTarget);
    std::vector<float> values;
    for (int i = 0; i < 6; ++i)
    {
        const size_t before = sink->triggers.size();
        if (Run(10) > before)
            values.push_back(slide->R2L_GetFloat(0, 0));
    }
    ASSERT_EQ(values.size(), 4u);
    EXPECT_NEAR(values[0], 5.3f, 1e-5f);
    EXPECT_NEAR(values[2], 5.9f, 1e-5f);
    EXPECT_EQ(values[3], 6.0f);
    EXPECT_FALSE(slide->IsTimerRunning());
}

TEST_F(TimerBench, SlideStepsOfZeroAndTheCurrentValueInput)
{
    auto* slide = Make<CInstFloatSlide>(kCtFloat);
    RecordingInst* target = Source(slide, CInstFloatSlide::kTarget, kCtFloat);
    Source(slide, CInstFloatSlide::kPeriod, kCtInt)->intValue = 10;
    RecordingInst* step = Source(slide, CInstFloatSlide::kStep, kCtFloat);
    RecordingInst* current = Source(slide, CInstFloatSlide::kCurrent, kCtFloat);
    slide->L2R_TriggerId(1, CInstFloatSlide::kTarget); // first target 0
    slide->L2R_TriggerId(2, CInstFloatSlide::kPeriod);
    target->floatValue = 1.0f;
    slide->L2R_TriggerId(3, CInstFloatSlide::kTarget);
    EXPECT_FALSE(slide->IsTimerRunning()) << "a step of 0 starts no slide";

    current->floatValue = 0.5f;
    slide->L2R_TriggerId(4, CInstFloatSlide::kCurrent);
    EXPECT_EQ(slide->m_current, 0.5f);
    EXPECT_FALSE(slide->IsTimerRunning());
    const size_t fired = sink->triggers.size();

    step->floatValue = 0.1f;
    slide->L2R_TriggerId(5, CInstFloatSlide::kStep);
    EXPECT_EQ(Run(10), fired + 1);
    step->floatValue = 0.0f;
    slide->L2R_TriggerId(6, CInstFloatSlide::kStep);
    EXPECT_EQ(Run(10), fired + 2) << "a step of 0 during a slide fires once more and stops";
    EXPECT_EQ(Run(10), fired + 2);
}

TEST_F(TimerBench, UnlinkingTheTargetStopsTheSlide)
{
    auto* slide = Make<CInstFloatSlide>(kCtFloat);
    RecordingInst* target = Source(slide, CInstFloatSlide::kTarget, kCtFloat);
    Source(slide, CInstFloatSlide::kPeriod, kCtInt)->intValue = 10;
    Source(slide, CInstFloatSlide::kStep, kCtFloat)->floatValue = 0.01f;
    slide->L2R_TriggerId(1, CInstFloatSlide::kTarget);
    slide->L2R_TriggerId(2, CInstFloatSlide::kStep);
    target->floatValue = 1.0f;
    slide->L2R_TriggerId(3, CInstFloatSlide::kTarget);
    slide->L2R_TriggerId(4, CInstFloatSlide::kPeriod);
    ASSERT_TRUE(slide->IsTimerRunning());
    Unlink(target);
    EXPECT_FALSE(slide->IsTimerRunning());
    const size_t fired = sink->triggers.size();
    EXPECT_EQ(Run(50), fired);
}

TEST_F(TimerBench, ALinkChangeStopsASlideWhoseStepInputHasNoLink)
{
    auto* slide = Make<CInstFloatSlide>(kCtFloat);
    RecordingInst* target = Source(slide, CInstFloatSlide::kTarget, kCtFloat);
    Source(slide, CInstFloatSlide::kPeriod, kCtInt)->intValue = 10;
    RecordingInst* step = Source(slide, CInstFloatSlide::kStep, kCtFloat);
    RecordingInst* current = Source(slide, CInstFloatSlide::kCurrent, kCtFloat);
    step->floatValue = 0.01f;
    slide->L2R_TriggerId(1, CInstFloatSlide::kTarget);
    slide->L2R_TriggerId(2, CInstFloatSlide::kStep);
    slide->L2R_TriggerId(3, CInstFloatSlide::kPeriod);
    Unlink(step);
    // The step stays, so a new target slides with the step input unlinked.
    target->floatValue = 1.0f;
    slide->L2R_TriggerId(4, CInstFloatSlide::kTarget);
    ASSERT_TRUE(slide->IsTimerRunning());
    Unlink(current);
    EXPECT_FALSE(slide->IsTimerRunning());
}

} // namespace
