/*
 * Generated code writes a ring on the audio side, and SendFrame copies its newest samples into a
 * pool block that travels as a timed event to output 0. Two paths lead to SendFrame: OnBlockEnd
 * with the block's length, and T_Event with the count a request carries. The constructor reserves
 * pool blocks, and the destructor gives them back and cancels the events still queued.
 */
#include "streams/primitives/InstStreamToRuby.h"

#include "asm/CompiledCode.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"
#include "script/classes/ScriptFrameBlock.h"

#include <algorithm>

namespace
{

// Lane 0 into the ring at the write position, which advances modulo 4096. The 64-bit code
// reaches the members through registers, saved around: 32-bit fields cannot hold them.
const StreamPrimitiveCode kToRubyCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamToRuby",
    "__const p_buffer;__const p_counter;mov eax,[p_counter];fld in0[0];fstp [p_buffer+eax*4];"
    "inc eax;" +
        platform::Format("and eax,%d;", CInstStreamToRuby::kRingSize - 1) + "mov [p_counter],eax;",
    "push rbx;push rcx;mov rbx,p_counter;mov rcx,p_buffer;mov eax,[rbx];and eax,4095;"
    "fld in0[0];fstp [rcx+rax*4];inc eax;and eax,4095;mov [rbx],eax;pop rcx;pop rbx;",
    23516, 23515));

} // namespace

CInstStreamToRuby::CInstStreamToRuby(int16_t typeCode, CInstCustom* parent,
                                     platform::PointF position)
    : CInstStreamPrimitiveEndPoint(typeCode, parent, position, kToRubyCode)
{
    // Without code the ring keeps its initial zeros, and a send hands those out.
    if (m_code)
    {
        m_code->BindSymbol("p_buffer", uint64_t(reinterpret_cast<uintptr_t>(m_ring.data())));
        m_code->BindSymbol("p_counter", uint64_t(reinterpret_cast<uintptr_t>(&m_writePosition)));
    }
    WantFrameBlocks(kReservedBlocks);
}

CInstStreamToRuby::~CInstStreamToRuby()
{
    // Must mirror the constructor's reservation exactly, or the pool's demand drifts with each
    // component made and destroyed.
    WantFrameBlocks(-kReservedBlocks);
    // Sends still queued name this component's output.
    if (CSynth* engine = GetSynth())
        engine->CancelTimedEvents(this, true, {});
}

std::string CInstStreamToRuby::GetHelpText()
{
    return platform::LoadResourceString(m_inputs.size() < 2 ? 23515 : 23514);
}

void CInstStreamToRuby::SendFrame(int64_t count)
{
    CSynth* engine = GetSynth();
    CConnectorOut* output = GetOutput(0);
    // Tested before a block is taken, so a send with nowhere to go uses none and does not count as
    // dropped.
    if (count < 1 || engine == nullptr || output == nullptr)
        return;
    CFrameBlockRef block = TakeFrameBlock();
    if (!block)
    {
        ++m_droppedSends;
        return;
    }
    // The b most recent samples, oldest first: what lies before the write position, preceded
    // (when that is too little) by the end of the ring.
    const int32_t length = int32_t(std::min<int64_t>(count, kRingSize));
    const int32_t write = m_writePosition & (kRingSize - 1);
    // With write 100 and length 256, start is -156: ring entries 3940 to 4095 go first, then 0 to
    // 99, which makes 256. With write 300, start is 44 and one copy of 44 to 299 does.
    const int32_t start = write - length;
    float* samples = block->samples;
    if (start < 0)
    {
        samples = std::copy(m_ring.end() + start, m_ring.end(), samples);
        std::copy_n(m_ring.begin(), write, samples);
    }
    else
        std::copy_n(m_ring.begin() + start, length, samples);
    block->count = length;
    // The nothrow form yields null on failure, which ends as a counted drop instead of an
    // exception.
    auto* event = new (std::nothrow) CTimedEventFrame(std::move(block));
    if (event == nullptr)
    {
        ++m_droppedSends;
        return;
    }
    event->m_time = engine->GetTime();
    event->m_connector = output;
    engine->ScheduleEvent(event);
}

void CInstStreamToRuby::OnBlockEnd(int32_t sampleCount)
{
    if (GetTypeId() == kTypeId)
        SendFrame(sampleCount);
}

void CInstStreamToRuby::T_Event(CTimedEventBase* event, int index)
{
    const auto* request = TimedEventCast<CTimedEventValue>(event);
    if (index != 1 || request == nullptr)
        return;
    // A value that is no integer becomes 0, which SendFrame ignores.
    int64_t count = 0;
    if (!ScriptSmallInteger(request->m_value, count))
        count = 0;
    SendFrame(count);
}

void CInstStreamToRuby::L2R_TypeChanged(int32_t, int)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_SetInOutType(NewPassId(), kCtMono);
}
