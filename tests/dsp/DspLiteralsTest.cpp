/*
 * Checks how literal text turns into int, float and double values, and how float and double
 * constants turn back into text. Patterns such as all ones are NaNs as floating-point numbers, and
 * a NaN is unequal even to itself, so the BitsOf overloads expose the raw bits where a value
 * comparison could not work. Ordinary numbers are compared by value.
 */
#include "dsp/DspLiterals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t BitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(DspLiterals, ParsesIntegers)
{
    // Hex text keeps its low 32 bits: 0x1ffffffff needs 33 and still gives -1, as 0xffffffff does.
    // The digit before the x need not be 0, and decimal text ends at the first character that does
    // not fit, so " -12z" gives -12.
    struct Case
    {
        const char* text;
        int expected;
    } cases[] = {
        {"0x10", 16},   {"1x10", 16},       {"true", -1},        {"false", 0}, {"abc", 0},
        {" -12z", -12}, {"0xffffffff", -1}, {"0x1ffffffff", -1}, {"42", 42},   {"0x", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DspParseIntLiteral(c.text), c.expected) << c.text;
}

TEST(DspLiterals, ParsesFloatsAndDoubles)
{
    EXPECT_EQ(BitsOf(DspParseFloatLiteral("true")), 0xffffffffu);
    EXPECT_EQ(BitsOf(DspParseFloatLiteral("0x3f800000")), 0x3f800000u);
    EXPECT_EQ(DspParseFloatLiteral("0.1"), 0.1f);
    EXPECT_EQ(DspParseFloatLiteral("-.5"), -0.5f);
    EXPECT_EQ(DspParseFloatLiteral("x"), 0.0f);
    EXPECT_EQ(BitsOf(DspParseDoubleLiteral("true")), UINT64_MAX);
    EXPECT_EQ(BitsOf(DspParseDoubleLiteral("0x3ff0000000000000")), 0x3ff0000000000000u);
    EXPECT_EQ(DspParseDoubleLiteral("0.1"), 0.1);
    EXPECT_EQ(DspParseDoubleLiteral("1e-3"), 1e-3);
    EXPECT_EQ(DspParseDoubleLiteral("false"), 0.0);
}

TEST(DspLiterals, FormatsConstants)
{
    // Negative zero equals 0.0 in a comparison, so the hex form is what keeps its sign.
    EXPECT_EQ(DspFormatFloatLiteral(-0.0f), "0x80000000");
    EXPECT_EQ(DspFormatFloatLiteral(std::numeric_limits<float>::infinity()), "0x7f800000");
    EXPECT_EQ(DspFormatFloatLiteral(0.1f), "0.1");
    EXPECT_EQ(DspFormatFloatLiteral(0.5f), "0.5");
    EXPECT_EQ(DspFormatFloatLiteral(2.0f), "2");
    // Six significant digits, with an exponent of at least three digits.
    EXPECT_EQ(DspFormatFloatLiteral(123456789.0f), "1.23457e+008");
    EXPECT_EQ(DspFormatFloatLiteral(1e10f), "1e+010");
    EXPECT_EQ(DspFormatDoubleLiteral(-0.0), "0x8000000000000000");
    EXPECT_EQ(DspFormatDoubleLiteral(std::numeric_limits<double>::quiet_NaN()),
              "0x7ff8000000000000");
    EXPECT_EQ(DspFormatDoubleLiteral(0.25), "0.25");
    EXPECT_EQ(DspFormatDoubleLiteral(100.0), "100");
}
