#include "engine/AudioEngineLock.h"

std::recursive_mutex& GetAudioEngineMutex()
{
    // Never destroyed: an audio thread may hold it while the process exits.
    static std::recursive_mutex& mutex = *new std::recursive_mutex;
    return mutex;
}

void LockAudioEngine()
{
    GetAudioEngineMutex().lock();
}

void UnlockAudioEngine()
{
    GetAudioEngineMutex().unlock();
}
