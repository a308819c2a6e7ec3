/*
 * Draws and measures text through the platform's graphics object. Each drawing call first turns
 * its plain integers into a format with alignment and tab stops and its colour into a solid brush,
 * then issues one DrawString. The variants that take a family build a pixel-sized font and pass on
 * to the variant that takes a font, so the checks for a missing font sit in one place for drawing
 * and one for measuring. No state is kept between calls.
 */
#include "primitives/gui/draw/TextDrawing.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"

namespace
{

// Rectangles up to this width or height show no text.
constexpr float kTextRectEpsilon = 1.1920929e-7f;
constexpr int kTabStopFontSizes = 4;
constexpr float kMeasureHeight = 1000000.0f;

// The integers are cast to the enumeration unchecked, so callers must keep them within 0 to 2.
platform::StringFormat AlignedFormat(const platform::Font* font, int horizontal, int vertical)
{
    // Flags of 0 leave wrapping on; DrawStringInRect relies on this and only adds the no-wrap flag
    // when asked.
    platform::StringFormat format(0);
    format.SetAlignment(platform::StringAlignment(horizontal));
    format.SetLineAlignment(platform::StringAlignment(vertical));
    SetTabStopWidth(format, font, kTabStopFontSizes);
    return format;
}

} // namespace

void SetTabStopWidth(platform::StringFormat& format, const platform::Font* font, int count)
{
    // A 12 unit font with a count of 4 gives stops 48 units apart; without a font the width is 0.
    const float width = float(count) * (font != nullptr ? font->GetSize() : 0.0f);
    format.SetTabStops(0, 1, &width);
}

void DrawStringInRect(platform::Graphics& graphics, const platform::RectF& rect,
                      const std::string& text, const platform::Font* font, uint32_t argb,
                      int horizontal, int vertical, bool wrap)
{
    // The comparisons are negated so that a NaN width or height also ends here, which a plain "<="
    // test would let through.
    if (!(rect.Width > kTextRectEpsilon) || !(rect.Height > kTextRectEpsilon) || text.empty() ||
        font == nullptr)
        return;
    platform::StringFormat format = AlignedFormat(font, horizontal, vertical);
    if (!wrap)
        format.SetFormatFlags(platform::StringFormatFlagsNoWrap);
    const platform::SolidBrush brush{platform::Color(argb)};
    graphics.DrawString(text, font, rect, &format, &brush);
}

void DrawStringAtPoint(platform::Graphics& graphics, const platform::PointF& point,
                       const std::string& text, const platform::Font* font, uint32_t argb,
                       int horizontal, int vertical)
{
    // Unlike the rectangle variant, this one does not stop at an empty text.
    if (font == nullptr)
        return;
    const platform::StringFormat format = AlignedFormat(font, horizontal, vertical);
    const platform::SolidBrush brush{platform::Color(argb)};
    graphics.DrawString(text, font, point, &format, &brush);
}

void DrawStringAtPointWithFamily(platform::Graphics& graphics, const platform::PointF& point,
                                 const std::string& text, const std::string& familyName,
                                 float pixelSize, int32_t style, uint32_t argb, int horizontal,
                                 int vertical)
{
    // The font is owned here and must outlive the call below, which borrows it as a raw pointer.
    const std::unique_ptr<platform::Font> font = CreateGdipFont(familyName, pixelSize, style);
    DrawStringAtPoint(graphics, point, text, font.get(), argb, horizontal, vertical);
}

platform::RectF MeasureTextRect(platform::Graphics& graphics, const std::string& text,
                                const platform::Font* font, float width)
{
    platform::RectF bounds;
    // The font is tested before the measuring call. That call passes no format, so the alignment
    // and tab stops used for drawing have no part in the result.
    if (font == nullptr ||
        graphics.MeasureString(text, font, platform::RectF{0, 0, width, kMeasureHeight}, nullptr,
                               &bounds) != platform::Ok)
        return {};
    return bounds;
}

platform::RectF MeasureTextRectWithFamily(platform::Graphics& graphics, const std::string& text,
                                          const platform::FontFamily& family, float pixelSize,
                                          int32_t style, float width)
{
    const platform::Font font(&family, pixelSize, style, platform::Unit::Pixel);
    return MeasureTextRect(graphics, text, &font, width);
}

platform::RectF MeasureTextRectWithFamilyName(platform::Graphics& graphics, const std::string& text,
                                              const std::string& familyName, float pixelSize,
                                              int32_t style, float width)
{
    const platform::FontFamily family(familyName);
    return MeasureTextRectWithFamily(graphics, text, family, pixelSize, style, width);
}

std::unique_ptr<platform::Font> CreateGdipFont(const std::string& familyName, float pixelSize,
                                               int32_t style)
{
    const platform::FontFamily family(familyName);
    return std::make_unique<platform::Font>(&family, pixelSize, style, platform::Unit::Pixel);
}

std::vector<std::string> EnumerateFontFamilyNames()
{
    return platform::FontFamily::GetInstalledFamilyNames();
}
