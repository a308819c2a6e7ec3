#pragma once
// The plug-in's own GUI thread: one per process, started when its first user (an engine)
// arrives and stopped when the last one leaves. It runs the process's thread timers (the
// central tickers, window timers) and the calls posted to it, holding the GUI lock while it
// does. A host cannot be relied on to call the editor's idle, so the plug-in keeps its own
// thread for this.
//
// The GUI lock is recursive. A thread other than the GUI thread (the host's user-interface
// thread) takes it before it touches GUI state; it comes first in the lock order, before the
// audio mutex, and the audio thread never takes it.
//
// In manual mode no thread runs: tests call Pump themselves and move the given clock.

#include "platform/sys/LockOrder.h"
#include "platform/sys/Timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{

// Called on the GUI thread, under the GUI lock, with the id of the timer that fired.
using ThreadTimerCallback = std::function<void(uint32_t timerId)>;

class GuiThread
{
public:
    // The process's GUI thread; made on first use and never freed, so that it outlives every
    // static that its callbacks may reach at process exit.
    static GuiThread& Get();

    // The first user starts the thread (unless manual); the last one stops it and waits for it
    // to end. The last user leaving on the GUI thread itself lets the thread end on its own.
    void AddUser();
    void RemoveUser();
    int32_t GetUserCount() const;

    // Manual mode with the given clock; null returns to the thread on the system clock.
    // A running thread is stopped first; the thread starts again when users remain.
    void SetManualClock(IClock* clock);
    bool IsManual() const;
    // Milliseconds of the loop's clock.
    uint32_t GetMilliseconds() const;

    // A timer that fires every period (at least 1 ms) until killed; a late timer fires once,
    // and its next time is a period after it fired. Ids are never 0.
    uint32_t SetTimer(uint32_t periodMilliseconds, ThreadTimerCallback callback);
    // Takes the GUI lock, so that no call of the timer runs or follows once it returns
    // (unless it is called from inside that call).
    void KillTimer(uint32_t timerId);
    bool HasTimer(uint32_t timerId) const;
    size_t GetTimerCount() const;

    // Runs the call on the GUI thread, under the GUI lock, on the next pass.
    void Post(std::function<void()> call);
    // Runs the call on the GUI thread after its next pass, holding no lock: for modal work (a
    // message box, a dialog) that would stop every thread that waits for the pass's locks.
    // What it brings about goes back into the graph as a pass of its own (Post).
    void PostOutsidePass(std::function<void()> call);

    // Manual mode: one pass on the calling thread: the posted calls, then every timer that is
    // due by the clock, in order of id; then, when the caller holds no GUI lock, the calls
    // posted to run outside a pass. Answers how many calls ran; 0 outside manual mode.
    int32_t Pump();

    RankedMutex& GetGuiMutex() { return m_guiMutex; }
    // True on the running GUI thread, and inside Pump in manual mode.
    bool IsGuiThread() const;
    bool IsThreadRunning() const;
    // GUI threads that have started and not yet ended, over the whole process.
    static int32_t GetRunningThreadCount();

private:
    struct Timer
    {
        uint32_t period;
        uint32_t due;
        ThreadTimerCallback callback;
    };

    GuiThread() = default;
    IClock& Clock() const;
    void StartThread();
    void StopThread();
    void ThreadMain(uint64_t generation);
    // Runs the posted calls and the due timers; the caller holds the GUI lock.
    int32_t RunPass();
    // Runs the calls posted to run outside a pass; the caller holds no lock.
    int32_t RunOutsidePass();
    // Appends the call to one of the posted lists and wakes the thread.
    void Enqueue(std::vector<std::function<void()>>& queue, std::function<void()> call);
    // Milliseconds until the next timer is due (0 when one is due); -1 without timers.
    int64_t MillisecondsToNextTimer(uint32_t now) const;
    bool HasPassWork(uint32_t now) const;

    RankedMutex m_guiMutex{lockorder::kGuiRank, "GUI lock"};
    // Serialises the starts and stops of the thread.
    std::mutex m_lifeMutex;
    // Guards everything below.
    mutable std::mutex m_stateMutex;
    std::condition_variable m_wake;
    int32_t m_users = 0;
    IClock* m_manualClock = nullptr;
    std::map<uint32_t, Timer> m_timers;
    uint32_t m_nextTimerId = 1;
    std::vector<std::function<void()>> m_posted;
    std::vector<std::function<void()>> m_postedOutsidePass;
    // Raised by every start and stop: a thread runs while the value it started with holds, so
    // a thread left to end by itself never runs beside its successor.
    uint64_t m_generation = 0;
    bool m_started = false;
    bool m_threadRunning = false;
    // Started and stopped under the life mutex only.
    std::thread m_thread;
    std::thread::id m_threadId;
    std::thread::id m_pumpingThread;
};

// Holds one use of the GUI thread for its lifetime.
class GuiThreadUser
{
public:
    GuiThreadUser() { GuiThread::Get().AddUser(); }
    ~GuiThreadUser() { GuiThread::Get().RemoveUser(); }
    GuiThreadUser(const GuiThreadUser&) = delete;
    GuiThreadUser& operator=(const GuiThreadUser&) = delete;
};

// Manual mode for a scope, with the caller's clock; the thread returns after it.
class ManualGuiThreadScope
{
public:
    explicit ManualGuiThreadScope(IClock& clock) { GuiThread::Get().SetManualClock(&clock); }
    ~ManualGuiThreadScope() { GuiThread::Get().SetManualClock(nullptr); }
    ManualGuiThreadScope(const ManualGuiThreadScope&) = delete;
    ManualGuiThreadScope& operator=(const ManualGuiThreadScope&) = delete;
};

} // namespace platform
