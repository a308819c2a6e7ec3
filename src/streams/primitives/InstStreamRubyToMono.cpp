#include "streams/primitives/InstStreamRubyToMono.h"

#include "asm/CompiledCode.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "script/classes/ScriptFrameBlock.h"

#include <algorithm>
#include <atomic>

namespace
{

// All four lanes take the ring element at the read position, which advances modulo 8192.
const StreamPrimitiveCode kRubyToMonoCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamRubyToMono",
    "__const p_counter;__const p_buffer;mov rax,p_counter;mov eax,[rax];and eax,8191;"
    "push rcx;mov rcx,p_buffer;fld [rax*4+rcx];fst out0[0];fst out0[1];fst out0[2];"
    "fstp out0[3];inc eax;and eax,8191;mov rcx,p_counter;mov [rcx],eax;pop rcx;",
    25166, 25167));

// x brought into 0 .. size - 1.
int32_t WrapIntoRing(int64_t position, int32_t size)
{
    const int64_t wrapped = position % size;
    return int32_t(wrapped < 0 ? wrapped + size : wrapped);
}

} // namespace

CInstStreamRubyToMono::CInstStreamRubyToMono(int16_t typeCode, CInstCustom* parent,
                                             platform::PointF position)
    : CInstStreamPrimitive(typeCode, parent, position, kRubyToMonoCode), IBufferedInput(GetSynth())
{
    if (m_code)
    {
        m_code->BindSymbol("p_counter", uint64_t(reinterpret_cast<uintptr_t>(&m_readPosition)));
        m_code->BindSymbol("p_buffer", uint64_t(reinterpret_cast<uintptr_t>(m_ring.data())));
    }
    if (m_inputs.empty())
    {
        m_wantedEvents = kReservedEvents;
        WantFrameEvents(m_wantedEvents);
    }
    IBufferedInput::Register();
}

CInstStreamRubyToMono::~CInstStreamRubyToMono()
{
    WantFrameEvents(-m_wantedEvents);
    CSynth* engine = GetSynth();
    const bool takingDown =
        (engine != nullptr && engine->m_closing) || platform::GetProcessState().tearingDown.load();
    if (!takingDown)
        IBufferedInput::Unregister();
    // Requests still queued name this component's output.
    if (engine != nullptr)
        engine->CancelTimedEvents(this, true, {});
}

std::string CInstStreamRubyToMono::GetName()
{
    return platform::LoadResourceString(m_inputs.empty() ? 25168 : 25166);
}

std::string CInstStreamRubyToMono::GetHelpText()
{
    return platform::LoadResourceString(m_inputs.empty() ? 25169 : 25167);
}

int32_t CInstStreamRubyToMono::GetBlockStart(int32_t count) const
{
    const int32_t read = m_readPosition & (kRingSize - 1);
    return WrapIntoRing(int64_t(read) + m_lead - count, kRingSize);
}

template <typename SampleAt>
void CInstStreamRubyToMono::WriteBlock(int32_t count, SampleAt sampleAt)
{
    count = std::clamp(count, 0, kRingSize);
    int32_t position = GetBlockStart(count);
    for (int32_t i = 0; i < count; ++i)
    {
        m_ring[size_t(position)] = sampleAt(i);
        position = (position + 1) & (kRingSize - 1);
    }
}

void CInstStreamRubyToMono::OnBufferedInput(int32_t sampleCount)
{
    m_lead = std::max(m_lead, sampleCount);
    CSynth* engine = GetSynth();
    CConnectorOut* output = GetOutput(0);
    if (engine == nullptr || !m_inputs.empty() || output == nullptr)
        return;
    // From the event pool: no allocation on the audio thread; none free, no request.
    auto* request = new (std::nothrow) CTimedEventFrame();
    if (request == nullptr)
        return;
    request->m_value = ScriptInteger(sampleCount);
    request->m_time = engine->GetTime();
    request->m_connector = output;
    engine->ScheduleEvent(request);
}

void CInstStreamRubyToMono::T_Event(CTimedEventBase* event, int index)
{
    if (index != 0)
        return;
    // A Frame or an Array that a script sent, copied into blocks when it was sent, blocks of
    // another component, or a Frame carried as a plain value.
    const CFrameEventSamples incoming(event);
    if (incoming.IsFrame() || incoming.IsArray())
        WriteBlock(incoming.Count(), [&incoming](int32_t i) { return incoming[i]; });
}

// The ring and the read position change under the generated code: read them as atomics.
float CInstStreamRubyToMono::PlainValue(int index) const
{
    float& element = const_cast<float&>(m_ring[index == 2 ? 0 : 200]);
    return std::atomic_ref<float>(element).load(std::memory_order_relaxed);
}

float CInstStreamRubyToMono::R2L_GetFloat(int32_t, int index)
{
    return PlainValue(index);
}

int32_t CInstStreamRubyToMono::R2L_GetInt(int32_t, int index)
{
    if (index == 1)
        return std::atomic_ref<int32_t>(m_readPosition).load(std::memory_order_relaxed);
    const float value = PlainValue(index);
    // Truncated; out of range or not a number gives 0 instead of undefined behaviour.
    return value > -2147483648.0f && value < 2147483648.0f ? int32_t(value) : 0;
}

void CInstStreamRubyToMono::OnDetach()
{
    IBufferedInput::Unregister();
    CInstStreamPrimitive::OnDetach();
}

void CInstStreamRubyToMono::OnAttach()
{
    CInstStreamPrimitive::OnAttach();
    IBufferedInput::Register();
}
