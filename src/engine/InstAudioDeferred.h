#pragma once
// The base of components whose triggers start slow work (image steps, programs, the desktop's
// opener) or reach state that the GUI thread alone owns (the cursor, a library binding). A
// trigger that arrives on another thread only marks its input, without allocating or locking;
// the component's tick on the central 10 ms ticker (GUI thread) delivers each marked input
// again with a fresh pass id. Marks of a component go with it.

#include "engine/InstTicker.h"

#include <atomic>

class CInstAudioDeferred : public CInstTicker<10>
{
public:
    CInstAudioDeferred(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // Delivers the triggers handed over from the audio thread, in input order; several marks
    // of one input between two ticks are one trigger.
    void Tick() override;

protected:
    // On a thread that does not hold the GUI lock: marks the trigger of the input (0 to 31)
    // for the next tick and answers true (also when one already waits). False for the lock's
    // holder (the GUI thread, and the threads that run apart from it under its lock).
    bool DeferToGuiThread(int index);

public:
    // Whether the calling thread may touch the state the GUI thread owns: the GUI thread, or
    // another thread that holds the GUI lock, but never the audio thread.
    static bool HoldsGuiState();

private:
    void Mark(int index);

    // One bit per input whose trigger waits for the next tick.
    std::atomic<uint32_t> m_deferredInputs{0};
};
