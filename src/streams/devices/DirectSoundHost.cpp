/*
 * Keeps one stream and one owning engine in a process-wide state. Opening acquires the device
 * list, opens and starts the stream, and only then raises the open flag; closing undoes these
 * steps in reverse. The stream's callback reads the flag and the owner through atomics, takes no
 * lock of its own, and gives the owner its input before asking it for output. TakeOverDirectSound
 * moves ownership between engines and has them stop and start the device, so the owner and the
 * stream change in separate steps.
 */
#include "streams/devices/DirectSoundHost.h"

#include "engine/Synth.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "streams/AudioDevicePause.h"
#include "streams/devices/DirectSound.h"

#include <atomic>
#include <cstring>

namespace
{

constexpr int32_t kStereo = 2;
// Flags of the host's stream.
constexpr uint32_t kStreamFlags = 1;

struct DirectSoundHostState
{
    CDirectSound* stream = nullptr;
    std::atomic<bool> open{false};
    std::atomic<CSynth*> owner{nullptr};
};

DirectSoundHostState& DirectSoundHostData()
{
    // Allocated once and never deleted, so a callback or a late close during process exit still
    // finds the state.
    static DirectSoundHostState& state = *new DirectSoundHostState;
    return state;
}

// Closes the stream and releases the device list, when open.
void CloseOpenStream()
{
    DirectSoundHostState& host = DirectSoundHostData();
    if (!host.open.load())
        return;
    // Lowered before the stream closes, so a block that starts meanwhile gets silence and
    // GetDirectSoundStream no longer hands out the pointer.
    host.open.store(false);
    CloseDirectSoundStream(host.stream);
    host.stream = nullptr;
    ReleaseDirectSoundDevices();
}

} // namespace

bool OpenDirectSoundDevice(int32_t inputDevice, int32_t outputDevice, int32_t sampleRate)
{
    DirectSoundHostState& host = DirectSoundHostData();
    // A stream that is already open stays as it is: other devices or another rate take effect only
    // after a close.
    if (host.open.load())
        return true;
    if (inputDevice < 0)
        inputDevice = GetDefaultDirectSoundInput();
    if (outputDevice < 0)
        outputDevice = GetDefaultDirectSoundOutput();
    // Needs one matching release: below when opening or starting fails, else in CloseOpenStream.
    AcquireDirectSoundDevices();
    CDirectSound* stream = nullptr;
    int32_t result = CDirectSound::OpenStream(&stream, inputDevice, kStereo, kDirectSoundInt16,
                                              nullptr, outputDevice, kStereo, kDirectSoundInt16,
                                              nullptr, sampleRate, kDirectSoundBlockFrames, 0,
                                              kStreamFlags, &DirectSoundEngineCallback, nullptr);
    if (result == kDirectSoundOk)
    {
        host.stream = stream;
        result = StartDirectSoundStream(stream);
        if (result == kDirectSoundOk)
        {
            // Raised only once the stream has started; the callback fills earlier blocks with
            // silence.
            host.open.store(true);
            return true;
        }
        CloseDirectSoundStream(stream);
        host.stream = nullptr;
    }
    ReleaseDirectSoundDevices();
    platform::MessageBox(result == kDirectSoundInvalidSampleRate
                             ? "DirectSound Error: The specified sample rate is not supported"
                             : "DirectSound Error: Direct Sound could not be started",
                         "", platform::kMbOk | platform::kMbIconError);
    return false;
}

void CloseDirectSoundDevice()
{
    CloseOpenStream();
}

void CloseDirectSoundForEngine(CSynth* engine)
{
    if (!engine || GetDirectSoundOwner() != engine)
        return;
    CloseOpenStream();
    SetDirectSoundOwner(nullptr);
}

void TakeOverDirectSound(CSynth* engine)
{
    // The plug-in's run modes open no device of their own.
    if (IsPluginRunMode())
        return;
    CSynth* previous = GetDirectSoundOwner();
    if (previous == engine)
        return;
    if (!previous)
    {
        if (engine)
            engine->StartDirectSound();
    }
    else if (engine)
    {
        // The previous engine stops before the next one starts, as they share the one stream. The
        // next starts only if it has a device, but becomes the owner either way.
        previous->StopDirectSound(false);
        if (engine->HasDirectSoundDevice())
            engine->StartDirectSound();
    }
    else
        CloseDirectSoundDevice();
    SetDirectSoundOwner(engine);
}

CSynth* GetDirectSoundOwner()
{
    return DirectSoundHostData().owner.load(std::memory_order_acquire);
}

void SetDirectSoundOwner(CSynth* engine)
{
    DirectSoundHostData().owner.store(engine, std::memory_order_release);
}

bool IsDirectSoundOpen()
{
    return DirectSoundHostData().open.load();
}

CDirectSound* GetDirectSoundStream()
{
    return DirectSoundHostData().open.load() ? DirectSoundHostData().stream : nullptr;
}

double GetDirectSoundSampleRate()
{
    CDirectSound* stream = GetDirectSoundStream();
    return stream ? stream->GetSampleRate() : 0.0;
}

int32_t DirectSoundEngineCallback(double, const void* input, void* output, int32_t frames, void*)
{
    DirectSoundHostState& host = DirectSoundHostData();
    CSynth* engine = host.owner.load(std::memory_order_acquire);
    // In the other case the output is zeroed, so the buffer never plays what it held before: 256
    // frames clear 256 * 2 * 2 = 1024 bytes.
    if (GetDirectSoundPauseCount() <= 0 && host.open.load(std::memory_order_relaxed) && engine)
    {
        if (input)
            engine->OnDirectSoundInput(static_cast<const int16_t*>(input), frames);
        if (output)
            engine->RenderDirectSoundBlock(static_cast<int16_t*>(output), frames);
    }
    else if (output)
        std::memset(output, 0, static_cast<size_t>(frames) * kStereo * sizeof(int16_t));
    return 0;
}
