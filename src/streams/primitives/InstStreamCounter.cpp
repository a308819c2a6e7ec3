/*
 * Supplies the code of a running counter and of a one-time impulse, which keep their state in
 * different places. The counter's text reaches its counts through the symbol p_counter, which the
 * constructor binds to the component's own array, so a trigger can clear them from outside the
 * code. The impulse keeps its state in a variable of the code itself and has nothing to bind.
 */
#include "streams/primitives/InstStreamCounter.h"

#include "asm/CompiledCode.h"

#include <atomic>

namespace
{

const StreamPrimitiveCode kCounterCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamCounter",
    "float f_increment = 1;__const p_counter;movaps xmm0,[p_counter];movaps out0,xmm0;"
    "addps xmm0,f_increment;movaps [p_counter],xmm0;",
    "mov rax,p_counter;movaps xmm0,[rax];movaps out0,xmm0;addps xmm0,f_increment;"
    "movaps [rax],xmm0;",
    24666, 24667));

// Four doubles take 32 bytes, so lanes 0 and 1 lie at the address and lanes 2 and 3 at 16 bytes
// past it.
const StreamPrimitiveCode kCounterDoubleCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamCounterDouble",
    "streamdoubleout out0;double f_increment = 1;__const p_counter;movapd xmm0,[p_counter];"
    "movapd xmm1,[p_counter+16];movapd out0[0],xmm0;movapd out0[2],xmm1;"
    "addpd xmm0,f_increment[0];addpd xmm1,f_increment[2];movapd [p_counter],xmm0;"
    "movapd [p_counter+16],xmm1;",
    "mov rax,p_counter;movapd xmm0,[rax];movapd xmm1,[rax+16];movapd out0[0],xmm0;"
    "movapd out0[2],xmm1;addpd xmm0,f_increment[0];addpd xmm1,f_increment[2];"
    "movapd [rax],xmm0;movapd [rax+16],xmm1;",
    24671, 24672));

// The variable is output first and then overwritten with 0, so only a fresh initialisation of it
// brings the 1.0 back.
const StreamPrimitiveCode kImpulseCode = RegisterStreamCode(
    MakeStreamCode("CInstStreamImpulse",
                   "float val = 1.0;movaps xmm0,val;movaps out0,xmm0;xorps xmm0,xmm0;"
                   "movaps val,xmm0;",
                   21555, 21556));

} // namespace

const StreamPrimitiveCode& GetImpulseCode()
{
    return kImpulseCode;
}

CInstStreamCounterBase::CInstStreamCounterBase(int16_t typeCode, CInstCustom* parent,
                                               platform::PointF position, bool isDouble)
    : CInstStreamPrimitive(typeCode, parent, position, isDouble ? kCounterDoubleCode : kCounterCode)
{
    // The code holds this raw address, so the array must stay in place while the code can run.
    if (m_code)
        m_code->BindSymbol("p_counter", uint64_t(reinterpret_cast<uintptr_t>(m_counts)));
}

void CInstStreamCounterBase::L2R_TriggerId(int32_t, int index)
{
    if (index != 0)
        return;
    // The code may be counting meanwhile: each word is one relaxed store. The float class's
    // counts take the first two words; zeroing all four covers both.
    for (uint64_t& word : m_counts)
        std::atomic_ref<uint64_t>(word).store(0, std::memory_order_relaxed);
}
