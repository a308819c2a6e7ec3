// The main of every test executable: GoogleTest's, with a watchdog. When the environment names
// a time (VELMORANT_TEST_WATCHDOG_SECONDS, which CTest sets a little below the test's time
// limit) and the executable still runs when it is up, the watchdog prints the name of the test
// that is running and the stacks of all threads (through gdb, where it is installed), then
// aborts: a hung test fails with where it hung instead of a bare time-out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

extern char** environ;

namespace
{

// Never destroyed: a child that a death test forks leaves through the static destructors, and
// must not wait there for the watchdog thread, which only its parent has.
struct WatchdogState
{
    std::mutex mutex;
    std::string runningTest; // guarded by mutex
    std::atomic<bool> finished = false;
    std::atomic<bool> started = false;
};

WatchdogState& State()
{
    static WatchdogState* const state = new WatchdogState;
    return *state;
}

class RunningTestListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard lock(State().mutex);
        State().runningTest = std::string(info.test_suite_name()) + "." + info.name();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard lock(State().mutex);
        State().runningTest.clear();
    }
};

// Prints every thread's stack through gdb attached to this process; false where gdb cannot
// run. Waits at most a minute for gdb, which reads a large executable's symbols slowly.
bool PrintAllStacks()
{
    // Lets the debugger, our child, attach where the kernel allows only a process's ancestors.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string pid = std::to_string(getpid());
    const char* const argv[] = {"gdb",
                                "-batch",
                                "-nx",
                                "-p",
                                pid.c_str(),
                                "-ex",
                                "set pagination off",
                                "-ex",
                                "thread apply all bt",
                                nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The stacks go to the error output with the watchdog's message; gdb reads no input.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Watch(std::chrono::seconds limit)
{
    pthread_setname_np(pthread_self(), "test-watchdog");
    State().started.store(true);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (State().finished.load())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string running;
    {
        std::lock_guard lock(State().mutex);
        running = State().runningTest.empty() ? "(between tests)" : State().runningTest;
    }
    std::fprintf(stderr, "\nWATCHDOG: still running after %lld s, in test %s\n",
                 static_cast<long long>(limit.count()), running.c_str());
    std::fflush(stderr);
    if (!PrintAllStacks())
        std::fprintf(stderr, "WATCHDOG: gdb could not print the threads' stacks\n");
    std::fprintf(stderr, "WATCHDOG: aborting in test %s\n", running.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::thread watchdog;
    if (const char* seconds = std::getenv("VELMORANT_TEST_WATCHDOG_SECONDS"))
    {
        const long limit = std::strtol(seconds, nullptr, 10);
        if (limit > 0)
        {
            testing::UnitTest::GetInstance()->listeners().Append(new RunningTestListener);
            watchdog = std::thread(Watch, std::chrono::seconds(limit));
            // A test that forks (a death test of the fast style) must not fork while the new
            // thread is still being set up: the child would inherit the memory allocator's
            // lock of the instrumented build held, and hang in its exit-time leak check. Once
            // up, the thread only sleeps and reads the clock.
            while (!State().started.load())
                std::this_thread::yield();
        }
    }
    const int result = RUN_ALL_TESTS();
    if (watchdog.joinable())
    {
        State().finished.store(true);
        watchdog.join();
    }
    return result;
}
