#include "engine/AudioEngineLock.h"

std::recursive_mutex& GetAudioEngineMutex()
{
    static std::recursive_mutex mutex;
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
