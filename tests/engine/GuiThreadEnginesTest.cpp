/*
 * Checks that engines made on several threads share one GUI thread, which runs while at least one
 * engine uses it and stops when the last is gone. The counts it reads belong to the whole process,
 * so no other engine may be alive when these tests run. In manual mode an engine still counts as a
 * user, but no thread is started.
 */
#include "ManualEngine.h"

#include "engine/Synth.h"
#include "platform/sys/GuiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using platform::GuiThread;

constexpr int kThreads = 6;

TEST(GuiThreadEngines, EnginesOnSeveralThreadsShareOneGuiThreadUntilTheLastGoes)
{
    ASSERT_FALSE(GuiThread::Get().IsManual());
    ASSERT_EQ(GuiThread::GetRunningThreadCount(), 0);
    platform::ManualClock clock;
    // The six workers and the test's own thread make seven arrivals. The first barrier opens once
    // every engine exists; the second keeps the engines alive until the counts have been read.
    std::barrier created(kThreads + 1);
    std::barrier checked(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back(
            [&]()
            {
                auto engine = MakeEngine(clock);
                created.arrive_and_wait();
                checked.arrive_and_wait();
            });
    }
    created.arrive_and_wait();
    EXPECT_EQ(GuiThread::Get().GetUserCount(), kThreads);
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 1);
    EXPECT_TRUE(GuiThread::Get().IsThreadRunning());
    checked.arrive_and_wait();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(GuiThread::Get().GetUserCount(), 0);
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
    EXPECT_FALSE(GuiThread::Get().IsThreadRunning());
}

TEST(GuiThreadEngines, EnginesComingAndGoingNeverRunTwoGuiThreads)
{
    platform::ManualClock clock;
    std::atomic<int> wrongCounts{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back(
            [&]()
            {
                for (int round = 0; round < 40; ++round)
                {
                    // The engine dies at the end of each round, so the number of users can fall to
                    // zero on one thread while another is just creating its engine.
                    auto engine = MakeEngine(clock);
                    // While this engine exists, exactly one GUI thread runs.
                    if (GuiThread::GetRunningThreadCount() != 1)
                        ++wrongCounts;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongCounts.load(), 0);
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
    EXPECT_EQ(GuiThread::Get().GetUserCount(), 0);
}

TEST(GuiThreadEngines, ManualModeRunsNoThreadForEngines)
{
    platform::ManualClock clock;
    platform::ManualGuiThreadScope scope(clock);
    // Declared after the scope and so destroyed before it: the engine leaves while manual mode
    // still holds.
    auto engine = MakeEngine(clock);
    EXPECT_EQ(GuiThread::Get().GetUserCount(), 1);
    EXPECT_EQ(GuiThread::GetRunningThreadCount(), 0);
}

} // namespace
