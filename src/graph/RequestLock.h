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

// Puts an array that a request built in place of the one the component answers with, and
// answers it: a paint's goes into an array of its own, which only the holder of the drawing
// mutex touches; any other thread's under the audio mutex, which the audio thread holds while
// it reads the answer. built leaves with the array held before.
template <typename A> A* AnswerBuilt(CSynth* engine, A& shared, A& painting, A& built)
{
    if (engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread())
    {
        painting.swap(built);
        return &painting;
    }
    CRequestLock lock(engine);
    shared.swap(built);
    return &shared;
}
