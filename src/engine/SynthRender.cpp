// The engine's audio path: host block pieces and the life cycle of the stream code.

#include "engine/AudioDeviceState.h"
#include "engine/AudioEngineLock.h"
#include "engine/GraphSeam.h"
#include "engine/MidiMessage.h"
#include "engine/MidiStatus.h"
#include "engine/OutsidePass.h"
#include "engine/PassIdCounter.h"
#include "engine/PlaybackInfo.h"
#include "engine/StagedBuild.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/EngineListeners.h"
#include "platform/AudioThread.h"
#include "platform/ProcessState.h"
#include "platform/sys/AddressWait.h"
#include "streams/AudioOutputProcessing.h"
#include "streams/MonoSoundProcess.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/OptionSelector.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// The channels of the host audio output that reach the host: no more than the buffers the
// plug-in said the host gives (0 when no plug-in said, as outside one).
int32_t HostOutputChannels(IEngineGraphSeam& graph, CInstStreamVstOutput* output,
                           int32_t hostChannels)
{
    const int32_t channels = graph.GetChannelCount(output);
    return hostChannels > 0 ? std::min(channels, hostChannels) : channels;
}

} // namespace

void CSynth::ProcessHostBlock(float** inputs, float** outputs, int32_t offset, int32_t count,
                              bool replace)
{
    // Buffered inputs fill at most so many samples before a block: a longer one is served in
    // pieces, each with its own fill.
    // The audio thread never waits for the mutex: another thread holds it for a program
    // switch, a chunk load or a rebuild, which may take far longer than a block lasts. The
    // host gets silence in time instead of a late block, and the piece is counted.
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    if (!lock.owns_lock())
    {
        RenderBusySilence(outputs, offset, count, replace);
        return;
    }
    if (count > IBufferedInput::kMaxBlockSamples && !m_bufferedInputs.empty())
    {
        // The mutex is recursive: each piece takes it again without waiting.
        for (int32_t done = 0; done < count; done += IBufferedInput::kMaxBlockSamples)
            ProcessHostBlock(inputs, outputs, offset + done,
                             std::min(count - done, IBufferedInput::kMaxBlockSamples), replace);
        return;
    }
    if (!m_vstAudioOutput)
        return;
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    IAudioOutputProcessing* output = graph.GetOutputProcessing(m_vstAudioOutput);
    // Relaxed: the pause count publishes no data; what a pause guards changes under the audio
    // mutex held here.
    if (m_audioPause.load(std::memory_order_relaxed) == 0 && output && output->IsCompiled())
    {
        if (m_vstAudioInput)
            graph.CopyHostInput(m_vstAudioInput, inputs, offset, count);
        FillBufferedInputs(count);
        m_scheduler->SetPlaying(true);
        m_scheduler->RenderHostBlock(outputs, offset, count, replace);
        NotifyStreamEndPointsBlockEnd(count);
        return;
    }
    if (count <= 0 || !outputs)
        return;
    const int32_t channels =
        HostOutputChannels(graph, m_vstAudioOutput, m_hostOutputCount.load(std::memory_order_relaxed));
    for (int32_t channel = 0; channel < channels; ++channel)
        if (outputs[channel])
            std::fill(outputs[channel] + offset, outputs[channel] + offset + count, 0.0f);
}

void CSynth::RenderHostSamples(float** outputs, int32_t offset, int32_t count, bool replace)
{
    if (!m_vstAudioOutput)
        return;
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    IAudioOutputProcessing* processing = graph.GetOutputProcessing(m_vstAudioOutput);
    if (!processing)
        return;
    graph.SetHostOutputBuffers(m_vstAudioOutput, outputs, replace);
    processing->ProcessBlock(
        offset, count,
        HostOutputChannels(graph, m_vstAudioOutput, m_hostOutputCount.load(std::memory_order_relaxed)));
}

void CSynth::PassHostSamples(int32_t count)
{
    if (count <= 0)
        return;
    m_scheduler->PassBlock(count);
    if (IAudioOutputProcessing* output = GetActiveAudioOutput())
        output->SetSamplePosition(
            int32_t((int64_t(output->GetSamplePosition()) + count) % kSamplePositionWrap));
}

void CSynth::RenderBusySilence(float** outputs, int32_t offset, int32_t count, bool replace)
{
    m_busyBlocks.fetch_add(1, std::memory_order_relaxed);
    if (count <= 0 || !outputs || !replace)
        return;
    const int32_t channels = m_hostOutputCount.load(std::memory_order_relaxed);
    for (int32_t channel = 0; channel < channels; ++channel)
        if (outputs[channel])
            std::fill(outputs[channel] + offset, outputs[channel] + offset + count, 0.0f);
}

IAudioOutputProcessing* CSynth::GetActiveAudioOutput()
{
    if (m_vstAudioOutput)
        return GetEngineGraphSeam().GetOutputProcessing(m_vstAudioOutput);
    switch (GetAudioDeviceState().running.load(std::memory_order_relaxed))
    {
    case kAsioRunning:
    {
        // Only an output component with a device of its own renders.
        CInstOptionSelector* selector = m_asioOutput ? m_asioOutput->GetSelector() : nullptr;
        return selector && selector->GetSelectedIndex() >= 0 ? m_asioOutput->GetOutputProcessing()
                                                             : nullptr;
    }
    case kDirectSoundRunning:
        return m_directSoundOutput ? m_directSoundOutput->GetOutputProcessing() : nullptr;
    default:
        return nullptr;
    }
}

void CSynth::RecompileStreams()
{
    if (m_compileSuspended)
        return;
    IAudioOutputProcessing* output = GetActiveAudioOutput();
    if (!output)
        return;
    // Counted from the output's silencing to its new code in place, so that a host rendering
    // offline waits for the code instead of getting silence.
    struct UnderWay
    {
        void Begin(std::atomic<int32_t>& count)
        {
            m_count = &count;
            m_count->fetch_add(1, std::memory_order_release);
        }
        ~UnderWay()
        {
            if (!m_count)
                return;
            m_count->fetch_sub(1, std::memory_order_release);
            platform::WakeAllWaiting(*m_count);
        }
        std::atomic<int32_t>* m_count = nullptr;
    } underWay;
    // The poly sections are laid out under the audio mutex, their code made executable without
    // it (the slow part) and put in place under it again.
    std::vector<std::unique_ptr<IStagedBuild>> builds;
    {
        AudioEngineGuard lock;
        IEngineGraphSeam& graph = GetEngineGraphSeam();
        if (CMonoSoundProcess* process = output->GetSoundProcess())
            process->Clear();
        // The main code calls the poly processes rebuilt here: it must not run again before
        // it is rebuilt too.
        output->SilenceUntilRebuilt();
        underWay.Begin(m_rebuildsUnderWay);
        for (CInstVoicesToPoly* component : CopyVoicesToPoly())
        {
            graph.FreeVoices(component);
            if (std::unique_ptr<IStagedBuild> build =
                    graph.StagePolyProcesses(component, m_passId.load(std::memory_order_relaxed)))
                builds.push_back(std::move(build));
        }
    }
    for (const std::unique_ptr<IStagedBuild>& build : builds)
        build->Finish();
    if (!builds.empty())
    {
        AudioEngineGuard lock;
        for (const std::unique_ptr<IStagedBuild>& build : builds)
            build->Publish();
    }
    for (const std::unique_ptr<IStagedBuild>& build : builds)
        build->Report();
    builds.clear();
    // Takes the audio mutex itself, and not while the code is made executable.
    output->Rebuild();
    TakePassId(m_passId);
    m_streamsBuilt = true;
}

namespace
{

// Waits until the count is 0 or the deadline passes; true when it is 0.
bool WaitForZero(const std::atomic<int32_t>& count, std::chrono::steady_clock::time_point deadline)
{
    for (int32_t seen = count.load(std::memory_order_acquire); seen > 0;
         seen = count.load(std::memory_order_acquire))
        if (!platform::WaitWhileEqual(count, seen, deadline))
            return count.load(std::memory_order_acquire) <= 0;
    return true;
}

} // namespace

bool CSynth::WaitForRebuilds(std::chrono::steady_clock::time_point deadline) const
{
    return WaitForZero(m_rebuildsUnderWay, deadline);
}

bool CSynth::WaitForAudioResumed(std::chrono::steady_clock::time_point deadline) const
{
    return WaitForZero(m_audioPause, deadline);
}

void CSynth::RebuildAudio()
{
    {
        AudioEngineGuard lock;
        // A rebuild left to after a hold and asked for before this one is made by it (the
        // device code's recompiles tell no listener, and so settle none).
        if (!m_compileSuspended)
            m_rebuildOwed.store(false);
        NotifyPreCompileListeners();
    }
    RecompileStreams();
}

void CSynth::RebuildAudioOutsideHold()
{
    if (!GetAudioEngineMutex().IsHeldByThisThread() || platform::IsAudioThread() ||
        SlowWorkRunsAtOnce(this) || m_rebuildAfterHold == nullptr)
    {
        RebuildAudio();
        return;
    }
    m_rebuildOwed.store(true);
    m_rebuildAfterHold->Request(true);
}

void CSynth::RebuildIfOwed()
{
    bool suspended = false;
    {
        AudioEngineGuard lock;
        suspended = m_compileSuspended;
    }
    // Suspended: the batch or load under way rebuilds fully when it ends.
    if (m_rebuildOwed.load() && !suspended && !m_tearingDown.load())
        RebuildAudio();
}

bool CSynth::PrepareForMidi()
{
    if (m_settings->m_soundOffHandled)
        return false;
    {
        AudioEngineGuard lock;
        m_settings->TriggerPlayingComponents();
        IEngineGraphSeam& graph = GetEngineGraphSeam();
        for (CInstVoicesToPoly* component : CopyVoicesToPoly())
            graph.FreeVoices(component);
        if (IAudioOutputProcessing* output = GetActiveAudioOutput())
        {
            output->InitData(TakePassId(m_passId));
            output->RunInitCode();
        }
    }
    m_settings->m_soundOffHandled = true;
    return true;
}

void CSynth::ResetMidiWakeFlag()
{
    m_settings->m_soundOffHandled = false;
}

void CSynth::RelinkAudioOutput(int32_t passId)
{
    if (!m_streamsBuilt)
        return;
    if (m_vstAudioOutput)
    {
        GetEngineGraphSeam().RelinkOutput(m_vstAudioOutput, passId);
        return;
    }
    CInstOptionSelector* device = nullptr;
    switch (GetAudioDeviceState().running.load(std::memory_order_relaxed))
    {
    case kAsioRunning:
        device = m_asioOutput ? m_asioOutput->GetSelector() : nullptr;
        break;
    case kDirectSoundRunning:
        device = m_directSoundOutput ? m_directSoundOutput->GetSelector() : nullptr;
        break;
    default:
        break;
    }
    if (device)
        device->L2R_ReLink(passId, 0);
}

int64_t CSynth::GetOutputSamplePosition()
{
    IAudioOutputProcessing* output = GetActiveAudioOutput();
    return output ? output->GetSamplePosition() : 0;
}

CMonoSoundProcess* CSynth::GetMainSoundProcess()
{
    IAudioOutputProcessing* output = GetActiveAudioOutput();
    return output ? output->GetSoundProcess() : nullptr;
}

void CSynth::OnHostMidi(const CMidiMessage& message)
{
    std::atomic<bool>& hostEvent = platform::GetProcessState().hostEvent;
    hostEvent.store(true, std::memory_order_relaxed);
    if (message.GetType() == kMidiControlChange && message.GetData1() == kMidiAllSoundOff)
        PrepareForMidi();
    if (m_vstMidiInput)
        GetEngineGraphSeam().DeliverHostMidi(m_vstMidiInput, message);
    hostEvent.store(false, std::memory_order_relaxed);
}

void CSynth::AdvancePlaybackPosition()
{
    ::AdvancePlaybackPosition(m_beatsPerSample);
}
