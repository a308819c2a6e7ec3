/*
 * Keeps one process-wide pause counter for each device kind. The ASIO functions also stop and
 * start the driver when the count leaves or returns to 0.
 */
#include "streams/AudioDevicePause.h"

#include "streams/devices/AsioHost.h"

#include <atomic>

namespace
{

std::atomic<int32_t>& AsioPauses()
{
    static std::atomic<int32_t> count{0};
    return count;
}

std::atomic<int32_t>& DirectSoundPauses()
{
    static std::atomic<int32_t> count{0};
    return count;
}

} // namespace

void PauseAsio()
{
    if (AsioPauses().fetch_add(1) == 0)
        StopAsioForPause();
}

void ResumeAsio()
{
    int32_t count = AsioPauses().load();
    while (count > 0 && !AsioPauses().compare_exchange_weak(count, count - 1))
    {
    }
    // The loop leaves the count from before the decrement: 1 means this was the last pause, 0 that
    // there was none.
    if (count == 1)
        StartAsioAfterPause();
}

int32_t GetAsioPauseCount()
{
    return AsioPauses().load();
}

void PauseDirectSound()
{
    DirectSoundPauses().fetch_add(1);
}

void ResumeDirectSound()
{
    DirectSoundPauses().fetch_sub(1);
}

int32_t GetDirectSoundPauseCount()
{
    return DirectSoundPauses().load();
}

void ResetAudioDevicePauses()
{
    AsioPauses().store(0);
    DirectSoundPauses().store(0);
}
