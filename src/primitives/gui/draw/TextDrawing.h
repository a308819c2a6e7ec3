#pragma once
// Text drawn and measured with alignment (0 near, 1 centre, 2 far), wrapping and tab stops,
// and fonts made by family name in pixel sizes. Texts are the system's 8-bit strings. A font
// that is missing or unavailable makes the call draw or measure nothing.

#include "platform/draw/Font.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Graphics;
class StringFormat;
} // namespace platform

// One tab stop every count x the font's size, the first at 0.
void SetTabStopWidth(platform::StringFormat& format, const platform::Font* font, int count);
// In the rectangle with tab stops of 4 font sizes; nothing for a rectangle whose width or
// height is not above the float epsilon, for an empty text or without a font.
void DrawStringInRect(platform::Graphics& graphics, const platform::RectF& rect,
                      const std::string& text, const platform::Font* font, uint32_t argb,
                      int horizontal, int vertical, bool wrap);
// Placed by the alignments around the point (centre centres the text on it).
void DrawStringAtPoint(platform::Graphics& graphics, const platform::PointF& point,
                       const std::string& text, const platform::Font* font, uint32_t argb,
                       int horizontal, int vertical);
void DrawStringAtPointWithFamily(platform::Graphics& graphics, const platform::PointF& point,
                                 const std::string& text, const std::string& familyName,
                                 float pixelSize, int32_t style, uint32_t argb, int horizontal,
                                 int vertical);
// The bounds of the whole text laid out in (0, 0, width, 1000000) with no format; zero
// without a font or when measuring fails.
platform::RectF MeasureTextRect(platform::Graphics& graphics, const std::string& text,
                                const platform::Font* font, float width);
platform::RectF MeasureTextRectWithFamily(platform::Graphics& graphics, const std::string& text,
                                          const platform::FontFamily& family, float pixelSize,
                                          int32_t style, float width);
platform::RectF MeasureTextRectWithFamilyName(platform::Graphics& graphics, const std::string& text,
                                              const std::string& familyName, float pixelSize,
                                              int32_t style, float width);
// A font of the family in pixel units; the caller's.
std::unique_ptr<platform::Font> CreateGdipFont(const std::string& familyName, float pixelSize,
                                               int32_t style);
// Every family of the installed fonts, in the order the font layer lists them.
std::vector<std::string> EnumerateFontFamilyNames();
