#pragma once
// Which audio device of the exported run times runs in the process, the engine that started
// it and, for ASIO, the input and output components that the driver's blocks go through. Set
// on the GUI thread under the audio mutex; the device threads read it under the same mutex.

#include <atomic>
#include <cstdint>

class CSynth;
class IAsioInputComponent;
class IAsioOutputComponent;

enum AudioDeviceRunning : int32_t
{
    kNoAudioDevice = 0,
    kDirectSoundRunning = 1,
    kAsioRunning = 2,
};

struct AudioDeviceState
{
    std::atomic<int32_t> running{kNoAudioDevice};
    std::atomic<CSynth*> engine{nullptr};
    std::atomic<IAsioInputComponent*> asioInput{nullptr};
    std::atomic<IAsioOutputComponent*> asioOutput{nullptr};
};

AudioDeviceState& GetAudioDeviceState();
// When the engine started the running device (which its destruction has closed): nothing
// runs any more.
void ForgetAudioDevicesOf(CSynth* engine);
// Under the audio mutex: while the engine runs ASIO, a component made or attached meanwhile
// takes its direction's place, and a component that goes gives its place up, so the driver's
// thread never reaches a component that is gone.
void PublishAsioInput(CSynth* engine, IAsioInputComponent* component);
void PublishAsioOutput(CSynth* engine, IAsioOutputComponent* component);
void UnpublishAsioInput(const IAsioInputComponent* component);
void UnpublishAsioOutput(const IAsioOutputComponent* component);
// Nothing runs and nothing is published; for tests.
void ResetAudioDeviceState();
