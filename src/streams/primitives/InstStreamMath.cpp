/*
 * Defines the arithmetic streams as two tables, one for float and one for double lanes, that pair
 * a type id with a short registered assembly text. MathOperation builds each entry while the
 * static objects are set up. GetMathOperations then returns the whole family, table and older ids
 * together, from which the component templates in the header are made. A new operation needs a
 * table entry with its own type id and key suffix.
 */
#include "streams/primitives/InstStreamMath.h"

#include <array>

namespace
{

// The help text id comes before the name text id here, the reverse of MakeStreamCode, so the two
// are swapped in the call. isDouble only picks the key's prefix, which keeps ":add" of both
// classes apart; the text itself has to suit the lane type.
StreamOperation MathOperation(bool isDouble, int16_t typeId, const char* suffix, const char* text,
                              unsigned helpTextId, unsigned nameTextId)
{
    const std::string key =
        std::string(isDouble ? "CInstStreamMathDouble" : "CInstStreamMath") + suffix;
    return {typeId, RegisterStreamCode(MakeStreamCode(key, text, nameTextId, helpTextId))};
}

// Each pair is an older id and the current one: 298 computes as 15, the addition. The second
// number has to appear in kMathOperations.
constexpr LegacyTypeId kMathLegacyIds[] = {{298, 15},  {297, 295}, {78, 20},
                                           {296, 294}, {308, 85},  {307, 86}};

// Operand order matters beyond sub and div: maxps and minps yield in1 when either operand is NaN.
// The negation subtracts from 0, so an input of 0 gives +0 rather than -0, and the square root of
// a negative number is NaN.
const std::array<StreamOperation, 10> kMathOperations = {
    MathOperation(false, 15, ":add", "movaps xmm0,in0;addps xmm0,in1;movaps out0,xmm0;", 21533,
                  21534),
    MathOperation(false, 295, ":sub", "movaps xmm0,in0;subps xmm0,in1;movaps out0,xmm0;", 21586,
                  21587),
    MathOperation(false, 20, ":mul", "movaps xmm0,in0;mulps xmm0,in1;movaps out0,xmm0;", 21580,
                  21581),
    MathOperation(false, 294, ":div", "movaps xmm0,in0;divps xmm0,in1;movaps out0,xmm0;", 21549,
                  21550),
    MathOperation(false, 85, ":max", "movaps xmm0,in0;maxps xmm0,in1;movaps out0,xmm0;", 21576,
                  21577),
    MathOperation(false, 86, ":min", "movaps xmm0,in0;minps xmm0,in1;movaps out0,xmm0;", 21578,
                  21579),
    MathOperation(false, 38, ":rcp", "rcpps xmm0,in0;movaps out0,xmm0;", 21582, 21583),
    MathOperation(false, 1133, ":abs",
                  "float mask=0x7fffffff;movaps xmm0,mask;andps xmm0,in0;movaps out0,xmm0;", 22118,
                  22119),
    MathOperation(false, 1135, ":inv", "xorps xmm0,xmm0;subps xmm0,in0;movaps out0,xmm0;", 22120,
                  22121),
    MathOperation(false, 1137, ":sqrt", "sqrtps xmm0,in0;movaps out0,xmm0;", 22122, 22123),
};

#define VELMORANT_TWO_OPERANDS "streamdoublein in0;streamdoublein in1;streamdoubleout out0;"
#define VELMORANT_ONE_OPERAND "streamdoublein in0;streamdoubleout out0;"
// A register holds two doubles, so the four lanes are handled as pairs starting at index 0 and 2.
// The operation is applied to in0 with in1 as its source, which makes subpd in0 - in1 and divpd
// in0 / in1.
#define VELMORANT_PAIRS(op)                                                                        \
    "movapd xmm0,in0[0];movapd xmm1,in0[2];" op " xmm0,in1[0];" op " xmm1,in1[2];"                 \
    "movapd out0[0],xmm0;movapd out0[2],xmm1;"
#define VELMORANT_STORE_PAIRS "movapd out0[0],xmm0;movapd out0[2],xmm1;"

// The one-operand texts copy their constant into xmm1 before the first operation, because divpd
// and andpd overwrite the register that holds it.
const std::array<StreamOperation, 10> kMathDoubleOperations = {
    MathOperation(true, 522, ":add", VELMORANT_TWO_OPERANDS VELMORANT_PAIRS("addpd"), 21535, 21536),
    MathOperation(true, 524, ":sub", VELMORANT_TWO_OPERANDS VELMORANT_PAIRS("subpd"), 21553, 21554),
    MathOperation(true, 525, ":mul", VELMORANT_TWO_OPERANDS VELMORANT_PAIRS("mulpd"), 21551, 21552),
    MathOperation(true, 1114, ":div", VELMORANT_TWO_OPERANDS VELMORANT_PAIRS("divpd"), 20071,
                  20072),
    MathOperation(true, 1119, ":max", VELMORANT_TWO_OPERANDS VELMORANT_PAIRS("maxpd"), 21572,
                  21573),
    MathOperation(true, 1118, ":min", VELMORANT_TWO_OPERANDS VELMORANT_PAIRS("minpd"), 21574,
                  21575),
    MathOperation(true, 1132, ":rcp",
                  VELMORANT_ONE_OPERAND
                  "double f1=1;movapd xmm0,f1;movapd xmm1,xmm0;"
                  "divpd xmm0,in0[0];divpd xmm1,in0[2];" VELMORANT_STORE_PAIRS,
                  21855, 21856),
    MathOperation(true, 1134, ":abs",
                  VELMORANT_ONE_OPERAND
                  "double mask=0x7fffffffffffffff;movapd xmm0,mask;"
                  "movapd xmm1,xmm0;andpd xmm0,in0[0];andpd xmm1,in0[2];" VELMORANT_STORE_PAIRS,
                  22124, 22125),
    MathOperation(true, 1136, ":inv",
                  VELMORANT_ONE_OPERAND "xorpd xmm0,xmm0;xorpd xmm1,xmm1;subpd xmm0,in0[0];"
                                        "subpd xmm1,in0[2];" VELMORANT_STORE_PAIRS,
                  22126, 22127),
    MathOperation(true, 1138, ":sqrt",
                  VELMORANT_ONE_OPERAND
                  "sqrtpd xmm0,in0[0];sqrtpd xmm1,in0[2];" VELMORANT_STORE_PAIRS,
                  22128, 22129),
};

#undef VELMORANT_TWO_OPERANDS
#undef VELMORANT_ONE_OPERAND
#undef VELMORANT_PAIRS
#undef VELMORANT_STORE_PAIRS

// Stands below the tables it is built from, since static objects of one file are initialised in
// the order of their definition.
const StreamOperationFamily kMathFamily = {kMathOperations, kMathLegacyIds};
const StreamOperationFamily kMathDoubleFamily = {kMathDoubleOperations, {}};

} // namespace

const StreamOperationFamily& GetMathOperations(bool isDouble)
{
    return isDouble ? kMathDoubleFamily : kMathFamily;
}
