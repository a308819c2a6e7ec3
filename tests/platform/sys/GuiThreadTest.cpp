/*
 * Drives the shared GuiThread object in two ways. The ManualGuiThread tests put it in manual mode
 * with a clock they advance themselves, so timers and posted calls run inside Pump on the test's
 * own thread and the times are exact. The GuiThreadLifetime tests let AddUser and RemoveUser start
 * and stop a real thread, and use promises or atomics to wait for its ticks. Since the object is
 * shared by the whole process, a test has to give back its users, timers and manual mode before
 * the next one runs.
 */
#include "platform/sys/GuiThread.h"

#include "platform/Log.h"
#include "platform/sys/GuiPass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using platform::GuiThread;

class ManualGuiThread : public ::testing::Test
{
protected:
    // The timer callbacks capture locals of a test body that has already returned, so the timers
    // go before anything can pump again. This body runs before the members are destroyed, so
    // manual mode still holds here. A test may have killed its timer already, so KillTimer must
    // accept an id that is gone.
    ~ManualGuiThread() override
    {
        for (uint32_t id : m_timers)
            GuiThread::Get().KillTimer(id);
    }
    uint32_t SetTimer(uint32_t period, platform::ThreadTimerCallback callback)
    {
        uint32_t id = GuiThread::Get().SetTimer(period, std::move(callback));
        m_timers.push_back(id);
        return id;
    }

    // Declared before the scope that refers to it, so the clock is built first and destroyed last.
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    std::vector<uint32_t> m_timers;
};

TEST_F(ManualGuiThread, TimerFiresOncePerPeriodWhenPumped)
{
    std::vector<uint32_t> fired;
    uint32_t id = SetTimer(10, [&](uint32_t timerId) { fired.push_back(timerId); });
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GuiThread::Get().Pump(), 0);
    // The clock starts at 1000 and the period is 10, so the timer is due at 1010: nothing fires at
    // 1009, and one call comes at 1010.
    m_clock.Advance(9);
    GuiThread::Get().Pump();
    EXPECT_TRUE(fired.empty());
    m_clock.Advance(1);
    EXPECT_EQ(GuiThread::Get().Pump(), 1);
    EXPECT_EQ(fired, std::vector<uint32_t>{id});
    // A late timer fires once, and its next time is a period after that.
    m_clock.Advance(35);
    GuiThread::Get().Pump();
    GuiThread::Get().Pump();
    EXPECT_EQ(fired.size(), 2u);
    // The late call came at 1045, standing in for the times 1020, 1030 and 1040. The next is
    // therefore due at 1055, not 1050: nothing fires at 1054, and the third call comes at 1055.
    m_clock.Advance(9);
    GuiThread::Get().Pump();
    EXPECT_EQ(fired.size(), 2u);
    m_clock.Advance(1);
    GuiThread::Get().Pump();
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(ManualGuiThread, KilledTimerNoLongerFires)
{
    int fired = 0;
    uint32_t id = SetTimer(10, [&](uint32_t) { ++fired; });
    GuiThread::Get().KillTimer(id);
    EXPECT_FALSE(GuiThread::Get().HasTimer(id));
    m_clock.Advance(10);
    GuiThread::Get().Pump();
    EXPECT_EQ(fired, 0);
}

TEST_F(ManualGuiThread, TimerKilledByAnEarlierCallOfThePassDoesNotFire)
{
    std::vector<int> fired;
    // Captured by reference, because the first callback needs an id that exists only after the
    // second SetTimer. Both timers are due in the same pass, and the test relies on the one set
    // first being called first.
    uint32_t second = 0;
    SetTimer(10,
             [&](uint32_t)
             {
                 fired.push_back(1);
                 GuiThread::Get().KillTimer(second);
             });
    second = SetTimer(10, [&](uint32_t) { fired.push_back(2); });
    m_clock.Advance(10);
    // The timer killed during the pass is left out of the count of calls that Pump returns.
    EXPECT_EQ(GuiThread::Get().Pump(), 1);
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(ManualGuiThread, PostedCallsRunOnTheNextPassBeforeTimers)
{
    std::vector<std::string> calls;
    SetTimer(10, [&](uint32_t) { calls.push_back("timer"); });
    GuiThread::Get().Post([&]() { calls.push_back("posted"); });
    EXPECT_TRUE(calls.empty());
    m_clock.Advance(10);
    // Counts both kinds of call: one posted and one timer.
    EXPECT_EQ(GuiThread::Get().Pump(), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"posted", "timer"}));
}

TEST_F(ManualGuiThread, PumpingThreadCountsAsTheGuiThreadAndHoldsTheGuiLock)
{
    bool onGuiThread = false;
    // Starts as true, so the test fails if the posted call never runs.
    bool lockFreeElsewhere = true;
    GuiThread::Get().Post(
        [&]()
        {
            onGuiThread = GuiThread::Get().IsGuiThread();
            // The lock is tried from another thread, because a try by the thread that already
            // holds it would not show whether others are kept out. Joining inside the callback
            // makes the try happen while the pass is still under way.
            std::thread other(
                [&]()
                {
                    lockFreeElsewhere = GuiThread::Get().GetGuiMutex().try_lock();
                    if (lockFreeElsewhere)
                        GuiThread::Get().GetGuiMutex().unlock();
                });
            other.join();
        });
    // The test's thread counts as the GUI thread during a pass, not before it.
    EXPECT_FALSE(GuiThread::Get().IsGuiThread());
    GuiThread::Get().Pump();
    EXPECT_TRUE(onGuiThread);
    EXPECT_FALSE(lockFreeElsewhere);
}

TEST_F(ManualGuiThread, ExceptionOfACallbackStaysOnTheGuiThread)
{
    int fired = 0;
    // Set first, so that its exception comes before the second timer's call; that call must still
    // be made in the same pass.
    SetTimer(10, [&](uint32_t) { throw std::runtime_error("tick failed"); });
    SetTimer(10, [&](uint32_t) { ++fired; });
    m_clock.Advance(10);
    EXPECT_NO_THROW(GuiThread::Get().Pump());
    EXPECT_EQ(fired, 1);
}

TEST_F(ManualGuiThread, UsersStartNoThread)
{
    GuiThread::Get().AddUser();
    // In manual mode a user is counted without a thread being started, so ticks cannot come from
    // anywhere but Pump.
    EXPECT_FALSE(GuiThread::Get().IsThreadRunning());
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
    GuiThread::Get().RemoveUser();
}

TEST(GuiThreadLifetime, FirstUserStartsTheThreadAndTheLastStopsIt)
{
    GuiThread& gui = GuiThread::Get();
    // The counts below hold only if the tests before this one left no user and no manual scope
    // behind.
    ASSERT_FALSE(gui.IsManual());
    ASSERT_EQ(gui.GetUserCount(), 0);
    gui.AddUser();
    EXPECT_TRUE(gui.IsThreadRunning());
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 1);
    gui.AddUser();
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 1);
    // One of two users is left, so the thread has to keep running.
    gui.RemoveUser();
    EXPECT_TRUE(gui.IsThreadRunning());
    gui.RemoveUser();
    EXPECT_FALSE(gui.IsThreadRunning());
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
    // A remove without users changes nothing.
    gui.RemoveUser();
    EXPECT_EQ(gui.GetUserCount(), 0);
}

TEST(GuiThreadLifetime, ThreadRunsTimersOnItselfUnderTheGuiLock)
{
    GuiThread& gui = GuiThread::Get();
    gui.AddUser();
    std::promise<std::thread::id> ticked;
    bool first = true;
    bool onGuiThread = false;
    uint32_t id = gui.SetTimer(1,
                               [&](uint32_t)
                               {
                                   // The timer keeps ticking until it is killed, and a second
                                   // set_value on the same promise would throw.
                                   if (!first)
                                       return;
                                   first = false;
                                   onGuiThread = gui.IsGuiThread();
                                   ticked.set_value(std::this_thread::get_id());
                               });
    // Blocks until the first tick. The callback writes onGuiThread before it sets the promise, so
    // reading it after this wait is no race.
    std::thread::id tickThread = ticked.get_future().get();
    gui.KillTimer(id);
    EXPECT_NE(tickThread, std::this_thread::get_id());
    EXPECT_TRUE(onGuiThread);
    gui.RemoveUser();
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
}

TEST(GuiThreadLifetime, ManualModeStopsTheThreadAndItsEndStartsItAgain)
{
    GuiThread& gui = GuiThread::Get();
    gui.AddUser();
    ASSERT_TRUE(gui.IsThreadRunning());
    {
        platform::ManualClock clock;
        // The scope ends before the clock it refers to, and its end brings the thread back because
        // the user added above is still counted.
        platform::ManualGuiThreadScope scope(clock);
        EXPECT_FALSE(gui.IsThreadRunning());
        EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
    }
    EXPECT_TRUE(gui.IsThreadRunning());
    gui.RemoveUser();
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
}

TEST(GuiThreadLifetime, StoppingWhileHoldingTheGuiLockDoesNotWaitForever)
{
    GuiThread& gui = GuiThread::Get();
    gui.AddUser();
    std::promise<void> ticked;
    bool first = true;
    uint32_t id = gui.SetTimer(1,
                               [&](uint32_t)
                               {
                                   if (first)
                                       ticked.set_value();
                                   first = false;
                               });
    ticked.get_future().get();
    // The host's user-interface thread closes the last instance under the GUI lock.
    std::lock_guard<RankedMutex> lock(gui.GetGuiMutex());
    // A tick that waits for the lock held here cannot finish, so a RemoveUser that just waited for
    // the pass to end would hang. The thread must be gone by the time it returns, with the lock
    // still held.
    gui.KillTimer(id);
    gui.RemoveUser();
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
}

// A box handed to the GUI thread by a caller that holds the audio mutex, as a load's driver
// check does, and not yet shown when the last instance closes: the thread's stop logs and
// records it with its default answer instead of dropping it, and asks no user.
TEST(GuiThreadLifetime, StopKeepsAMessageBoxHandedOverAndNotYetShown)
{
    GuiThread& gui = GuiThread::Get();
    bool asked = false;
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(
        [&](const std::string&, const std::string&, unsigned)
        {
            asked = true;
            return platform::kIdOk;
        });
    std::vector<std::string> logged;
    platform::LogSink previousSink =
        platform::SetLogSink([&](const std::string& line) { logged.push_back(line); });
    // Drops boxes recorded by earlier tests, so that the count below covers this test's box alone.
    platform::TakeRecordedMessageBoxes();
    {
        // No pass runs before the stop: this thread holds the GUI lock throughout.
        std::lock_guard<RankedMutex> lock(gui.GetGuiMutex());
        gui.AddUser();
        ASSERT_TRUE(platform::ShowMessageBoxAfterPass(
            "a companion is missing", "", platform::kMbYesNo | platform::kMbDefButton2));
        gui.RemoveUser();
    }
    platform::SetLogSink(std::move(previousSink));
    platform::SetMessageBoxHandler(std::move(previous));
    EXPECT_FALSE(asked);
    std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "a companion is missing");
    // The box has Yes and No buttons with the second as its default, so the default answer is No.
    // The handler would have returned kIdOk.
    EXPECT_EQ(boxes[0].answer, platform::kIdNo);
    EXPECT_EQ(logged, std::vector<std::string>{"message box: a companion is missing"});
}

// Passes that follow one another at once (each lasts longer than the timer's period) leave the
// GUI lock free only for a moment between two: a thread that waits for it, as the host's editor
// calls do, still takes it between two passes, not only once the timer stops.
TEST(GuiThreadLifetime, AThreadWaitingForTheGuiLockTakesItBetweenTwoPasses)
{
    GuiThread& gui = GuiThread::Get();
    gui.AddUser();
    std::atomic<int> passes{0};
    uint32_t id = gui.SetTimer(1,
                               [&](uint32_t)
                               {
                                   const auto until = std::chrono::steady_clock::now() +
                                                      std::chrono::milliseconds(2);
                                   while (std::chrono::steady_clock::now() < until)
                                   {
                                   }
                                   passes.fetch_add(1);
                               });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Waits until passes are following one another before measuring, and gives up after a minute
    // rather than hanging.
    while (passes.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GE(passes.load(), 3);
    for (int take = 0; take < 20; ++take)
    {
        // A pass adds to the count at the end of its callback. If 7 is read here, a count of 8 or
        // 9 after the lock was taken is accepted, while 10 means this thread was passed over.
        const int before = passes.load();
        {
            std::lock_guard<RankedMutex> lock(gui.GetGuiMutex());
        }
        // The pass under way, and one that began before this thread waited.
        EXPECT_LE(passes.load() - before, 2) << "take " << take;
    }
    gui.KillTimer(id);
    gui.RemoveUser();
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
}

} // namespace
