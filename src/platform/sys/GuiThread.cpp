#include "platform/sys/GuiThread.h"

#include "platform/Log.h"
#include "platform/Sanitizers.h"
#include "platform/sys/DriverLibraries.h"
#include "platform/sys/LockWaiters.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform
{

namespace
{

// How long the thread waits for the GUI lock before it looks again whether it should stop: a
// thread that holds the GUI lock may be the one that waits for this thread to end.
constexpr auto kGuiLockRetry = std::chrono::milliseconds(5);

std::atomic<int32_t>& RunningThreads()
{
    static std::atomic<int32_t> count{0};
    return count;
}

// Callbacks run on the GUI thread: nothing may escape into the host from there.
template <typename Call> void RunGuarded(Call&& call)
{
    try
    {
        call();
    }
    catch (...)
    {
        LogCurrentException("GUI thread");
    }
}

// True when the time has reached the due time, across the wrap of the millisecond count.
bool IsDue(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) >= 0;
}

} // namespace

GuiThread& GuiThread::Get()
{
    static GuiThread* thread = new GuiThread();
    return *thread;
}

IClock& GuiThread::Clock() const
{
    return m_manualClock ? *m_manualClock : GetSystemClock();
}

void GuiThread::AddUser()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        start = ++m_users == 1 && !m_manualClock;
    }
    if (start)
        StartThread();
}

void GuiThread::RemoveUser()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    bool stop = false;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_users == 0)
            return;
        stop = --m_users == 0;
    }
    if (stop)
        StopThread();
}

int32_t GuiThread::GetUserCount() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_users;
}

void GuiThread::SetManualClock(IClock* clock)
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    StopThread();
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_manualClock = clock;
        // Due times of the old clock mean nothing on the new one.
        uint32_t now = Clock().GetMilliseconds();
        for (auto& entry : m_timers)
            entry.second.due = now + entry.second.period;
        start = !clock && m_users > 0;
    }
    if (start)
        StartThread();
}

bool GuiThread::IsManual() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_manualClock != nullptr;
}

uint32_t GuiThread::GetMilliseconds() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return Clock().GetMilliseconds();
}

uint32_t GuiThread::SetTimer(uint32_t periodMilliseconds, ThreadTimerCallback callback)
{
    if (!callback)
        return 0;
    uint32_t period = periodMilliseconds == 0 ? 1 : periodMilliseconds;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        do
        {
            id = m_nextTimerId++;
        } while (id == 0 || m_timers.count(id) != 0);
        m_timers[id] = Timer{period, Clock().GetMilliseconds() + period, std::move(callback)};
    }
    m_wake.notify_all();
    return id;
}

void GuiThread::KillTimer(uint32_t timerId)
{
    std::lock_guard<RankedMutex> gui(m_guiMutex);
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_timers.erase(timerId);
}

bool GuiThread::HasTimer(uint32_t timerId) const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_timers.count(timerId) != 0;
}

size_t GuiThread::GetTimerCount() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_timers.size();
}

void GuiThread::Post(std::function<void()> call)
{
    Enqueue(m_posted, std::move(call));
}

void GuiThread::PostOutsidePass(std::function<void()> call)
{
    Enqueue(m_postedOutsidePass, std::move(call));
}

void GuiThread::Enqueue(std::vector<std::function<void()>>& queue, std::function<void()> call)
{
    if (!call)
        return;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        queue.push_back(std::move(call));
    }
    m_wake.notify_all();
}

int32_t GuiThread::Pump()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!m_manualClock)
            return 0;
    }
    std::thread::id previous;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        previous = m_pumpingThread;
        m_pumpingThread = std::this_thread::get_id();
    }
    int32_t ran = 0;
    {
        std::lock_guard<RankedMutex> gui(m_guiMutex);
        ran = RunPass();
    }
    if (!m_guiMutex.IsHeldByThisThread())
        ran += RunOutsidePass();
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_pumpingThread = previous;
    }
    return ran;
}

bool GuiThread::IsGuiThread() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    std::thread::id self = std::this_thread::get_id();
    return (m_threadId != std::thread::id() && self == m_threadId) || self == m_pumpingThread;
}

bool GuiThread::IsThreadRunning() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_threadRunning;
}

int32_t GuiThread::GetRunningThreadCount()
{
    return RunningThreads().load();
}

void GuiThread::StartThread()
{
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        generation = ++m_generation;
        m_started = false;
    }
    m_thread = StartNamedThread("vlm-gui", [this, generation]() { ThreadMain(generation); });
    // Handshake: the thread counts itself as running before the first user goes on.
    std::unique_lock<std::mutex> lock(m_stateMutex);
    m_wake.wait(lock, [this]() { return m_started; });
    m_threadRunning = true;
}

void GuiThread::StopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        ++m_generation;
        m_threadRunning = false;
    }
    m_wake.notify_all();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_threadId = std::thread::id();
}

void GuiThread::ThreadMain(uint64_t generation)
{
    RunningThreads().fetch_add(1);
    std::unique_lock<std::mutex> state(m_stateMutex);
    m_threadId = std::this_thread::get_id();
    m_started = true;
    m_wake.notify_all();
    auto stopped = [this, generation]() { return m_generation != generation; };
    while (!stopped())
    {
        uint32_t now = Clock().GetMilliseconds();
        if (!HasPassWork(now))
        {
            int64_t wait = MillisecondsToNextTimer(now);
            if (wait < 0)
                m_wake.wait(state);
            else
                m_wake.wait_for(state, std::chrono::milliseconds(wait));
            continue;
        }
        state.unlock();
        bool locked = false;
        for (;;)
        {
            // A thread that waits for the GUI lock (the host's editor calls) takes it between
            // two passes, however closely they follow one another.
            lockorder::LetWaitingIn(lockorder::kGuiRank, std::chrono::steady_clock::now() +
                                                             lockorder::kLetWaitingInAtMost);
            locked = m_guiMutex.try_lock_for(kGuiLockRetry);
            if (locked)
                break;
            std::lock_guard<std::mutex> lock(m_stateMutex);
            if (stopped())
                break;
        }
        if (locked)
        {
            RunPass();
            m_guiMutex.unlock();
            RunOutsidePass();
        }
        state.lock();
    }
    state.unlock();
    {
        // Work handed over for after a pass and not yet run is not dropped: a message box
        // raised just before the close is logged, and a driver check may show again later.
        // Nobody is there to answer a box now, and the closer may wait for this thread.
        MessageBoxesWithoutUser closing;
        RunOutsidePass();
    }
    RunningThreads().fetch_sub(1);
}

int64_t GuiThread::MillisecondsToNextTimer(uint32_t now) const
{
    int64_t next = -1;
    for (const auto& entry : m_timers)
    {
        int64_t wait = static_cast<int32_t>(entry.second.due - now);
        if (wait < 0)
            wait = 0;
        if (next < 0 || wait < next)
            next = wait;
    }
    return next;
}

bool GuiThread::HasPassWork(uint32_t now) const
{
    if (!m_posted.empty() || !m_postedOutsidePass.empty())
        return true;
    for (const auto& entry : m_timers)
        if (IsDue(now, entry.second.due))
            return true;
    return false;
}

int32_t GuiThread::RunOutsidePass()
{
    // Library searches of the audio thread, which waits for no disk.
    RunWantedDriverLibrarySearches();
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        calls.swap(m_postedOutsidePass);
    }
    for (auto& call : calls)
        RunGuarded(call);
    return static_cast<int32_t>(calls.size());
}

int32_t GuiThread::RunPass()
{
    std::vector<std::function<void()>> posted;
    std::vector<uint32_t> due;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        posted.swap(m_posted);
        uint32_t now = Clock().GetMilliseconds();
        for (auto& entry : m_timers)
        {
            if (IsDue(now, entry.second.due))
            {
                entry.second.due = now + entry.second.period;
                due.push_back(entry.first);
            }
        }
    }
    int32_t ran = 0;
    for (auto& call : posted)
    {
        RunGuarded(call);
        ++ran;
    }
    for (uint32_t id : due)
    {
        ThreadTimerCallback callback;
        {
            // A call before this one may have killed the timer.
            std::lock_guard<std::mutex> lock(m_stateMutex);
            auto found = m_timers.find(id);
            if (found == m_timers.end())
                continue;
            callback = found->second.callback;
        }
        RunGuarded([&]() { callback(id); });
        ++ran;
    }
    return ran;
}

} // namespace platform
