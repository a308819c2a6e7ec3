/*
 * Runs one shared thread that periodically stops overlong guarded code and then calls the tick
 * task. Users are counted: the first Acquire starts the thread and the last Release ends it.
 */
#include "platform/sys/CodeWatchdog.h"

#include "platform/sys/FaultGuard.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>

#include <pthread.h>

namespace platform
{

CodeWatchdog& CodeWatchdog::Get()
{
    // Never destroyed: its thread has ended with the last user, before the library goes.
    static CodeWatchdog& watchdog = *new CodeWatchdog;
    return watchdog;
}

void CodeWatchdog::Acquire()
{
    std::lock_guard lock(m_mutex);
    if (m_users++ > 0)
        return;
    m_stopping = false;
    m_thread = StartNamedThread("vlm-watchdog", [this] { Run(); });
}

void CodeWatchdog::Release()
{
    std::thread ending;
    {
        std::lock_guard lock(m_mutex);
        // A Release without a matching Acquire is ignored.
        if (m_users == 0 || --m_users > 0)
            return;
        m_stopping = true;
        // Moved out so that the join happens without the mutex, which Run needs in order to
        // finish.
        ending = std::move(m_thread);
    }
    m_wake.notify_all();
    if (ending.joinable())
        ending.join();
}

bool CodeWatchdog::IsRunning()
{
    std::lock_guard lock(m_mutex);
    return m_users > 0;
}

void CodeWatchdog::SetTimeLimit(std::chrono::milliseconds limit)
{
    // Takes effect from the next tick on.
    std::lock_guard lock(m_mutex);
    // At least 4 ms, so a tick never rounds down to zero; the default 1000 ms gives ticks of 250
    // ms.
    m_timeLimit = std::max(limit, std::chrono::milliseconds(kTicksPerLimit));
}

std::chrono::milliseconds CodeWatchdog::GetTimeLimit()
{
    std::lock_guard lock(m_mutex);
    return m_timeLimit;
}

void CodeWatchdog::SetTickTask(void (*task)())
{
    std::lock_guard lock(m_mutex);
    m_tickTask = task;
}

void CodeWatchdog::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping)
    {
        m_wake.wait_for(lock, m_timeLimit / kTicksPerLimit);
        // Copied so the task runs unlocked; a task just replaced may therefore still run once.
        void (*task)() = m_tickTask;
        const bool stopping = m_stopping;
        lock.unlock();
        if (!stopping)
            StopOverrunningCode(kTicksPerLimit);
        if (task)
            task();
        lock.lock();
    }
}

} // namespace platform
