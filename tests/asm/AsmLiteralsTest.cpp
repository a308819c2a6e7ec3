// Register names, memory operand texts and literal numbers.

#include "asm/AsmLiterals.h"
#include "asm/AsmMemOperand.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{

TEST(AsmRegisters, NamesByKindAndNumber)
{
    EXPECT_EQ(GetRegisterName(0, kAsmRegister8), "al");
    EXPECT_EQ(GetRegisterName(7, kAsmRegister8), "bh");
    EXPECT_EQ(GetRegisterName(4, kAsmRegister32), "esp");
    EXPECT_EQ(GetRegisterName(6, kAsmRegister64), "rsi");
    EXPECT_EQ(GetRegisterName(5, kAsmRegisterXmm), "xmm5");
    EXPECT_EQ(GetRegisterName(3, kAsmRegisterX87), "st(3)");
    EXPECT_EQ(GetRegisterName(0x105, kAsmRegister32), "ebp"); // the low byte counts
    EXPECT_EQ(GetRegisterName(8, kAsmRegister32), "");
    EXPECT_EQ(GetRegisterName(0, 5), "");
}

TEST(AsmRegisters, NumbersFollowTheMachineEncoding)
{
    const char* const names32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
    const char* const names64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(ParseRegisterNumber(names32[i]), i) << names32[i];
        EXPECT_EQ(ParseRegisterNumber(names64[i]), i) << names64[i];
        EXPECT_EQ(ParseRegisterNumber("xmm" + std::to_string(i)), i);
    }
    EXPECT_EQ(ParseRegisterNumber("cl"), 1);
    EXPECT_THROW(ParseRegisterNumber("e"), std::invalid_argument);
    EXPECT_THROW(ParseRegisterNumber("ed"), std::invalid_argument);
}

struct MemTextCase
{
    const char* name;
    std::uint8_t base;
    std::uint8_t index;
    char scale;
    std::int32_t displacement;
    const char* symbol;
    const char* text;
};

TEST(AsmMemOperandText, ReadsAsTheAssemblerWritesIt)
{
    const MemTextCase cases[] = {
        {"x", 0xFF, 0xFF, '1', 0, "", "x"},      {"x", 0xFF, 0xFF, '1', 8, "", "x[8byte]"},
        {"", 5, 0xFF, '1', -8, "", "[ebp+-8]"},  {"", 0, 1, '4', 16, "", "[eax+ecx*4+16]"},
        {"", 0xFF, 2, '1', 0, "", "[edx]"},      {"", 0xFF, 0xFF, '1', 0, "K", "[K]"},
        {"y", 3, 0xFF, '1', 0, "K", "y[ebx+K]"}, {"", 0xFF, 0xFF, '1', 0, "", ""},
    };
    for (const MemTextCase& c : cases)
    {
        CAsmMemOperand mem;
        mem.m_name = c.name;
        mem.m_base = c.base;
        mem.m_index = c.index;
        mem.m_scale = c.scale;
        mem.m_displacement = c.displacement;
        mem.m_symbol = c.symbol;
        EXPECT_EQ(mem.GetText(), c.text);
    }
}

TEST(AsmMemOperandText, ResetKeepsOrClearsTheName)
{
    CAsmMemOperand mem;
    EXPECT_FALSE(mem.HasAddress());
    mem.m_name = "x";
    mem.m_base = 1;
    mem.m_displacement = 4;
    EXPECT_TRUE(mem.HasAddress());
    mem.ResetAddress();
    EXPECT_EQ(mem.m_name, "x");
    EXPECT_FALSE(mem.HasAddress());
    EXPECT_EQ(mem.m_scale, '1');
    mem.Reset();
    EXPECT_EQ(mem.m_name, "");
}

TEST(AsmMemOperandText, ScaleFromSibBits)
{
    const char expected[] = {'1', '2', '4', '8', '1'};
    for (unsigned bits = 0; bits < 5; ++bits)
    {
        CAsmMemOperand mem;
        mem.SetScaleFromSib(bits);
        EXPECT_EQ(mem.m_scale, expected[bits]);
    }
}

struct IntLiteralCase
{
    const char* text;
    std::int32_t value;
};

TEST(AsmLiteralParsing, IntegerTexts)
{
    const IntLiteralCase cases[] = {
        {"0x10", 16},        {"1x10", 16},
        {"true", -1},        {"false", 0},
        {"abc", 0},          {"-42", -42},
        {"+7", 7},           {"0xFFFFFFFF", -1},
        {"0x123456789", -1}, {"2147483648", 2147483647},
        {"0x", 0},           {"12abc", 12},
        {"TRUE", 0},         {" -12z", -12},
        {"0x1ffffffff", -1}, {"42", 42},
    };
    for (const IntLiteralCase& c : cases)
        EXPECT_EQ(ParseIntLiteral(c.text), c.value) << c.text;
}

TEST(AsmLiteralParsing, FloatAndDoubleTexts)
{
    EXPECT_EQ(ParseFloatLiteral("1.5"), 1.5f);
    EXPECT_EQ(ParseFloatLiteral("-.25e1"), -2.5f);
    EXPECT_EQ(ParseFloatLiteral("0x3f800000"), 1.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ParseFloatLiteral("true")), 0xFFFFFFFFu);
    EXPECT_EQ(ParseFloatLiteral("false"), 0.0f);
    EXPECT_EQ(ParseFloatLiteral("nonsense"), 0.0f);
    EXPECT_EQ(ParseFloatLiteral("0.1"), 0.1f); // rounded to float precision
    EXPECT_EQ(ParseFloatLiteral("-.5"), -0.5f);
    EXPECT_EQ(ParseDoubleLiteral("0x3ff0000000000000"), 1.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ParseDoubleLiteral("0x8000000000000000")),
              0x8000000000000000ull);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ParseDoubleLiteral("true")), ~std::uint64_t{0});
    EXPECT_EQ(ParseDoubleLiteral("1e-200"), 1e-200);
    EXPECT_EQ(ParseDoubleLiteral("0.1"), 0.1);
    EXPECT_EQ(ParseDoubleLiteral("false"), 0.0);
}

TEST(AsmLiteralParsing, IgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(ParseFloatLiteral("1.5"), 1.5f);
    EXPECT_EQ(ParseDoubleLiteral("2.25"), 2.25);
    EXPECT_EQ(FormatFloatLiteral(0.5f), "0.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AsmLiteralFormatting, FloatTexts)
{
    EXPECT_EQ(FormatFloatLiteral(-0.0f), "0x80000000");
    EXPECT_EQ(FormatFloatLiteral(std::numeric_limits<float>::infinity()), "0x7f800000");
    EXPECT_EQ(FormatFloatLiteral(0.1f), "0.1");
    EXPECT_EQ(FormatFloatLiteral(123456789.0f), "1.23457e+008");
    EXPECT_EQ(FormatFloatLiteral(2.0f), "2");
    EXPECT_EQ(FormatFloatLiteral(0.5f), "0.5");
    EXPECT_EQ(FormatFloatLiteral(1e10f), "1e+010");
    EXPECT_EQ(FormatFloatLiteral(-1.5f), "-1.5");
    EXPECT_EQ(FormatFloatLiteral(0.0f), "0");
    EXPECT_EQ(FormatFloatLiteral(std::bit_cast<float>(0x7fc00000u)), "0x7fc00000");
}

TEST(AsmLiteralFormatting, DoubleAndIntTexts)
{
    EXPECT_EQ(FormatDoubleLiteral(-0.0), "0x8000000000000000");
    EXPECT_EQ(FormatDoubleLiteral(-std::numeric_limits<double>::infinity()), "0xfff0000000000000");
    EXPECT_EQ(FormatDoubleLiteral(0.25), "0.25");
    EXPECT_EQ(FormatDoubleLiteral(100.0), "100");
    EXPECT_EQ(FormatDoubleLiteral(std::numeric_limits<double>::quiet_NaN()), "0x7ff8000000000000");
    EXPECT_EQ(FormatDoubleLiteral(1e-200), "1e-200");
    EXPECT_EQ(FormatIntLiteral(-2147483647 - 1), "-2147483648");
}

TEST(AsmLiteralFormatting, TextsReadBackToTheSameValue)
{
    const float values[] = {0.5f, -3.0f, 1e10f, -0.0f, std::numeric_limits<float>::infinity()};
    for (float value : values)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(ParseFloatLiteral(FormatFloatLiteral(value))),
                  std::bit_cast<std::uint32_t>(value))
            << FormatFloatLiteral(value);
}

} // namespace
