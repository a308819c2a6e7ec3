/*
 * Converts numbers and texts to and from hexadecimal digits, leaving the digit work to shared
 * helpers and adding the rules for width, range and unreadable input.
 */
#include "hardware/quillbox/QuillboxHex.h"

#include "engine/Helpers.h"
#include "hardware/HexText.h"
#include "primitives/system/InstIntToHex.h"

#include <algorithm>
#include <vector>

std::string HexByte(int32_t value)
{
    // Keeps only the low eight bits: 300 gives "2C" and -1 gives "FF".
    const auto byte = static_cast<uint8_t>(value);
    return BytesToHexText(&byte, 1);
}

std::string HexWord(int32_t value)
{
    return FormatString("%04X", static_cast<unsigned>(value));
}

std::string HexWordField(int32_t value)
{
    return HexWord(std::clamp(value, 0, 0xFFFF));
}

int32_t HexToInt(std::string_view text)
{
    uint32_t value = 0;
    if (!ScanHexNumber(std::string(text), value))
        return 0;
    return static_cast<int32_t>(value);
}

std::string HexToText(std::string_view text)
{
    const std::vector<uint8_t> bytes = HexTextToBytes(text);
    // Built from the byte range, so a zero byte stays in the text instead of ending it.
    return std::string(bytes.begin(), bytes.end());
}

std::string TextToHex(std::string_view text)
{
    return BytesToHexText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
