#pragma once
// The margin of a code view: each line's number, or a round marker for the line's flags
// (bookmark number, "?" for information and warnings, "!" for errors).

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform
{
class Font;
class Graphics;
} // namespace platform

// What the margin reads of its view for one line. Colours are ARGB.
struct LineMarginView
{
    bool marginShown = true;
    float charWidth = 0;
    // Digits of the line numbers (GetLineNumberDigits).
    int32_t digits = 2;
    int32_t lineCount = 1;
    // The line's background colour.
    uint32_t lineBackground = 0xFFFFFFFF;
    // The flags of the line (read as 0 for a line at or past the line count).
    uint32_t flags = 0;
    // The view's text font, for the line numbers.
    const platform::Font* font = nullptr;
    // The colour of a code colour index.
    std::function<uint32_t(int index)> color;
};

// The round marker of a line's flags. Each group present, in the order bookmarks,
// information, warnings, errors, overrides the colours (ARGB) of the groups before it and
// adds to the label: a numbered bookmark its number (without the plain bookmark), "?" for
// information and for warnings, "!" for errors.
struct LineMarker
{
    bool present = false;
    uint32_t background = 0xFF000000;
    uint32_t text = 0xFF000000;
    std::string label;
};
LineMarker GetLineMarker(uint32_t flags, const std::function<uint32_t(int index)>& color);

// The number of the line (index + 1) filled with leading zeros to the digit count.
std::string FormatLineNumber(int32_t line, int32_t digits);

// The decimal digits of the line count, at least 2.
int32_t GetLineNumberDigits(int32_t lineCount);
// In pixels: room for the digits and one more character, and half a character; half a
// character when the margin is hidden.
float GetLineMarginWidth(bool marginShown, float charWidth, int32_t digits);
// Draws the margin of a line into its rectangle.
void DrawLineMargin(platform::Graphics& graphics, const platform::RectF& rect, int32_t line,
                    const LineMarginView& view);
