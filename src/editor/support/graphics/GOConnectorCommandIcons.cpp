/*
 * Draws each icon as strokes that fill the object's rectangle after GetPixelRect has applied scale
 * and offset. Line widths are derived from the resulting pixel height, so they grow with the icon.
 * The line colour is read at each draw and has to be set beforehand; a null graphics draws
 * nothing.
 */
#include "editor/support/graphics/GOConnectorCommandIcons.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"

#include <algorithm>

namespace
{

// A pen of the colour whose width is the height divided by the divisor, at least a pixel.
platform::Pen IconPen(uint32_t colour, float height, float divisor)
{
    // A height of 36 with divisor 12 gives 3 pixels; a height of 8 with divisor 16 gives 0.5,
    // which is raised to 1.
    return platform::Pen(platform::Color(colour), std::max(height / divisor, 1.0f));
}

} // namespace

void CGOIconAddConnector::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    const platform::Pen pen = IconPen(m_lineColour, r.Height, 12);
    graphics->DrawLine(&pen, r.X, r.Y + r.Height / 2, r.X + r.Width, r.Y + r.Height / 2);
    graphics->DrawLine(&pen, r.X + r.Width / 2, r.Y, r.X + r.Width / 2, r.Y + r.Height);
}

void CGOIconRemoveConnector::Draw(platform::Graphics* graphics, float scale,
                                  platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    const platform::Pen pen = IconPen(m_lineColour, r.Height, 16);
    graphics->DrawLine(&pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
    graphics->DrawLine(&pen, r.X, r.Y + r.Height, r.X + r.Width, r.Y);
}

void CGOIconRenameConnector::Draw(platform::Graphics* graphics, float scale,
                                  platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    platform::Pen pen = IconPen(m_lineColour, r.Height, 16);
    // Bevelled joins cut the sharp corners off, where mitred ones could run out past the
    // rectangle.
    pen.SetLineJoin(platform::LineJoin::Bevel);
    // The half-pixel nudges keep the diagonal's ends inside the stems.
    const platform::PointF letter[] = {{r.X, r.Y + r.Height},
                                       {r.X, r.Y + 0.5f},
                                       {r.X + r.Width, r.Y + r.Height - 0.5f},
                                       {r.X + r.Width, r.Y}};
    // The points run bottom left, top left, bottom right, top right, and DrawLines leaves the
    // figure open, so no stroke joins the last to the first.
    graphics->DrawLines(&pen, letter, 4);
}

void CGOIconMoveConnector::Draw(platform::Graphics* graphics, float scale, platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const platform::RectF r = GetPixelRect(scale, offset);
    // Y grows downwards, so the apex of an up arrow lies at r.Y and its base at r.Y + r.Height.
    // Any direction other than kUp is drawn as down.
    const bool up = m_direction == kUp;
    const float apexY = up ? r.Y : r.Y + r.Height;
    const float baseY = up ? r.Y + r.Height : r.Y;
    const platform::PointF triangle[] = {
        {r.X + r.Width / 2, apexY}, {r.X + r.Width, baseY}, {r.X, baseY}};
    platform::GraphicsPath path;
    path.AddPolygon(triangle, 3);
    // The top byte is alpha. The default 0x00ffffff has alpha 0, so the triangle is only outlined
    // until a fill colour is set.
    if ((m_fillColour >> 24) != 0)
    {
        const platform::SolidBrush fill{platform::Color(m_fillColour)};
        graphics->FillPath(&fill, &path);
    }
    // The outline comes after the fill, which would otherwise cover the inner half of the stroke.
    platform::Pen pen = IconPen(m_lineColour, r.Height, 16);
    pen.SetLineJoin(platform::LineJoin::Bevel);
    graphics->DrawPath(&pen, &path);
}
