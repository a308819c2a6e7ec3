#pragma once
// What a paint reads of state that its owner changes under the audio mutex on any thread (a host's
// program switch or chunk, a parameter): the paint holds the engine's drawing mutex, which comes
// after the audio mutex, so it only tries the mutex. When it has it, the paint takes a copy of
// its own, which only the holder of the drawing mutex touches; while the mutex is busy, the
// paint answers the copy an earlier paint took.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"

#include <mutex>

// Whether the calling thread paints for the engine (holds its drawing mutex).
inline bool IsPaintingFor(CSynth* engine)
{
    return engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread();
}

// take(kept) copies the state into the paint's copy, when the audio mutex is free.
template <typename T, typename Take> T& PaintCopy(T& kept, const Take& take)
{
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    if (lock.owns_lock())
        take(kept);
    return kept;
}
