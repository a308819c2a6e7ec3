/*
 * Chooses between two streams without a branch: a comparison makes an all-ones or all-zero mask
 * per lane, and the two masked inputs are joined by OR.
 */
#include "streams/primitives/InstStreamSelect.h"

namespace
{

// Comparison 4 means not equal or unordered, so NaN selects in1, while 0 and -0 select in0. XOR
// with all ones inverts the mask: a selector of 0 gives mask 0, inverted to all ones, and in0
// passes unchanged.
const StreamPrimitiveCode kSelectCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamSelect",
    "float mask=0xffffffff;xorps xmm2,xmm2;cmpps xmm2,in2,4;movaps xmm0,mask;xorps xmm0,xmm2;"
    "andps xmm0,in0; movaps xmm1,xmm2;andps xmm1,in1;orps xmm1,xmm0;movaps out0,xmm1;",
    21196, 21197));

// The selector's lanes 0 and 1, then 2 and 3, are widened to doubles and tested per pair.
const StreamPrimitiveCode kSelectDoubleCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamSelectDouble",
    "streamdoublein in0;streamdoublein in1;streamboolin in2;streamdoubleout out0;"
    "float mask=0xffffffff;xorpd xmm3,xmm3;cvtps2pd xmm2,in2;cmppd xmm2,xmm3,4;movapd xmm0,mask;"
    "xorpd xmm0,xmm2;andpd xmm0,in0[0]; movapd xmm1,xmm2;andpd xmm1,in1[0];orpd xmm1,xmm0;"
    "movapd out0[0],xmm1;movaps xmm2,in2;shufps xmm2,xmm2,14;cvtps2pd xmm2,xmm2;"
    "cmppd xmm2,xmm3,4;movapd xmm0,mask;xorpd xmm0,xmm2;andpd xmm0,in0[2]; movapd xmm1,xmm2;"
    "andpd xmm1,in1[2];orpd xmm1,xmm0;movapd out0[2],xmm1;",
    21201, 21202));

} // namespace

const StreamPrimitiveCode& GetSelectCode(bool isDouble)
{
    return isDouble ? kSelectDoubleCode : kSelectCode;
}
