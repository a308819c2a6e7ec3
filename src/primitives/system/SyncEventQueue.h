#pragma once
// The process's one queue of sync events. Any thread posts; a 10 ms timer of the plug-in's
// GUI thread delivers every waiting event, in posting order across all components, to its
// component's OnSyncEvent, and deletes it. Events of a component that has gone are deleted
// without a call.
//
// A pass takes the waiting events out under the queue's mutex and runs the handlers outside
// it, then looks again until nothing waits: an event posted during the pass (by a handler or
// by another thread) is delivered in the same pass after those posted before it, and a poster
// never waits for a handler, so a handler may stop a thread that is posting. The pass holds the
// GUI lock: once it has run kPassMilliseconds of the GUI thread's clock while a thread waits
// for that lock (the host's editor calls, its close), the events not yet delivered wait, ahead
// of the later ones, for the next pass, so that a device posting faster than its component
// handles never keeps the waiter out.
//
// A component's waiting events are bounded: while the GUI thread does not deliver (or a device
// posts faster than its component handles), a post past kMaxWaitingPerComponent drops a
// quarter of that component's waiting events, oldest first, those with a newer event of the
// same id before the rest. A notice with no newer one of its kind (attached, connected) thus
// stays, and the newest values and data stay, at the cost of the oldest.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class CSyncHandle;
class SyncEvent;

class CSyncEventQueue
{
public:
    static constexpr uint32_t kPeriodMilliseconds = 10;
    static constexpr size_t kMaxWaitingPerComponent = 65536;
    static constexpr uint32_t kPassMilliseconds = 5;

    // The process's queue; made on first use, when it starts its GUI thread timer.
    static CSyncEventQueue& Get();

    // Kills the timer; events still waiting are deleted undelivered.
    ~CSyncEventQueue();
    CSyncEventQueue(const CSyncEventQueue&) = delete;
    CSyncEventQueue& operator=(const CSyncEventQueue&) = delete;

    // Any thread: appends the event, which must carry its component's handle.
    void Post(std::unique_ptr<SyncEvent> event);
    // On the GUI thread: delivers until nothing waits, or until the pass has run its time
    // while a thread waits for the GUI lock; answers how many events were taken, delivered or
    // dropped. A call from inside a handler does nothing.
    int32_t DeliverAll();
    // Deletes every waiting event undelivered.
    void Clear();

    size_t GetCount() const;
    // Any thread: waits until an event waits, at most the time given; answers whether one does.
    bool WaitForEvents(std::chrono::milliseconds timeout) const;
    uint32_t GetTimerId() const { return m_timerId; }

private:
    CSyncEventQueue();

    // Under the mutex: moves a quarter of the handle's waiting events into dropped, as the
    // header tells; the event about to join counts as the newest of its id.
    void DropOldest(CSyncHandle* handle, int32_t joiningId,
                    std::deque<std::unique_ptr<SyncEvent>>& dropped);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_posted;
    std::deque<std::unique_ptr<SyncEvent>> m_events;
    // Set while a pass runs; only the GUI thread reads and writes it.
    bool m_delivering = false;
    uint32_t m_timerId = 0;
};
