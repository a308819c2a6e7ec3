/*
 * Builds the assembly text of three smoothing streams and keeps the four-lane blocks that two of
 * them read in step with their inputs. The texts are registered while the static objects are set
 * up, and GetDezipCode hands them out by enum value. Each constructor here binds the addresses of
 * its blocks into the component's code. Afterwards attaching, updates, triggers and rate changes
 * store new numbers into the blocks, so running code picks them up without being bound again.
 */
#include "streams/primitives/InstStreamDezip.h"

#include "asm/CompiledCode.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"

#include <array>
#include <atomic>

namespace
{

// At a hop (the sample counter a multiple of 128): changed = input differs from prevIn;
// cnt becomes T when changed and not negative, 0 on the first change, else max(cnt - 128, 0);
// step = (input - output) / max(128, cnt) when cnt > 0, else the output jumps to the input.
// Every sample the output moves by step. TIME is the time operand in samples.
std::string SegmentBody(const char* time)
{
    // With T = 300, the output at 0 and an input going from 0 to 1, the hops see cnt 300, 172 and
    // 44. The steps are 1/300, 1/300 and (44/300)/128, so the output arrives after 384 samples,
    // and the next hop has cnt 0 and jumps over any rounding remainder. T counts only at a hop
    // where the input changed, so a new time leaves a running glide alone. Adding and subtracting
    // DENORM turns a vanishingly small step into 0, which the cmpeqps then handles as a jump.
    return std::string("movaps xmm7, out0;test ecx, 127;jnz endCalcStep;movaps xmm6, in0;"
                       "movaps xmm1, fHOP;movaps xmm5, prevIn;cmpneqps xmm5, xmm6;"
                       "movaps prevIn, xmm6;subps xmm6, xmm7;movaps xmm4, cnt;xorps xmm3, xmm3;"
                       "cmpleps xmm3, xmm4;") +
           time +
           "subps xmm4, xmm1;xorps xmm2, xmm2;maxps xmm4, xmm2;subps xmm3, xmm4;"
           "andps xmm3, xmm5;addps xmm4, xmm3;movaps cnt, xmm4;maxps xmm1, xmm4;"
           "movaps xmm3, xmm6;divps xmm3, xmm1;cmpgtps xmm4, xmm2;andps xmm3, xmm4;"
           "addps xmm3, DENORM;subps xmm3, DENORM;movaps step, xmm3;cmpeqps xmm3, xmm2;"
           "andps xmm3, xmm6;addps xmm7, xmm3;endCalcStep:addps xmm7, step;movaps out0, xmm7;";
}

// A cnt of -1 marks a lane that has seen no hop yet: its first change gets 0 instead of T and
// therefore jumps. A first input of 0 equals prevIn and is no change, but that hop still raises
// cnt to 0, so the next change glides.
const char* const kSegmentState =
    "float cnt = -1;float prevIn = 0;float step = 0;float fHOP = 128;float DENORM = 1e-18;";

// Stage 0 starts the output on the target; stage 2, before the main code, moves it toward the
// target by the clamped difference unless lane 0 is there already.
const char* const kFloatDezip32 =
    "stage0;movaps xmm0,[p_target];movaps out0,xmm0;stage2;movaps xmm0,[p_target];"
    "comiss xmm0,out0;je bypass;subps xmm0,out0;maxps xmm0,[p_negstep];minps xmm0,[p_posstep];"
    "addps xmm0,out0;movaps out0,xmm0;bypass:";
// Each address goes through rax here. The early exit compares lane 0 alone, which relies on
// StoreLanes giving all four lanes of the target one value.
const char* const kFloatDezip64 =
    "stage0;mov rax,p_target;movaps xmm0,[rax];movaps out0,xmm0;stage2;mov rax,p_target;"
    "movaps xmm0,[rax];comiss xmm0,out0;je bypass;subps xmm0,out0;mov rax,p_negstep;"
    "maxps xmm0,[rax];mov rax,p_posstep;minps xmm0,[rax];addps xmm0,out0;movaps out0,xmm0;"
    "bypass:";

// The order must match DezipCode, whose value is the index. Dezip and FloatDezip read through
// bound addresses and so need a separate 64-bit text; Glide takes its time from in1 and gets by
// with one.
const std::array<StreamPrimitiveCode, 3> kDezipCodes = {
    RegisterStreamCode(MakeStreamCode(
        "CInstStreamDezip",
        std::string("__const p_time;") + kSegmentState + SegmentBody("andps xmm3,[p_time];"),
        SegmentBody("mov rax,p_time;andps xmm3,[rax];"), 21209, 21208)),
    RegisterStreamCode(MakeStreamCode(
        "CInstStreamGlide", kSegmentState + SegmentBody("andps xmm3, in1;"), 22245, 22246)),
    RegisterStreamCode(MakeStreamCode(
        "CInstStreamFloatDezip",
        std::string("__const p_target;__const p_posstep;__const p_negstep;") + kFloatDezip32,
        kFloatDezip64, 26248, 26249)),
};

} // namespace

const StreamPrimitiveCode& GetDezipCode(DezipCode code)
{
    return kDezipCodes[size_t(code)];
}

CInstStreamRateBlocks::CInstStreamRateBlocks(int16_t typeCode, CInstCustom* parent,
                                             platform::PointF position,
                                             const StreamPrimitiveCode& code)
    : CInstStreamRatePrimitive(typeCode, parent, position, code)
{
    RegisterForUpdateAfterLoad();
}

void CInstStreamRateBlocks::OnAttach()
{
    CInstStreamRatePrimitive::OnAttach();
    StoreInput1();
}

void CInstStreamRateBlocks::UpdateOutputs()
{
    CInst::UpdateOutputs();
    OnSampleRateChanged();
    StoreInput1();
}

// Input 2 affects only the rate blocks and input 1 only the target, so each trigger rewrites just
// its own part.
void CInstStreamRateBlocks::L2R_TriggerId(int32_t, int index)
{
    if (index == 1)
        OnSampleRateChanged();
    else if (index == 0)
        StoreInput1();
}

// Without an engine or a second input the blocks keep what they hold. An exact 0 is replaced
// before WriteRateBlocks, because FloatDezip divides by the time.
void CInstStreamRateBlocks::OnSampleRateChanged()
{
    CSynth* engine = GetSynth();
    CConnectorIn* time = GetInput(1);
    if (engine == nullptr || time == nullptr)
        return;
    float milliseconds = time->GetFloat(NewPassId());
    if (milliseconds == 0.0f)
        milliseconds = kDefaultDezipMilliseconds;
    WriteRateBlocks(engine->GetSampleRate(), milliseconds);
}

// The code receives the raw address, so the block must stay in place for as long as the code can
// run. It must also be 16-byte aligned, as movaps and andps fault on other memory operands.
void CInstStreamRateBlocks::BindBlock(const char* symbol, float* lanes)
{
    if (m_code)
        m_code->BindSymbol(symbol, uint64_t(reinterpret_cast<uintptr_t>(lanes)));
}

void CInstStreamRateBlocks::StoreLanes(float* lanes, float value)
{
    for (int lane = 0; lane < 4; ++lane)
        std::atomic_ref<float>(lanes[lane]).store(value, std::memory_order_relaxed);
}

CInstStreamDezip::CInstStreamDezip(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstStreamRateBlocks(kTypeId, parent, position, GetDezipCode(DezipCode::Dezip))
{
    BindBlock("p_time", m_time);
}

// At 44100 samples per second and 40 ms this gives 1764 samples, which the hops round up to 14 x
// 128 = 1792.
void CInstStreamDezip::WriteRateBlocks(float sampleRate, float milliseconds)
{
    StoreLanes(m_time, sampleRate * milliseconds / 1000.0f);
}

CInstStreamFloatDezip::CInstStreamFloatDezip(int16_t, CInstCustom* parent,
                                             platform::PointF position)
    : CInstStreamRateBlocks(kTypeId, parent, position, GetDezipCode(DezipCode::FloatDezip))
{
    BindBlock("p_target", m_target);
    BindBlock("p_posstep", m_posStep);
    BindBlock("p_negstep", m_negStep);
}

// At 44100 and 40 ms the rise is 1/1764 per sample, so a target going from 0 to 0.5 is reached
// after about 882 samples.
void CInstStreamFloatDezip::WriteRateBlocks(float sampleRate, float milliseconds)
{
    const float rise = 1000.0f / (sampleRate * milliseconds);
    StoreLanes(m_posStep, rise);
    StoreLanes(m_negStep, -rise);
}

void CInstStreamFloatDezip::StoreInput1()
{
    if (CConnectorIn* target = GetInput(0))
        StoreLanes(m_target, target->GetFloat(NewPassId()));
}
