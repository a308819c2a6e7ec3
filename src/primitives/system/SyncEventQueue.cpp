#include "primitives/system/SyncEventQueue.h"

#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "primitives/system/InstSync.h"
#include "primitives/system/SyncEvent.h"
#include "primitives/system/SyncHandle.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

// Under the queue's mutex: the events taken out of the queue no longer wait.
void ForgetWaiting(const std::deque<std::unique_ptr<SyncEvent>>& taken)
{
    for (const std::unique_ptr<SyncEvent>& event : taken)
        if (event->m_handle != nullptr)
            --event->m_handle->m_waiting;
}

} // namespace

CSyncEventQueue& CSyncEventQueue::Get()
{
    // The GUI thread is made first, so that it outlives the queue at process exit.
    platform::GuiThread::Get();
    static CSyncEventQueue queue;
    return queue;
}

CSyncEventQueue::CSyncEventQueue()
{
    m_timerId = platform::GuiThread::Get().SetTimer(kPeriodMilliseconds,
                                                    [this](uint32_t) { DeliverAll(); });
}

CSyncEventQueue::~CSyncEventQueue()
{
    // Once the timer is killed no pass runs or follows.
    platform::GuiThread::Get().KillTimer(m_timerId);
    Clear();
}

void CSyncEventQueue::Post(std::unique_ptr<SyncEvent> event)
{
    if (!event)
        return;
    // Freed after the mutex.
    std::deque<std::unique_ptr<SyncEvent>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (CSyncHandle* handle = event->m_handle)
            if (++handle->m_waiting > kMaxWaitingPerComponent)
                DropOldest(handle, event->m_id, dropped);
        m_events.push_back(std::move(event));
    }
    m_posted.notify_all();
    if (!dropped.empty())
        platform::LogF("Sync events: %zu waiting events of a component dropped", dropped.size());
}

void CSyncEventQueue::DropOldest(CSyncHandle* handle, int32_t joiningId,
                                 std::deque<std::unique_ptr<SyncEvent>>& dropped)
{
    const size_t count = m_events.size();
    // Newest first: an event of the handle whose id has a newer one waiting is superseded.
    std::vector<bool> superseded(count);
    std::unordered_set<int32_t> newer{joiningId};
    for (size_t i = count; i-- > 0;)
        if (m_events[i]->m_handle == handle)
            superseded[i] = !newer.insert(m_events[i]->m_id).second;
    // Oldest first: the superseded ones, then any of the handle's while still too many.
    std::vector<bool> drop(count);
    size_t excess = kMaxWaitingPerComponent / 4;
    for (bool anyOfTheHandle : {false, true})
        for (size_t i = 0; i < count && excess > 0; ++i)
            if (!drop[i] && m_events[i]->m_handle == handle && (superseded[i] || anyOfTheHandle))
            {
                drop[i] = true;
                --excess;
                --handle->m_waiting;
            }
    std::deque<std::unique_ptr<SyncEvent>> kept;
    for (size_t i = 0; i < count; ++i)
        (drop[i] ? dropped : kept).push_back(std::move(m_events[i]));
    m_events.swap(kept);
}

int32_t CSyncEventQueue::DeliverAll()
{
    if (m_delivering)
        return 0;
    m_delivering = true;
    const uint32_t passStart = platform::GuiThread::Get().GetMilliseconds();
    int32_t taken = 0;
    std::deque<std::unique_ptr<SyncEvent>> batch;
    for (bool passOver = false; !passOver;)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_events.empty())
                break;
            batch.swap(m_events);
            ForgetWaiting(batch);
        }
        for (auto it = batch.begin(); it != batch.end(); ++it)
        {
            // A thread that waits for the GUI lock (the host's editor calls, its close) takes
            // it before the rest, which waits, in its order, for the next pass.
            if (taken > 0 &&
                platform::GuiThread::Get().GetMilliseconds() - passStart >= kPassMilliseconds &&
                lockorder::CountWaiting(lockorder::kGuiRank) > 0)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (auto rest = it; rest != batch.end(); ++rest)
                    if ((*rest)->m_handle != nullptr)
                        ++(*rest)->m_handle->m_waiting;
                m_events.insert(m_events.begin(), std::make_move_iterator(it),
                                std::make_move_iterator(batch.end()));
                passOver = true;
                break;
            }
            std::unique_ptr<SyncEvent>& event = *it;
            if (CInstSync* owner = event->m_handle ? event->m_handle->GetOwner() : nullptr)
            {
                // One handler's failure must not stop the events behind it. Each delivery is
                // a pass of the GUI thread, under the audio mutex.
                try
                {
                    platform::GuiPassScope pass;
                    owner->OnSyncEvent(*event);
                }
                catch (...)
                {
                    platform::LogCurrentException("sync event");
                }
            }
            // Releases the handle's reference; the last one frees the handle.
            event.reset();
            ++taken;
        }
        batch.clear();
    }
    m_delivering = false;
    return taken;
}

void CSyncEventQueue::Clear()
{
    std::deque<std::unique_ptr<SyncEvent>> discarded;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        discarded.swap(m_events);
        ForgetWaiting(discarded);
    }
}

bool CSyncEventQueue::WaitForEvents(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_posted.wait_for(lock, timeout, [this] { return !m_events.empty(); });
}

size_t CSyncEventQueue::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events.size();
}
