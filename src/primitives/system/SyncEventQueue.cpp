#include "primitives/system/SyncEventQueue.h"

#include "platform/Log.h"
#include "platform/sys/GuiThread.h"
#include "primitives/system/InstSync.h"
#include "primitives/system/SyncEvent.h"
#include "primitives/system/SyncHandle.h"

#include <utility>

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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_posted.notify_all();
}

int32_t CSyncEventQueue::DeliverAll()
{
    if (m_delivering)
        return 0;
    m_delivering = true;
    int32_t taken = 0;
    std::deque<std::unique_ptr<SyncEvent>> batch;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_events.empty())
                break;
            batch.swap(m_events);
        }
        for (std::unique_ptr<SyncEvent>& event : batch)
        {
            if (CInstSync* owner = event->m_handle ? event->m_handle->GetOwner() : nullptr)
            {
                // One handler's failure must not stop the events behind it.
                try
                {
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
