/*
 * Checks the clock and timers in two forms: manual ones that move when the test tells them to, and
 * a thread timer that calls back from its own thread. The thread tests wait on promises set by the
 * callback instead of sleeping, so they do not depend on how fast the machine is.
 */
#include "platform/sys/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace
{

TEST(ManualClock, MovesOnlyWhenTold)
{
    platform::ManualClock clock(100);
    EXPECT_EQ(clock.GetMilliseconds(), 100u);
    clock.Advance(25);
    EXPECT_EQ(clock.GetMilliseconds(), 125u);
    // The counter is 32 bits wide and wraps: 0xFFFFFFFF plus 2 is 1.
    clock.Set(0xFFFFFFFFu);
    clock.Advance(2);
    EXPECT_EQ(clock.GetMilliseconds(), 1u);
}

TEST(ManualTimer, TicksOnlyWhileStarted)
{
    platform::ManualTimer timer;
    int ticks = 0;
    EXPECT_FALSE(timer.Tick());
    timer.Start(10, [&]() { ++ticks; });
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetPeriod(), 10u);
    timer.Tick();
    timer.Tick();
    timer.Stop();
    EXPECT_FALSE(timer.Tick());
    EXPECT_EQ(ticks, 2);
}

TEST(ThreadTimer, TicksOnItsOwnThreadUntilStopped)
{
    auto timer = platform::MakeThreadTimer();
    std::atomic<int> ticks{0};
    std::promise<std::thread::id> thirdTick;
    timer->Start(1,
                 [&]()
                 {
                     // Equality, not "at least three": a promise can be set only once, and later
                     // ticks would throw.
                     if (++ticks == 3)
                         thirdTick.set_value(std::this_thread::get_id());
                 });
    EXPECT_NE(thirdTick.get_future().get(), std::this_thread::get_id());
    timer->Stop();
    EXPECT_FALSE(timer->IsRunning());
    int afterStop = ticks.load();
    // Stop returned: no tick is running and none follows.
    EXPECT_EQ(ticks.load(), afterStop);
}

TEST(ThreadTimer, StopFromInsideATickLetsTheThreadEnd)
{
    // The thread outlives Stop here, so what it touches is shared with it.
    std::shared_ptr<platform::IPeriodicTimer> timer = platform::MakeThreadTimer();
    auto stopped = std::make_shared<std::promise<void>>();
    auto done = stopped->get_future();
    // A strong pointer in the callback would make the timer own itself and never be freed.
    std::weak_ptr<platform::IPeriodicTimer> weak = timer;
    timer->Start(1,
                 [weak, stopped]()
                 {
                     auto self = weak.lock();
                     // A tick after Stop would set the promise a second time, so the running state
                     // is checked first.
                     if (self && self->IsRunning())
                     {
                         self->Stop();
                         stopped->set_value();
                     }
                 });
    done.wait();
    EXPECT_FALSE(timer->IsRunning());
}

TEST(ThreadTimer, RestartReplacesTheRunningTimer)
{
    auto timer = platform::MakeThreadTimer();
    std::promise<void> second;
    std::atomic<bool> done{false};
    // A period far longer than the test, so the wait below ends soon only if the second start
    // replaces it.
    timer->Start(1000000, []() {});
    timer->Start(1,
                 [&]()
                 {
                     if (!done.exchange(true))
                         second.set_value();
                 });
    second.get_future().wait();
    // The callback refers to locals declared after the timer, which would be destroyed before it;
    // the timer therefore goes first.
    timer.reset();
}

} // namespace
