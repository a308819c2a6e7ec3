#pragma once
// What the engine asks of the audio device components of the exported run times. The engine
// keeps one ASIO input, one ASIO output, one DirectSound input and one DirectSound output
// component; each is an option selector whose options are devices.

#include <cstdint>

class CInstOptionSelector;
class IAudioOutputProcessing;

// The channels of a device's block that the components take and give.
constexpr int32_t kMaxAsioChannels = 32;
// The most frames of a device block that the components hold per channel; in the ASIO
// components' buffers channel k starts 131072 bytes after k - 1.
constexpr int32_t kAsioChannelFrames = 32768;

class IAsioInputComponent
{
public:
    virtual ~IAsioInputComponent() = default;
    virtual CInstOptionSelector* GetSelector() = 0;
    // The engine opened the driver that the output component chose.
    virtual void SelectAsioDevice(int32_t index) = 0;
    // Clears the selection and the captured block.
    virtual void ClearAsioInSelection() = 0;
    // Driver thread, under the audio mutex, before each block.
    virtual void CaptureAsioInput(float* const* inputs, int32_t frames, int32_t channels) = 0;
};

class IAsioOutputComponent
{
public:
    virtual ~IAsioOutputComponent() = default;
    virtual CInstOptionSelector* GetSelector() = 0;
    virtual IAudioOutputProcessing* GetOutputProcessing() = 0;
    // The engine opened the driver that the input component chose.
    virtual void SelectAsioDevice(int32_t index) = 0;
    // Driver thread, under the audio mutex, after each rendered block.
    virtual void CopyAsioOutput(float* const* outputs, int32_t channels, int32_t frames) = 0;
};

class IDirectSoundInputComponent
{
public:
    virtual ~IDirectSoundInputComponent() = default;
    virtual CInstOptionSelector* GetSelector() = 0;
    // The device index of the selected option; -1 when none.
    virtual int32_t GetSelectedDeviceIndex() = 0;
    // Clears the selection and the captured block.
    virtual void ClearDirectSoundInSelection() = 0;
    // Timer thread, under the audio mutex: one block of interleaved stereo frames.
    virtual void CaptureDirectSoundInput(const int16_t* samples, int32_t frames) = 0;
};

class IDirectSoundOutputComponent
{
public:
    virtual ~IDirectSoundOutputComponent() = default;
    virtual CInstOptionSelector* GetSelector() = 0;
    virtual IAudioOutputProcessing* GetOutputProcessing() = 0;
    // The device index of the selected option; -1 when none.
    virtual int32_t GetSelectedDeviceIndex() = 0;
    // Timer thread, under the audio mutex, after each rendered block: interleaved stereo.
    virtual void CopyDirectSoundOutput(int16_t* samples, int32_t frames) = 0;
};
