#include "MediaFixture.h"

#include "engine/AudioEngineLock.h"
#include "support/OtherThreadLock.h"

#include <thread>

void BlockWatcher::OnMemBlockDeleted(CMemBlock* block)
{
    deleted.push_back(block);
    // Another thread cannot take the audio mutex while this one holds it.
    audioLockHeld = audioLockHeld && !OtherThreadTakes(GetAudioEngineMutex());
}
