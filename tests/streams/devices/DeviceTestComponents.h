/*
 * Lets tests choose a device, push blocks through a component and look at what arrived. A choice
 * made through SelectAsioDevice is logged in told and then applied, so a test can tell it from its
 * own MarkSelected. On the output side a block is first rendered into the buffers of the
 * processing object and then copied out by the component, so a copy without a render repeats what
 * the buffers held. Captured blocks replace one another, while frames, blocks and told keep
 * growing.
 */
#pragma once
// Audio device components for the engine's device routing: option selectors whose options
// stand for devices, with one String output (fired by a crash report). The outputs render a
// known signal in place of generated code: channel c, frame f of a block holds
// kOutputStep x (c + 1) x (f + 1).

#include "graph/ConnectorOut.h"
#include "registry/ConnectorTypes.h"
#include "streams/AudioOutputProcessing.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/OptionSelector.h"

#include <algorithm>
#include <array>
#include <vector>

// A power of two keeps the products exact in float, so tests can compare without a tolerance. Two
// channels of 256 frames peak at 2 x 256 / 1024 = 0.5, well inside full scale.
constexpr float kOutputStep = 1.0f / 1024.0f;

class TestDeviceSelector : public CInstOptionSelector
{
public:
    TestDeviceSelector(CInstCustom* parent, int32_t options)
        : CInstOptionSelector(0, parent, platform::PointF{0, 0})
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < options; ++i)
            names.push_back("Device " + std::to_string(i));
        SetOptions(std::move(names));
        // Tests link this connector as output 0 to see it fire.
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(kCtString);
    }
    CInstOptionSelector* GetSelector() { return this; }
};

class TestAsioInput : public TestDeviceSelector, public IAsioInputComponent
{
public:
    explicit TestAsioInput(CInstCustom* parent, int32_t options = 2)
        : TestDeviceSelector(parent, options)
    {
    }
    CInstOptionSelector* GetSelector() override { return this; }
    void SelectAsioDevice(int32_t index) override
    {
        told.push_back(index);
        MarkSelected(index);
    }
    void ClearAsioInSelection() override
    {
        ClearSelection();
        captured.clear();
    }
    void CaptureAsioInput(float* const* inputs, int32_t frames, int32_t channels) override
    {
        // One new empty vector per channel drops the previous block, also when the channel count
        // shrinks. The samples are copied, so a test can read them after the call.
        captured.assign(static_cast<size_t>(channels), {});
        for (int32_t channel = 0; channel < channels; ++channel)
            captured[channel].assign(inputs[channel], inputs[channel] + frames);
    }

    std::vector<int32_t> told;
    std::vector<std::vector<float>> captured;
};

// Renders the known signal into per-channel buffers, frame by frame.
class TestOutputProcessing : public IAudioOutputProcessing
{
public:
    explicit TestOutputProcessing(CInst* inst) : m_inst(inst) {}
    // Virtual calls made from this destructor still reach the overrides of this class, such as
    // GetInst; from a base destructor they would not.
    ~TestOutputProcessing() override { ReleaseResources(); }
    CInst* GetInst() override { return m_inst; }
    // Its "code" is always ready.
    bool IsCompiled() override { return true; }
    // firstFrame is a place in the buffers, so rendering 0 to 99 and then 100 to 255 gives the
    // same samples as one call for 256 frames. firstFrame + frameCount must not pass 4096, the
    // length of each buffer.
    void ProcessBlock(int32_t firstFrame, int32_t frameCount, int32_t channelCount) override
    {
        for (int32_t frame = firstFrame; frame < firstFrame + frameCount; ++frame)
            WriteFrame(frame, channelCount);
    }
    void WriteFrame(int32_t frame, int32_t channelCount) override
    {
        for (int32_t channel = 0; channel < std::min(channelCount, kMaxAsioChannels); ++channel)
            buffers[channel][frame] = kOutputStep * float(channel + 1) * float(frame + 1);
        // Counts frames and not samples: a 256-frame block adds 256 whatever the channel count.
        ++frames;
    }

    std::array<std::array<float, 4096>, kMaxAsioChannels> buffers{};
    int32_t frames = 0;

private:
    CInst* m_inst;
};

class TestAsioOutput : public TestDeviceSelector, public IAsioOutputComponent
{
public:
    explicit TestAsioOutput(CInstCustom* parent, int32_t options = 2)
        : TestDeviceSelector(parent, options), processing(this)
    {
    }
    CInstOptionSelector* GetSelector() override { return this; }
    IAudioOutputProcessing* GetOutputProcessing() override { return &processing; }
    void SelectAsioDevice(int32_t index) override
    {
        told.push_back(index);
        MarkSelected(index);
    }
    // Copies from the start of each buffer, and leaves outputs past kMaxAsioChannels untouched.
    void CopyAsioOutput(float* const* outputs, int32_t channels, int32_t frames) override
    {
        for (int32_t channel = 0; channel < std::min(channels, kMaxAsioChannels); ++channel)
            std::copy(processing.buffers[channel].begin(),
                      processing.buffers[channel].begin() + frames, outputs[channel]);
    }

    TestOutputProcessing processing;
    std::vector<int32_t> told;
};

class TestDirectSoundInput : public TestDeviceSelector, public IDirectSoundInputComponent
{
public:
    // Option i stands for device indices[i].
    TestDirectSoundInput(CInstCustom* parent, std::vector<int32_t> indices)
        : TestDeviceSelector(parent, static_cast<int32_t>(indices.size())),
          deviceIndices(std::move(indices))
    {
    }
    CInstOptionSelector* GetSelector() override { return this; }
    int32_t GetSelectedDeviceIndex() override
    {
        // With deviceIndices {2, 3}, option 1 gives device 3; no selection gives -1.
        const int32_t option = GetSelectedIndex();
        return option >= 0 && option < int32_t(deviceIndices.size()) ? deviceIndices[option] : -1;
    }
    void ClearDirectSoundInSelection() override
    {
        ClearSelection();
        captured.clear();
    }
    void CaptureDirectSoundInput(const int16_t* samples, int32_t frames) override
    {
        // Samples are interleaved stereo, so 256 frames give 512 values.
        captured.assign(samples, samples + 2 * frames);
        ++blocks;
    }

    std::vector<int32_t> deviceIndices;
    std::vector<int16_t> captured;
    int32_t blocks = 0;
};

class TestDirectSoundOutput : public TestDeviceSelector, public IDirectSoundOutputComponent
{
public:
    // The base is initialised first and reads indices.size() before the vector is moved into
    // deviceIndices.
    TestDirectSoundOutput(CInstCustom* parent, std::vector<int32_t> indices)
        : TestDeviceSelector(parent, static_cast<int32_t>(indices.size())),
          deviceIndices(std::move(indices)), processing(this)
    {
    }
    CInstOptionSelector* GetSelector() override { return this; }
    IAudioOutputProcessing* GetOutputProcessing() override { return &processing; }
    int32_t GetSelectedDeviceIndex() override
    {
        const int32_t option = GetSelectedIndex();
        return option >= 0 && option < int32_t(deviceIndices.size()) ? deviceIndices[option] : -1;
    }
    // The left channel's value x 32767, as the system's output component copies.
    void CopyDirectSoundOutput(int16_t* samples, int32_t frames) override
    {
        // Each channel is read from its own buffer and the cast truncates: frame 9 gives 10 / 1024
        // x 32767 = 319.99, stored as 319, on channel 0 and 639 on channel 1.
        for (int32_t frame = 0; frame < frames; ++frame)
            for (int32_t channel = 0; channel < 2; ++channel)
                samples[2 * frame + channel] =
                    static_cast<int16_t>(processing.buffers[channel][frame] * 32767.0f);
        ++blocks;
    }

    std::vector<int32_t> deviceIndices;
    TestOutputProcessing processing;
    int32_t blocks = 0;
};
