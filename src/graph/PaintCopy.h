#pragma once
// What a paint reads of state that its owner changes under the audio mutex on any thread (a host's
// program switch or chunk, a parameter): the paint holds the engine's drawing mutex, which comes
// after the audio mutex, so it only tries the mutex. When it has it, the paint takes a copy of
// its own, which only the holder of the drawing mutex touches; while the mutex is busy, the
// paint answers the copy an earlier paint took, and has the engine's view drawn again after a
// later GUI pass, so that a picture drawn from an old copy (or from none, at a first paint) does
// not stay while nothing else changes.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"

#include <mutex>

// Whether the calling thread paints for the engine (holds its drawing mutex).
inline bool IsPaintingFor(CSynth* engine)
{
    return engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread();
}

// The audio mutex, tried by a paint for engine; when another thread holds it, the engine's view
// is drawn again after a later GUI pass.
inline std::unique_lock<AudioEngineMutex> TryAudioMutexForPaint(CSynth* engine)
{
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    if (!lock.owns_lock() && engine != nullptr)
        engine->RepaintAfterBusyRead();
    return lock;
}

// The audio mutex for a step that a paint for engine skips while another thread holds it: taken,
// or by a paint only tried (the lock then owns nothing while the mutex is busy).
inline std::unique_lock<AudioEngineMutex> AudioMutexUnlessPaintWaits(CSynth* engine)
{
    if (IsPaintingFor(engine))
        return std::unique_lock<AudioEngineMutex>(GetAudioEngineMutex(), std::try_to_lock);
    return std::unique_lock<AudioEngineMutex>(GetAudioEngineMutex());
}

// take(kept) copies the state into the paint's copy, when the audio mutex is free.
template <typename T, typename Take> T& PaintCopy(CSynth* engine, T& kept, const Take& take)
{
    std::unique_lock<AudioEngineMutex> lock = TryAudioMutexForPaint(engine);
    if (lock.owns_lock())
        take(kept);
    return kept;
}
