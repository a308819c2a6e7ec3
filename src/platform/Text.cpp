/*
 * Converts between Windows-1252 bytes and UTF-8 by way of code points, with one table for the
 * bytes 0x80 to 0x9F, where the two differ. One direction indexes the table by byte, the other
 * searches it for the code point. The five bytes without a character keep their own value both
 * ways, so text survives the round trip unchanged.
 */
#include "platform/Text.h"

#include <cstdint>

namespace platform
{
namespace
{

// Code points of the bytes 0x80 to 0x9F; 0 marks the five bytes that have none.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough, since the largest code point in the table is 0x2122. For example, 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char ToCp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    if (c >= 0x80 && c < 0xA0 && kHighControls[c - 0x80] == 0)
        return static_cast<char>(c); // the five bytes without a character map to themselves
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    // U+0080 also ends here: byte 0x80 already stands for U+20AC.
    return '?';
}

} // namespace

std::string Cp1252ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text)
    {
        char32_t c = byte;
        if (byte >= 0x80 && byte < 0xA0)
            c = kHighControls[byte - 0x80] ? kHighControls[byte - 0x80] : byte;
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : -1;
        // The last continuation byte sits at i + extra and must lie inside the text. After an
        // error only one byte is skipped, so a cut-off E2 82 gives two question marks.
        if (extra < 0 || i + extra >= text.size())
        {
            out += '?';
            ++i;
            continue;
        }
        // The mask strips the length marker from the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3
        // continuation bytes.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k)
        {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid)
        {
            out += '?';
            ++i;
            continue;
        }
        out += ToCp1252(c);
        i += extra + 1;
    }
    return out;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace platform
