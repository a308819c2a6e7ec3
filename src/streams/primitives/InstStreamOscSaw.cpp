#include "streams/primitives/InstStreamOscSaw.h"

#include "platform/Format.h"

#include <array>

namespace
{

constexpr int kLastWave = 1023;
constexpr int kWaveLength = 2048;
constexpr int kWaveShift = 11; // a wave number times 2048

// The four lanes of tmp read as entries of the table into the lanes of a variable, one x87 load
// and store per lane. The 64-bit form reaches the table through rcx, saved around.
std::string WaveReads(const char* table, const char* variable, bool isDouble, bool is64)
{
    const char* load = isDouble ? "dfld" : "fld";
    const char* store = isDouble ? "dfstp" : "fstp";
    const char* scale = isDouble ? "" : "*4";
    std::string text = is64 ? platform::Format("push rcx;mov rcx,%s;", table) : "";
    for (int lane = 0; lane < 4; ++lane)
        text += platform::Format("mov eax,tmp[%d];%s [%s+%s%s];%s %s[%d];", lane, load,
                                 is64 ? "rcx" : table, is64 ? "rax" : "eax", scale, store, variable,
                                 lane);
    if (is64)
        text += "pop rcx;";
    return text;
}

// Steps per lane: an edge (sync now, not before) restarts the phase p at 0; the wave is
// 1 / frequency limited to 1023, truncated and masked; ramp becomes the fraction of
// p + frequency / 2; x = (p + offset) * 2048 is rounded to r and the samples r and r + 1 of
// the wave are joined by a line through them at x.
std::string FloatBody(const char* table, bool is64)
{
    return "movaps xmm0,in2;movaps xmm1,lastsync;movaps lastsync,xmm0;andnps xmm1,xmm0;"
           "movaps xmm0,in0;rcpps xmm4,xmm0;minps xmm4,fLASTWAVE;cvttps2dq xmm7,xmm4;"
           "pand xmm7,iWAVEMASK;" +
           platform::Format("pslld xmm7,%d;", kWaveShift) +
           "andnps xmm1,ramp;mulps xmm0,fHALF;addps xmm0,xmm1;cvttps2dq xmm2,xmm0;"
           "cvtdq2ps xmm2,xmm2;subps xmm0,xmm2;movaps ramp,xmm0;addps xmm1,in1;"
           "mulps xmm1,fSAMPLES;cvtps2dq xmm2,xmm1;cvtdq2ps xmm2,xmm2;subps xmm2,xmm1;"
           "cvtps2dq xmm4,xmm1;movaps xmm1,xmm4;pand xmm4,iSAMPLEMASK;paddd xmm4,xmm7;"
           "movaps tmp,xmm4;" +
           WaveReads(table, "sample1", false, is64) +
           "paddd xmm1,iONE;pand xmm1,iSAMPLEMASK;paddd xmm1,xmm7;movaps tmp,xmm1;" +
           WaveReads(table, "sample2", false, is64) +
           "movaps xmm3,sample1;movaps xmm1,xmm3;subps xmm3,sample2;mulps xmm3,xmm2;"
           "addps xmm3,xmm1;movaps out0,xmm3;";
}

// The twin runs the steps on the pairs of lanes 0, 1 and 2, 3: the edge mask is widened to
// each pair (xmm6, xmm7), the waves of both pairs are joined into four ints (xmm5), and the
// table indices become byte offsets.
std::string DoubleBody(const char* table, bool is64)
{
    return "movaps xmm0,in2;movaps xmm6,lastsync;movaps lastsync,xmm0;andnps xmm6,xmm0;"
           "movaps xmm7,xmm6;shufps xmm6,xmm6,80;shufps xmm7,xmm7,250;movapd xmm3,in0[0];"
           "movapd xmm4,in0[2];movapd xmm0,dONE;movapd xmm1,dONE;divpd xmm0,xmm3;"
           "divpd xmm1,xmm4;minpd xmm0,dLASTWAVE;minpd xmm1,dLASTWAVE;cvttpd2dq xmm5,xmm0;"
           "cvttpd2dq xmm1,xmm1;shufps xmm5,xmm1,68;pand xmm5,iWAVEMASK;" +
           platform::Format("pslld xmm5,%d;", kWaveShift) +
           // The phase of each pair.
           "andnpd xmm6,ramp[0];andnpd xmm7,ramp[2];"
           "movapd xmm0,in0[0];mulpd xmm0,dHALF;addpd xmm0,xmm6;cvttpd2dq xmm2,xmm0;"
           "cvtdq2pd xmm2,xmm2;subpd xmm0,xmm2;movapd ramp[0],xmm0;"
           "movapd xmm0,in0[2];mulpd xmm0,dHALF;addpd xmm0,xmm7;cvttpd2dq xmm2,xmm0;"
           "cvtdq2pd xmm2,xmm2;subpd xmm0,xmm2;movapd ramp[2],xmm0;"
           // x per pair, r of all four lanes in xmm0 and xmm1, x - r per pair in xmm6, xmm7.
           "addpd xmm6,in1[0];mulpd xmm6,dSAMPLES;addpd xmm7,in1[2];mulpd xmm7,dSAMPLES;"
           "cvtpd2dq xmm0,xmm6;cvtpd2dq xmm1,xmm7;cvtdq2pd xmm2,xmm0;cvtdq2pd xmm3,xmm1;"
           "subpd xmm6,xmm2;subpd xmm7,xmm3;shufps xmm0,xmm1,68;movaps xmm1,xmm0;"
           "pand xmm0,iSAMPLEMASK;paddd xmm0,xmm5;pslld xmm0,3;movaps tmp,xmm0;" +
           WaveReads(table, "sample1", true, is64) +
           "paddd xmm1,iONE;pand xmm1,iSAMPLEMASK;paddd xmm1,xmm5;pslld xmm1,3;"
           "movaps tmp,xmm1;" +
           WaveReads(table, "sample2", true, is64) +
           "movapd xmm0,sample2[0];subpd xmm0,sample1[0];mulpd xmm0,xmm6;addpd xmm0,sample1[0];"
           "movapd out0[0],xmm0;movapd xmm1,sample2[2];subpd xmm1,sample1[2];mulpd xmm1,xmm7;"
           "addpd xmm1,sample1[2];movapd out0[2],xmm1;";
}

std::string Constants(const char* real, const char* prefix)
{
    return platform::Format("%s %sLASTWAVE=%d;", real, prefix, kLastWave) +
           platform::Format("int iWAVEMASK=%d;", kLastWave) +
           platform::Format("%s %sSAMPLES=%d;", real, prefix, kWaveLength) +
           platform::Format("int iSAMPLEMASK=%d;", kWaveLength - 1);
}

StreamPrimitiveCode MakeFloatCode(const char* key, const char* table, unsigned nameTextId,
                                  unsigned helpTextId)
{
    return RegisterStreamCode(
        MakeStreamCode(key,
                       Constants("float", "f") +
                           "int iONE=1;float fHALF=0.5;float ramp=0;float lastsync=0;int tmp=0;"
                           "float sample1=0.0;float sample2=0.0;" +
                           FloatBody(table, false),
                       FloatBody(table, true), nameTextId, helpTextId));
}

StreamPrimitiveCode MakeDoubleCode(const char* key, const char* table, unsigned nameTextId,
                                   unsigned helpTextId)
{
    return RegisterStreamCode(MakeStreamCode(
        key,
        "streamdoublein in0;streamdoublein in1;streamboolin in2;streamdoubleout out0;" +
            Constants("double", "d") +
            "double dONE=1.0;int iONE=1;double dHALF=0.5;double ramp=0;float lastsync=0;"
            "int tmp=0;double sample1=0.0;double sample2=0.0;" +
            DoubleBody(table, false),
        DoubleBody(table, true), nameTextId, helpTextId));
}

// Indexed by wave, then by precision.
const std::array<StreamPrimitiveCode, 4> kBandLimitedCodes = {
    MakeFloatCode("CInstStreamOscSaw", "sawtooth", 25178, 25177),
    MakeDoubleCode("CInstStreamOscSawDouble", "dsawtooth", 25188, 25187),
    MakeFloatCode("CInstStreamOscTriangle", "triangle", 24705, 24704),
    MakeDoubleCode("CInstStreamOscTriangleDouble", "dtriangle", 24715, 24714),
};

const std::array<StreamOperation, 1> kOscSawOperations = {{{27, kBandLimitedCodes[0]}}};
const std::array<LegacyTypeId, 3> kOscSawLegacyIds = {{{72, 27}, {157, 27}, {196, 27}}};
const StreamOperationFamily kOscSawFamily = {kOscSawOperations, kOscSawLegacyIds};

} // namespace

const StreamPrimitiveCode& GetBandLimitedOscCode(BandLimitedWave wave, bool isDouble)
{
    return kBandLimitedCodes[size_t(wave) * 2 + (isDouble ? 1 : 0)];
}

const StreamOperationFamily& GetOscSawFamily()
{
    return kOscSawFamily;
}
