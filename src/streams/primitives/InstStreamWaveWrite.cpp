#include "streams/primitives/InstStreamWaveWrite.h"

#include "platform/Format.h"

namespace
{

// The lanes' writes: lane 0 first, and in a process that is not a poly process only lane 0,
// whether or not lane 0 wrote. A lane's value loads are pushed in reverse, so that the first
// store takes the first value.
std::string LaneWrites(const char* loads, const char* stores)
{
    std::string text = "mov rax,mem[0];push rcx;";
    for (int lane = 0; lane < 4; ++lane)
    {
        text +=
            platform::Format("cmp iMask[%d],0;je sse%ddone;mov ecx,iTmp[%d];", lane, lane, lane);
        text += platform::Format(loads, lane, lane) + std::string(stores);
        text += platform::Format("sse%ddone:", lane);
        if (lane == 0)
            text += "cmp _IS_POLY_PROCESS,0;je sse3done;";
    }
    return text + "pop rcx;end:";
}

// The index (at least 0) rounded into iTmp, and in iMask the lanes whose index is not above
// the limit in xmm2 (or the operand named) and whose voice sounds.
std::string IndexAndMask(const char* limit)
{
    return platform::Format("movaps xmm0,in1;maxps xmm0,fZERO;movaps xmm1,xmm0;cvtps2dq xmm0,xmm0;"
                            "movaps iTmp,xmm0;cmpleps xmm1,%s;andps xmm1,_CHANNEL_MASK_OFFSET;"
                            "movaps iMask,xmm1;",
                            limit);
}

const StreamPrimitiveCode kWaveWriteMonoCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamWaveWriteMono",
    "memrefin mem;float fZERO = 0;int iTmp;int iMask;movaps xmm2,in2;movaps out0,xmm2;"
    "mov rax,mem[0];cmp rax,0;je end;" +
        IndexAndMask("mem[4]") + LaneWrites(" fld in2[%d];", " fstp [rax+rcx*4];"),
    24936, 24937));

// The limit is (floats / 2) - 1 frames of two floats.
const StreamPrimitiveCode kWaveWriteStereoCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamWaveWriteStereo",
    "memrefin mem;float fZERO = 0;float fONE = 1;int iTmp;int iMask;movaps xmm2,in2;"
    "movaps out0,xmm2;movaps xmm3,in3;movaps out1,xmm3;mov rax,mem[0];cmp rax,0;je end;"
    "movaps xmm2,mem[2];shufps xmm2,xmm2,0;psrld xmm2,1;cvtdq2ps xmm2,xmm2;subps xmm2,fONE;" +
        IndexAndMask("xmm2") +
        LaneWrites(" fld in3[%d]; fld in2[%d];", " fstp [rax+rcx*8]; fstp [rax+rcx*8+4];"),
    24944, 24945));

} // namespace

CInstStreamWaveWrite::CInstStreamWaveWrite(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position)
    : CInstStreamMemoryPrimitive(typeCode, parent, position,
                                 typeCode == CInstStreamWaveWriteStereo::kTypeId
                                     ? kWaveWriteStereoCode
                                     : kWaveWriteMonoCode)
{
}
