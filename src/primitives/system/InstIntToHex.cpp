/*
 * Converts between integers, hexadecimal texts, raw bytes and strings of binary digits. Each
 * conversion runs when an output is asked for its value: it reads input 0 with the caller's pass
 * id and keeps nothing between requests. ScanHexNumber does the parsing wherever hexadecimal text
 * comes in, either on the whole text or, through ForEachHexPair, on two characters at a time.
 */
#include "primitives/system/InstIntToHex.h"

#include "engine/Helpers.h"

#include <cctype>

bool ScanHexNumber(const std::string& text, uint32_t& value)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // "0x" counts as a prefix only when a digit follows it; otherwise the 0 alone is read.
    if (at + 2 < text.size() && text[at] == '0' && (text[at + 1] | 0x20) == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[at + 2])))
        at += 2;
    uint32_t number = 0;
    size_t digits = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at, ++digits)
    {
        char c = text[at];
        // Setting bit 0x20 folds upper case to lower, so 'C' and 'c' both give 12; isxdigit has
        // already ruled out other characters.
        uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        // Wraps at 32 bits, so only the last eight digits count: "100000001" gives 1.
        number = number * 16 + digit;
    }
    if (digits == 0)
        return false;
    // The negation wraps too: "-1" becomes 0xFFFFFFFF, which CInstHexToInt returns as -1.
    value = negative ? 0u - number : number;
    return true;
}

CInstAsciiToString::CInstAsciiToString(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Ascii", TriggerRule::kOncePerPass)
{
}

std::string CInstAsciiToString::R2L_GetString(int32_t passId, int)
{
    return std::string(1, static_cast<char>(InputInt(0, passId) & 0xFF));
}

CInstIntToHex::CInstIntToHex(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "ToHex", TriggerRule::kOncePerPass)
{
}

std::string CInstIntToHex::R2L_GetString(int32_t passId, int)
{
    // An even number of digits: "%0*X" pads to the odd length plus one.
    const unsigned value = static_cast<unsigned>(InputInt(0, passId));
    // 0xABC has 3 digits, so the width becomes 4 and the text "0ABC"; 0 gives "00".
    const int digits = static_cast<int>(FormatString("%X", value).size());
    return FormatString("%0*X", digits + digits % 2, value);
}

CInstHexToInt::CInstHexToInt(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "ToInt", TriggerRule::kOncePerPass)
{
}

int32_t CInstHexToInt::R2L_GetInt(int32_t passId, int)
{
    uint32_t value = 0;
    // The return value can be ignored because a text without digits leaves value at 0.
    ScanHexNumber(InputString(0, passId), value);
    return static_cast<int32_t>(value);
}

CInstHexToString::CInstHexToString(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Hex2S", TriggerRule::kOncePerPass)
{
}

std::string CInstHexToString::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    std::string bytes;
    // Kept outside the callback so that an unreadable pair can repeat it: "41zz42" gives the bytes
    // 0x41, 0x41, 0x42.
    uint8_t last = 0;
    ForEachHexPair(text,
                   [&](bool read, uint8_t value)
                   {
                       if (read)
                           last = value;
                       bytes += static_cast<char>(last);
                   });
    return bytes;
}

CInstHexToBinary::CInstHexToBinary(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Hex2B", TriggerRule::kOncePerPass)
{
}

std::string CInstHexToBinary::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    std::string digits;
    ForEachHexPair(text,
                   [&](bool read, uint8_t value)
                   {
                       // "A5" gives "10100101".
                       for (int bit = 7; bit >= 0; --bit)
                           digits += read && (value >> bit & 1) != 0 ? '1' : '0';
                   });
    return digits;
}
