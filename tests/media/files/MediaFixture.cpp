#include "MediaFixture.h"

#include "engine/AudioEngineLock.h"

#include <thread>

void BlockWatcher::OnMemBlockDeleted(CMemBlock* block)
{
    deleted.push_back(block);
    // Another thread cannot take the audio mutex while this one holds it.
    bool taken = false;
    std::thread other(
        [&taken]
        {
            taken = GetAudioEngineMutex().try_lock();
            if (taken)
                GetAudioEngineMutex().unlock();
        });
    other.join();
    audioLockHeld = audioLockHeld && !taken;
}
