#include "streams/primitives/InstStreamToFloatArray.h"

#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/AudioThread.h"
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

// The channel count of the descriptor: its inputs but the count and the grab.
int32_t ChannelCountOfInputs(size_t inputs)
{
    return inputs < 3 ? 1 : int32_t(inputs) - 2;
}

// Lane 0 of each input into its ring, then the position advances and wraps at N. The 64-bit
// code reaches the members through registers, saved around: 32-bit fields cannot hold them.
StreamPrimitiveCode MakeCaptureCode(int32_t channels)
{
    std::string text = "__const p_buffer;__const p_counter;__const p_nSamples;"
                       "mov eax,[p_counter];push eax;";
    std::string code64 = "push rbx;push rcx;push rdx;mov rbx,p_counter;mov rcx,p_buffer;"
                         "mov rdx,p_nSamples;mov eax,[rbx];push rax;";
    for (int32_t i = 0; i < channels; ++i)
    {
        text += platform::Format("fld in%d[0];fstp [p_buffer+eax*4];add eax,[p_nSamples];", i);
        code64 += platform::Format("fld in%d[0];fstp [rcx+rax*4];add eax,[rdx];", i);
    }
    text += "pop eax;inc eax;cmp eax,[p_nSamples];jnz skipReset;xor eax,eax;skipReset:"
            "mov [p_counter],eax;";
    code64 += "pop rax;inc eax;cmp eax,[rdx];jnz skipReset;xor eax,eax;skipReset:mov [rbx],eax;"
              "pop rdx;pop rcx;pop rbx;";
    const unsigned helpTextId = channels == 1 ? 23512 : 23511;
    return RegisterStreamCode(MakeStreamCode(
        platform::Format("CInstStreamToFloatArray%d", channels), text, code64, 23513, helpTextId));
}

const std::array<StreamPrimitiveCode, 4> kCaptureCodes = {MakeCaptureCode(1), MakeCaptureCode(2),
                                                          MakeCaptureCode(4), MakeCaptureCode(8)};

const StreamPrimitiveCode& CaptureCodeOf(int32_t channels)
{
    switch (channels)
    {
    case 2:
        return kCaptureCodes[1];
    case 4:
        return kCaptureCodes[2];
    case 8:
        return kCaptureCodes[3];
    default:
        return kCaptureCodes[0];
    }
}

// The channel count before the base is made: the descriptor's inputs are known only after.
int32_t ChannelCountOfType(int16_t typeCode)
{
    switch (typeCode)
    {
    case CInstStreamToFloatArray2::kTypeId:
        return 2;
    case CInstStreamToFloatArray4::kTypeId:
        return 4;
    case CInstStreamToFloatArray8::kTypeId:
        return 8;
    default:
        return 1;
    }
}

} // namespace

CInstStreamToFloatArray::CInstStreamToFloatArray(int16_t typeCode, CInstCustom* parent,
                                                 platform::PointF position)
    : CInstStreamPrimitiveEndPoint(typeCode, parent, position,
                                   CaptureCodeOf(ChannelCountOfType(typeCode))),
      m_channelCount(ChannelCountOfInputs(m_inputs.size())),
      m_live(std::make_unique<float[]>(size_t(m_channelCount) * kMaxSamples)),
      m_snapshot(std::make_unique<float[]>(size_t(m_channelCount) * kMaxSamples)),
      m_arrays(size_t(m_channelCount), FloatArray(size_t(kInitialSamples))),
      m_answers(std::make_unique<CThreadAnswers<FloatArray>[]>(size_t(m_channelCount)))
{
    // The code stores as many channels as its type says: the rings must hold them all.
    if (m_channelCount != ChannelCountOfType(typeCode))
        ReplaceCode(nullptr);
    if (m_code)
    {
        m_code->BindSymbol("p_buffer", uint64_t(reinterpret_cast<uintptr_t>(m_live.get())));
        m_code->BindSymbol("p_counter", uint64_t(reinterpret_cast<uintptr_t>(&m_position)));
        m_code->BindSymbol("p_nSamples", uint64_t(reinterpret_cast<uintptr_t>(&m_sampleCount)));
    }
    RegisterForUpdateAfterLoad();
}

std::string CInstStreamToFloatArray::GetHelpText()
{
    const std::string text = CInstStreamPrimitiveEndPoint::GetHelpText();
    if (m_channelCount == 1)
        return text;
    return platform::Format(text.c_str(), m_channelCount);
}

void CInstStreamToFloatArray::UpdateOutputs()
{
    CInst::UpdateOutputs();
    UpdateSampleCount(NewPassId());
}

void CInstStreamToFloatArray::L2R_TriggerId(int32_t passId, int index)
{
    if (index == m_channelCount)
        UpdateSampleCount(passId);
    else if (index == m_channelCount + 1)
        Grab(passId);
}

CInst::FloatArray* CInstStreamToFloatArray::R2L_GetFloatArray(int32_t, int index)
{
    if (index < 0 || index >= m_channelCount)
        return nullptr;
    CSynth* engine = GetSynth();
    FloatArray& array = m_arrays[size_t(index)];
    // The audio thread, which holds the audio mutex through its block, is answered the array
    // itself, brought to its length in place; any other thread a copy of its own.
    if (platform::IsAudioThread())
    {
        CRequestLock lock(engine);
        FitArray(array, array);
        return m_answers[size_t(index)].Answer(engine, array);
    }
    return m_answers[size_t(index)].Copy(engine,
                                         [&](FloatArray& answer) { FitArray(array, answer); });
}

void CInstStreamToFloatArray::FitArray(const FloatArray& array, FloatArray& fitted) const
{
    const size_t kept = std::min(array.size(), size_t(m_keptSamples));
    if (&fitted != &array)
        fitted.assign(array.begin(), array.begin() + ptrdiff_t(kept));
    fitted.resize(kept);
    fitted.resize(size_t(m_sampleCount));
}

void CInstStreamToFloatArray::UpdateSampleCount(int32_t passId)
{
    CConnectorIn* input = GetInput(m_channelCount);
    const int32_t count =
        std::clamp<int32_t>(input != nullptr ? input->GetInt(passId) : 0, 1, kMaxSamples);
    // The arrays take the new length when they are read, so that a change is quick whatever
    // the length, however many events of a block change it.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_position = 0;
    m_sampleCount = count;
    m_keptSamples = std::min(m_keptSamples, count);
}

void CInstStreamToFloatArray::SwapArrays(std::vector<FloatArray>& arrays)
{
    for (size_t channel = 0; channel < m_arrays.size(); ++channel)
        m_arrays[channel].swap(arrays[channel]);
}

void CInstStreamToFloatArray::Grab(int32_t passId)
{
    RenewPassId(passId);
    int32_t position = 0;
    int32_t count = 0;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        count = m_sampleCount;
        position = m_position;
        std::memcpy(m_snapshot.get(), m_live.get(), sizeof(float) * size_t(m_channelCount * count));
    }
    // Oldest first: the ring from the write position on, then the part before it; made aside
    // and put in place under the audio mutex.
    std::vector<FloatArray> arrays(static_cast<size_t>(m_channelCount));
    for (int32_t channel = 0; channel < m_channelCount; ++channel)
    {
        const float* ring = m_snapshot.get() + size_t(channel) * size_t(count);
        FloatArray& array = arrays[size_t(channel)];
        array.assign(ring + position, ring + count);
        array.insert(array.end(), ring, ring + position);
    }
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        SwapArrays(arrays);
        m_keptSamples = count;
    }
    for (int32_t channel = 0; channel < m_channelCount; ++channel)
        if (CConnectorOut* output = GetOutput(channel))
            output->L2R_TriggerId(passId);
}
