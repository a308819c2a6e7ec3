// The process's audio mutex between instances: a live block that waits for it shows as a
// waiter until it takes it or gives up, so every holder that lets waiters in lets it in, and a
// block rendered ahead of the clock takes the mutex only after it.

#include "engine/AudioEngineLock.h"
#include "platform/sys/LockWaiters.h"
#include "support/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// Waits for the state, however long the machine takes to reach it.
template <typename State> void WaitFor(State state)
{
    while (!state())
        std::this_thread::yield();
}

int32_t Waiting()
{
    return lockorder::CountWaiting(lockorder::kAudioRank);
}

int32_t LiveWaiting()
{
    return lockorder::CountLiveWaiting(lockorder::kAudioRank);
}

} // namespace

TEST(AudioEngineLock, ALiveBlocksWaitShowsAsAWaiterUntilItTakesTheMutexOrGivesUp)
{
    std::unique_lock<AudioEngineMutex> held(GetAudioEngineMutex());
    std::atomic<bool> taken{false};
    std::thread live(
        [&]
        {
            std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
            taken = LockAudioEngineAfterWaiters(lock, Clock::now() + std::chrono::minutes(10));
        });
    WaitFor([] { return LiveWaiting() == 1; });
    EXPECT_EQ(Waiting(), 1);
    held.unlock();
    live.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(Waiting(), 0);
    EXPECT_EQ(LiveWaiting(), 0);

    // One that gives up counts off too.
    held.lock();
    std::thread late(
        [&]
        {
            std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
            taken = LockAudioEngineAfterWaiters(lock, Clock::now() + std::chrono::milliseconds(5));
        });
    late.join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(Waiting(), 0);
    EXPECT_EQ(LiveWaiting(), 0);
}

TEST(AudioEngineLock, ABlockRenderedAheadTakesTheMutexAgainOnlyAfterALiveBlockThatWaits)
{
    // This thread renders ahead: it holds the mutex for its block while a live block of another
    // instance comes to wait, lets go and at once takes it for its next block.
    std::unique_lock<AudioEngineMutex> ahead(GetAudioEngineMutex());
    std::atomic<int32_t> order{0};
    int32_t liveTurn = 0;
    std::thread live(
        [&]
        {
            std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
            if (LockAudioEngineAfterWaiters(lock, Clock::now() + std::chrono::minutes(10)))
                liveTurn = ++order;
        });
    WaitFor([] { return LiveWaiting() == 1; });
    ahead.unlock();
    ASSERT_TRUE(LockAudioEngineBehindLiveBlocks(ahead, Clock::time_point::max()));
    const int32_t aheadTurn = ++order;
    ahead.unlock();
    live.join();
    EXPECT_EQ(liveTurn, 1);
    EXPECT_EQ(aheadTurn, 2);
}

TEST(AudioEngineLock, AHolderTakesTheMutexAgainAtOnceWhateverWaits)
{
    std::unique_lock<AudioEngineMutex> outer(GetAudioEngineMutex());
    std::thread live(
        [&]
        {
            std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
            LockAudioEngineAfterWaiters(lock, Clock::now() + std::chrono::minutes(10));
        });
    WaitFor([] { return LiveWaiting() == 1; });
    {
        std::unique_lock<AudioEngineMutex> inner(GetAudioEngineMutex(), std::defer_lock);
        EXPECT_TRUE(LockAudioEngineBehindLiveBlocks(inner, Clock::time_point::max()));
        EXPECT_EQ(GetAudioEngineMutex().GetDepth(), 2);
    }
    outer.unlock();
    live.join();
}

TEST(AudioEngineLock, ALiveBlockWaitsBesideAnotherLiveBlockNotBehindIt)
{
    // Two live blocks of two instances wait for the mutex that a pass holds: the second waits
    // for the mutex at once, as the first does, instead of sleeping until the first is through.
    std::unique_lock<AudioEngineMutex> held(GetAudioEngineMutex());
    std::atomic<int32_t> taken{0};
    std::atomic<int32_t> ended{0};
    auto liveBlock = [&]
    {
        std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
        if (LockAudioEngineAfterWaiters(lock, Clock::now() + std::chrono::minutes(1)))
            ++taken;
        ++ended;
    };
    std::thread first(liveBlock);
    WaitFor([] { return LiveWaiting() == 1; });
    std::thread second(liveBlock);
    // A second block that slept behind the first would give up at its deadline unseen.
    WaitFor([&] { return LiveWaiting() == 2 || ended.load() > 0; });
    EXPECT_EQ(LiveWaiting(), 2);
    EXPECT_EQ(lockorder::CountBlockingWaiters(lockorder::kAudioRank), 0);
    held.unlock();
    first.join();
    second.join();
    EXPECT_EQ(taken, 2);
}

TEST(AudioEngineLock, ALiveBlockOfRealTimePriorityWaitsInTheMutexAheadOfLowerWaiters)
{
    // A pass waits for the mutex that a thread of normal priority holds; a live block of a
    // host's real-time audio thread that stepped aside for the pass would lend neither of them
    // its priority. It waits in the mutex, which lends the holder its priority and hands itself
    // to the block first.
    std::unique_lock<AudioEngineMutex> held(GetAudioEngineMutex());
    std::atomic<int32_t> order{0};
    std::atomic<int32_t> passTurn{0};
    std::atomic<int32_t> liveTurn{0};
    std::atomic<int> raised{-1};
    std::thread pass(
        [&]
        {
            std::lock_guard<AudioEngineMutex> lock(GetAudioEngineMutex());
            passTurn = ++order;
        });
    WaitFor([] { return lockorder::CountBlockingWaiters(lockorder::kAudioRank) == 1; });
    std::thread live(
        [&]
        {
            raised = RaiseToRealTime(10) ? 1 : 0;
            if (raised != 1)
                return;
            std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
            if (LockAudioEngineAfterWaiters(lock, Clock::now() + std::chrono::minutes(10)))
                liveTurn = ++order;
        });
    WaitFor([&] { return raised.load() >= 0; });
    bool waitsInTheMutex = false;
    if (raised == 1)
    {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!(waitsInTheMutex = LiveWaiting() == 1) && Clock::now() < until)
            std::this_thread::yield();
    }
    held.unlock();
    pass.join();
    live.join();
    if (raised != 1)
        GTEST_SKIP() << "the system refuses real-time priority here";
    EXPECT_TRUE(waitsInTheMutex) << "the live block stepped aside for the pass";
#if !defined(VELMORANT_THREAD_SANITIZER)
    // Under the thread checker a bounded wait polls the mutex instead of sleeping in it
    // (RankedMutex::try_lock_for), so the mutex does not hand itself over in order there.
    EXPECT_EQ(liveTurn, 1);
    EXPECT_EQ(passTurn, 2);
#endif
}
