#pragma once
// The process-wide audio mutex, one for every engine of the process: held by each audio
// callback while it renders and by every change of a running graph. It is recursive, so a
// thread that holds it may take it again. Lock order: the audio mutex first, then an engine's
// value lock, then its drawing mutex.

#include <mutex>

// Takes the mutex, waiting without limit.
void LockAudioEngine();
void UnlockAudioEngine();

std::recursive_mutex& GetAudioEngineMutex();

// Holds the audio mutex for a scope.
class AudioEngineGuard
{
public:
    AudioEngineGuard() { LockAudioEngine(); }
    ~AudioEngineGuard() { UnlockAudioEngine(); }
    AudioEngineGuard(const AudioEngineGuard&) = delete;
    AudioEngineGuard& operator=(const AudioEngineGuard&) = delete;
};

// Holds the audio mutex for a scope only when asked to (a component attached to an engine);
// otherwise takes nothing.
class OptionalAudioEngineGuard
{
public:
    explicit OptionalAudioEngineGuard(bool take) : m_taken(take)
    {
        if (m_taken)
            LockAudioEngine();
    }
    ~OptionalAudioEngineGuard()
    {
        if (m_taken)
            UnlockAudioEngine();
    }
    OptionalAudioEngineGuard(const OptionalAudioEngineGuard&) = delete;
    OptionalAudioEngineGuard& operator=(const OptionalAudioEngineGuard&) = delete;

private:
    bool m_taken;
};
