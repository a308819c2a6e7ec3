/*
 * Measures a text, places a rounded box around it and paints box and text in the style table's
 * colours. Both public functions build the same font and go through LayoutCaption, so the layout a
 * caller asks for is the one that gets drawn. Positions and widths come in grid units and are
 * multiplied by scale; the layout is in pixels.
 */
#include "editor/schematic/ComponentCaption.h"

#include "editor/schematic/UiFont.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr UiFontFace kCaptionFace{"Arial", "Arial", platform::FontStyleRegular};
// The font size in pixels per grid unit; the box's margin and height in units of the text's
// measured height.
constexpr float kCaptionFontScale = 1.1f;
constexpr float kCaptionMargin = 0.3f;
constexpr float kCaptionHeight = 1.4f;
// The text is measured in a layout this wide, in pixels.
constexpr float kMeasureWidth = 1000;
// Tall enough that text wrapped at the measuring width keeps its full height.
constexpr float kMeasureHeight = 1000000;

CaptionLayout LayoutCaption(const platform::Graphics& graphics, const std::string& text,
                            const platform::Font& font, platform::PointF position, float width,
                            float scale)
{
    platform::RectF measured;
    graphics.MeasureString(text, &font, platform::RectF(0, 0, kMeasureWidth, kMeasureHeight),
                           nullptr, &measured);
    float originX = position.X * scale;
    const float originY = position.Y * scale;
    // A caption wider than its component is centred over it.
    const float excess = measured.Width - width * scale;
    // A text 120 pixels wide over a component of 10 units at scale 8 exceeds it by 40 and moves 20
    // to the left. A narrower one keeps the component's left edge.
    if (excess > 0)
        originX -= excess / 2;

    CaptionLayout layout;
    layout.fontSize = font.GetSize();
    // The box reaches a margin beyond the text on the left, the top and the right, and a third
    // of that below it.
    const float margin = kCaptionMargin * measured.Height;
    // For a measured height of 20 the margin is 6 and the box 28 high: 6 above the text, 20 for it
    // and 2 below.
    layout.box = platform::RectF(measured.X + originX, originY + measured.Y - margin,
                                 measured.Width + 2 * margin, kCaptionHeight * measured.Height);
    // Rounded so that the text starts on a whole pixel; the box itself may lie between pixels.
    layout.textOrigin =
        platform::PointF(std::round(layout.box.X + margin), std::round(layout.box.Y + margin));
    return layout;
}

} // namespace

CaptionLayout LayoutComponentCaption(const platform::Graphics& graphics, const std::string& text,
                                     platform::PointF position, float width, float scale)
{
    // Face and size must match those in DrawComponentCaption, or the box returned here differs
    // from the painted one.
    const auto font = CreateUiFont(kCaptionFace, kCaptionFontScale * scale);
    return LayoutCaption(graphics, text, *font, position, width, scale);
}

void DrawComponentCaption(platform::Graphics* graphics, const std::string& text,
                          platform::PointF position, float width, float scale)
{
    if (graphics == nullptr || text.empty())
        return;
    const auto font = CreateUiFont(kCaptionFace, kCaptionFontScale * scale);
    if (font == nullptr)
        return;
    const CaptionLayout layout = LayoutCaption(*graphics, text, *font, position, width, scale);

    platform::GraphicsPath outline;
    AddRoundRectToPath(outline, layout.box,
                       GetSchematicSetting(kStyleCaptionCorner)->floatValue * scale, -1, -1, -1);
    // The angle of 90 degrees runs the gradient down the box, from the first background colour at
    // the top to the second.
    platform::LinearGradientBrush fill(
        layout.box, platform::Color(GetSchematicSetting(kStyleCaptionBackground1)->colour),
        platform::Color(GetSchematicSetting(kStyleCaptionBackground2)->colour), 90.0f, false);
    fill.SetWrapMode(platform::WrapMode::Tile);
    // Filled before the border is drawn, as the fill would otherwise cover the inner half of the
    // stroke.
    graphics->FillPath(&fill, &outline);
    const platform::Pen border(platform::Color(GetSchematicSetting(kStyleCaptionBorder)->colour),
                               GetSchematicSetting(kStyleCaptionBorderWidth)->floatValue * scale);
    graphics->DrawPath(&border, &outline);

    platform::StringFormat format;
    // Near alignment both ways makes textOrigin the top left corner of the text.
    format.SetAlignment(platform::StringAlignment::Near);
    format.SetLineAlignment(platform::StringAlignment::Near);
    // Tabs stand four font sizes apart: at scale 10 the font is 11 pixels and a tab 44.
    const float tabStop = 4 * layout.fontSize;
    format.SetTabStops(0, 1, &tabStop);
    const platform::SolidBrush textBrush(
        platform::Color(GetSchematicSetting(kStyleCaptionText)->colour));
    graphics->DrawString(text, font.get(), layout.textOrigin, &format, &textBrush);
}
