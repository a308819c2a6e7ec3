/*
 * Checks how timed events are ordered, run, limited, cancelled and deleted, and how engine time
 * moves with them. Most tests build an engine on a hand-driven clock and timer, queue events,
 * drive a pass and compare a log of strings. Audio events run in a render pass, or in the idle
 * pass that a timer tick starts while no host renders; GUI events wait for RunDueGuiEvents. Where
 * time has to pass without rendering, the order matters: advance the clock, tick the timer so that
 * engine time follows, then run the GUI pass. A few tests use real timer threads or run events
 * without an engine.
 */
#include "FakeGraphSeam.h"

#include "engine/AudioEngineLock.h"
#include "engine/GuiTimedEvent.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "script/RubyInterpreter.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// 1024 Hz makes one sample 2^-10 seconds, so sample times are exact.
constexpr float kRate = 1024.0f;
// Whole multiples stay exact too: 12 * kSample is exactly 0.01171875, so an event time and the
// engine time can meet without a rounding gap.
constexpr double kSample = 1.0 / 1024.0;

using Log = std::vector<std::string>;

// Logs its name and the engine time when it runs.
class LoggingEvent : public CTimedEventBase
{
public:
    LoggingEvent(Log& log, CSynth& synth, std::string name, double time)
        : CTimedEventBase(nullptr, time), m_log(log), m_synth(synth), m_name(std::move(name))
    {
    }
    void Execute() override
    {
        // Logs the engine time, not the event's own m_time, in samples rounded to the nearest.
        // Times given in milliseconds therefore come out rounded: 0.015 s is 15.36 samples and
        // logs as "@15".
        m_log.push_back(m_name + "@" + std::to_string(std::lround(m_synth.GetTime() / kSample)));
    }

private:
    // Both references are borrowed and used only in Execute. An event still queued when the
    // fixture goes down is deleted without touching the log, which is destroyed before the engine.
    Log& m_log;
    CSynth& m_synth;
    std::string m_name;
};

// Makes the way a block was cut up visible: "s3" is one sample rendered alone, "tail 3+5" is one
// call for the five samples from index 3 on.
class LoggingRenderer : public IBlockRenderer
{
public:
    explicit LoggingRenderer(Log& log) : m_log(log) {}
    void RenderSample(int32_t index) override { m_log.push_back("s" + std::to_string(index)); }
    void RenderTail(int32_t start, int32_t count) override
    {
        m_log.push_back("tail " + std::to_string(start) + "+" + std::to_string(count));
    }

private:
    Log& m_log;
};

// For passes whose sample calls don't matter, so that they leave no entries in the log.
class SilentRendererForTest : public IBlockRenderer
{
public:
    void RenderSample(int32_t) override {}
    void RenderTail(int32_t, int32_t) override {}
};

// An engine with a manual clock and a manual timer.
class SchedulerTest : public ::testing::Test
{
protected:
    // The engine owns the timer, so the plain pointer has to be taken before the move; afterwards
    // the local unique_ptr is null.
    SchedulerTest()
    {
        auto timer = std::make_unique<platform::ManualTimer>();
        m_timer = timer.get();
        m_synth = std::make_unique<CSynth>(m_clock, std::move(timer));
        m_synth->SetSampleRate(kRate, false);
        // Drops whatever engine construction and the sample rate change put in the graph log, so
        // that tests can compare the whole log.
        m_graph.log.clear();
    }

    // Valid only while m_synth holds an engine, so a test that resets m_synth can't use it
    // afterwards.
    CTimedEventScheduler& Scheduler() { return *m_synth->m_scheduler; }
    void Queue(const std::string& name, double time)
    {
        // The engine takes ownership of the raw pointer: it deletes the event after running it, on
        // a cancel, or when it is itself destroyed.
        m_synth->ScheduleEvent(new LoggingEvent(m_log, *m_synth, name, time));
    }
    void QueueGui(const std::string& name, double time)
    {
        m_synth->ScheduleGuiEvent(new LoggingEvent(m_log, *m_synth, name, time));
    }
    // Runs the block on the calling thread and doesn't take the audio mutex. Tests in which other
    // threads push during a pass take the mutex around this call themselves.
    void Render(int32_t count)
    {
        LoggingRenderer renderer(m_log);
        Scheduler().RenderBlock(count, renderer);
    }

    // Declaration order is also lifetime order: the graph seam and the clock are built before the
    // engine that uses them and are destroyed after it.
    FakeGraphSeam m_graph;
    // Starts away from zero on purpose of no test: engine time still begins at 0, and only
    // differences count. Advance(10) and a tick give an engine time of 0.010.
    platform::ManualClock m_clock{5000};
    // Not owned; it points into the engine and dangles once m_synth is reset.
    platform::ManualTimer* m_timer = nullptr;
    std::unique_ptr<CSynth> m_synth;
    Log m_log;
};

// The events are queued in the reverse of the order they were built in. The expected log shows
// that a tie is broken by construction, not by the order of the ScheduleEvent calls.
TEST_F(SchedulerTest, EqualTimesRunInConstructionOrder)
{
    auto* first = new LoggingEvent(m_log, *m_synth, "first", 0.0);
    auto* second = new LoggingEvent(m_log, *m_synth, "second", 0.0);
    auto* third = new LoggingEvent(m_log, *m_synth, "third", 0.0);
    m_synth->ScheduleEvent(third);
    m_synth->ScheduleEvent(second);
    m_synth->ScheduleEvent(first);
    // The temporary renderer lives until the end of the full expression, which covers the whole
    // pass.
    Scheduler().RenderBlock(1, *std::make_unique<LoggingRenderer>(m_log));
    EXPECT_EQ(m_log, (Log{"first@0", "second@0", "third@0", "tail 0+1"}));
}

TEST_F(SchedulerTest, EventsRunAtTheirSampleInTimeOrder)
{
    Render(4); // the clock stands at sample 4
    m_log.clear();
    Queue("end", 12 * kSample);
    Queue("at7", 7 * kSample);
    Queue("late", 2 * kSample);
    Queue("next", 13 * kSample);
    Queue("at5", 5 * kSample);
    // The block covers engine samples 4 to 12, so an event at sample n runs just before index n -
    // 4: "at7" comes before s3. With an event at the very end, all eight samples are rendered
    // singly and no tail is left.
    Render(8);
    // A late event runs before sample 0 at its own time; one at the block's end after the last
    // sample; one beyond waits.
    EXPECT_EQ(m_log, (Log{"late@2", "s0", "at5@5", "s1", "s2", "at7@7", "s3", "s4", "s5", "s6",
                          "s7", "end@12"}));
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 12 * kSample);
    // The one left is "next" at sample 13. The following block starts at 12, so it runs at offset
    // 1, after s0, and the other seven samples go out as a tail.
    EXPECT_EQ(Scheduler().GetAudioQueueSize(), 1u);
    m_log.clear();
    Render(8);
    EXPECT_EQ(m_log, (Log{"s0", "next@13", "tail 1+7"}));
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 20 * kSample);
}

// With nothing due, the block isn't split into samples: the tail call covers it from index 0.
TEST_F(SchedulerTest, BlockWithoutEventsIsOneRenderCall)
{
    Render(64);
    EXPECT_EQ(m_log, (Log{"tail 0+64"}));
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 64 * kSample);
}

TEST_F(SchedulerTest, EventsQueuedDuringAPassForItsTimeRunInThatPass)
{
    class Chain : public CTimedEventBase
    {
    public:
        // Each run queues a successor one sample later until m_left reaches 0. Starting with 2 at
        // sample 1, the links run at samples 1, 2 and 3 of the same block.
        Chain(CSynth& synth, Log& log, int left, double time)
            : CTimedEventBase(nullptr, time), m_synth(synth), m_log(log), m_left(left)
        {
        }
        void Execute() override
        {
            m_log.push_back("chain" + std::to_string(m_left));
            // Queues while the pass is running, so the pass has to look at its queue again after
            // each event; a list of due events fixed at the start would miss the successors.
            if (m_left > 0)
                m_synth.ScheduleEvent(new Chain(m_synth, m_log, m_left - 1, m_time + kSample));
        }
        CSynth& m_synth;
        Log& m_log;
        int m_left;
    };
    m_synth->ScheduleEvent(new Chain(*m_synth, m_log, 2, kSample));
    Render(4);
    EXPECT_EQ(m_log, (Log{"s0", "chain2", "s1", "chain1", "s2", "chain0", "tail 3+1"}));
}

// A NaN compares false with every time and couldn't be sorted, so such an event takes the current
// time, sample 10. It then ties with "now" and goes first because it was built first.
TEST_F(SchedulerTest, EventWithoutANumberForTimeIsDueNow)
{
    Render(10);
    m_log.clear();
    Queue("later", 11 * kSample);
    Queue("nan", std::numeric_limits<double>::quiet_NaN());
    Queue("now", 10 * kSample);
    Render(2);
    EXPECT_EQ(m_log, (Log{"nan@10", "now@10", "s0", "later@11", "tail 1+1"}));
}

TEST_F(SchedulerTest, HostPassSkipsSingleSamplesWhilePausedButRendersTheTail)
{
    // Without a host output nothing renders; the clock and the events still move.
    Queue("pause", 2 * kSample);
    // This pass is given output pointers in place of a renderer, so the log can show only events.
    // With both pointers null, the event still sees its own time, sample 2, and the clock still
    // ends at 4.
    float* outputs[2] = {nullptr, nullptr};
    Scheduler().RenderHostBlock(outputs, 0, 4, true);
    EXPECT_EQ(m_log, (Log{"pause@2"}));
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 4 * kSample);
}

TEST_F(SchedulerTest, IdlePassAdvancesByWallClockWhileSuspended)
{
    // Not due at the first tick, which reaches 0.010 s. The second tick reaches 0.020 s, but the
    // event runs with the engine time at its own 0.015 s.
    Queue("at15ms", 0.015);
    QueueGui("gui", 0.0);
    // The GUI event at the current time waits until the clock moves.
    Scheduler().RunDueGuiEvents();
    // A GUI event needs a time strictly before the engine time; at 0.0 against 0.0 it stays
    // queued. An audio event at the current time would run.
    EXPECT_TRUE(m_log.empty());
    m_clock.Advance(10);
    ASSERT_TRUE(m_timer->Tick());
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 0.010);
    EXPECT_TRUE(m_log.empty());
    Scheduler().RunDueGuiEvents();
    // Unlike an audio event, a GUI event doesn't see the engine time set back to its own: queued
    // for 0.0, it logs the current 0.010 s, which is 10.24 samples.
    EXPECT_EQ(m_log, (Log{"gui@10"}));
    m_clock.Advance(10);
    m_timer->Tick();
    EXPECT_EQ(m_log, (Log{"gui@10", "at15ms@15"}));
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 0.020);
}

// The count of the events that render passes ran, which tells the audio thread's share from the
// idle pass's: a block's events count, the timer's do not.
TEST_F(SchedulerTest, RenderPassesCountTheEventsTheyRanAndTheIdlePassNone)
{
    Queue("idle", 0.005);
    m_clock.Advance(10);
    ASSERT_TRUE(m_timer->Tick());
    EXPECT_EQ(m_log, (Log{"idle@5"}));
    // The idle pass ran one event, yet the count is still zero.
    EXPECT_EQ(Scheduler().GetRenderedEventCount(), 0u);
    Queue("first", m_synth->GetTime() + kSample);
    Queue("second", m_synth->GetTime() + 2 * kSample);
    // The first block covers 8 samples and runs two of the three events. The next reaches sample
    // 72 from the same start and picks up this one at 64, so the count goes from 2 to 3: it adds
    // up over passes.
    Queue("later", m_synth->GetTime() + 64 * kSample);
    Render(8);
    EXPECT_EQ(Scheduler().GetRenderedEventCount(), 2u);
    SilentRendererForTest silent;
    Scheduler().RenderBlock(64, silent);
    EXPECT_EQ(Scheduler().GetRenderedEventCount(), 3u);
}

TEST_F(SchedulerTest, TimerTakesOverAfterASecondWithoutRenderingAndRenderTakesItBack)
{
    // While playing, a tick leaves the clock alone until 1000 ms have gone by since the last
    // render. At 999 ms engine time stays at 1.0; one more millisecond lets the idle pass take in
    // the whole second and reach 2.0.
    Scheduler().SetPlaying(true);
    Render(1024); // one second of audio
    m_log.clear();
    Queue("due", 1.5);
    m_clock.Advance(999);
    m_timer->Tick();
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 1.0);
    m_clock.Advance(1);
    m_timer->Tick();
    // Counted from the last render: a whole second of wall clock.
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 2.0);
    EXPECT_EQ(m_log, (Log{"due@1536"}));
    // Rendering starts the wait over: engine time goes from 2.0 to 3.0 by the block alone, and the
    // tick 10 ms later adds nothing.
    Render(1024);
    m_clock.Advance(10);
    m_timer->Tick();
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 3.0);
}

TEST_F(SchedulerTest, AResumeAfterALongIdleTimeKeepsTheTimerOffForASecond)
{
    Queue("due", 0.005);
    // Long idle (suspended) before the host resumes: the idle passes ran meanwhile.
    m_clock.Advance(3000);
    // While suspended there is no waiting period, so a single tick takes in all 3000 ms and brings
    // engine time to 3.0.
    m_timer->Tick();
    EXPECT_EQ(m_log, (Log{"due@5"}));
    m_log.clear();
    Queue("later", 3.5);
    Scheduler().SetPlaying(true);
    // The last render pass, if there was any, lies far back here. The second of waiting has to
    // start at SetPlaying, or this tick would take over at once.
    m_clock.Advance(999);
    m_timer->Tick();
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 3.0);
    // Resumed again while playing: the hand-over time still counts from the resume.
    Scheduler().SetPlaying(true);
    // Makes 1000 ms since the first resume. Had the repeated SetPlaying restarted the wait, engine
    // time would still be 3.0 and "later" at 3.5 would not have run.
    m_clock.Advance(1);
    m_timer->Tick();
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 4.0);
    EXPECT_EQ(m_log, (Log{"later@3584"}));
}

TEST_F(SchedulerTest, IdleTickIsSkippedWhileAnotherThreadHoldsTheAudioMutex)
{
    Queue("due", 0.005);
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder(
        [&]()
        {
            // Holds the mutex until the test lets go. The promise tells the test that the lock is
            // really taken, so the tick below can't slip in before it.
            AudioEngineGuard lock;
            locked.set_value();
            release.get_future().wait();
        });
    locked.get_future().wait();
    m_clock.Advance(10);
    // The tick must give up rather than wait for the mutex: the holder is released only after this
    // call, so a waiting tick would never return.
    m_timer->Tick();
    EXPECT_TRUE(m_log.empty());
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 0.0);
    release.set_value();
    holder.join();
    // No clock advance comes before this tick, so the 10 ms it adds are those the skipped tick
    // left behind.
    m_timer->Tick();
    // The skipped tick's time is not lost.
    EXPECT_EQ(m_log, (Log{"due@5"}));
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 0.010);
}

// An event that runs a step.
class StepEvent : public CTimedEventBase
{
public:
    // The step runs inside the pass, on the thread that drives it and with whatever lock that pass
    // holds.
    StepEvent(double time, std::function<void()> step)
        : CTimedEventBase(nullptr, time), m_step(std::move(step))
    {
    }
    void Execute() override { m_step(); }

private:
    std::function<void()> m_step;
};

// A thread that comes to wait for the audio mutex during an idle pass takes it before the next
// pass, even when the timer's next tick follows at once.
TEST_F(SchedulerTest, AThreadWaitingForTheAudioMutexTakesItBetweenTwoIdleTicks)
{
    // Atomic because the waiter thread writes it while the second event may be reading it.
    std::atomic<bool> waiterHadIt{false};
    std::thread waiter;
    m_synth->ScheduleEvent(new StepEvent(
        0.005,
        [&]
        {
            // The idle pass holds the audio mutex while this step runs, so the new thread blocks
            // on its guard until the pass is over.
            waiter = std::thread(
                [&]
                {
                    AudioEngineGuard lock;
                    waiterHadIt.store(true);
                });
            // Keeps the pass going until the thread is counted as waiting, so the pass is sure to
            // end with a waiter present. A failed ASSERT in here leaves only the lambda, not the
            // test.
            ASSERT_TRUE(WaitFor([] { return lockorder::CountWaiting(lockorder::kAudioRank) > 0; }));
        }));
    bool ran = false;
    bool ranAfterTheWaiter = false;
    // Due at 0.015, between the first tick's 0.010 and the second's 0.020, so it can run only in a
    // later pass than the one that started the waiter.
    m_synth->ScheduleEvent(new StepEvent(0.015,
                                         [&]
                                         {
                                             ran = true;
                                             ranAfterTheWaiter = waiterHadIt.load();
                                         }));
    m_clock.Advance(10);
    m_timer->Tick();
    // Shows that the first event ran and started the thread; joining a thread that was never
    // started would throw.
    ASSERT_TRUE(waiter.joinable());
    // The next tick at once, and as many as it takes: a tick the waiter's hold skips loses no
    // time.
    m_clock.Advance(10);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor(
        [&]
        {
            m_timer->Tick();
            return ran;
        }));
    const auto waited = std::chrono::steady_clock::now() - asked;
    waiter.join();
    // The waiter came in first, or the tick waited its whole allowance for it: a woken waiter
    // that the scheduler keeps off a processor longer than that loses its turn.
    EXPECT_TRUE(ranAfterTheWaiter || waited >= lockorder::kLetWaitingInAtMost)
        << "the tick waited " << std::chrono::duration<double, std::milli>(waited).count() << " ms";
}

// After Stop an event can still be queued, but neither a render pass nor a tick runs it or moves
// the clock. The GUI pass runs no event either, though it still makes its after-pass call.
TEST_F(SchedulerTest, StoppedSchedulerRunsNoPassAndKeepsLaterEvents)
{
    Scheduler().Stop();
    Queue("kept", 0.0);
    Render(8);
    m_clock.Advance(10);
    m_timer->Tick();
    int afterPass = 0;
    Scheduler().SetAfterGuiPass([&]() { ++afterPass; });
    // A time of -1.0 lies before the engine time of 0.0, so only the stop can be what keeps this
    // event from running.
    QueueGui("gui", -1.0);
    Scheduler().RunDueGuiEvents();
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(afterPass, 1);
    EXPECT_EQ(Scheduler().GetAudioQueueSize(), 1u);
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 0.0);
}

TEST_F(SchedulerTest, EventsPastTheLimitMarkTheirScriptComponent)
{
    FakeScriptComponent script;
    // The type id and the script pointer are what make this a script component, which is the kind
    // the limit can mark.
    FakeComponent component{"script", m_synth.get(), kTypeIdRubyEdit, &script};
    int ran = 0;
    class Counting : public CTimedEventBase
    {
    public:
        Counting(CInst* target, int& ran) : CTimedEventBase(target, 0.0), m_ran(ran) {}
        void Execute() override { ++m_ran; }
        int& m_ran;
    };
    // The first batch has no target and so no component to mark. The second has one event more
    // than the limit, all for the script component, and that last one brings the error state.
    for (int i = 0; i < CTimedEventScheduler::kEventLimit; ++i)
        m_synth->ScheduleEvent(new Counting(nullptr, ran));
    Render(1);
    EXPECT_FALSE(script.errorState);
    for (int i = 0; i < CTimedEventScheduler::kEventLimit + 1; ++i)
        m_synth->ScheduleEvent(new Counting(AsGraph<CInst>(&component), ran));
    Render(1);
    EXPECT_TRUE(script.errorState);
    EXPECT_TRUE(script.lastNotify);
    // Marking the component doesn't drop its events: both batches ran in full.
    EXPECT_EQ(ran, 2 * CTimedEventScheduler::kEventLimit + 1);
}

TEST_F(SchedulerTest, SelfReschedulingEventStopsAtTheCapAndWaitsForTheNextPass)
{
    // Each run queues another event at time 0.0, which is always due, so only the cap can end a
    // pass.
    class Forever : public CTimedEventBase
    {
    public:
        Forever(CSynth& synth, int& ran) : CTimedEventBase(nullptr, 0.0), m_synth(synth), m_ran(ran)
        {
        }
        void Execute() override
        {
            ++m_ran;
            m_synth.ScheduleEvent(new Forever(m_synth, m_ran));
        }
        CSynth& m_synth;
        int& m_ran;
    };
    int ran = 0;
    // A small cap keeps the test short. The 50th event queues a 51st that stays for the next pass,
    // and the count starts again there: the idle pass brings the total to 100.
    Scheduler().m_passEventCap = 50;
    m_synth->ScheduleEvent(new Forever(*m_synth, ran));
    Render(4);
    EXPECT_EQ(ran, 50);
    // Reaching the cap stops the events, not the block: the clock still covers all four samples.
    EXPECT_DOUBLE_EQ(m_synth->GetTime(), 4 * kSample);
    m_clock.Advance(10);
    m_timer->Tick();
    EXPECT_EQ(ran, 100);
    // Forever queues its successor on the audio queue even when it runs from the GUI queue, so the
    // GUI pass runs it just once and the total becomes 101.
    m_synth->ScheduleGuiEvent(new Forever(*m_synth, ran));
    Scheduler().RunDueGuiEvents();
    EXPECT_EQ(ran, 101);
}

TEST_F(SchedulerTest, GuiPassMarksOnlyTheFirstScriptComponentPastTheLimit)
{
    FakeScriptComponent first;
    FakeScriptComponent second;
    FakeComponent a{"a", m_synth.get(), kTypeIdRubyEdit, &first};
    FakeComponent b{"b", m_synth.get(), kTypeIdRubyEdit, &second};
    // With a limit of 2, the third event, for a, is the first past it and marks a. The fourth, for
    // b, is past it as well but marks nothing more.
    Scheduler().m_eventLimit = 2;
    for (FakeComponent* target : {&a, &a, &a, &b})
        m_synth->ScheduleGuiEvent(new CTimedEventBase(AsGraph<CInst>(target), -1.0));
    Scheduler().RunDueGuiEvents();
    EXPECT_TRUE(first.errorState);
    EXPECT_FALSE(second.errorState);
    EXPECT_EQ(Scheduler().GetGuiQueueSize(), 0u);
}

// An event of a component that takes a millisecond of the engine's clock.
class SlowEvent : public CTimedEventBase
{
public:
    // The time of -1.0 makes the event due in both kinds of pass without a tick first. Since each
    // run takes one millisecond of the clock, a pass's time limit in milliseconds is also its
    // number of these events.
    SlowEvent(CInst* target, platform::ManualClock& clock, int& ran)
        : CTimedEventBase(target, -1.0), m_clock(clock), m_ran(ran)
    {
    }
    void Execute() override
    {
        m_clock.Advance(1);
        ++m_ran;
    }

private:
    platform::ManualClock& m_clock;
    int& m_ran;
};

// The test's thread holds the GUI lock, as the GUI thread does for its passes, while another
// thread waits for it (the host's editor call).
class GuiLockWaiter
{
public:
    // The lock is taken before the waiter starts, so the waiter has to block; the constructor
    // returns once it is counted as waiting.
    GuiLockWaiter() : m_held(platform::GuiThread::Get().GetGuiMutex())
    {
        m_waiter = std::thread(
            [] { std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex()); });
        EXPECT_TRUE(WaitFor([] { return lockorder::CountWaiting(lockorder::kGuiRank) > 0; }));
    }
    ~GuiLockWaiter()
    {
        // Must come before the join. m_held would release the lock only after this body ends, and
        // the waiter can't finish without it.
        m_held.unlock();
        m_waiter.join();
    }
    GuiLockWaiter(const GuiLockWaiter&) = delete;
    GuiLockWaiter& operator=(const GuiLockWaiter&) = delete;

private:
    std::unique_lock<RankedMutex> m_held;
    std::thread m_waiter;
};

// While a thread waits for the GUI lock, a backlog of GUI events runs a pass's time at a time,
// the redraw flush after each pass; without one, a pass runs the whole backlog.
TEST_F(SchedulerTest, AGuiPassStopsAfterItsTimeWhileAThreadWaitsForTheGuiLock)
{
    const int perPass = int(CTimedEventScheduler::kGuiPassMilliseconds);
    // The same backlog, three passes' worth, is run with and without a waiter, so the waiter is
    // the only difference between the rounds.
    for (bool waiting : {true, false})
    {
        SCOPED_TRACE(waiting ? "a thread waits" : "none waits");
        int ran = 0;
        int afterPass = 0;
        Scheduler().SetAfterGuiPass([&]() { ++afterPass; });
        for (int i = 0; i < 3 * perPass; ++i)
            m_synth->ScheduleGuiEvent(new SlowEvent(nullptr, m_clock, ran));
        // Destroyed at the end of each round, which releases the lock and joins the thread before
        // the next round starts.
        std::optional<GuiLockWaiter> waiter;
        if (waiting)
            waiter.emplace();
        for (int pass = 1; pass <= 3; ++pass)
        {
            Scheduler().RunDueGuiEvents();
            // With a waiter the passes run one third of the backlog each. Without one the first
            // pass runs it all and the other two find an empty queue, but still make the
            // after-pass call.
            const int expected = waiting ? pass * perPass : 3 * perPass;
            EXPECT_EQ(ran, expected);
            EXPECT_EQ(afterPass, pass);
            EXPECT_EQ(Scheduler().GetGuiQueueSize(), size_t(3 * perPass - expected));
        }
        // The callback refers to afterPass, a local of this round, so it has to be removed before
        // the round ends.
        Scheduler().SetAfterGuiPass({});
    }
}

// While a thread waits for the audio mutex, the idle pass of a backlog of audio events runs its
// time and leaves the rest to the next tick; without one, it runs the whole backlog.
TEST_F(SchedulerTest, AnIdlePassStopsAfterItsTimeWhileAThreadWaitsForTheAudioMutex)
{
    const int perPass = int(CTimedEventScheduler::kIdlePassMilliseconds);
    for (bool waiting : {true, false})
    {
        SCOPED_TRACE(waiting ? "a thread waits" : "none waits");
        int ran = 0;
        for (int i = 0; i < 3 * perPass; ++i)
            m_synth->ScheduleEvent(new SlowEvent(nullptr, m_clock, ran));
        // The test's thread holds the mutex, as the timer's tick does for its pass.
        std::unique_lock<AudioEngineMutex> held(GetAudioEngineMutex());
        // Started in the waiting round only, so joinable() below also tells the rounds apart.
        std::thread waiter;
        if (waiting)
        {
            waiter = std::thread([] { AudioEngineGuard lock; });
            ASSERT_TRUE(WaitFor([] { return lockorder::CountWaiting(lockorder::kAudioRank) > 0; }));
        }
        for (int pass = 1; pass <= 3; ++pass)
        {
            // Called directly instead of through a tick because this thread already holds the
            // mutex that a tick would take for its pass.
            Scheduler().RunIdle();
            EXPECT_EQ(ran, waiting ? pass * perPass : 3 * perPass);
        }
        // The waiter needs the mutex to finish, so it has to be free before the join.
        held.unlock();
        if (waiter.joinable())
            waiter.join();
    }
}

// The event limit counts a script component's flood over every pass it takes, so a flood
// that the passes' time cuts up (a thread waits for the GUI lock) still switches the component
// off; a backlog run to its end starts the count again.
TEST_F(SchedulerTest, AFloodSpreadOverSeveralGuiPassesStillMarksItsScriptComponent)
{
    FakeScriptComponent script;
    FakeComponent component{"script", m_synth.get(), kTypeIdRubyEdit, &script};
    CInst* target = AsGraph<CInst>(&component);
    const int perPass = int(CTimedEventScheduler::kGuiPassMilliseconds);
    // One more than a pass can run here. A flood of this size needs two passes and lands exactly
    // on the limit, which doesn't mark yet.
    Scheduler().m_eventLimit = perPass + 1;
    GuiLockWaiter waiter;
    int ran = 0;
    for (int i = 0; i < perPass + 1; ++i)
        m_synth->ScheduleGuiEvent(new SlowEvent(target, m_clock, ran));
    Scheduler().RunDueGuiEvents();
    Scheduler().RunDueGuiEvents();
    EXPECT_EQ(ran, perPass + 1);
    EXPECT_FALSE(script.errorState);
    // Once the queue has run dry, a flood of the limit's size marks nothing.
    Scheduler().RunDueGuiEvents();
    for (int i = 0; i < perPass + 1; ++i)
        m_synth->ScheduleGuiEvent(new SlowEvent(target, m_clock, ran));
    // Two passes run the flood and the third finds nothing, which puts the count back to zero.
    // Without these resets the floods would add up and pass the limit.
    for (int pass = 0; pass < 3; ++pass)
        Scheduler().RunDueGuiEvents();
    EXPECT_FALSE(script.errorState);
    // One event past the limit, two passes on.
    for (int i = 0; i < perPass + 2; ++i)
        m_synth->ScheduleGuiEvent(new SlowEvent(target, m_clock, ran));
    // Runs perPass of the perPass + 2 events. The next pass runs the other two, and the last of
    // them is one past the limit. Counted per pass, neither pass would reach it.
    Scheduler().RunDueGuiEvents();
    EXPECT_FALSE(script.errorState);
    Scheduler().RunDueGuiEvents();
    EXPECT_TRUE(script.errorState);
    EXPECT_TRUE(script.lastNotify);
    EXPECT_EQ(Scheduler().GetGuiQueueSize(), 0u);
}

TEST_F(SchedulerTest, CancelKeepsTheKeptKindsInOrder)
{
    FakeScriptComponent script;
    FakeComponent component{"script", m_synth.get(), kTypeIdRubyEdit, &script};
    FakeComponent other{"other", m_synth.get()};
    FakeConnector output{&component, kConnectorTypeValue, 0};
    CInst* target = AsGraph<CInst>(&component);
    int released = 0;
    m_synth->ScheduleGuiEvent(new CTimedEventRefreshRubyEditor(target));
    // Has no target of its own and belongs to the component only through the connector's owner.
    // The cancel has to find it that way, as the empty audio queue shows.
    auto* value = new CTimedEventValue(nullptr);
    value->m_connector = AsGraph<CConnectorOut>(&output);
    m_synth->ScheduleEvent(value);
    // The second callback runs when the event is deleted, so the counter shows that the cancel
    // deleted it and didn't just unlink it.
    m_synth->ScheduleGuiEvent(new CTimedEventCustom(
        target, []() {}, [&released]() { ++released; }, "Invalidate"));
    auto* secondRefresh = new CTimedEventRefreshRubyEditor(target);
    secondRefresh->m_time = 1.0;
    m_synth->ScheduleGuiEvent(secondRefresh);
    m_synth->ScheduleGuiEvent(new CTimedEventBase(AsGraph<CInst>(&other), 0.0));

    // The last argument lists the kinds to keep. Of the target's events the two editor refreshes
    // stay, and the other component's event makes three.
    m_synth->CancelTimedEvents(target, true, {kTimedEventRefreshEditor});
    EXPECT_EQ(released, 1);
    EXPECT_EQ(Scheduler().GetAudioQueueSize(), 0u);
    EXPECT_EQ(Scheduler().GetGuiQueueSize(), 3u);

    // Brings engine time to 2.0, past the second refresh at 1.0, so one GUI pass runs all three
    // remaining events.
    m_clock.Advance(2000);
    m_timer->Tick();
    Scheduler().RunDueGuiEvents();
    EXPECT_EQ(script.refreshes, 2);
    EXPECT_EQ(m_graph.log, (Log{"T_Event other None 0"}));

    m_synth->ScheduleGuiEvent(new CTimedEventRefreshRubyEditor(target));
    // With no kinds to keep, the refresh goes too.
    m_synth->CancelTimedEvents(target, false, {});
    EXPECT_EQ(Scheduler().GetGuiQueueSize(), 0u);
}

TEST_F(SchedulerTest, DestructionDeletesQueuedEventsOnce)
{
    int released = 0;
    m_synth->ScheduleEvent(new CTimedEventCustom(
        nullptr, []() {}, [&]() { ++released; }, "a"));
    m_synth->ScheduleGuiEvent(new CTimedEventCustom(
        nullptr, []() {}, [&]() { ++released; }, "b"));
    // Destroys the engine here, while the counter is still in scope. One event waits in each
    // queue, and each release callback must run exactly once.
    m_synth.reset();
    EXPECT_EQ(released, 2);
}

// Records its pushing thread, its number within that thread and its time when it runs.
struct RanEvent
{
    int thread;
    int index;
    double time;
};

// Writes to the vector without a lock, since Execute runs in a pass on the test's thread, after
// the pushing threads have been joined.
class RecordingEvent : public CTimedEventBase
{
public:
    RecordingEvent(std::vector<RanEvent>& ran, int thread, int index, double time)
        : CTimedEventBase(nullptr, time), m_ran(ran), m_thread(thread), m_index(index)
    {
    }
    void Execute() override { m_ran.push_back({m_thread, m_index, m_time}); }

private:
    std::vector<RanEvent>& m_ran;
    int m_thread;
    int m_index;
};

TEST_F(SchedulerTest, EventsPushedFromSeveralThreadsAtOnceRunInTimeOrderFifoPerThread)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 600;
    for (bool gui : {false, true})
    {
        SCOPED_TRACE(gui ? "GUI queue" : "audio queue");
        std::vector<RanEvent> ran;
        double base = m_synth->GetTime();
        std::atomic<bool> go{false};
        std::vector<std::thread> pushers;
        for (int thread = 0; thread < kThreads; ++thread)
            pushers.emplace_back(
                [&, thread]()
                {
                    // Holds every thread back until all have been created, so that their pushes
                    // really overlap.
                    while (!go.load(std::memory_order_acquire))
                        std::this_thread::yield();
                    // Indices not divisible by 3 share offset 2; the others take i % 7, so 0 to 6:
                    // index 3 gets offset 3, index 4 gets offset 2.
                    for (int i = 0; i < kPerThread; ++i)
                    {
                        // Mostly one shared time, the rest spread before and after it.
                        double time = base + (i % 3 == 0 ? i % 7 : 2) * kSample;
                        auto* event = new RecordingEvent(ran, thread, i, time);
                        if (gui)
                            m_synth->ScheduleGuiEvent(event);
                        else
                            m_synth->ScheduleEvent(event);
                    }
                });
        go.store(true, std::memory_order_release);
        for (std::thread& pusher : pushers)
            pusher.join();
        if (gui)
        {
            // 10 ms is 10.24 samples, more than the largest offset of 6, so every GUI event lies
            // strictly in the past.
            m_clock.Advance(10);
            m_timer->Tick();
            Scheduler().RunDueGuiEvents();
        }
        else
        {
            Render(8);
        }
        ASSERT_EQ(ran.size(), size_t(kThreads * kPerThread));
        // Holds the last index seen for each pair of thread and time. Exact doubles work as keys
        // because equal offsets from one base give equal values.
        std::map<std::pair<int, double>, int> lastOfThreadAtTime;
        for (size_t i = 0; i < ran.size(); ++i)
        {
            if (i > 0)
            {
                ASSERT_LE(ran[i - 1].time, ran[i].time) << i;
            }
            // try_emplace leaves an existing entry alone and reports whether it inserted. If it
            // didn't, this thread already had an event at this time, and the index must have grown
            // since.
            auto [last, first] =
                lastOfThreadAtTime.try_emplace({ran[i].thread, ran[i].time}, ran[i].index);
            if (!first)
            {
                ASSERT_LT(last->second, ran[i].index) << i;
                last->second = ran[i].index;
            }
        }
    }
}

TEST_F(SchedulerTest, PushFromAnotherThreadDuringAPassRunsInThatPassWhenDueElseLater)
{
    // The pass holds the audio mutex as on the audio thread; the pushing thread takes nothing,
    // and the pass waits for it to finish.
    auto* push = new CTimedEventCustom(
        nullptr,
        [this]()
        {
            // Joined inside the event, so the pass can't go on until both pushes are done. If
            // queuing an event took the audio mutex, which the pass holds, the join would never
            // return.
            std::thread(
                [this]()
                {
                    Queue("due", 3 * kSample);
                    Queue("later", 10 * kSample);
                })
                .join();
        },
        []() {}, "push");
    // Sample 1, so the push happens after s0 with the block still under way. "due" at 3 falls in
    // this block; "later" at 10 comes at offset 2 of the next one, which starts at 8.
    push->m_time = kSample;
    m_synth->ScheduleEvent(push);
    {
        AudioEngineGuard audio;
        Render(8);
    }
    EXPECT_EQ(m_log, (Log{"s0", "s1", "s2", "due@3", "tail 3+5"}));
    m_log.clear();
    {
        AudioEngineGuard audio;
        Render(8);
    }
    EXPECT_EQ(m_log, (Log{"s0", "s1", "later@10", "tail 2+6"}));
}

TEST_F(SchedulerTest, EventsPushedWhilePassesRunAreNeverLost)
{
    class Counting : public CTimedEventBase
    {
    public:
        explicit Counting(int& ran) : CTimedEventBase(nullptr, 0.0), m_ran(ran)
        {
            // Not a number means due now, so an event is due in whichever pass picks it up.
            m_time = std::numeric_limits<double>::quiet_NaN();
        }
        void Execute() override { ++m_ran; }
        int& m_ran;
    };
    constexpr int kEvents = 5000;
    // A plain int is enough: only Execute changes it, in passes on this thread, while the pusher
    // just hands the reference on.
    int ran = 0;
    std::atomic<bool> rendering{false};
    std::atomic<bool> done{false};
    std::thread pusher(
        [&]()
        {
            // Pushes from pooled slots are quick: they start once the passes run, so that
            // they meet passes however the threads are scheduled.
            while (!rendering.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (int i = 0; i < kEvents; ++i)
                m_synth->ScheduleEvent(new Counting(ran));
            done.store(true, std::memory_order_release);
        });
    int passes = 0;
    do
    {
        AudioEngineGuard audio;
        // The mutex is taken anew for each pass, as the guard ends with the loop body.
        Scheduler().RenderBlock(16, *std::make_unique<SilentRendererForTest>());
        ++passes;
        // Set only after the first pass has ended, which is what starts the pusher; do-while makes
        // sure that this pass takes place.
        rendering.store(true, std::memory_order_release);
    } while (!done.load(std::memory_order_acquire));
    pusher.join();
    {
        // Events pushed after the loop's last pass had looked at its queue are still waiting. With
        // the pusher joined, one more pass has to find them all.
        AudioEngineGuard audio;
        Scheduler().RenderBlock(16, *std::make_unique<SilentRendererForTest>());
    }
    EXPECT_EQ(ran, kEvents);
    EXPECT_EQ(Scheduler().GetAudioQueueSize(), 0u);
    EXPECT_GT(passes, 0);
}

TEST_F(SchedulerTest, CancelRemovesEventsInTheHeapAndStillInTheInbox)
{
    FakeComponent component{"component", m_synth.get()};
    CInst* target = AsGraph<CInst>(&component);
    auto queueFor = [&](const std::string& name, double time)
    {
        auto* event = new LoggingEvent(m_log, *m_synth, name, time);
        // LoggingEvent has no target of its own, so it is set before queuing; the cancel goes by
        // it.
        event->m_target = target;
        m_synth->ScheduleEvent(event);
    };
    queueFor("heap", 4 * kSample);
    Queue("otherHeap", 4 * kSample);
    Render(1); // takes both into the heap; neither is due
    // No pass runs between this push and the cancel, so these two events are still in the inbox
    // while the first two are in the heap.
    queueFor("inbox", 2 * kSample);
    Queue("otherInbox", 2 * kSample);
    m_log.clear();
    m_synth->CancelTimedEvents(target, true, {});
    // Starts at sample 1, so "otherInbox" at 2 runs before s1 and "otherHeap" at 4 before index 3,
    // where the tail begins.
    Render(8);
    EXPECT_EQ(m_log, (Log{"s0", "otherInbox@2", "s1", "s2", "otherHeap@4", "tail 3+5"}));
}

// Events come from slots that the living engines made ahead, so that the audio thread makes
// and deletes them without allocating; an event too big for a slot comes from the heap.
TEST_F(SchedulerTest, EventsComeFromSlotsTheEnginesMadeAhead)
{
    // At least, not exactly: other living engines add slots to the same pool.
    EXPECT_GE(CountTimedEventSlots(), uint32_t(CTimedEventScheduler::kPooledEvents));
    // The count is shared by the whole process, so the differences below hold only because no
    // other thread makes or deletes events meanwhile; the manual timer starts none.
    const uint32_t free = CountFreeTimedEventSlots();
    auto* value = new CTimedEventValue(nullptr);
    auto* midi = new CTimedEventMIDI(nullptr);
    EXPECT_EQ(CountFreeTimedEventSlots(), free - 2);
    auto* custom = new CTimedEventCustom(
        nullptr, [] {}, [] {}, "big");
    EXPECT_EQ(CountFreeTimedEventSlots(), free - 2);
    // Never queued, so the test still owns it and has to delete it.
    delete custom;
    // Executed and deleted by a render pass: back in the pool.
    value->m_time = 0.0;
    m_synth->ScheduleEvent(value);
    m_synth->ScheduleEvent(midi);
    Render(1);
    EXPECT_EQ(CountFreeTimedEventSlots(), free);
}

TEST(TimedEventCast, SharedKindsAreToldApartByClass)
{
    // Two pairs of classes share a kind number, so the number can't tell what an event is. The
    // cast has to check the class and give null where only the kind matches.
    CTimedEventScheduleMethod method(nullptr);
    CTimedEventValue value(nullptr);
    CTimedEventMessageBox messageBox;
    CTimedEventTrigger trigger;
    EXPECT_EQ(method.GetKind(), value.GetKind());
    EXPECT_EQ(messageBox.GetKind(), trigger.GetKind());
    EXPECT_EQ(TimedEventCast<CTimedEventValue>(&method), nullptr);
    EXPECT_EQ(TimedEventCast<CTimedEventValue>(&value), &value);
    EXPECT_EQ(TimedEventCast<CTimedEventTrigger>(&messageBox), nullptr);
    EXPECT_EQ(TimedEventCast<CTimedEventMIDI>(&trigger), nullptr);
}

TEST(TimedEvent, KindsAndNames)
{
    struct Case
    {
        std::unique_ptr<CTimedEventBase> event;
        int32_t kind;
        const char* name;
    };
    // The numbers are written out so that a changed kind value shows up here. Several classes
    // share 1, and two share 21; a custom event takes its name from its last argument.
    Case cases[] = {
        {std::make_unique<CTimedEventBase>(), 0, "None"},
        {std::make_unique<CTimedEventTrigger>(), 1, "Trigger"},
        {std::make_unique<CTimedEventString>(), 4, "String"},
        {std::make_unique<CTimedEventMIDI>(), 6, "MIDI"},
        {std::make_unique<CTimedEventValue>(), 21, "Value"},
        {std::make_unique<CTimedEventScheduleMethod>(nullptr), 21, "ScheduleMethod"},
        {std::make_unique<CTimedEventRefreshRubyEditor>(nullptr), 23, "RefreshEditor"},
        {std::make_unique<CTimedEventCustom>(
             nullptr, []() {}, []() {}, "HttpDone"),
         24, "HttpDone"},
        {std::make_unique<CTimedEventMessageBox>(), 1, "MessageBox"},
        {std::make_unique<CTimedEventShowCursor>(0.0, 1), 1, "ShowCursor"},
        {std::make_unique<CTimedEventCreateDropList>(), 1, "CreateDropList"},
        {std::make_unique<CTimedEventCreateEdit>(), 1, "CreateEdit"},
        {std::make_unique<CTimedEventSetViewSize>(0.0, nullptr, 0, 0, platform::RectF{}, false), 1,
         "SetViewSize"},
        {std::make_unique<CTimedEventSetShowInParent>(0.0, nullptr, 0, 0, 1), 1, "SetShowInParent"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.event->GetKind(), c.kind) << c.name;
        EXPECT_EQ(c.event->GetKindName(), c.name);
    }
    CTimedEventValue value;
    EXPECT_EQ(value.m_value, kScriptNil);
    // Braced initializers are evaluated from left to right, so the first event was built before
    // the second and must have the lower sequence number.
    EXPECT_LT(cases[0].event->m_sequence, cases[1].event->m_sequence);
}

TEST(TimedEvent, StringEventGivesEveryDeliveryTheSameText)
{
    CTimedEventString event;
    event.SetText("hello");
    event.SaveForDeliveries();
    // Stands for a receiver that changes the text during its delivery; the restore has to bring
    // back the saved one for the next receiver.
    event.SetText("consumed");
    event.RestoreForDelivery();
    EXPECT_EQ(event.GetText(), "hello");
}

// Value and trigger events on a script component's outputs.
class ValueEventTest : public SchedulerTest
{
protected:
    ValueEventTest()
    {
        // Records each interpreter event by name and runs it at once on the calling thread, so
        // results can be checked straight after a pass.
        m_previousRunner = CRubyInterpreter::Instance().SetEventRunner(
            [this](CRubyThreadEvent& event)
            {
                m_interpreterEvents.push_back(event.GetName());
                event.Run();
            });
    }
    ~ValueEventTest() override
    {
        // The engine goes first, while the recording runner and its log still exist, since events
        // deleted with it may go through the runner. The interpreter is a shared instance, so the
        // previous runner is then put back for other tests.
        m_synth.reset();
        CRubyInterpreter::Instance().SetEventRunner(m_previousRunner);
    }

    FakeScriptComponent m_script;
    FakeComponent m_component{"script", nullptr, kTypeIdRubyEdit, &m_script};
    CRubyInterpreter::EventRunner m_previousRunner;
    Log m_interpreterEvents;
};

TEST_F(ValueEventTest, OnANonValueOutputBecomesATriggerOnTheGuiQueue)
{
    // Only this test gives the component an engine; the others in this fixture leave it null.
    m_component.engine = m_synth.get();
    // Any type other than kConnectorTypeValue will do. The index 3 comes back in both expected
    // logs.
    FakeConnector output{&m_component, 8, 3};
    auto* value = new CTimedEventValue(nullptr);
    value->m_connector = AsGraph<CConnectorOut>(&output);
    value->m_value = kScriptTrue;
    value->m_pendingKey = 7;
    value->m_time = kSample;
    m_synth->ScheduleEvent(value);
    Render(4);
    // The render pass delivers nothing itself; it leaves one event on the GUI queue. That event
    // keeps a time before sample 4, where the clock now stands, so the next GUI pass runs it.
    EXPECT_TRUE(m_graph.log.empty());
    ASSERT_EQ(Scheduler().GetGuiQueueSize(), 1u);
    Scheduler().RunDueGuiEvents();
    EXPECT_EQ(m_script.threadEvents, (Log{"SetOutValue(3,7," + std::to_string(kScriptTrue) + ")"}));
    EXPECT_EQ(m_graph.log, (Log{"trigger out 3 pass 100"}));
    // The trigger holds the script value: it is deleted on the interpreter thread.
    EXPECT_EQ(m_interpreterEvents, (Log{"Delete Event"}));
}

TEST_F(ValueEventTest, OnAValueOutputSetsTheScriptOutputAndDelivers)
{
    FakeConnector output{&m_component, kConnectorTypeValue, 1};
    auto* value = new CTimedEventValue(nullptr);
    value->m_connector = AsGraph<CConnectorOut>(&output);
    value->m_outputIndex = 1;
    value->m_pendingKey = 9;
    value->m_value = kScriptFalse;
    m_synth->ScheduleEvent(value);
    Render(1);
    // The three numbers are the output index, the pending key and the script value.
    EXPECT_EQ(m_script.threadEvents, (Log{"SetOutValue(1,9,0)"}));
    EXPECT_EQ(m_graph.log, (Log{"deliver out 1 Value"}));
    // Delivered during the render pass with no trigger in between, so no deletion has to go
    // through the interpreter.
    EXPECT_TRUE(m_interpreterEvents.empty());
}

TEST_F(ValueEventTest, ForATargetReleasesThePendingValueAfterDelivery)
{
    auto* value = new CTimedEventValue(AsGraph<CInst>(&m_component));
    value->m_pendingKey = 5;
    value->m_tag = 2;
    m_synth->ScheduleEvent(value);
    // Keeps its default pending key, which means no stored value: it is delivered like the first,
    // but only key 5 is released.
    auto* noKey = new CTimedEventValue(AsGraph<CInst>(&m_component));
    m_synth->ScheduleEvent(noKey);
    Render(1);
    EXPECT_EQ(m_graph.log, (Log{"T_Event script Value 2", "T_Event script Value 0"}));
    EXPECT_EQ(m_script.released, (std::vector<int32_t>{5}));
}

TEST_F(ValueEventTest, TriggerOnAnInputTriggersItWithTheOwnersPassId)
{
    FakeConnector input{&m_component, 0, 4};
    auto* trigger = new CTimedEventTrigger();
    // A trigger can name an input connector or, like the second one, a target component. The first
    // triggers the connector with a pass id, the second reaches the component as an event with its
    // tag.
    trigger->m_input = AsGraph<CConnectorIn>(&input);
    m_synth->ScheduleEvent(trigger);
    auto* forTarget = new CTimedEventTrigger();
    forTarget->m_target = AsGraph<CInst>(&m_component);
    forTarget->m_tag = 3;
    m_synth->ScheduleEvent(forTarget);
    Render(1);
    EXPECT_EQ(m_graph.log, (Log{"trigger in 4 pass 100", "T_Event script Trigger 3"}));
}

TEST_F(ValueEventTest, ScheduledMethodRunsThroughTheScriptComponent)
{
    auto* method = new CTimedEventScheduleMethod(AsGraph<CInst>(&m_component));
    method->m_methodName = "tick";
    method->m_pendingKey = 12;
    // Sends the event's deletion through the interpreter's runner, which is why "Delete Event" is
    // recorded.
    method->m_deleteOnScriptThread = true;
    method->m_time = 2 * kSample;
    m_synth->ScheduleEvent(method);
    Render(4);
    EXPECT_EQ(m_script.threadEvents, (Log{"RunScheduledMethod-tick(tick,12)"}));
    EXPECT_EQ(m_interpreterEvents, (Log{"Delete Event"}));
}

// Counts ticks that arrive after the timer's Stop returned.
class WatchedTimer : public platform::IPeriodicTimer
{
public:
    explicit WatchedTimer(std::atomic<int>& lateTicks)
        : m_inner(platform::MakeThreadTimer()), m_lateTicks(lateTicks)
    {
    }
    void Start(uint32_t period, std::function<void()> tick) override
    {
        m_inner->Start(period,
                       [this, tick]()
                       {
                           // Counts the late tick but still passes it on, so the scheduler sees
                           // the same calls as with the plain timer.
                           if (m_stopped.load())
                               ++m_lateTicks;
                           tick();
                       });
    }
    void Stop() override
    {
        // The inner timer stops before the flag is set, so a tick already under way during Stop
        // isn't counted as late.
        m_inner->Stop();
        m_stopped.store(true);
    }
    bool IsRunning() const override { return m_inner->IsRunning(); }

private:
    std::unique_ptr<platform::IPeriodicTimer> m_inner;
    std::atomic<bool> m_stopped{false};
    // Belongs to the test, because the timer itself is destroyed along with the engine.
    std::atomic<int>& m_lateTicks;
};

TEST(SchedulerTimerThread, DestroyingEnginesWithRunningTimersLeavesNoLateCall)
{
    std::atomic<int> lateTicks{0};
    // Repeated because a late tick depends on how the threads happen to meet; the queued event
    // gives a pass something to run.
    for (int i = 0; i < 20; ++i)
    {
        auto synth = std::make_unique<CSynth>(platform::GetSystemClock(),
                                              std::make_unique<WatchedTimer>(lateTicks));
        EXPECT_TRUE(synth->m_scheduler->IsTimerRunning());
        synth->ScheduleEvent(new CTimedEventBase(nullptr, 0.0));
        synth.reset();
    }
    EXPECT_EQ(lateTicks.load(), 0);
}

TEST(SchedulerTimerThread, DefaultEngineRunsItsIdlePassOnTheTimerThread)
{
    CSynth synth;
    std::promise<std::thread::id> ranOn;
    // The future blocks the test until a pass has run the event, which needs the engine's own
    // timer, as nothing here ticks or renders.
    synth.ScheduleEvent(new CTimedEventCustom(
        nullptr, [&]() { ranOn.set_value(std::this_thread::get_id()); }, []() {}, "probe"));
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
}

TEST_F(SchedulerTest, AStringEventReachesItsComponentWhenItsSecondHasPassed)
{
    FakeComponent target{"target", m_synth.get()};
    auto* event = new CTimedEventString(AsGraph<CInst>(&target), 1.0);
    event->SetText("poll");
    m_synth->ScheduleGuiEvent(event);
    m_clock.Advance(990);
    m_timer->Tick();
    Scheduler().RunDueGuiEvents();
    EXPECT_TRUE(m_graph.log.empty());
    // Goes to 1.010 and not just to 1.000, because a GUI event at exactly the engine time would
    // still wait.
    m_clock.Advance(20);
    m_timer->Tick();
    Scheduler().RunDueGuiEvents();
    EXPECT_EQ(m_graph.log, (Log{"T_Event target String 0"}));
}

TEST(ScheduledMethodEvent, IsNamedAfterItsMethod)
{
    CRubyThreadEventRunScheduledMethod event(nullptr);
    event.m_methodName = "tick";
    EXPECT_EQ(event.GetName(), "RunScheduledMethod-tick");
    EXPECT_EQ(CTimedEventString().GetKindName(), "String");
}

TEST(ScheduledMethodEvent, ReleasesOnlyAKeptValue)
{
    FakeScriptComponent script;
    // -1 stands for no kept value, while 0 is a real key and has to be released just like 7.
    for (int32_t key : {-1, 0, 7})
    {
        CRubyThreadEventRunScheduledMethod event(&script);
        event.m_methodName = "tick";
        event.m_pendingKey = key;
        event.Run();
    }
    EXPECT_EQ(script.released, (std::vector<int32_t>{0, 7}));
}

TEST(ScheduledMethodEvent, WithoutItsComponentCallsAndReleasesNothing)
{
    CRubyThreadEventRunScheduledMethod event(nullptr);
    event.m_methodName = "tick";
    event.m_pendingKey = 3;
    event.Run();
    // The check is that Run came back from a null component; there is no result to compare.
    SUCCEED();
}

} // namespace
