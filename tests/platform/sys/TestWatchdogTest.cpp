// The tests' main: a test executable that still runs when the time its environment names is up
// prints the running test and every thread's stack, then aborts, so a hung test shows where it
// hangs.
#include "support/EnvironmentVariable.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace
{

bool GdbIsInstalled()
{
    return RunProgram("/bin/sh", {"-c", "command -v gdb"}).status == 0;
}

} // namespace

// Hangs for two minutes; run only by the test below, alone in a process of its own.
TEST(TestWatchdog, DISABLED_Hangs)
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, std::chrono::minutes(2), [] { return false; });
}

TEST(TestWatchdog, AHungTestIsNamedWithTheStacksOfAllThreadsAndAborts)
{
    ScopedEnvironmentVariable limit("VELMORANT_TEST_WATCHDOG_SECONDS", "1");
    const ProgramRun run = RunProgram(
        "/proc/self/exe",
        {"--gtest_filter=TestWatchdog.DISABLED_Hangs", "--gtest_also_run_disabled_tests"},
        {.withStandardError = true});
    EXPECT_EQ(run.status, -1) << run.output;
    EXPECT_NE(
        run.output.find("WATCHDOG: still running after 1 s, in test TestWatchdog.DISABLED_Hangs"),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("WATCHDOG: aborting in test TestWatchdog.DISABLED_Hangs"),
              std::string::npos)
        << run.output;
    if (GdbIsInstalled())
    {
        // The hung test's own frame, below the wait, and the watchdog's thread.
        EXPECT_NE(run.output.find("TestWatchdog_DISABLED_Hangs_Test::TestBody"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("\"test-watchdog\""), std::string::npos) << run.output;
    }
}

// Forks a child that exits through the static destructors, as a death test of the fast style
// does; run only by the test below.
TEST(TestWatchdog, DISABLED_ForksAChildThatExits)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
}

TEST(TestWatchdog, AForkedChildExitsWhileTheWatchdogWatchesItsParent)
{
    ScopedEnvironmentVariable limit("VELMORANT_TEST_WATCHDOG_SECONDS", "60");
    const ProgramRun run = RunProgram("/proc/self/exe",
                                      {"--gtest_filter=TestWatchdog.DISABLED_ForksAChildThatExits",
                                       "--gtest_also_run_disabled_tests"},
                                      {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("WATCHDOG"), std::string::npos) << run.output;
}
