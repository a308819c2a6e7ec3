/*
 * Builds rounded rectangles and block arrows as closed figures and draws or fills them, and clears
 * areas to transparent. The two Add functions hold the geometry and append to the caller's path,
 * so several shapes can share one path. The draw and fill helpers wrap them with a temporary path
 * that lives until the graphics call returns. The variants with a square bottom-left corner only
 * fix the diameters they pass on.
 */
#include "primitives/gui/draw/DrawShapes.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"

#include <algorithm>

namespace
{

// A corner is an arc only above this diameter, so a diameter of 1 gives a square corner.
constexpr float kSquareCornerLimit = 1.0f;

platform::GraphicsPath RoundRectPath(const platform::RectF& rect, float topLeft, float topRight,
                                     float bottomRight, float bottomLeft)
{
    platform::GraphicsPath path(platform::FillMode::Alternate);
    AddRoundRectToPath(path, rect, topLeft, topRight, bottomRight, bottomLeft);
    return path;
}

} // namespace

void AddRoundRectToPath(platform::GraphicsPath& path, const platform::RectF& rect, float topLeft,
                        float topRight, float bottomRight, float bottomLeft)
{
    float d[4] = {topLeft, topRight, bottomRight, bottomLeft};
    // Runs in corner order so that a value carries on through several negatives: 8, -1, -1, 0
    // becomes 8, 8, 8, 0. It must come before the cut below, which would turn the negatives into
    // 0.
    for (int i = 1; i < 4; ++i)
        if (d[i] < 0)
            d[i] = d[i - 1];
    const float x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
    // With no diameter above the smaller side, two arcs on one side cannot overlap: in a 10 by 6
    // rectangle a diameter of 20 becomes 6. A negative width or height gives 0.
    for (float& diameter : d)
        diameter = std::max(0.0f, std::min({diameter, h, w}));
    const float right = x + w, bottom = y + h;
    path.StartFigure();
    // The corners follow clockwise, each arc sweeping 90 degrees from the end of one side to the
    // start of the next. A square corner instead adds the side that leads up to it, starting where
    // the previous corner ended. The path joins consecutive pieces with straight lines, so the
    // order of the four blocks matters.
    if (d[0] > kSquareCornerLimit)
        path.AddArc(x, y, d[0], d[0], 180, 90);
    else
        path.AddLine(x, bottom - d[3], x, y);
    if (d[1] > kSquareCornerLimit)
        path.AddArc(right - d[1], y, d[1], d[1], 270, 90);
    else
        path.AddLine(x + d[0], y, right, y);
    if (d[2] > kSquareCornerLimit)
        path.AddArc(right - d[2], bottom - d[2], d[2], d[2], 0, 90);
    else
        path.AddLine(right, y + d[1], right, bottom);
    if (d[3] > kSquareCornerLimit)
        path.AddArc(x, bottom - d[3], d[3], d[3], 90, 90);
    else
        path.AddLine(right - d[2], bottom, x, bottom);
    path.CloseFigure();
}

void DrawRoundRect(platform::Graphics& graphics, const platform::Pen* pen,
                   const platform::RectF& rect, float topLeft, float topRight, float bottomRight,
                   float bottomLeft)
{
    const platform::GraphicsPath path =
        RoundRectPath(rect, topLeft, topRight, bottomRight, bottomLeft);
    graphics.DrawPath(pen, &path);
}

void FillRoundRect(platform::Graphics& graphics, const platform::Brush* brush,
                   const platform::RectF& rect, float topLeft, float topRight, float bottomRight,
                   float bottomLeft)
{
    const platform::GraphicsPath path =
        RoundRectPath(rect, topLeft, topRight, bottomRight, bottomLeft);
    graphics.FillPath(brush, &path);
}

void DrawRoundRectSquareBottomLeft(platform::Graphics& graphics, const platform::Pen* pen,
                                   const platform::RectF& rect, float diameter)
{
    // The last diameter has to be 0, since a negative one would take over the bottom-right
    // diameter.
    DrawRoundRect(graphics, pen, rect, diameter, diameter, diameter, 0);
}

void FillRoundRectSquareBottomLeft(platform::Graphics& graphics, const platform::Brush* brush,
                                   const platform::RectF& rect, float diameter)
{
    FillRoundRect(graphics, brush, rect, diameter, diameter, diameter, 0);
}

void AddArrowToPath(platform::GraphicsPath& path, const platform::RectF& rect, int direction,
                    float head, float shaft)
{
    const float w = rect.Width, h = rect.Height;
    const float a = head, b = shaft;
    // The outline runs from one shaft corner around the head to the other, relative to the
    // rectangle's corner. Pointing right in 100 by 40 with head 0.3 and shaft 0.5, the shaft spans
    // y 10 to 30, the head begins at x 70 and the tip is at (100, 20).
    platform::PointF points[7];
    if (direction == kArrowLeft || direction == kArrowRight)
    {
        // Built pointing right.
        points[0] = {0, (1 - b) * h / 2};
        points[1] = {(1 - a) * w, (1 - b) * h / 2};
        points[2] = {(1 - a) * w, 0};
        points[3] = {w, h / 2};
        points[4] = {(1 - a) * w, h};
        points[5] = {(1 - a) * w, (1 + b) * h / 2};
        points[6] = {0, (1 + b) * h / 2};
    }
    else
    {
        // Built pointing down.
        points[0] = {(1 - b) * w / 2, 0};
        points[1] = {(1 - b) * w / 2, (1 - a) * h};
        points[2] = {0, (1 - a) * h};
        points[3] = {w / 2, h};
        points[4] = {w, (1 - a) * h};
        points[5] = {(1 + b) * w / 2, (1 - a) * h};
        points[6] = {(1 + b) * w / 2, 0};
    }
    // Left and up are right and down turned half a turn.
    const bool turned = direction == kArrowLeft || direction == kArrowUp;
    // The half turn maps (x, y) to (w - x, h - y) before the rectangle's position is added, so the
    // right arrow's tip (w, h / 2) lands on the left edge at (0, h / 2).
    for (platform::PointF& point : points)
        point = turned ? platform::PointF{rect.X + w - point.X, rect.Y + h - point.Y}
                       : platform::PointF{rect.X + point.X, rect.Y + point.Y};
    path.StartFigure();
    path.AddLines(points, 7);
    path.CloseFigure();
}

void FillArrow(platform::Graphics& graphics, const platform::Brush* brush,
               const platform::RectF& rect, int direction, float head, float shaft)
{
    platform::GraphicsPath path(platform::FillMode::Alternate);
    AddArrowToPath(path, rect, direction, head, shaft);
    graphics.FillPath(brush, &path);
}

void ClearRectTransparent(platform::Graphics& graphics, const platform::RectF& rect)
{
    const platform::CompositingMode saved = graphics.GetCompositingMode();
    // SourceCopy writes the colour together with its alpha of 0; blending such a colour over the
    // pixels would leave them as they were. The saved mode goes back afterwards so later drawing
    // blends as before.
    graphics.SetCompositingMode(platform::CompositingMode::SourceCopy);
    const platform::SolidBrush transparent(platform::Color(0x00FFFFFFu));
    graphics.FillRectangle(&transparent, rect);
    graphics.SetCompositingMode(saved);
}
