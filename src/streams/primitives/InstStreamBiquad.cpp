#include "streams/primitives/InstStreamBiquad.h"

#include "platform/Format.h"

#include <array>

namespace
{

constexpr int kQuarterTable = 16384; // a cutoff of 1 is a quarter cycle of the sine table

// The text with every "#" replaced by a lane or the first lane of a pair (one digit).
std::string ForPair(std::string text, int pair)
{
    for (char& c : text)
        if (c == '#')
            c = char('0' + pair);
    return text;
}

const char* const kBiquadFilterText =
    "float d1=0;float d2=0;float DENORM=1e-18;movaps xmm6,d1;movaps xmm7,d2;movaps xmm0,in0;"
    "movaps xmm4,in4;mulps xmm4,xmm6;subps xmm0,xmm4;movaps xmm5,in5;mulps xmm5,xmm7;"
    "subps xmm0,xmm5;movaps d1,xmm0;mulps xmm0,in1;movaps xmm2,in2;mulps xmm2,xmm6;"
    "addps xmm0,xmm2;movaps xmm3,in3;mulps xmm3,xmm7;addps xmm0,xmm3;movaps out0,xmm0;"
    "addps xmm6,DENORM;subps xmm6,DENORM;movaps d2,xmm6;";

std::string BiquadFilterDoubleText()
{
    std::string text = "streamdoublein in0;streamdoublein in1;streamdoublein in2;"
                       "streamdoublein in3;streamdoublein in4;streamdoublein in5;"
                       "streamdoubleout out0;double d1=0;double d2=0;";
    for (int pair : {0, 2})
        text += ForPair("movapd xmm6,d1[#];movapd xmm7,d2[#];movapd xmm0,in0[#];"
                        "movapd xmm4,in4[#];mulpd xmm4,xmm6;subpd xmm0,xmm4;movapd xmm5,in5[#];"
                        "mulpd xmm5,xmm7;subpd xmm0,xmm5;movapd d1[#],xmm0;mulpd xmm0,in1[#];"
                        "movapd xmm2,in2[#];mulpd xmm2,xmm6;addpd xmm0,xmm2;movapd xmm3,in3[#];"
                        "mulpd xmm3,xmm7;addpd xmm0,xmm3;movapd out0[#],xmm0;movapd d2[#],xmm6;",
                        pair);
    return text;
}

// Instructions that read a table as "[table+eax...]", in their 64-bit form: the table's
// address in rcx, saved around.
std::string ThroughRcx(std::string text, const char* table)
{
    const std::string from = std::string("[") + table + "+eax";
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), "[rcx+rax");
    return platform::Format("push rcx;mov rcx,%s;", table) + text + "pop rcx;";
}

// The clamped cutoff of each lane as the index of its table entry, stored into a variable.
std::string CutoffIndex(const char* variable)
{
    return platform::Format("movaps xmm0,in0;minps xmm0,fMAXCUTOFF;maxps xmm0,fMINCUTOFF;"
                            "mulps xmm0,fQUARTERTABLESIZE;cvtps2dq xmm0,xmm0;movaps %s,xmm0;",
                            variable);
}

// The four lanes of a variable read as indices of the table back into the variable.
std::string IndexedReads(const char* variable, const char* table)
{
    std::string text;
    for (int lane = 0; lane < 4; ++lane)
        text += platform::Format("mov eax,%s[%d];fld [%s+eax*4];", variable, lane, table);
    for (int lane = 3; lane >= 0; --lane)
        text += platform::Format("fstp %s[%d];", variable, lane);
    return text;
}

// k = sin / cos, n = 1 / (1 + k / Q + k^2) approximately, then the five coefficients.
const char* const kCoefsFromTangent =
    "movaps xmm1,sin;divps xmm1,cos;movaps xmm0,xmm1;mulps xmm0,xmm0;movaps xmm2,in1;"
    "maxps xmm2,fMINQ;divps xmm1,xmm2;movaps xmm2,xmm0;addps xmm2,fONE;movaps xmm3,xmm2;"
    "addps xmm3,xmm1;rcpps xmm3,xmm3;subps xmm2,xmm1;mulps xmm2,xmm3;movaps out4,xmm2;"
    "mulps xmm0,xmm3;movaps out0,xmm0;movaps out2,xmm0;addps xmm0,xmm0;movaps out1,xmm0;"
    "subps xmm0,xmm3;subps xmm0,xmm3;movaps out3,xmm0;end:";
const char* const kEveryFourthSample = "mov eax,ecx;and eax,3;cmp eax,0;jnz end;";

std::string BiquadCoefsBody(bool is64)
{
    std::string sine = CutoffIndex("sin") + IndexedReads("sin", "sine");
    std::string cosine = CutoffIndex("cos") + IndexedReads("cos", "cosine");
    if (is64)
    {
        sine = ThroughRcx(sine, "sine");
        cosine = ThroughRcx(cosine, "cosine");
    }
    return kEveryFourthSample + sine + cosine + kCoefsFromTangent;
}

std::string BiquadCoefsText()
{
    return platform::Format("float fQUARTERTABLESIZE=%d;", kQuarterTable) +
           "float fONE=1.0;float fMAXCUTOFF=0.997;float fMINCUTOFF=0.01;" +
           platform::Format("float fMINQ=%g;", double(kBiquadMinimumQ)) + "float sin;float cos;" +
           BiquadCoefsBody(false);
}

// The twin: the indices of both lane pairs are joined and turned into byte offsets; the eight
// table loads fill the x87 stack and are stored lane 3 first; then the same steps per pair with
// an exact division.
std::string BiquadCoefsDoubleBody(bool is64)
{
    std::string text = kEveryFourthSample;
    text += "movapd xmm0,in0[0];minpd xmm0,dMAXCUTOFF;maxpd xmm0,dMINCUTOFF;"
            "mulpd xmm0,dQUARTERTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
            "minpd xmm1,dMAXCUTOFF;maxpd xmm1,dMINCUTOFF;mulpd xmm1,dQUARTERTABLESIZE;"
            "cvtpd2dq xmm1,xmm1;";
    text += "shufps xmm0,xmm1,68;pslld xmm0,3;movaps tmp,xmm0;";
    const std::initializer_list<StreamTableLoad> loads = {{"dfld", "dsine", ""},
                                                          {"dfld", "dcosine", ""}};
    text += is64 ? TableLanes64(loads) : TableLanes32(loads);
    for (int lane = 3; lane >= 0; --lane)
        text += ForPair("dfstp cos[#];dfstp sin[#];", lane);
    for (int pair : {0, 2})
        text += ForPair(
            "movapd xmm1,sin[#];divpd xmm1,cos[#];movapd xmm0,xmm1;mulpd xmm0,xmm0;"
            "movapd xmm2,in1[#];maxpd xmm2,dMINQ;divpd xmm1,xmm2;movapd xmm2,xmm0;"
            "addpd xmm2,dONE;movapd xmm3,xmm2;addpd xmm3,xmm1;movapd xmm4,dONE;divpd xmm4,xmm3;"
            "subpd xmm2,xmm1;mulpd xmm2,xmm4;movapd out4[#],xmm2;mulpd xmm0,xmm4;"
            "movapd out0[#],xmm0;movapd out2[#],xmm0;addpd xmm0,xmm0;"
            "movapd out1[#],xmm0;subpd xmm0,xmm4;subpd xmm0,xmm4;movapd out3[#],xmm0;",
            pair);
    return text + "end:";
}

std::string BiquadCoefsDoubleText()
{
    return std::string("streamdoublein in0;streamdoublein in1;streamdoubleout out0;"
                       "streamdoubleout out1;streamdoubleout out2;streamdoubleout out3;"
                       "streamdoubleout out4;") +
           platform::Format("double dQUARTERTABLESIZE=%d;", kQuarterTable) +
           "double dONE=1.0;double dMAXCUTOFF=0.997;double dMINCUTOFF=0.01;" +
           platform::Format("double dMINQ=%g;", double(kBiquadMinimumQ)) +
           "double sin=0;double cos=0;int tmp=0;" + BiquadCoefsDoubleBody(false);
}

// Indexed by code, then by precision.
const std::array<StreamPrimitiveCode, 4> kBiquadCodes = {
    RegisterStreamCode(MakeStreamCode("CInstStreamBiquad", kBiquadFilterText, 20000, 20001)),
    RegisterStreamCode(
        MakeStreamCode("CInstStreamBiquadDouble", BiquadFilterDoubleText(), 20015, 20016)),
    RegisterStreamCode(MakeStreamCode("CInstStreamBiquadCoefs", BiquadCoefsText(),
                                      BiquadCoefsBody(true), 20886, 20885)),
    RegisterStreamCode(MakeStreamCode("CInstStreamBiquadCoefsDouble", BiquadCoefsDoubleText(),
                                      BiquadCoefsDoubleBody(true), 20898, 20897)),
};

} // namespace

const StreamPrimitiveCode& GetBiquadCode(BiquadCode code, bool isDouble)
{
    return kBiquadCodes[size_t(code) * 2 + (isDouble ? 1 : 0)];
}
