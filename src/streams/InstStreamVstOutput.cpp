/*
 * Carries the values that the compiled stream code leaves in its data block out to the host's
 * channel buffers. A relink compiles the code and then runs its initialisation code, and
 * OnCodeBuilt turns each input's offset into an address in the block. The buffers are set before a
 * block is processed; then WriteFrame writes one frame at a time, or GetFrameWrites hands out the
 * same writes as a table. Both pair input i with host channel i.
 */
#include "streams/InstStreamVstOutput.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"
#include "streams/MonoSoundProcess.h"

#include <algorithm>

CInstStreamVstOutput::CInstStreamVstOutput(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    if (CSynth* engine = GetSynth())
        engine->SetVstAudioOutput(this);
}

CInstStreamVstOutput::~CInstStreamVstOutput()
{
    AudioEngineGuard lock;
    if (CSynth* engine = GetSynth())
        engine->ClearVstAudioOutput(this);
    ReleaseResources();
    // These addresses point into the sound process's data block, so they must not outlive it.
    m_inputValues.clear();
}

CConnectorIn* CInstStreamVstOutput::AddInput()
{
    if (GetSynth() == nullptr)
        return nullptr;
    int index = int(m_inputs.size());
    // The last argument is always odd: inputs 0, 1 and 2 get 1, 3 and 5.
    auto* input = new CConnectorIn(this, index, 0, int16_t(2 * index + 1));
    input->SetType(kCtMono);
    m_inputs.push_back(input);
    return input;
}

void CInstStreamVstOutput::SetOutputBuffers(float** buffers, bool replacing)
{
    m_outputBuffers = buffers;
    m_replacing = replacing;
}

std::string CInstStreamVstOutput::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstStreamVstOutput::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstStreamVstOutput::Detach()
{
    // The reverse order of Attach: there the engine learns of the component before the base
    // attaches, here it forgets it after the base has detached.
    CInst::Detach();
    if (CSynth* engine = GetSynth())
        engine->ClearVstAudioOutput(this);
}

void CInstStreamVstOutput::Attach()
{
    if (CSynth* engine = GetSynth())
        engine->SetVstAudioOutput(this);
    CInst::Attach();
}

void CInstStreamVstOutput::L2R_ReLink(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    // A suspended compile returns before the pass id is recorded, so the same pass can still build
    // later.
    if (engine == nullptr || engine->m_compileSuspended || passId == m_lastRelinkPass)
        return;
    m_lastRelinkPass = passId;
    AudioEngineGuard lock;
    CompileOutputCode(passId);
    RunInitCode();
}

void CInstStreamVstOutput::L2R_TypeChanged(int32_t, int index)
{
    if (CConnectorIn* input = GetInput(index))
        input->R2L_SetInOutType(NewPassId(), kCtMono);
}

bool CInstStreamVstOutput::L2R_StreamIsActive(int32_t, int)
{
    return true;
}

CInst* CInstStreamVstOutput::GetInst()
{
    return this;
}

void CInstStreamVstOutput::OnCodeBuilt(int32_t passId)
{
    if (m_soundProcess == nullptr)
        return;
    CSoundDataBlock& block = m_soundProcess->GetData();
    m_inputValues.assign(m_inputs.size(), nullptr);
    for (size_t i = 0; i < m_inputs.size(); ++i)
    {
        // An input without an offset in this block writes silence: an address kept from an
        // earlier compile may point into a block that is gone. An offset outside the block
        // would read foreign memory.
        int32_t offset = m_inputs[i]->GetOffset(passId);
        if (block.Contains(offset, sizeof(float)))
            m_inputValues[i] = reinterpret_cast<float*>(block.GetBytes() + offset);
    }
    m_frameWrites.reserve(m_inputValues.size());
}

void CInstStreamVstOutput::WriteFrame(int32_t frame, int32_t channelCount)
{
    if (m_outputBuffers == nullptr)
        return;
    // With 2 host channels and 6 inputs only inputs 0 and 1 are written; with 6 channels and 2
    // inputs, channels 2 to 5 keep what they held.
    int32_t channels = std::min<int32_t>(channelCount, int32_t(m_inputValues.size()));
    for (int32_t channel = 0; channel < channels; ++channel)
    {
        float* buffer = m_outputBuffers[channel];
        if (buffer == nullptr)
            continue;
        const float* value = m_inputValues[channel];
        float sample = value != nullptr ? *value : 0.0f;
        if (m_replacing)
            buffer[frame] = sample;
        else
            buffer[frame] += sample;
    }
}

bool CInstStreamVstOutput::GetFrameWrites(int32_t channelCount, FrameWriteTable& table)
{
    // An input without a value writes silence.
    static const float kSilence = 0.0f;
    m_frameWrites.clear();
    if (m_outputBuffers != nullptr)
    {
        int32_t channels = std::min<int32_t>(channelCount, int32_t(m_inputValues.size()));
        for (int32_t channel = 0; channel < channels; ++channel)
        {
            float* buffer = m_outputBuffers[channel];
            const float* value = m_inputValues[channel];
            if (buffer != nullptr)
                m_frameWrites.push_back({value != nullptr ? value : &kSilence, buffer});
        }
    }
    // The table borrows m_frameWrites, so it holds only until the next call here or of
    // OnCodeBuilt. Each entry keeps the start of a channel buffer, not the address of a frame.
    table.writes = m_frameWrites.data();
    table.count = int64_t(m_frameWrites.size());
    table.accumulate = !m_replacing;
    return true;
}
