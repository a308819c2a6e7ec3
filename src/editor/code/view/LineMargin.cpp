/*
 * Paints the margin strip of one line: background, separator, then either a round marker or the
 * line number. GetLineNumberDigits feeds both GetLineMarginWidth and the number's zero padding, so
 * the two must use the same digit count. The width calculation and the drawing both cut the
 * character width down to whole pixels and have to stay in step.
 */
#include "editor/code/view/LineMargin.h"

#include "editor/code/view/CodeViewColors.h"
#include "platform/Format.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// A circle in the marker's background colour at the right of the rectangle, its label in the
// middle.
void DrawMarker(platform::Graphics& graphics, const platform::RectF& rect, const LineMarker& marker)
{
    // Smoothing, text rendering and other state changed here must not leak into later drawing on
    // the same graphics object.
    const platform::GraphicsState saved = graphics.Save();
    graphics.SetSmoothingMode(platform::SmoothingMode::HighQuality);
    graphics.SetTextRenderingHint(platform::TextRenderingHint::AntiAlias);
    const float diameter = rect.Height * 0.9f;
    // Aligned to the right edge: in a rectangle 24 wide and 20 high the circle is 18 across and
    // starts 6 from the left.
    const platform::RectF square{rect.X + rect.Width - diameter, rect.Y, diameter, diameter};
    platform::SolidBrush circle{platform::Color(marker.background)};
    graphics.FillEllipse(&circle, square);
    // A plain bookmark on its own has an empty label and shows as a bare circle.
    if (!marker.label.empty())
    {
        platform::Font font("Arial", diameter * 0.8f, platform::FontStyleBold);
        platform::StringFormat format;
        format.SetAlignment(platform::StringAlignment::Center);
        format.SetLineAlignment(platform::StringAlignment::Center);
        platform::SolidBrush text{platform::Color(marker.text)};
        // The layout box is as large as the circle but shifted slightly right and down, which
        // moves the centred label with it.
        const platform::RectF layout{square.X + diameter * 0.04f, square.Y + diameter * 0.12f,
                                     diameter, diameter};
        graphics.DrawString(marker.label, &font, layout, &format, &text);
    }
    graphics.Restore(saved);
}

} // namespace

LineMarker GetLineMarker(uint32_t flags, const std::function<uint32_t(int index)>& color)
{
    struct Group
    {
        uint32_t mask;
        int background;
        int text;
        const char* label;
    };
    // Order matters: later rows override the colours, and the bookmark row must stay first because
    // a bookmark number replaces the label instead of adding to it. A plain bookmark with an
    // information and an error mark gives "?!" in the error colours.
    static const Group kGroups[] = {
        {kLineFlagAnyBookmark, kCodeColorBookmarkMarkerBackground, kCodeColorBookmarkMarkerText,
         ""},
        {kLineFlagInfos, kCodeColorInfoMarkerBackground, kCodeColorInfoMarkerText, "?"},
        {kLineFlagWarnings, kCodeColorWarningMarkerBackground, kCodeColorWarningMarkerText, "?"},
        {kLineFlagErrors, kCodeColorErrorMarkerBackground, kCodeColorErrorMarkerText, "!"},
    };
    LineMarker marker;
    for (const Group& group : kGroups)
    {
        if ((flags & group.mask) == 0)
            continue;
        marker.present = true;
        marker.background = color(group.background) | 0xFF000000u;
        marker.text = color(group.text) | 0xFF000000u;
        marker.label += group.label;
        // A numbered bookmark shows the number of the lowest one set.
        if (group.mask == kLineFlagAnyBookmark && (flags & kLineFlagBookmark) == 0)
            for (int number = 0; number < 10; ++number)
                if ((flags >> (kFirstNumberedBookmarkBit + number)) & 1)
                {
                    marker.label = platform::Format("%d", number);
                    break;
                }
    }
    return marker;
}

std::string FormatLineNumber(int32_t line, int32_t digits)
{
    // Line index 0 with 2 digits gives "01"; a number longer than the digit count is not cut.
    return platform::Format("%0*d", digits, line + 1);
}

int32_t GetLineNumberDigits(int32_t lineCount)
{
    int32_t digits = 1;
    // 999 takes two divisions and gives 3 digits, 1000 takes three and gives 4.
    for (int32_t rest = lineCount; rest >= 10; rest /= 10)
        ++digits;
    return std::max(digits, 2);
}

float GetLineMarginWidth(bool marginShown, float charWidth, int32_t digits)
{
    const int32_t width = int32_t(charWidth);
    if (!marginShown)
        return float(width / 2);
    // A character width of 8.6 counts as 8, so 3 digits need 4 * 8 + 4 = 36 pixels.
    return float((digits + 1) * width + width / 2);
}

void DrawLineMargin(platform::Graphics& graphics, const platform::RectF& margin, int32_t line,
                    const LineMarginView& view)
{
    platform::SolidBrush lineBackground{platform::Color(view.lineBackground | 0xFF000000u)};
    // Covers the full rectangle first, as this is all that a hidden margin draws; view.color is
    // not called in that case and must be callable in the other.
    graphics.FillRectangle(&lineBackground, margin);
    if (!view.marginShown)
        return;
    // The margin proper; a strip of one character at its right keeps the line's background.
    const int32_t width = int32_t(view.charWidth);
    platform::RectF rect{margin.X, margin.Y, margin.Width - float(width), margin.Height};
    platform::SolidBrush background{
        platform::Color(view.color(kCodeColorMarginBackground) | 0xFF000000u)};
    graphics.FillRectangle(&background, rect);
    const float right = rect.X + rect.Width;
    platform::Pen separator{platform::Color(view.color(kCodeColorMarginSeparator) | 0xFF000000u)};
    // Drawn before the rectangle is inset, so the line sits on the true right edge of the margin.
    graphics.DrawLine(&separator, right - 0.5f, rect.Y, right - 0.5f, rect.Y + rect.Height);
    rect.X += float(width / 4);
    // For the 36 pixels of 3 digits at width 8, taking off 8 and then 2 on each side leaves 24,
    // just the 3 digits.
    rect.Width -= float(2 * (width / 4));
    // A negative line index gets the backgrounds and separator but no number or marker.
    if (line < 0)
        return;
    // A line past the end cannot show a marker, but its number is still drawn.
    const uint32_t flags = line < view.lineCount ? view.flags : 0;
    const LineMarker marker = GetLineMarker(flags, view.color);
    if (marker.present)
    {
        DrawMarker(graphics, rect, marker);
        return;
    }
    const std::string number = FormatLineNumber(line, view.digits);
    platform::StringFormat format;
    format.SetAlignment(platform::StringAlignment::Far);
    platform::SolidBrush text{platform::Color(view.color(kCodeColorMarginText) | 0xFF000000u)};
    const platform::GraphicsState saved = graphics.Save();
    // The clip keeps a number wider than the rectangle off the separator and the text; restoring
    // the state lifts it again.
    graphics.SetClip(rect);
    graphics.DrawString(number, view.font, rect, &format, &text);
    graphics.Restore(saved);
}
