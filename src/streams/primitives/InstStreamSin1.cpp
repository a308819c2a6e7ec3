/*
 * Assembles the code texts from shared pieces at program start: scale the phase to a table index,
 * load the entries onto the x87 stack, then store them or their quotients. The pieces must agree
 * on the order of that stack and on the index unit, which is an element number in the float codes
 * and a byte offset in the double ones. GetTableFunctionCode picks a finished code by its place in
 * the array.
 */
#include "streams/primitives/InstStreamSin1.h"

#include "platform/Format.h"

#include <array>

namespace
{

// Lane k of tmp becomes the table index of lane k of the input.
const char* const kTableIndexBody = "movaps xmm0,in0;mulps xmm0,fTABLESIZE;cvtps2dq xmm0,xmm0;"
                                    "pand xmm0,iTABLEMASK;movaps tmp,xmm0;";
// The twin turns each pair into two indices, joins them and makes byte offsets of them.
const char* const kTableIndexDoubleBody =
    "movapd xmm0,in0[0];mulpd xmm0,dTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
    "mulpd xmm1,dTABLESIZE;cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;pand xmm0,iTABLEMASK;"
    "pslld xmm0,3;movaps tmp,xmm0;";
// The lanes were pushed in the order 0 to 3, so they come off in reverse.
const char* const kStoreLanes = "fstp out0[3];fstp out0[2];fstp out0[1];fstp out0[0];";
const char* const kStoreDoubleLanes = "dfstp out0[3];dfstp out0[2];dfstp out0[1];dfstp out0[0];";
// The eight loads of the tangent fill the x87 stack; each quotient is taken and stored, lane 3
// first.
const char* const kStoreQuotients =
    "fdivp;fstp out0[3];fdivp;fstp out0[2];fdivp;fstp out0[1];fdivp;fstp out0[0];";
const char* const kStoreDoubleQuotients =
    "dfdivp;dfstp out0[3];dfdivp;dfstp out0[2];dfdivp;dfstp out0[1];dfdivp;dfstp out0[0];";

// The loads refer to an array that lasts only as long as the call expression that builds the row,
// so a row must not be kept.
struct TableFunctionRow
{
    const char* key;
    std::initializer_list<StreamTableLoad> loads;
    unsigned nameTextId;
    unsigned helpTextId;
};

StreamPrimitiveCode MakeTableFunctionCode(const TableFunctionRow& row, bool isDouble)
{
    // Two loads mean a quotient: the sine is pushed before the cosine, as fdivp divides the lower
    // entry by the top one.
    const bool tangent = row.loads.size() == 2;
    std::string head = isDouble ? "streamdoublein in0;streamdoubleout out0;" : "";
    // Size and mask go together: 0.25 becomes 16384, and -0.25 becomes -16384, which the mask
    // turns into 49152, the index of 0.75.
    head += platform::Format(isDouble ? "double dTABLESIZE=%d;" : "float fTABLESIZE=%d;", 65536);
    head += platform::Format("int iTABLEMASK=%d;", 65535);
    head += "int tmp=0;";
    const std::string body = isDouble ? kTableIndexDoubleBody : kTableIndexBody;
    const char* store = isDouble ? (tangent ? kStoreDoubleQuotients : kStoreDoubleLanes)
                                 : (tangent ? kStoreQuotients : kStoreLanes);
    // The declarations stand in the first text alone; the second has only instructions, with its
    // own form of table load.
    return RegisterStreamCode(MakeStreamCode(row.key, head + body + TableLanes32(row.loads) + store,
                                             body + TableLanes64(row.loads) + store, row.nameTextId,
                                             row.helpTextId));
}

// The order is that of TableFunction, floats first: the double cosine is at 1 + 3 = 4.
const std::array<StreamPrimitiveCode, 6> kTableFunctionCodes = {
    MakeTableFunctionCode({"CInstStreamSin1", {{"fld", "sine", "*4"}}, 21538, 21537}, false),
    MakeTableFunctionCode({"CInstStreamCos1", {{"fld", "cosine", "*4"}}, 21542, 21541}, false),
    MakeTableFunctionCode(
        {"CInstStreamTan1", {{"fld", "sine", "*4"}, {"fld", "cosine", "*4"}}, 21546, 21545}, false),
    MakeTableFunctionCode({"CInstStreamSin1Double", {{"dfld", "dsine", ""}}, 21540, 21539}, true),
    MakeTableFunctionCode({"CInstStreamCos1Double", {{"dfld", "dcosine", ""}}, 21544, 21543}, true),
    MakeTableFunctionCode(
        {"CInstStreamTan1Double", {{"dfld", "dsine", ""}, {"dfld", "dcosine", ""}}, 21548, 21547},
        true),
};

} // namespace

const StreamPrimitiveCode& GetTableFunctionCode(TableFunction function, bool isDouble)
{
    return kTableFunctionCodes[size_t(function) + (isDouble ? 3 : 0)];
}
