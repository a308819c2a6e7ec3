#pragma once
// The triggers of a component whose state the GUI thread owns, for a component that is no
// ticker (a panel's geometry, which paints read holding the GUI lock but not the audio mutex; a
// media player; the clipboard, the mouse capture and the popup menus): a trigger that arrives on
// a thread without the GUI lock goes into the component's queue, and the first one waiting
// queues one event on the engine's GUI queue, which comes from the events made ahead, so the
// audio thread neither waits nor allocates. The event delivers each queued trigger on the GUI
// thread, in the order the triggers came from all threads, each with a fresh pass id; the
// inputs are read then. The queue is bounded: a trigger that finds it full is refused, and the
// GUI thread logs how many were. The event goes with its component.

#include "platform/sys/BoundedQueue.h"

#include <atomic>
#include <cstdint>

class CInst;

// Whether the calling thread may touch the state the GUI thread owns: the GUI thread, or another
// thread that holds the GUI lock (the host's editor calls, the load), but never the audio thread.
bool HoldsGuiThreadState();

class CGuiThreadHandOver
{
public:
    // Triggers that wait for the GUI thread at most.
    static constexpr uint32_t kRoom = 256;

    CGuiThreadHandOver() = default;
    CGuiThreadHandOver(const CGuiThreadHandOver&) = delete;
    CGuiThreadHandOver& operator=(const CGuiThreadHandOver&) = delete;

    // On the GUI thread or a thread that holds the GUI lock, or for a component without an
    // engine (no other thread reaches it): false, and the caller goes on with the trigger, a
    // holder of the GUI lock after the triggers handed over before it have run. Else queues the
    // input (0 to 255) for the GUI thread and answers true, also when the queue was full and the
    // trigger is refused.
    bool Defer(CInst& component, int index);
    // Queues the input for the GUI thread whatever the calling thread (a paint, which must not
    // carry the trigger out itself); false without an engine or when the queue is full.
    bool HandOver(CInst& component, int index);

private:
    friend class CTimedEventHandOver;
    // The event's run.
    void Deliver(CInst& component);
    // Runs the waiting triggers in order on the holder of the GUI lock, at most kRoom of them;
    // another event delivers those that come meanwhile.
    void DeliverWaiting(CInst& component);
    void ScheduleDelivery(CInst& component);

    // The inputs triggered: any thread pushes, the holder of the GUI lock alone reads.
    platform::BoundedQueue<uint8_t, kRoom> m_inputs;
    // Triggers pushed and not yet delivered: the push that finds none waiting queues the event.
    std::atomic<uint32_t> m_waiting{0};
    std::atomic<bool> m_eventQueued{false};
    std::atomic<uint32_t> m_refused{0};
    // Set while the holder of the GUI lock delivers: a trigger that a delivered one causes runs
    // at once, not after the rest.
    bool m_delivering = false;
};
