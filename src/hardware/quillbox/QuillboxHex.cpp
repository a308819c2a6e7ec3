#include "hardware/quillbox/QuillboxHex.h"

#include "hardware/HexText.h"

#include <cstdio>
#include <vector>

std::string HexByte(int32_t value)
{
    const auto byte = static_cast<uint8_t>(value);
    return BytesToHexText(&byte, 1);
}

std::string HexWord(int32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(value));
    std::string text = digits;
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return text;
}

int32_t HexToInt(std::string_view text)
{
    const std::string copy(text);
    unsigned value = 0;
    if (std::sscanf(copy.c_str(), "%X", &value) != 1)
        return 0;
    return static_cast<int32_t>(value);
}

std::string HexToText(std::string_view text)
{
    const std::vector<uint8_t> bytes = HexTextToBytes(text);
    return std::string(bytes.begin(), bytes.end());
}

std::string TextToHex(std::string_view text)
{
    return BytesToHexText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
