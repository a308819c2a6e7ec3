/*
 * Draws the title bar of a component: the filled bar first, then the "32" badge unless the title
 * is plain, and the centred text last, so that each lies on top of the bar. Positions are worked
 * out in grid units and multiplied by the scale when drawn. MeasureSize reserves room for the
 * badge, and GetBadgeShift moves the text aside at drawing time when centring would bring it too
 * close.
 */
#include "editor/support/graphics/GOStdPrimitiveTitle.h"

#include "editor/support/TextMeasurer.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"

namespace
{

constexpr int32_t kTitleFontRole = 6;
constexpr float kTitleFontSize = 1.1f;
constexpr int kTitleTextKind = 1;
constexpr float kTitleTextDrop = 0.1f * kTitleFontSize;
// The badge: an ellipse 2 by 1.2 units, 0.2 in from the left and 0.15 down, with "32" in it.
constexpr float kBadgeLeft = 0.2f;
constexpr float kBadgeTop = 0.15f;
constexpr float kBadgeWidth = 2;
constexpr float kBadgeHeight = 1.2f;
constexpr float kBadgeTextSize = 1.1f;
constexpr float kBadgeTextDrop = 0.725f;
constexpr float kBadgeRoom = 3;
constexpr float kBadgeClearance = 2;

} // namespace

CGOStdPrimitiveTitle::CGOStdPrimitiveTitle(const platform::RectF& rect, std::string text,
                                           bool plainTitle)
    : m_text(text, kTitleFontRole, kTitleFontSize, kTitleTextKind), m_plainTitle(plainTitle)
{
    m_text.SetAlignment(1, 1);
    CGOStdPrimitiveTitle::SetRect(rect);
}

bool CGOStdPrimitiveTitle::SetRect(const platform::RectF& rect)
{
    // The height passed in is ignored: a title keeps kHeight whatever rectangle it is given.
    m_rect = {rect.X, rect.Y, rect.Width, kHeight};
    m_text.SetRect({rect.X, rect.Y + kTitleTextDrop, rect.Width, kHeight});
    return true;
}

platform::SizeF CGOStdPrimitiveTitle::MeasureSize(platform::Graphics* graphics, float, float)
{
    ITextMeasurer& measurer = GetTextMeasurer();
    constexpr ITextMeasurer::Font font = ITextMeasurer::Font::kTitle;
    // A text 8 wide asks for 9 when plain and 11 with the badge.
    return {measurer.MeasureTextWidth(graphics, GetText(), font) +
                (m_plainTitle ? 1.0f : kBadgeRoom),
            measurer.MeasureTextHeight(graphics, GetText(), font)};
}

float CGOStdPrimitiveTitle::GetBadgeShift(float textWidth) const
{
    if (m_plainTitle)
        return 0;
    const float slack = m_rect.Width - (textWidth + kBadgeRoom);
    // In a bar 12 wide, a text 8 wide has a slack of 1 and moves by 0.5, from 2 to 2.5, just clear
    // of the badge's end at 2.2. From a slack of 2 on, centring alone already starts the text at
    // 2.5 or further right.
    return slack > 0 && slack < kBadgeClearance ? (kBadgeClearance - slack) / 2 : 0;
}

void CGOStdPrimitiveTitle::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::SolidBrush bar{
        platform::Color(GetSchematicColourByKey("ColorPrimitiveTitleBackground"))};
    FillRoundRect(*graphics, &bar, GetPixelRect(scale, offset), scale, scale, scale, scale);
    float shift = 0;
    if (!m_plainTitle)
    {
        // For a bar at 0, 0 the ellipse spans 0.2 to 2.2 across and 0.15 to 1.35 down, and its
        // text is anchored at 1.2, 0.875.
        const float bx = m_rect.X + kBadgeLeft + offset.X;
        const float by = m_rect.Y + kBadgeTop + offset.Y;
        {
            CSmoothingScope smoothing(*graphics, true);
            const platform::SolidBrush badge{
                platform::Color(GetSchematicColourByKey("ColorPrimitiveTitle32BitBackground"))};
            graphics->FillEllipse(
                &badge,
                platform::RectF{bx * scale, by * scale, kBadgeWidth * scale, kBadgeHeight * scale});
            DrawStringAtPointWithFamily(
                *graphics, {(bx + kBadgeWidth / 2) * scale, (by + kBadgeTextDrop) * scale}, "32",
                "Arial", kBadgeTextSize * scale, platform::FontStyleRegular,
                GetSchematicColourByKey("ColorPrimitiveTitle32BitText"), 1, 1);
        }
        // The width comes back in grid units, so the shift can be added to the offset below,
        // leaving the stored rectangle unchanged.
        shift = GetBadgeShift(m_text.MeasureSize(graphics).Width);
    }
    const uint32_t colour = GetSchematicColourByKey("ColorPrimitiveTitleText");
    if (m_text.GetColour() != colour)
        m_text.SetColour(colour);
    if (m_text.IsVisible())
        m_text.Draw(graphics, scale, {offset.X + shift, offset.Y});
}
