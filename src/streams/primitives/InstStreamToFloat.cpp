/*
 * Generated code keeps storing the newest lane 0 sample in m_sampled, and a trigger at input 1
 * latches it into m_lastValue. Receivers pull the latched value through R2L_GetFloat, so what they
 * read holds still between triggers while the stream runs on.
 */
#include "streams/primitives/InstStreamToFloat.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "graph/ConnectorOut.h"

#include <cstdint>

namespace
{

static_assert(std::atomic<float>::is_always_lock_free && sizeof(std::atomic<float>) == 4,
              "the generated code stores a plain float into the sampled value");

// The 64-bit code loads the field's address into a register: a 32-bit field cannot hold it.
const StreamPrimitiveCode kToFloatCode = RegisterStreamCode(
    MakeStreamCode("CInstStreamToFloat", "__const p_floatOut;fld in0[0];fstp [p_floatOut];",
                   "fld in0[0];mov rax,p_floatOut;fstp [rax];", 23503, 23502));

} // namespace

const StreamPrimitiveCode& CInstStreamToFloat::GetCodeOfClass()
{
    return kToFloatCode;
}

CInstStreamToFloat::CInstStreamToFloat(int16_t typeCode, CInstCustom* parent,
                                       platform::PointF position)
    : CInstStreamPrimitiveEndPoint(typeCode, parent, position, kToFloatCode)
{
    if (m_code)
        m_code->BindSymbol("p_floatOut", uint64_t(reinterpret_cast<uintptr_t>(&m_sampled)));
}

float CInstStreamToFloat::R2L_GetFloat(int32_t, int index)
{
    return index == 0 ? m_lastValue : 0.0f;
}

void CInstStreamToFloat::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1)
        return;
    RenewPassId(passId);
    const float value = GetSampledValue();
    // A NaN compares unequal even to itself, so it fires on every trigger; 0.0 and -0.0 compare
    // equal and do not.
    if (!m_firstTime && value == m_lastValue)
        return;
    // Latched before the output fires, so a receiver that pulls during the trigger gets the new
    // value.
    m_lastValue = value;
    m_firstTime = false;
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}
