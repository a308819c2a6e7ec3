/*
 * Builds the instruction texts of five lane-wise comparisons, in float and double form, from one
 * table. During static initialisation each row passes through FloatComparison or DoubleComparison,
 * which formats the row's predicate into the text and registers the result under a key made from
 * its suffix. The two finished arrays back two families, and GetComparisons only picks between
 * them.
 */
#include "streams/primitives/InstStreamCompare.h"

#include "platform/Format.h"

#include <array>

namespace
{

struct ComparisonRow
{
    int16_t floatId;
    int16_t doubleId;
    const char* suffix;
    int predicate; // of cmpps and cmppd
    // The help id stands before the name id here, while MakeStreamCode is given the name first.
    unsigned floatHelpTextId, floatNameTextId, doubleHelpTextId, doubleNameTextId;
};

constexpr ComparisonRow kComparisons[] = {
    {318, 1125, ":lt", 1, 21568, 21569, 21613, 21614},
    {319, 1126, ":lte", 2, 21570, 21571, 21617, 21618},
    {320, 1127, ":gt", 6, 21564, 21565, 21615, 21616},
    {321, 1128, ":gte", 5, 21566, 21567, 21619, 21620},
    {1123, 1124, ":eq", 0, 21609, 21610, 21611, 21612},
};

constexpr LegacyTypeId kCompareLegacyIds[] = {{322, 318}, {323, 319}, {324, 320}, {325, 321}};

StreamOperation FloatComparison(const ComparisonRow& row)
{
    const std::string text =
        platform::Format("movaps xmm0,in0;cmpps xmm0,in1,%d;movaps out0,xmm0;", row.predicate);
    return {row.floatId,
            RegisterStreamCode(MakeStreamCode(std::string("CInstStreamCompare") + row.suffix, text,
                                              row.floatNameTextId, row.floatHelpTextId))};
}

// The 64-bit masks of the two pairs are joined into four 32-bit lane masks.
StreamOperation DoubleComparison(const ComparisonRow& row)
{
    // Both halves of a 64-bit mask are equal, so one dword of each is enough: 136 is binary
    // 10001000, which picks dwords 0 and 2 of xmm0, then 0 and 2 of xmm1.
    const std::string text = platform::Format(
        "streamdoublein in0;streamdoublein in1;streamdoubleout out0;movapd xmm0,in0[0]; "
        "movapd xmm1,in0[2];cmppd xmm0,in1[0],%d; cmppd xmm1,in1[2],%d;shufps xmm0,xmm1,136;"
        "movaps out0,xmm0;",
        row.predicate, row.predicate);
    return {row.doubleId,
            RegisterStreamCode(MakeStreamCode(std::string("CInstStreamCompareDouble") + row.suffix,
                                              text, row.doubleNameTextId, row.doubleHelpTextId))};
}

template <StreamOperation (*Make)(const ComparisonRow&)>
std::array<StreamOperation, std::size(kComparisons)> MakeComparisons()
{
    // Each row is listed by hand, so a row added to the table needs its entry here too.
    return {Make(kComparisons[0]), Make(kComparisons[1]), Make(kComparisons[2]),
            Make(kComparisons[3]), Make(kComparisons[4])};
}

const auto kFloatComparisons = MakeComparisons<FloatComparison>();
const auto kDoubleComparisons = MakeComparisons<DoubleComparison>();

const StreamOperationFamily kCompareFamily = {kFloatComparisons, kCompareLegacyIds};
const StreamOperationFamily kCompareDoubleFamily = {kDoubleComparisons, {}};

} // namespace

const StreamOperationFamily& GetComparisons(bool isDouble)
{
    return isDouble ? kCompareDoubleFamily : kCompareFamily;
}
