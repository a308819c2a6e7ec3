/*
 * Two code texts turn a pitch into a power of two and multiply it by a base frequency that each
 * instance keeps in its own block. The texts are built and registered during static
 * initialisation, and the constructor binds the block's address to p_baseNoteFreqs in the
 * instance's code. OnSampleRateChanged then rewrites the block in place, so a new rate needs no
 * new code, and GetBaseFrequency reads back what the code multiplies by.
 */
#include "streams/primitives/InstStreamPitchToFreq.h"

#include "asm/CompiledCode.h"
#include "engine/Synth.h"
#include "platform/Format.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{

constexpr float kRateWithoutEngine = 44100.0f;

// x = (p - 69) / 12 splits into n = round(x - 0.5) and f = x - n; 2^n is built from the bits
// (n + 127) << 23, 2^f by the polynomial a0..a6.
const char* const kPitchFloatState =
    "__const p_baseNoteFreqs;float inv12=0.0833333;float F69=69;float F0P5=0.5;float a0=1;"
    "float a1=0.693147034;float a2=0.2402295;float a3=0.055484164;float a4=0.009678109;"
    "float a5=0.001243999;float a6=0.000217193;int I127=127;";
// With the default rounding mode f stays within about 0 to 1, the range the polynomial is used on.
// Pitch 93 gives x just under 2, n = 1 and f just under 1, so the result is 2 * 2 = 4 times the
// base. n has to stay within -126 to 127 for the shifted bits to form a normal float.
const char* const kPitchFloatBody =
    "movaps xmm0,in0;subps xmm0,F69;mulps xmm0,inv12;movaps xmm1,xmm0;subps xmm1,F0P5;"
    "cvtps2dq xmm1,xmm1;cvtdq2ps xmm2,xmm1;subps xmm0,xmm2;paddd xmm1,I127;pslld xmm1,23;"
    "movaps xmm2,a6;mulps xmm2,xmm0;addps xmm2,a5;mulps xmm2,xmm0;addps xmm2,a4;"
    "mulps xmm2,xmm0;addps xmm2,a3;mulps xmm2,xmm0;addps xmm2,a2;mulps xmm2,xmm0;"
    "addps xmm2,a1;mulps xmm2,xmm0;addps xmm2,a0;mulps xmm2,xmm1;";
// Only the first text declares the variables. mulps needs a memory operand aligned to 16 bytes,
// which the alignment of m_baseBlock provides.
const StreamPrimitiveCode kPitchToFreqCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamPitchToFreq",
    std::string(kPitchFloatState) + kPitchFloatBody +
        "mulps xmm2,[p_baseNoteFreqs];movaps out0,xmm2;",
    std::string(kPitchFloatBody) + "mov rax,p_baseNoteFreqs;mulps xmm2,[rax];movaps out0,xmm2;",
    24691, 24690));

// The twin: y = (p - 57) * ln 2 / 12 per lane pair, e^y summed as 1 + y + y^2 / 2! + ... +
// y^12 / 12! in Horner's form, times the base.
std::string PitchDoubleState()
{
    std::string text = "streamdoublein in0;streamdoubleout out0;__const p_baseNoteFreqs;"
                       "double basenote=57.0;";
    text += platform::Format("double ln2over12=%.10f;", std::log(2.0) / 12.0);
    text += "double one=1.0;double overf02=0.5;";
    // Starts at 2! because overf02 is written out above; k = 3 makes it 6 and gives
    // overf03=0.1666666667. The two-digit names must match those PitchDoubleBody asks for.
    double factorial = 2;
    for (int k = 3; k <= 12; ++k)
    {
        factorial *= k;
        text += platform::Format("double overf%02d=%.10f;", k, 1.0 / factorial);
    }
    return text;
}

std::string PitchDoubleBody(bool is64)
{
    std::string text = is64 ? "mov rax,p_baseNoteFreqs;" : "";
    for (int pair : {0, 2})
    {
        text += platform::Format(
            "movapd xmm0,in0[%d];subpd xmm0,basenote;mulpd xmm0,ln2over12;movapd xmm1,overf12;",
            pair);
        // Each step multiplies by y and adds the next larger coefficient; the last two, 1 / 1! and
        // 1 / 0!, are both the constant one. At pitch 69 y is ln 2, so the sum is 2 and the result
        // 2 * 440 / rate, equal to the float class's base.
        for (int k = 11; k >= 2; --k)
            text += platform::Format("mulpd xmm1,xmm0;addpd xmm1,overf%02d;", k);
        text += "mulpd xmm1,xmm0;addpd xmm1,one;mulpd xmm1,xmm0;addpd xmm1,one;";
        text += is64 ? "mulpd xmm1,[rax];" : "mulpd xmm1,[p_baseNoteFreqs];";
        text += platform::Format("movapd out0[%d],xmm1;", pair);
    }
    return text;
}

const StreamPrimitiveCode kPitchToFreqDoubleCode = RegisterStreamCode(
    MakeStreamCode("CInstStreamPitchToFreqDouble", PitchDoubleState() + PitchDoubleBody(false),
                   PitchDoubleBody(true), 24693, 24692));

} // namespace

const StreamPrimitiveCode& GetPitchToFreqCode(bool isDouble)
{
    return isDouble ? kPitchToFreqDoubleCode : kPitchToFreqCode;
}

CInstStreamPitchToFreqBase::CInstStreamPitchToFreqBase(int16_t typeCode, CInstCustom* parent,
                                                       platform::PointF position, bool isDouble)
    : CInstStreamRatePrimitive(typeCode, parent, position, GetPitchToFreqCode(isDouble)),
      m_isDouble(isDouble)
{
    // The code keeps this address, so the block must stay where it is for as long as the code can
    // run.
    if (m_code)
        m_code->BindSymbol("p_baseNoteFreqs", uint64_t(reinterpret_cast<uintptr_t>(m_baseBlock)));
    CInstStreamRatePrimitive::OnAttach();
}

double CInstStreamPitchToFreqBase::GetBaseFrequency() const
{
    if (m_isDouble)
    {
        // Copying the bytes reads lane 0 out of the integer words without breaking the aliasing
        // rules.
        double value;
        std::memcpy(&value, m_baseBlock, sizeof(value));
        return value;
    }
    float value;
    std::memcpy(&value, m_baseBlock, sizeof(value));
    return value;
}

void CInstStreamPitchToFreqBase::OnSampleRateChanged()
{
    CSynth* engine = GetSynth();
    const double rate = engine != nullptr ? engine->GetSampleRate() : kRateWithoutEngine;
    // The code may be reading the block meanwhile: each word is one relaxed store of its own.
    uint64_t word;
    if (m_isDouble)
    {
        const double base = 440.0 / rate;
        std::memcpy(&word, &base, sizeof(word));
    }
    else
    {
        const float base[2] = {float(880.0 / rate), float(880.0 / rate)};
        std::memcpy(&word, base, sizeof(word));
    }
    // A run between the two stores can see lanes of the old and the new rate side by side, but no
    // lane made of two halves.
    for (uint64_t& lanes : m_baseBlock)
        std::atomic_ref<uint64_t>(lanes).store(word, std::memory_order_relaxed);
}
