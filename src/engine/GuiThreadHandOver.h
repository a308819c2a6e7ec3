#pragma once
// The triggers of a component whose state the GUI thread owns, for a component that is no
// ticker (a panel's geometry, which paints read holding the GUI lock but not the audio mutex):
// a trigger that arrives on a thread without the GUI lock only marks its input, and the first
// mark queues one event on the engine's GUI queue, which comes from the events made ahead, so
// the audio thread neither waits nor allocates. The event delivers each marked input again on
// the GUI thread, in input order, with a fresh pass id; several marks of one input before it
// runs are one trigger. The event goes with its component.

#include <atomic>
#include <cstdint>

class CInst;

// Whether the calling thread may touch the state the GUI thread owns: the GUI thread, or another
// thread that holds the GUI lock (the host's editor calls, the load), but never the audio thread.
bool HoldsGuiThreadState();

class CGuiThreadHandOver
{
public:
    // On a thread that holds the GUI lock, or for a component without an engine (no other
    // thread reaches it): false, and the caller goes on with the trigger. Else marks the input
    // (0 to 31) for the GUI thread and answers true.
    bool Defer(CInst& component, int index);

private:
    friend class CTimedEventHandOver;
    void Deliver(CInst& component);

    // One bit per input whose trigger waits for the event.
    std::atomic<uint32_t> m_marked{0};
};
