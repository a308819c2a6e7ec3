/*
 * Turns text into drawing values, and MIDI messages into a line of text. TextParts cuts the text
 * into pieces, and the builders read them by position through TextPartAt, so a part left out reads
 * as empty and its number as 0. Styles, flags and alignments go through NumberOrWords, which takes
 * either a number or words.
 */
#include "primitives/gui/TextValues.h"

#include "engine/Helpers.h"
#include "engine/MidiMessage.h"
#include "platform/Format.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"

#include <cstdlib>

namespace
{

// The words are stored in upper case because they are searched for in upper-cased text.
struct WordValue
{
    const char* word;
    int32_t value;
};

constexpr WordValue kFontStyleWords[] = {
    {"BOLD", 1}, {"ITALIC", 2}, {"UNDERLINE", 4}, {"STRIKE", 8}};
constexpr WordValue kFormatFlagWords[] = {{"RIGHTTO", 1}, {"VERT", 2}, {"NOWRAP", 4096}};
// Shortened words match several spellings: CENT is found in both "center" and "centre".
constexpr WordValue kAlignmentWords[] = {{"CENT", 1}, {"RIGHT", 2}, {"FAR", 2}};
constexpr WordValue kLineAlignmentWords[] = {{"CENT", 1}, {"BOTT", 2}, {"DOWN", 2}, {"FAR", 2}};

// A part's integer value, or when that is 0 the sum of the values of the words it contains
// (or with firstOnly the value of the first word of the table it contains).
template <size_t N>
int32_t NumberOrWords(const std::string& part, const WordValue (&words)[N], bool firstOnly)
{
    // A leading non-zero number wins over words: "2 bold" gives 2, while "0 bold" goes on to the
    // words and gives 1.
    if (int32_t number = std::atoi(part.c_str()); number != 0)
        return number;
    const std::string upper = UpperAscii(part);
    int32_t sum = 0;
    for (const WordValue& word : words)
        if (upper.find(word.word) != std::string::npos)
        {
            // Alignments are single choices, not bits to add up: "far right" has to give 2, not 4.
            if (firstOnly)
                return word.value;
            // The summed tables hold separate bits, so "vertical nowrap" gives 2 + 4096 = 4098.
            sum += word.value;
        }
    return sum;
}

} // namespace

std::vector<std::string> TextParts(const std::string& text, const char* separator, bool lineBreaks)
{
    std::vector<std::string> parts;
    SplitString(text, parts, separator, false, lineBreaks);
    return parts;
}

const std::string& TextPartAt(const std::vector<std::string>& parts, size_t index)
{
    // Allocated once and never freed, so the returned reference stays valid even while other
    // statics are destroyed at exit. A reference to a real part lives only as long as the caller's
    // vector.
    static const std::string& empty = *new std::string;
    return index < parts.size() ? parts[index] : empty;
}

float TextPartFloat(const std::string& part)
{
    // Read in the C locale: a host's locale must not turn "1.5" into 1.
    return float(platform::ParseDouble(part.c_str()));
}

platform::RectF AreaFromParts(const std::vector<std::string>& parts)
{
    // "10,20,30" split at the commas gives x 10, y 20, width 30 and height 0.
    return {TextPartFloat(TextPartAt(parts, 0)), TextPartFloat(TextPartAt(parts, 1)),
            TextPartFloat(TextPartAt(parts, 2)), TextPartFloat(TextPartAt(parts, 3))};
}

platform::PointF PointFromParts(const std::vector<std::string>& parts)
{
    return {TextPartFloat(TextPartAt(parts, 0)), TextPartFloat(TextPartAt(parts, 1))};
}

std::vector<platform::PointF> PointsFromText(const std::string& text, bool lineBreaks)
{
    std::vector<platform::PointF> points;
    // "1,2;3,4" gives the points (1, 2) and (3, 4).
    for (const std::string& item : TextParts(text, ";", lineBreaks))
    {
        std::string x;
        std::string y;
        SplitAtFirst(item, ",", x, y);
        points.push_back({TextPartFloat(Trimmed(x)), TextPartFloat(Trimmed(y))});
    }
    return points;
}

int32_t FontStyleFromPart(const std::string& part)
{
    return NumberOrWords(part, kFontStyleWords, false);
}

std::unique_ptr<platform::Font> FontFromParts(const std::string& face, float size,
                                              const std::string& stylePart, float zoom)
{
    // Size 12 at zoom 1.5 makes an 18-pixel font.
    return std::make_unique<platform::Font>(face, size * zoom, FontStyleFromPart(stylePart),
                                            platform::Unit::Pixel);
}

std::unique_ptr<platform::StringFormat> StringFormatFromParts(const std::vector<std::string>& parts)
{
    auto format = std::make_unique<platform::StringFormat>(
        NumberOrWords(TextPartAt(parts, 0), kFormatFlagWords, false));
    format->SetAlignment(
        platform::StringAlignment(NumberOrWords(TextPartAt(parts, 1), kAlignmentWords, true)));
    format->SetLineAlignment(
        platform::StringAlignment(NumberOrWords(TextPartAt(parts, 2), kLineAlignmentWords, true)));
    return format;
}

std::string MidiMessageText(const CMidiMessage& message)
{
    // Channels count from 0 in the message and from 1 in the text, so 9 is shown as ch=10.
    const int channel = message.GetChannel() + 1;
    const int data1 = message.GetData1();
    const int data2 = message.GetData2();
    switch (message.GetType())
    {
    case 0x80:
        return platform::Format("NOTEOFF note=%d vel=%d ch=%d", data1, data2, channel);
    case 0x90:
        return platform::Format("NOTEON note=%d vel=%d ch=%d", data1, data2, channel);
    case 0xB0:
        return platform::Format("CC data1=%d data2=%d ch=%d", data1, data2, channel);
    case 0xC0:
        return platform::Format("PROGCHG data1=%d data2=%d ch=%d", data1, data2, channel);
    case 0xD0:
        return platform::Format("ATOUCH data1=%d data2=%d ch=%d", data1, data2, channel);
    case 0xE0:
        return platform::Format("PBEND bend=%d ch=%d", data2, channel);
    default:
        return {};
    }
}
