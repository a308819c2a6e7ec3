// The code checkers: the offset of the first syntax error of DSP and assembly texts, or -1.
#include "editor/code/AsmFormatter.h"
#include "editor/code/DspFormatter.h"

#include <gtest/gtest.h>

namespace
{

TEST(DspFormatter, ACorrectTextHasNoError)
{
    CSpanList spans;
    EXPECT_EQ(CDspFormatter::Check("streamin in; streamout out; out = in*0.5;", spans), -1);
    EXPECT_EQ(CDspFormatter::Check("", spans), -1);
}

TEST(DspFormatter, TheErrorOffsetLiesOnTheFaultyLine)
{
    CSpanList spans;
    const std::string text = "streamout out;\r\nout = = 1;\r\n";
    const int32_t offset = CDspFormatter::Check(text, spans);
    // The first line takes 14 characters and its break two more, so the faulty line starts at
    // offset 16. Its ten characters end at 25, and 26 is its carriage return.
    ASSERT_GE(offset, 16);
    EXPECT_LE(offset, 26);
}

TEST(AsmFormatter, ACorrectTextHasNoError)
{
    CSpanList spans;
    EXPECT_EQ(CAsmFormatter::Check("streamout out;\r\nmovaps xmm0,out;\r\n", spans), -1);
}

TEST(AsmFormatter, TheErrorOffsetIsWhereMatchingStops)
{
    CSpanList spans;
    const std::string text = "streamout out;\r\nmovaps xmm0,out;\r\nbogus xmm0;\r\n";
    const int32_t offset = CAsmFormatter::Check(text, spans);
    // The two good lines take 16 and 18 characters with their breaks, so the unknown instruction
    // starts at 34 and its carriage return is at 45.
    EXPECT_GE(offset, 34);
    EXPECT_LE(offset, 45);
}

} // namespace
