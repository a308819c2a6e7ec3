// The engine's routing of the ASIO and DirectSound devices of the editing environment and the
// exported run times: which device runs, which components its blocks go through, and the
// render steps that the device threads call.

#include "asm/CodeGuard.h"
#include "editor/support/MainWindow.h"
#include "engine/AudioDeviceState.h"
#include "engine/AudioEngineLock.h"
#include "engine/HostPace.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/Inst.h"
#include "media/sequencer/Sequencer.h"
#include "platform/AudioThread.h"
#include "platform/ProcessState.h"
#include "streams/AudioOutputProcessing.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/DirectSoundHost.h"
#include "streams/devices/OptionSelector.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace
{

constexpr int32_t kDirectSoundChannels = 2;

int32_t SelectedIndex(CInstOptionSelector* selector)
{
    return selector ? selector->GetSelectedIndex() : -1;
}

// Frames from first up to end of every output channel of an ASIO block become silence.
void ClearAsioOutputs(float* const* outputs, int32_t channelCount, int32_t first, int32_t end)
{
    for (int32_t channel = 0; channel < channelCount && first < end; ++channel)
        if (outputs && outputs[channel])
            std::fill(outputs[channel] + first, outputs[channel] + end, 0.0f);
}

// The load meter takes each device block's processing time against the audio it lasts.
void RecordDeviceBlockLoad(CSynth& engine, std::chrono::steady_clock::time_point start,
                           int32_t frames)
{
    const std::chrono::duration<float> processing = std::chrono::steady_clock::now() - start;
    const float rate = engine.GetSampleRate();
    if (rate > 0.0f && frames > 0)
        engine.m_cpuLoad.Update(processing.count(), static_cast<float>(frames) / rate);
}

// The ASIO output component as the scheduler's device output of one block.
class AsioBlockOutput : public IDeviceBlockOutput
{
public:
    AsioBlockOutput(IAsioOutputComponent& component, float* const* outputs)
        : m_component(component), m_outputs(outputs)
    {
    }
    IAudioOutputProcessing* GetProcessing() override { return m_component.GetOutputProcessing(); }
    bool IsRunning() const override
    {
        return GetAudioDeviceState().running.load(std::memory_order_relaxed) == kAsioRunning;
    }
    void DeliverBlock(int32_t count, int32_t channelCount) override
    {
        m_component.CopyAsioOutput(m_outputs, channelCount, count);
    }

private:
    IAsioOutputComponent& m_component;
    float* const* m_outputs;
};

class DirectSoundBlockOutput : public IDeviceBlockOutput
{
public:
    DirectSoundBlockOutput(IDirectSoundOutputComponent& component, int16_t* samples)
        : m_component(component), m_samples(samples)
    {
    }
    IAudioOutputProcessing* GetProcessing() override { return m_component.GetOutputProcessing(); }
    bool IsRunning() const override
    {
        return GetAudioDeviceState().running.load(std::memory_order_relaxed) == kDirectSoundRunning;
    }
    void DeliverBlock(int32_t count, int32_t) override
    {
        m_component.CopyDirectSoundOutput(m_samples, count);
    }

private:
    IDirectSoundOutputComponent& m_component;
    int16_t* m_samples;
};

// Before a device of the kind starts: the crash report goes; with no device running the stream
// code is rebuilt, a device of the other kind stops with its components reset, and one of the
// same kind stops without. False when that stop has started the device again.
bool PrepareDeviceStart(CSynth& engine, AudioDeviceRunning kind)
{
    ClearGeneratedCodeFault();
    engine.m_crashMessage.clear();
    const int32_t running = GetAudioDeviceState().running.load();
    if (running == kNoAudioDevice)
    {
        engine.RecompileStreams();
        return true;
    }
    const bool reset = running != kind;
    if (running == kAsioRunning)
        engine.StopAsio(reset);
    else
        engine.StopDirectSound(reset);
    return running != kDirectSoundRunning || reset;
}

} // namespace

AudioDeviceState& GetAudioDeviceState()
{
    static AudioDeviceState& state = *new AudioDeviceState;
    return state;
}

void ResetAudioDeviceState()
{
    AudioDeviceState& state = GetAudioDeviceState();
    state.running.store(kNoAudioDevice);
    state.engine.store(nullptr);
    state.asioInput.store(nullptr);
    state.asioOutput.store(nullptr);
}

void ForgetAudioDevicesOf(CSynth* engine)
{
    AudioDeviceState& state = GetAudioDeviceState();
    AudioEngineGuard lock;
    if (state.engine.load() != engine)
        return;
    state.asioInput.store(nullptr);
    state.asioOutput.store(nullptr);
    state.engine.store(nullptr);
    state.running.store(kNoAudioDevice);
}

namespace
{

// The callers hold the audio mutex, which the driver's thread takes before it reads the
// published components: plain loads and stores suffice.
template <typename Component>
void Publish(std::atomic<Component*>& published, CSynth* engine, Component* component)
{
    AudioDeviceState& state = GetAudioDeviceState();
    if (state.engine.load() == engine && state.running.load() == kAsioRunning)
        published.store(component);
}

template <typename Component>
void Unpublish(std::atomic<Component*>& published, const Component* component)
{
    if (published.load() == component)
        published.store(nullptr);
}

} // namespace

void PublishAsioInput(CSynth* engine, IAsioInputComponent* component)
{
    Publish(GetAudioDeviceState().asioInput, engine, component);
}

void PublishAsioOutput(CSynth* engine, IAsioOutputComponent* component)
{
    Publish(GetAudioDeviceState().asioOutput, engine, component);
}

void UnpublishAsioInput(const IAsioInputComponent* component)
{
    Unpublish(GetAudioDeviceState().asioInput, component);
}

void UnpublishAsioOutput(const IAsioOutputComponent* component)
{
    Unpublish(GetAudioDeviceState().asioOutput, component);
}

void CSynth::StartAsio(bool preferInput)
{
    if (IsPluginRunMode() || (!m_asioInput && !m_asioOutput))
        return;
    PrepareDeviceStart(*this, kAsioRunning);
    AudioDeviceState& state = GetAudioDeviceState();
    {
        std::lock_guard<RankedMutex> deviceLock(m_deviceMutex);
        AudioEngineGuard lock;
        if (state.running.load() == kNoAudioDevice)
        {
            const bool useInput = (preferInput && m_asioInput) || !m_asioOutput;
            const int32_t index =
                SelectedIndex(useInput ? m_asioInput->GetSelector() : m_asioOutput->GetSelector());
            if (index >= 0)
            {
                state.asioInput.store(m_asioInput);
                state.asioOutput.store(m_asioOutput);
                state.engine.store(this);
                SetAsioOwner(this);
                // A driver that does not open leaves no device running (the components stay
                // unpublished), as a DirectSound device that does not open does.
                if (OpenAsioDevice(index, GetMainWindow()))
                {
                    StartAsioStream();
                    state.running.store(kAsioRunning);
                    if (useInput && m_asioOutput)
                        m_asioOutput->SelectAsioDevice(index);
                    else if (!useInput && m_asioInput)
                        m_asioInput->SelectAsioDevice(index);
                    NotifyAudioChannelListeners();
                }
                else
                {
                    state.asioInput.store(nullptr);
                    state.asioOutput.store(nullptr);
                    state.engine.store(nullptr);
                }
            }
        }
    }
    if (state.running.load() == kAsioRunning && m_asioOutput)
        m_scheduler->SetPlaying(true);
}

void CSynth::StopAsio(bool reset)
{
    AudioDeviceState& state = GetAudioDeviceState();
    if (IsPluginRunMode() || state.running.load() != kAsioRunning)
        return;
    {
        std::lock_guard<RankedMutex> deviceLock(m_deviceMutex);
        AudioEngineGuard lock;
        state.asioInput.store(nullptr);
        state.asioOutput.store(nullptr);
        state.engine.store(nullptr);
        CloseAsioDevice();
        state.running.store(kNoAudioDevice);
        if (reset)
        {
            if (m_asioInput)
                m_asioInput->ClearAsioInSelection();
            if (m_asioOutput)
                m_asioOutput->GetSelector()->ClearSelection();
        }
    }
    NotifyAudioChannelListeners();
    m_scheduler->SetPlaying(false);
}

void CSynth::StartDirectSound()
{
    if (IsPluginRunMode() || (!m_directSoundInput && !m_directSoundOutput))
        return;
    // A running DirectSound stops without reset, which starts it again.
    if (!PrepareDeviceStart(*this, kDirectSoundRunning))
        return;
    AudioDeviceState& state = GetAudioDeviceState();
    const int32_t input = GetDirectSoundInIndex();
    const int32_t output = GetDirectSoundOutIndex();
    {
        std::lock_guard<RankedMutex> deviceLock(m_deviceMutex);
        AudioEngineGuard lock;
        if (state.running.load() == kNoAudioDevice && (input >= 0 || output >= 0))
        {
            SetDirectSoundOwner(this);
            if (OpenDirectSoundDevice(input, output, static_cast<int32_t>(m_sampleRate)))
            {
                state.engine.store(this);
                state.running.store(kDirectSoundRunning);
                m_directSoundOutputDevice = m_directSoundOutput != nullptr && output >= 0;
            }
        }
    }
    NotifyAudioChannelListeners();
    if (state.running.load() == kDirectSoundRunning && m_directSoundOutput && output >= 0)
        m_scheduler->SetPlaying(true);
}

void CSynth::StopDirectSound(bool reset)
{
    AudioDeviceState& state = GetAudioDeviceState();
    if (IsPluginRunMode() || state.running.load() != kDirectSoundRunning)
        return;
    {
        std::lock_guard<RankedMutex> deviceLock(m_deviceMutex);
        AudioEngineGuard lock;
        m_scheduler->SetPlaying(false);
        CloseDirectSoundDevice();
        state.engine.store(nullptr);
        state.running.store(kNoAudioDevice);
        m_directSoundOutputDevice = false;
    }
    if (reset)
    {
        if (m_directSoundOutput)
            m_directSoundOutput->GetSelector()->ClearSelection();
        if (m_directSoundInput)
            m_directSoundInput->ClearDirectSoundInSelection();
    }
    else
        StartDirectSound();
    NotifyAudioChannelListeners();
}

bool CSynth::HasAsioDevice()
{
    return GetAsioDeviceIndex() >= 0;
}

bool CSynth::HasDirectSoundDevice()
{
    return GetDirectSoundOutIndex() >= 0 || GetDirectSoundInIndex() >= 0;
}

int32_t CSynth::GetAsioDeviceIndex()
{
    const int32_t output = SelectedIndex(m_asioOutput ? m_asioOutput->GetSelector() : nullptr);
    if (output != -1)
        return output;
    return SelectedIndex(m_asioInput ? m_asioInput->GetSelector() : nullptr);
}

int32_t CSynth::GetDirectSoundInIndex()
{
    return m_directSoundInput ? m_directSoundInput->GetSelectedDeviceIndex() : -1;
}

int32_t CSynth::GetDirectSoundOutIndex()
{
    return m_directSoundOutput ? m_directSoundOutput->GetSelectedDeviceIndex() : -1;
}

bool CSynth::IsAudioRunning()
{
    if (IsExportedRunMode())
        return true;
    switch (GetAudioDeviceState().running.load())
    {
    case kAsioRunning:
        return m_asioOutput && SelectedIndex(m_asioOutput->GetSelector()) >= 0;
    case kDirectSoundRunning:
        return m_directSoundOutput != nullptr;
    default:
        return false;
    }
}

namespace
{

// How long a device's block that starts now may wait for the audio mutex: as long as a live
// host's block may. A thread that waits for the mutex takes it first (the device's blocks may
// follow one another at once), and a block that cannot have it in time is silence.
std::chrono::steady_clock::time_point DeviceBlockDeadline(int32_t frames, float sampleRate)
{
    const double seconds =
        sampleRate > 0.0f ? CHostPace::kLiveWaitShare * std::max(frames, 0) / sampleRate : 0.0;
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

} // namespace

void CSynth::RenderAsioBlock(float** inputs, float** outputs, int32_t frames, int32_t inputCount,
                             int32_t outputCount)
{
    platform::AudioThreadScope audioThread;
    if (frames > kAsioChannelFrames)
    {
        // Only the first frames are rendered; the rest of a larger buffer is silence rather
        // than what the driver's buffer held before.
        ClearAsioOutputs(outputs, outputCount, kAsioChannelFrames, frames);
        frames = kAsioChannelFrames;
    }
    AudioDeviceState& state = GetAudioDeviceState();
    // Without an output component for the driver the block is silence and nothing else runs.
    if (state.asioOutput.load(std::memory_order_relaxed) == nullptr)
    {
        ClearAsioOutputs(outputs, outputCount, 0, frames);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = DeviceBlockDeadline(frames, m_sampleRate);
    // The sequencer takes a lock of its own, never waited for; the audio mutex is not held.
    m_sequencer->PrepareBlock(frames);
    {
        std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
        LockAudioEngineAfterWaiters(lock, deadline);
        // Published under the mutex this thread holds.
        IAsioOutputComponent* output =
            lock.owns_lock() ? state.asioOutput.load(std::memory_order_relaxed) : nullptr;
        if (output == nullptr)
        {
            if (!lock.owns_lock())
                m_busyBlocks.fetch_add(1, std::memory_order_relaxed);
            ClearAsioOutputs(outputs, outputCount, 0, frames);
        }
        else
        {
            // The buffered inputs and the stream end points are listed under the audio mutex:
            // they are served under the hold the block already has, never waiting for another.
            FillBufferedInputs(frames);
            IAsioInputComponent* input = state.asioInput.load(std::memory_order_relaxed);
            if (input && state.running.load(std::memory_order_relaxed) == kAsioRunning)
                input->CaptureAsioInput(inputs, frames, inputCount);
            // The scheduler clears int32 lanes, a zero float has the same bits; it also clears
            // them while audio is paused or the driver does not run.
            AsioBlockOutput block(*output, outputs);
            m_scheduler->RenderAsioBlock(reinterpret_cast<int32_t**>(outputs), frames, outputCount,
                                         &block);
            // A batch change that began during the block pauses it too.
            if (m_audioPause.load(std::memory_order_relaxed) > 0)
                ClearAsioOutputs(outputs, outputCount, 0, frames);
            NotifyStreamEndPointsBlockEnd(frames);
        }
    }
    m_sequencer->FinishBlock();
    RecordDeviceBlockLoad(*this, start, frames);
}

void CSynth::OnDirectSoundInput(const int16_t* samples, int32_t frames)
{
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
    if (LockAudioEngineAfterWaiters(lock, DeviceBlockDeadline(frames, m_sampleRate)) &&
        m_directSoundInput)
        m_directSoundInput->CaptureDirectSoundInput(samples, frames);
}

void CSynth::RenderDirectSoundBlock(int16_t* samples, int32_t frames)
{
    platform::AudioThreadScope audioThread;
    const auto clear = [samples, frames]()
    {
        if (frames > 0)
            std::fill(samples, samples + static_cast<size_t>(frames) * kDirectSoundChannels, 0);
    };
    const auto deadline = DeviceBlockDeadline(frames, m_sampleRate);
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
    if (!LockAudioEngineAfterWaiters(lock, deadline))
    {
        m_busyBlocks.fetch_add(1, std::memory_order_relaxed);
        clear();
        return;
    }
    // Paused, or without an output device: silence and nothing else.
    if (m_audioPause.load(std::memory_order_relaxed) > 0 || !m_directSoundOutput ||
        !m_directSoundOutputDevice)
    {
        clear();
        return;
    }
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    m_sequencer->PrepareBlock(frames);
    // Taken again within the block's wait: a busy block is silence.
    if (LockAudioEngineAfterWaiters(lock, deadline))
    {
        FillBufferedInputs(frames);
        // Only code that is ready renders: during a rebuild the block is silence rather than
        // the last one again.
        IAudioOutputProcessing* processing =
            m_directSoundOutput ? m_directSoundOutput->GetOutputProcessing() : nullptr;
        if (processing && processing->IsCompiled())
        {
            // Two 16-bit samples per frame: the scheduler clears the block as 32-bit words,
            // also while audio is paused or the device does not run.
            DirectSoundBlockOutput block(*m_directSoundOutput, samples);
            m_scheduler->RenderDirectSoundBlock(reinterpret_cast<int32_t*>(samples), frames,
                                                &block);
            // A batch change that began during the block pauses it too.
            if (m_audioPause.load(std::memory_order_relaxed) > 0)
                clear();
        }
        else
            clear();
        NotifyStreamEndPointsBlockEnd(frames);
        lock.unlock();
    }
    else
    {
        m_busyBlocks.fetch_add(1, std::memory_order_relaxed);
        clear();
    }
    m_sequencer->FinishBlock();
    RecordDeviceBlockLoad(*this, start, frames);
}
