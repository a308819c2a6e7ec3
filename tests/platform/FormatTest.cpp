/*
 * Holds platform::Format to a fixed text form, with three-digit exponents and a decimal point
 * whatever the process locale, and checks the append and parse helpers beside it. Format serves as
 * the reference for AppendGeneralFloat and AppendInt, so a change to its number output must be
 * matched there.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <limits>

using platform::Format;

TEST(Format, ExponentsHaveThreeDigits)
{
    struct Case
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {Format("%g", 1e10), "1e+010"},       {Format("%g", 1.5e-7), "1.5e-007"},
        {Format("%e", 2.0), "2.000000e+000"}, {Format("%G", 1e100), "1E+100"},
        {Format("%g", 0.5), "0.5"},           {Format("%.3f", 2.5), "2.500"},
        {Format("%10g", 1e10), "    1e+010"}, {Format("%s", "1e+10"), "1e+10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(Format, MixedConversionsAndLongText)
{
    EXPECT_EQ(Format("%d-%s-%c-%x-%%-%lld-%u", -3, "ab", 'z', 255, 1LL << 40, 7u),
              "-3-ab-z-ff-%-1099511627776-7");
    EXPECT_EQ(Format("%*d|%-4s|%.*f", 5, 42, "a", 2, 3.14159), "   42|a   |3.14");
    // Long enough that a result cut to a small fixed buffer would show in the size.
    std::string big(10000, 'q');
    EXPECT_EQ(Format("<%s>", big.c_str()).size(), 10002u);
}

TEST(Format, AppendedNumbersEqualTheirFormats)
{
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.1f,
                            0.5f,
                            1e-4f,
                            1e-5f,
                            1.5e-7f,
                            1e-45f,
                            123456.7f,
                            1234567.0f,
                            1e10f,
                            1e30f,
                            -1e30f,
                            float(INT_MIN),
                            float(INT_MAX),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            3.14159265f,
                            99999.95f,
                            999999.5f};
    // Values near a rounding or notation change depend on the precision: 999999.5f becomes 1e+006
    // with 6 digits but stays 999999.5 with 8.
    for (int precision : {6, 8})
        for (float value : floats)
        {
            // Starting from "x" proves that the helper appends and keeps what the string already
            // held.
            std::string appended = "x";
            platform::AppendGeneralFloat(appended, value, precision);
            EXPECT_EQ(appended, "x" + Format("%.*g", precision, value)) << value;
        }
    // INT_MIN matters because its magnitude does not fit in an int, so plain negation would
    // overflow.
    for (int value : {0, -1, 7, INT_MIN, INT_MAX})
    {
        std::string appended = "x";
        platform::AppendInt(appended, value);
        EXPECT_EQ(appended, "x" + Format("%d", value));
    }
}

// A process locale with a comma decimal separator must not leak into texts.
class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setlocale returns null for a locale that is not installed, so the loop settles on the
        // first one available.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
        // The install script generates de_DE.UTF-8; without it the test proves nothing.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, NumbersUseThePoint)
{
    EXPECT_EQ(Format("%.2f", 1.25), "1.25");
    EXPECT_EQ(Format("%g", 0.125), "0.125");
    // A parser that followed the locale would stop at the point and give 12.
    EXPECT_DOUBLE_EQ(platform::ParseDouble("12.5abc"), 12.5);
}

TEST(Format, ParsingStopsAtTheFirstCharacterThatDoesNotFit)
{
    const char* text = "  12.5abc";
    const char* end = nullptr;
    EXPECT_DOUBLE_EQ(platform::ParseDouble(text, &end), 12.5);
    // Leading blanks are skipped, and end is left on the first unused character.
    EXPECT_STREQ(end, "abc");
    EXPECT_EQ(platform::ToInt("12.5abc"), 12);
    EXPECT_EQ(platform::ToInt("abc"), 0);
    // Too large a number is clamped instead of wrapping, while text without digits gives 0.
    EXPECT_EQ(platform::ToInt("99999999999"), INT32_MAX);
    EXPECT_EQ(platform::ParseInteger("ff", nullptr, 16), 255);
}
