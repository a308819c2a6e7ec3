/*
 * Measures and draws a line of text, making its font anew at each call. Sizes are taken at a fixed
 * scale and returned in grid units, while drawing uses the caller's scale, so a layout built on
 * measured sizes stays the same at every zoom. The rectangle must be set before drawing, because
 * it and the two alignments place the text.
 */
#include "editor/support/graphics/GOSingleLineText.h"

#include "editor/schematic/UiFont.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/TextDrawing.h"

namespace
{

// Texts are laid out in a box this wide (pixels) when measured.
constexpr float kMeasureLayoutWidth = 1000.0f;

} // namespace

CGOSingleLineText::CGOSingleLineText(const std::string& text, int32_t fontRole, float fontSize,
                                     int kind)
    : m_kind(kind), m_text(text), m_fontSize(fontSize), m_fontRole(fontRole)
{
}

platform::SizeF CGOSingleLineText::MeasureSize(platform::Graphics* graphics, float, float)
{
    if (m_text.empty())
        return {0, 0};
    // Without a graphics of the caller's, a one-pixel picture serves for measuring.
    platform::Bitmap scratch(1, 1);
    platform::Graphics own(&scratch);
    platform::Graphics& target = graphics != nullptr ? *graphics : own;
    CSmoothingScope smoothing(target, true);
    // A font size of 1.1 becomes 8.8 pixels here; dividing the box by the same 8 returns grid
    // units.
    const auto font = CreateUiFont(m_fontRole, kMeasureScale * m_fontSize);
    const platform::RectF box = MeasureTextRect(target, m_text, font.get(), kMeasureLayoutWidth);
    return {box.Width / kMeasureScale, box.Height / kMeasureScale};
}

void CGOSingleLineText::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr || m_text.empty())
        return;
    CSmoothingScope smoothing(*graphics, true);
    const auto font = CreateUiFont(m_fontRole, m_fontSize * scale);
    DrawStringInRect(*graphics, GetPixelRect(scale, offset), m_text, font.get(), m_colour,
                     m_horizontal, m_vertical, false);
}
