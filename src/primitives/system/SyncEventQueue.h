#pragma once
// The process's one queue of sync events. Any thread posts; a 10 ms timer of the plug-in's
// GUI thread delivers every waiting event, in posting order across all components, to its
// component's OnSyncEvent, and deletes it. Events of a component that has gone are deleted
// without a call.
//
// A pass takes the waiting events out under the queue's mutex and runs the handlers outside
// it, then looks again until nothing waits: an event posted during the pass (by a handler or
// by another thread) is delivered in the same pass after those posted before it, and a poster
// never waits for a handler, so a handler may stop a thread that is posting.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class SyncEvent;

class CSyncEventQueue
{
public:
    static constexpr uint32_t kPeriodMilliseconds = 10;

    // The process's queue; made on first use, when it starts its GUI thread timer.
    static CSyncEventQueue& Get();

    // Kills the timer; events still waiting are deleted undelivered.
    ~CSyncEventQueue();
    CSyncEventQueue(const CSyncEventQueue&) = delete;
    CSyncEventQueue& operator=(const CSyncEventQueue&) = delete;

    // Any thread: appends the event, which must carry its component's handle.
    void Post(std::unique_ptr<SyncEvent> event);
    // On the GUI thread: delivers until nothing waits; answers how many events were taken,
    // delivered or dropped. A call from inside a handler does nothing.
    int32_t DeliverAll();
    // Deletes every waiting event undelivered.
    void Clear();

    size_t GetCount() const;
    // Any thread: waits until an event waits, at most the time given; answers whether one does.
    bool WaitForEvents(std::chrono::milliseconds timeout) const;
    uint32_t GetTimerId() const { return m_timerId; }

private:
    CSyncEventQueue();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_posted;
    std::deque<std::unique_ptr<SyncEvent>> m_events;
    // Set while a pass runs; only the GUI thread reads and writes it.
    bool m_delivering = false;
    uint32_t m_timerId = 0;
};
