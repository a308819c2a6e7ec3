// The string format components' texts: the first three lines are the flags, alignment and
// line alignment of a string format, which then lays out and draws the rest; the rest is also
// a printf-style format applied to values of every kind.

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "primitives/system/InstFormatString.h"
#include "primitives/system/InstStringFormat.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{

std::string NextLine(std::string& text)
{
    const size_t end = text.find('\n');
    std::string line = text.substr(0, end);
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string flags = NextLine(rest), alignment = NextLine(rest);
    const std::string lineAlignment = NextLine(rest);

    platform::StringFormat format;
    format.SetFormatFlags(StringFormatFlagsFromText(flags));
    format.SetAlignment(static_cast<platform::StringAlignment>(AlignmentFromText(alignment)));
    format.SetLineAlignment(
        static_cast<platform::StringAlignment>(LineAlignmentFromText(lineAlignment)));
    static platform::Bitmap& bitmap = *new platform::Bitmap(64, 32);
    static platform::Font& font = *new platform::Font("Arial", 10);
    platform::Graphics graphics(&bitmap);
    const platform::SolidBrush brush(platform::Color(0xFF000000u));
    const platform::RectF box{2, 2, 60, 28};
    platform::RectF bounds;
    graphics.MeasureString(rest, &font, box, &format, &bounds);
    graphics.DrawString(rest, &font, box, &format, &brush);

    FormatValueKind kind;
    ClassifyFormat(rest, kind);
    const double floats[] = {0.0, -1.25e300, std::numeric_limits<double>::quiet_NaN(), INFINITY};
    const int32_t integers[] = {0, -1, std::numeric_limits<int32_t>::min()};
    for (double floatValue : floats)
        for (int32_t integerValue : integers)
            ApplyFormat(rest, floatValue, integerValue, rest);
    return 0;
}
