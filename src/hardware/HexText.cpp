/*
 * Converts between raw bytes and pairs of hexadecimal digits, the high digit first in both
 * directions.
 */
#include "hardware/HexText.h"

#include "platform/Text.h"

std::vector<uint8_t> HexTextToBytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t at = 0; at + 1 < text.size(); at += 2)
    {
        int high = platform::HexDigitValue(text[at]);
        int low = platform::HexDigitValue(text[at + 1]);
        // "1F" gives 1 * 16 + 15 = 31. One bad digit zeroes its whole byte, so the bytes after it
        // keep their positions.
        bytes.push_back(high < 0 || low < 0 ? 0 : static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string BytesToHexText(const uint8_t* bytes, size_t count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (size_t at = 0; at < count; ++at)
    {
        text += kDigits[bytes[at] >> 4];
        text += kDigits[bytes[at] & 0xF];
    }
    return text;
}
