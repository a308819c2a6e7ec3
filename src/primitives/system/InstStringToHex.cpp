/*
 * Writes the bytes or binary digits of an input text as hexadecimal text, or gives its first byte
 * as a number. Each answer is computed from the input at the request, and an empty text gives an
 * empty text or 0.
 */
#include "primitives/system/InstStringToHex.h"

#include "engine/Helpers.h"

CInstStringToHex::CInstStringToHex(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "S2Hex", TriggerRule::kOncePerPass)
{
}

std::string CInstStringToHex::R2L_GetString(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    std::string hex;
    hex.reserve(text.size() * 2);
    // The byte must be unsigned: a negative char would be widened with its sign and print as eight
    // digits instead of two.
    for (unsigned char byte : text)
        hex += FormatString("%02X", byte);
    return hex;
}

CInstStringBinaryToHex::CInstStringBinaryToHex(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "B2Hex", TriggerRule::kOncePerPass)
{
}

std::string CInstStringBinaryToHex::R2L_GetString(int32_t passId, int)
{
    std::string binary = InputString(0, passId);
    std::string hex;
    size_t end = binary.size();
    while (end > 0)
    {
        // The leftmost group may be shorter than eight: "101000001" is taken as "01000001", giving
        // 41, then "1", giving 01.
        size_t start = end >= 8 ? end - 8 : 0;
        // Each character adds the value of its digit (0 for anything else) at its weight.
        int value = 0;
        for (size_t at = end, weight = 1; at > start; --at, weight *= 2)
        {
            char c = binary[at - 1];
            if (c >= '0' && c <= '9')
                value += (c - '0') * static_cast<int>(weight);
        }
        // Groups are taken from the right, so each goes in front of those already written; the
        // example becomes "0141".
        hex.insert(0, FormatString("%02X", value));
        end = start;
    }
    return hex;
}

CInstStringToAscii::CInstStringToAscii(CInstCustom* parent, platform::PointF position)
    : CInstStringBase(kTypeId, parent, position, "Ascii", TriggerRule::kEveryTime)
{
}

int32_t CInstStringToAscii::R2L_GetInt(int32_t passId, int)
{
    std::string text = InputString(0, passId);
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}
