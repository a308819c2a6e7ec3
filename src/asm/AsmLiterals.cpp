/*
 * Converts register names and literal numbers between text and value in both directions. Values
 * that decimal text would not preserve, such as negative zero and NaN, are written as hexadecimal
 * bit patterns, and the float and double parsers read such text back as bits. The parsers share
 * one order of tests: the words "true" and "false", then hexadecimal, then decimal.
 */
#include "asm/AsmLiterals.h"

#include "platform/Format.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{

// The row is the register kind and the column the register number of the x86 encoding, so neither
// may be reordered.
const char* const kRegisterNames[3][8] = {
    {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
    {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"},
    {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi"},
};

// Turns a read past the end of a short name into an exception, so ParseRegisterNumber needs no
// length checks of its own.
char CharAt(std::string_view name, std::size_t index)
{
    if (index >= name.size())
        throw std::invalid_argument("register name too short: " + std::string(name));
    return name[index];
}

// Unsigned hexadecimal digits up to the first other character; saturates on overflow as
// the C library's unsigned conversion does.
std::uint64_t ReadHex(std::string_view digits, std::uint64_t maximum)
{
    std::uint64_t value = 0;
    bool saturated = false;
    for (char c : digits)
    {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        // Tests for overflow before multiplying. With a maximum of FFFFFFFF the limit is 0FFFFFFF:
        // that value can take one more digit, while 10000000 saturates.
        if (value > (maximum - digit) / 16)
            saturated = true;
        else
            value = value * 16 + digit;
    }
    return saturated ? maximum : value;
}

bool IsHexText(std::string_view text)
{
    // A bare "0x" has no digits and is left to the decimal parser.
    return text.size() > 2 && text[1] == 'x';
}

// The number texts of the grammar are short; a terminated copy keeps the parsers in bounds.
std::string Terminated(std::string_view text)
{
    return std::string(text);
}

std::string TrimFraction(std::string text)
{
    // Zeros after an exponent or in a whole number count: "1e+10" and "100" must stay as they are,
    // while "2.50" becomes "2.5".
    if (text.find('e') == std::string::npos && text.find('.') != std::string::npos)
    {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace

std::string GetRegisterName(int number, int kind)
{
    // Only the low byte counts, so 0x103 names register 3.
    unsigned index = static_cast<unsigned>(number) & 0xFF;
    if (index > 7 || kind < 0 || kind > 4)
        return {};
    if (kind == kAsmRegisterXmm)
        return platform::Format("xmm%d", index);
    if (kind == kAsmRegisterX87)
        return platform::Format("st(%d)", index);
    return kRegisterNames[kind][index];
}

std::uint8_t ParseRegisterNumber(std::string_view name)
{
    if (CharAt(name, 0) == 'x')
        return static_cast<std::uint8_t>(CharAt(name, 3) - '0');
    // The second letter is tested because "eax" and "rax" share a number. Where it is ambiguous
    // the third decides: "edx" is 2 and "edi" is 7.
    switch (CharAt(name, 1))
    {
    case 'a':
        return 0;
    case 'c':
        return 1;
    case 'd':
        return CharAt(name, 2) == 'x' ? 2 : 7;
    case 'b':
        return CharAt(name, 2) == 'x' ? 3 : 5;
    case 's':
        return CharAt(name, 2) == 'i' ? 6 : 4;
    case 'l':
        return name[0] == 'c' ? 1 : 0;
    default:
        // An unknown name yields 0, the same as "eax", so callers must pass valid names.
        return 0;
    }
}

std::string FormatIntLiteral(std::int32_t value)
{
    return platform::Format("%d", value);
}

std::string FormatFloatLiteral(float value)
{
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // Negative zero equals 0.0f in a comparison, so it is recognised by its bits.
    if (bits == 0x80000000u || std::isnan(value) || std::isinf(value))
        return platform::Format("0x%lx", static_cast<unsigned long>(bits));
    return TrimFraction(platform::Format("%g", static_cast<double>(value)));
}

std::string FormatDoubleLiteral(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if (bits == 0x8000000000000000ull || std::isnan(value) || std::isinf(value))
        return platform::Format("0x%llx", static_cast<unsigned long long>(bits));
    // "%g" keeps six significant digits, so 0.12345678 is written as 0.123457 and does not read
    // back exactly.
    return TrimFraction(platform::Format("%g", value));
}

std::int32_t ParseIntLiteral(std::string_view text)
{
    if (text == "true")
        return -1;
    if (text == "false")
        return 0;
    // Digits beyond 32 bits saturate to FFFFFFFF, which becomes -1.
    if (IsHexText(text))
        return static_cast<std::int32_t>(ReadHex(text.substr(2), 0xFFFFFFFFu));
    return platform::ToInt(Terminated(text));
}

float ParseFloatLiteral(std::string_view text)
{
    // All bits set is a NaN pattern, so it has to be made from bits and cannot come from a numeric
    // conversion.
    if (text == "true")
        return std::bit_cast<float>(0xFFFFFFFFu);
    if (text == "false")
        return 0.0f;
    // The digits are the bits of the float, not its value: "0x3f800000" gives 1.0.
    if (IsHexText(text))
        return std::bit_cast<float>(
            static_cast<std::uint32_t>(ReadHex(text.substr(2), 0xFFFFFFFFu)));
    return static_cast<float>(platform::ParseDouble(Terminated(text).c_str()));
}

double ParseDoubleLiteral(std::string_view text)
{
    if (text == "true")
        return std::bit_cast<double>(~std::uint64_t{0});
    if (text == "false")
        return 0.0;
    // The digits fill the 64 bits from the low end, so 1.0 needs all sixteen:
    // "0x3ff0000000000000".
    if (IsHexText(text))
        return std::bit_cast<double>(
            ReadHex(text.substr(2), std::numeric_limits<std::uint64_t>::max()));
    return platform::ParseDouble(Terminated(text).c_str());
}
