#include "streams/primitives/InstStreamOscSine.h"

#include "platform/Format.h"

namespace
{

// Per lane: an edge (sync now, not before) restarts the phase p at 0; ramp becomes the
// fraction of p + frequency / 2; the output reads the table at (p + offset) * 65536, rounded
// to the nearest entry and wrapped by the mask.
const char* const kOscSineState = "float fHALF=0.5;float ramp=0;float lastsync=0;int tmp=0;";
const char* const kOscSineBody =
    "movaps xmm2,in2;movaps xmm1,lastsync;movaps lastsync,xmm2;andnps xmm1,xmm2;andnps xmm1,ramp;"
    "movaps xmm0,in0;mulps xmm0,fHALF;addps xmm0,xmm1;cvttps2dq xmm2,xmm0;cvtdq2ps xmm2,xmm2;"
    "subps xmm0,xmm2;movaps ramp,xmm0;addps xmm1,in1;mulps xmm1,fTABLESIZE;cvtps2dq xmm1,xmm1;"
    "pand xmm1,iTABLEMASK;movaps tmp,xmm1;";
const char* const kOscSineStore = "fstp out0[3];fstp out0[2];fstp out0[1];fstp out0[0];";
constexpr StreamTableLoad kOscSineLoad = {"fld", "sine", "*4"};

// The twin runs the same steps on the pairs of lanes 0, 1 and 2, 3: the edge mask is widened
// to each pair, the indices of both pairs are joined, masked and turned into byte offsets.
const char* const kOscSineDoubleState =
    "double dHALF=0.5;double ramp=0;float lastsync=0;int tmp=0;";
const char* const kOscSineDoubleBody =
    "movaps xmm2,in2;movaps xmm1,lastsync;movaps lastsync,xmm2;andnps xmm1,xmm2;"
    "movaps xmm3,xmm1;shufps xmm1,xmm1,80;shufps xmm3,xmm3,250;"
    "andnpd xmm1,ramp[0];andnpd xmm3,ramp[2];"
    "movapd xmm0,in0[0];mulpd xmm0,dHALF;addpd xmm0,xmm1;cvttpd2dq xmm2,xmm0;"
    "cvtdq2pd xmm2,xmm2;subpd xmm0,xmm2;movapd ramp[0],xmm0;"
    "movapd xmm0,in0[2];mulpd xmm0,dHALF;addpd xmm0,xmm3;cvttpd2dq xmm2,xmm0;"
    "cvtdq2pd xmm2,xmm2;subpd xmm0,xmm2;movapd ramp[2],xmm0;"
    "addpd xmm1,in1[0];mulpd xmm1,dTABLESIZE;cvtpd2dq xmm1,xmm1;"
    "addpd xmm3,in1[2];mulpd xmm3,dTABLESIZE;cvtpd2dq xmm3,xmm3;"
    "shufps xmm1,xmm3,68;pand xmm1,iTABLEMASK;pslld xmm1,3;movaps tmp,xmm1;";
const char* const kOscSineDoubleStore = "dfstp out0[3];dfstp out0[2];dfstp out0[1];dfstp out0[0];";
constexpr StreamTableLoad kOscSineDoubleLoad = {"dfld", "dsine", ""};

std::string TableConstants(const char* sizeFormat)
{
    return platform::Format(sizeFormat, 65536) + platform::Format("int iTABLEMASK=%d;", 65535);
}

const StreamPrimitiveCode kOscSineCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamOscSine",
    TableConstants("float fTABLESIZE=%d;") + kOscSineState + kOscSineBody +
        TableLanes32({kOscSineLoad}) + kOscSineStore,
    std::string(kOscSineBody) + TableLanes64({kOscSineLoad}) + kOscSineStore, 25320, 25319));

const StreamPrimitiveCode kOscSineDoubleCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamOscSineDouble",
    "streamdoublein in0;streamdoublein in1;streamboolin in2;streamdoubleout out0;" +
        TableConstants("double dTABLESIZE=%d;") + kOscSineDoubleState + kOscSineDoubleBody +
        TableLanes32({kOscSineDoubleLoad}) + kOscSineDoubleStore,
    std::string(kOscSineDoubleBody) + TableLanes64({kOscSineDoubleLoad}) + kOscSineDoubleStore,
    25330, 25329));

} // namespace

const StreamPrimitiveCode& GetOscSineCode(bool isDouble)
{
    return isDouble ? kOscSineDoubleCode : kOscSineCode;
}
