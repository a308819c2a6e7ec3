// The recursive mutex whose waiters lend the holder their priority: taken again by its holder,
// waited for a bounded time, and a real-time waiter raising a holder of normal priority.
#include "platform/sys/InheritingMutex.h"

#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// Waits for the state at most a generous while; false when it never came.
template <typename State> bool WaitFor(State state)
{
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!state())
    {
        if (Clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(InheritingMutex, IsTakenAgainByItsHolderAndWaitedForAtMostUntilTheDeadline)
{
    platform::InheritingMutex mutex;
    EXPECT_TRUE(mutex.InheritsPriority());
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.try_lock_until(Clock::now() + std::chrono::milliseconds(1)));
    bool tookWhileHeld = true;
    bool tookAfterRelease = false;
    std::thread other(
        [&]
        {
            tookWhileHeld = mutex.try_lock_for(std::chrono::milliseconds(20)) ||
                            mutex.try_lock_until(Clock::now() - std::chrono::seconds(1));
        });
    other.join();
    mutex.unlock();
    mutex.unlock();
    mutex.unlock();
    std::thread after(
        [&]
        {
            tookAfterRelease = mutex.try_lock_until(Clock::now() + std::chrono::seconds(5));
            if (tookAfterRelease)
                mutex.unlock();
        });
    after.join();
    EXPECT_FALSE(tookWhileHeld);
    EXPECT_TRUE(tookAfterRelease);
}

TEST(InheritingMutex, AWaiterOfRealTimePriorityLendsItToTheHolder)
{
    platform::InheritingMutex mutex;
    std::atomic<pid_t> holderId{0};
    std::atomic<bool> release{false};
    std::thread holder(
        [&]
        {
            mutex.lock();
            holderId = gettid();
            // Asleep, not spinning: raised to real-time priority it would keep a processor.
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mutex.unlock();
        });
    ASSERT_TRUE(WaitFor([&] { return holderId.load() != 0; }));
    const long normal = KernelPriority(holderId);
    std::atomic<int> raised{-1};
    std::thread waiter(
        [&]
        {
            raised = RaiseToRealTime(10) ? 1 : 0;
            if (raised == 1)
            {
                mutex.lock();
                mutex.unlock();
            }
        });
    bool lent = false;
    if (WaitFor([&] { return raised.load() >= 0; }) && raised == 1)
        lent = WaitFor([&] { return KernelPriority(holderId) < 0; });
    release = true;
    holder.join();
    waiter.join();
    if (raised != 1)
        GTEST_SKIP() << "the system refuses real-time priority here";
    EXPECT_GE(normal, 0);
    EXPECT_TRUE(lent) << "the holder kept priority " << KernelPriority(holderId);
}
