#pragma once
// The watchdog of generated code: one thread per process that, while anyone uses it, wakes a
// few times per time limit and stops every guarded run (FaultGuard) that has gone on for longer
// than the limit. The stopped run ends as a fault with CodeFault::timedOut set.
//
// The thread also runs a tick task at each tick and once more when it stops: work that the
// audio thread leaves for later because it must not wait or allocate (the fault lines).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform
{

class CodeWatchdog
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{1000};
    // The ticks per time limit: a run is stopped between 1 and 1.25 limits after it started.
    static constexpr uint32_t kTicksPerLimit = 4;

    static CodeWatchdog& Get();

    // The thread runs from the first Acquire to the matching last Release, which waits for it.
    void Acquire();
    void Release();
    bool IsRunning();

    void SetTimeLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds GetTimeLimit();
    void SetTickTask(void (*task)());

private:
    CodeWatchdog() = default;
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    int m_users = 0;
    bool m_stopping = false;
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    void (*m_tickTask)() = nullptr;
};

} // namespace platform
