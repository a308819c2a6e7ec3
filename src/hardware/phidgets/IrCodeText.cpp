/*
 * Converts infrared codes and their encoding records to text and back. FormatIrCodeInfo and
 * ParseIrCodeInfo must keep the same field order, since the fields carry no names.
 * ParseIrLearnedText splits off the hexadecimal code before the first comma and leaves the rest to
 * ParseIrCodeInfo.
 */
#include "hardware/phidgets/IrCodeText.h"

#include "engine/Helpers.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr const char* kPatternEnd = "|";
// The place of the bit count among the record's numbers.
constexpr size_t kBitCount = 0;

} // namespace

std::string FormatIrCode(const uint8_t* data, size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += FormatString("%02x", data[i]);
    return text;
}

std::string FormatIrCodeInfo(const IrCodeInfo& info)
{
    std::vector<std::string> fields;
    for (int32_t number : info.numbers)
        fields.push_back(std::to_string(number));
    for (int32_t timing : info.repeat)
    {
        // The 0 itself is not written; the mark stands for it. A pattern of 26 timings has no 0
        // and gets no mark.
        if (timing == 0)
        {
            fields.push_back(kPatternEnd);
            break;
        }
        fields.push_back(std::to_string(timing));
    }
    fields.push_back(std::to_string(info.minimumRepeat));
    const auto* mask = reinterpret_cast<const char*>(info.toggleMask.data());
    // A mask that fills its 16 bytes has no closing zero, so the length is bounded.
    fields.emplace_back(mask, strnlen(mask, info.toggleMask.size()));
    fields.push_back(std::to_string(info.carrierFrequency));
    fields.push_back(std::to_string(info.dutyCycle));
    std::string text;
    JoinStrings(fields, text, ",", false);
    return text;
}

std::optional<IrCodeInfo> ParseIrCodeInfo(const std::string& text)
{
    std::vector<std::string> parts;
    SplitString(WithCrLfLineBreaks(text), parts, ",", true, true);
    IrCodeInfo info;
    // The numbers, at least one repeat part and the four after the pattern.
    if (parts.size() < info.numbers.size() + 5)
        return std::nullopt;
    size_t next = 0;
    for (int32_t& number : info.numbers)
        number = platform::ToInt(parts[next++]);
    for (size_t timing = 0;; ++timing)
    {
        if (next >= parts.size())
            return std::nullopt;
        const std::string& part = parts[next++];
        if (part == kPatternEnd)
            break;
        info.repeat[timing] = platform::ToInt(part);
        // The 26th timing ends the pattern without a mark, which also keeps the index inside the
        // array.
        if (timing + 1 == info.repeat.size())
            break;
    }
    // The first check counted one repeat part; a longer pattern can have used up the parts needed
    // here.
    if (parts.size() - next < 4)
        return std::nullopt;
    info.minimumRepeat = platform::ToInt(parts[next++]);
    const std::string& mask = parts[next++];
    std::copy_n(mask.begin(), std::min(mask.size(), info.toggleMask.size()),
                info.toggleMask.begin());
    info.carrierFrequency = platform::ToInt(parts[next++]);
    info.dutyCycle = platform::ToInt(parts[next++]);
    return info;
}

std::optional<IrTransmission> ParseIrLearnedText(const std::string& text)
{
    std::string joined = WithCrLfLineBreaks(text);
    // Must come before the next replacement: a comma at a line's end would otherwise become two.
    ReplaceAll(joined, ",\r\n", ",");
    ReplaceAll(joined, "\r\n", ",");
    joined = Trimmed(joined);
    size_t comma = joined.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    std::optional<IrCodeInfo> info = ParseIrCodeInfo(joined.substr(comma + 1));
    if (!info)
        return std::nullopt;
    IrTransmission transmission{{}, *info};
    // Two digits make a byte; an odd last digit is dropped, so "12a" gives only 0x12 and a bit
    // count of 12 is then refused.
    for (size_t at = 0; at + 1 < comma; at += 2)
        transmission.data.push_back(static_cast<uint8_t>(
            platform::ParseInteger(joined.substr(at, 2).c_str(), nullptr, 16)));
    // The library reads as many bytes as the bit count needs: a shorter code is not sent.
    if (int64_t{info->numbers[kBitCount]} > int64_t(transmission.data.size()) * 8)
        return std::nullopt;
    return transmission;
}
