/*
 * Supplies the assembly text of a per-lane ramp that wraps at 1.
 */
#include "streams/primitives/InstStreamRamp.h"

namespace
{

// Each sample adds in0 * 0.5: with in0 at 0.5 the output runs 0, 0.25, 0.5, 0.75, 0. A mask newly
// set in in1 clears the count before output.
const StreamPrimitiveCode kRampCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamRamp",
    "float cnt=0.0;float one=1.0;float half=0.5;float prev=0.0;movaps xmm2,in1;movaps xmm1,prev;"
    "movaps prev,xmm2;andnps xmm1,xmm2;andnps xmm1,cnt;movaps out0,xmm1;movaps xmm0,in0;"
    "mulps xmm0,half;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
    "subps xmm0,xmm1;movaps cnt,xmm0;",
    21585, 21584));

} // namespace

const StreamPrimitiveCode& GetRampCode()
{
    return kRampCode;
}
