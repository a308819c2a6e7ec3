#pragma once
// The lock of a value request that answers from state its component's triggers change under the
// audio mutex (a stored array, a detector's results, a request's answer): the request takes the
// audio mutex too, so that it never meets a change of another thread. The audio thread holds it
// for its block already (it is recursive).
//
// A thread that paints holds the engine's drawing mutex, which comes after the audio mutex in the
// lock order: it takes nothing, and reads as a paint reads a single link's array.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"

class CRequestLock
{
public:
    // Nothing is taken without an engine: no audio thread reaches the component then.
    explicit CRequestLock(CSynth* engine)
        : m_lock(engine != nullptr && !engine->m_redrawMutex.IsHeldByThisThread())
    {
    }

private:
    OptionalAudioEngineGuard m_lock;
};
