/*
 * Converts literal text to numbers and back, with a bit-pattern notation for values that plain
 * decimal text does not carry. The parsers test for the words true and false first, then for
 * hexadecimal, and hand what remains to the platform's decimal conversion. The formatters write
 * the same hexadecimal notation, so the parsers understand their output. Nothing is kept between
 * calls.
 */
#include "dsp/DspLiterals.h"

#include "platform/Format.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool IsHexLiteral(const std::string& text)
{
    // At least one character must follow the prefix, so a bare "0x" goes to the decimal
    // conversion.
    return text.size() > 2 && text[1] == 'x';
}

// The digits after the first two characters as unsigned hexadecimal, saturating at max.
uint64_t ReadHex(const std::string& text, uint64_t max)
{
    // strtoull stops at the largest 64-bit value on overflow, so the clamp also holds for longer
    // text: with a 32-bit max, "0x1ffffffff" gives 0xffffffff.
    unsigned long long value = std::strtoull(text.c_str() + 2, nullptr, 16);
    return value > max ? max : value;
}

// Removes trailing zeros of a fraction, then a trailing point, unless the text has an exponent.
std::string TrimFraction(std::string text)
{
    // Without the exponent test "1e+20" would shrink to "1e+2", and without the point test "100"
    // would become "1".
    if (text.find('e') != std::string::npos || text.find('.') == std::string::npos)
        return text;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

int DspParseIntLiteral(const std::string& text)
{
    if (text == "true")
        return -1;
    if (text == "false")
        return 0;
    if (IsHexLiteral(text))
        return static_cast<int>(static_cast<uint32_t>(ReadHex(text, UINT32_MAX)));
    return platform::ToInt(text);
}

float DspParseFloatLiteral(const std::string& text)
{
    uint32_t bits = 0;
    if (text == "true")
        bits = UINT32_MAX;
    else if (text == "false")
        bits = 0;
    else if (IsHexLiteral(text))
        bits = static_cast<uint32_t>(ReadHex(text, UINT32_MAX));
    else
        return static_cast<float>(platform::ToDouble(text));
    float value;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double DspParseDoubleLiteral(const std::string& text)
{
    uint64_t bits = 0;
    if (text == "true")
        bits = UINT64_MAX;
    else if (text == "false")
        bits = 0;
    else if (IsHexLiteral(text))
        bits = ReadHex(text, UINT64_MAX);
    else
        return platform::ToDouble(text);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string DspFormatFloatLiteral(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Negative zero compares equal to zero, so its bits are tested.
    if (bits == 0x80000000u || !std::isfinite(value))
        return platform::Format("0x%lx", static_cast<unsigned long>(bits));
    return TrimFraction(platform::Format("%g", static_cast<double>(value)));
}

std::string DspFormatDoubleLiteral(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits == 0x8000000000000000ull || !std::isfinite(value))
        return platform::Format("0x%llx", static_cast<unsigned long long>(bits));
    return TrimFraction(platform::Format("%g", value));
}
