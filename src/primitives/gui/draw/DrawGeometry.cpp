/*
 * Computes placements, unions, bounds, hits and scalings for rectangles and points given as a
 * corner plus a size. The integer and float versions of union and normalizing share one template
 * each, so a change there affects both. Functions taking a non-const reference change their
 * argument in place, and the others return a new value. Nothing here normalizes its input by
 * itself, so callers with negative sizes need NormalizeRectF or NormalizeRectI first.
 */
#include "primitives/gui/draw/DrawGeometry.h"

#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace
{

// Works on one axis, so AlignRectInRect calls it once for X and once for Y. With start 10, outer
// extent 100 and extent 40, code 0 gives 10, code 2 gives 70 and any other code 40. An extent
// larger than the outer one sticks out at the start for code 2 and equally at both ends when
// centred.
float AlignedStart(float start, float outerExtent, float extent, int code)
{
    if (code == 0)
        return start;
    if (code == 2)
        return start + outerExtent - extent;
    return start + (outerExtent - extent) * 0.5f;
}

template <typename Rect> Rect UnionRects(const Rect& a, const Rect& b)
{
    if (a.Width == 0 && a.Height == 0)
        return b;
    if (b.Width == 0 && b.Height == 0)
        return a;
    const auto left = std::min(a.X, b.X);
    const auto top = std::min(a.Y, b.Y);
    const auto right = std::max(a.X + a.Width, b.X + b.Width);
    const auto bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    return Rect{left, top, right - left, bottom - top};
}

template <typename Rect> void NormalizeRect(Rect& rect)
{
    if (rect.Width < 0)
    {
        // The corner moves while the width is still negative: X 10 with width -4 becomes X 6 with
        // width 4, the same span.
        rect.X += rect.Width;
        rect.Width = -rect.Width;
    }
    if (rect.Height < 0)
    {
        rect.Y += rect.Height;
        rect.Height = -rect.Height;
    }
}

} // namespace

platform::RectF AlignRectInRect(const platform::RectF& size, const platform::RectF& outer,
                                int horizontal, int vertical)
{
    return platform::RectF{AlignedStart(outer.X, outer.Width, size.Width, horizontal),
                           AlignedStart(outer.Y, outer.Height, size.Height, vertical), size.Width,
                           size.Height};
}

platform::RectF UnionRectF(const platform::RectF& a, const platform::RectF& b)
{
    return UnionRects(a, b);
}

platform::Rect UnionRectI(const platform::Rect& a, const platform::Rect& b)
{
    return UnionRects(a, b);
}

void NormalizeRectF(platform::RectF& rect)
{
    NormalizeRect(rect);
}

void NormalizeRectI(platform::Rect& rect)
{
    NormalizeRect(rect);
}

void ExtendRectToPoint(platform::RectF& rect, const platform::PointF& point)
{
    // The new corner is kept in locals because the old X and Y are still needed for the right and
    // bottom edges.
    const float left = std::min(rect.X, point.X);
    const float top = std::min(rect.Y, point.Y);
    rect.Width = std::max(rect.X + rect.Width, point.X) - left;
    rect.Height = std::max(rect.Y + rect.Height, point.Y) - top;
    rect.X = left;
    rect.Y = top;
}

platform::RectF BoundingRectOfPoints(const std::vector<platform::PointF>& points)
{
    if (points.empty())
        return {};
    // Starts at the first point, not at a zero rectangle, which ExtendRectToPoint would treat as
    // the origin and include.
    platform::RectF bounds{points[0].X, points[0].Y, 0, 0};
    for (size_t i = 1; i < points.size(); ++i)
        ExtendRectToPoint(bounds, points[i]);
    return bounds;
}

bool PointInPolygon(const platform::PointF& point, const std::vector<platform::PointF>& polygon)
{
    if (polygon.size() < 3)
        return false;
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const platform::PointF& a = polygon[i];
        const platform::PointF& b = polygon[j];
        // An edge counts only if its ends lie on different sides of the point's Y, so a horizontal
        // edge is skipped and the division never has a zero divisor. The strict comparison on both
        // ends makes a vertex shared by two edges count consistently.
        if ((point.Y < a.Y) != (point.Y < b.Y) &&
            point.X < (point.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}

platform::PointF ScalePointF(const platform::PointF& point, float factor)
{
    return platform::PointF{point.X * factor, point.Y * factor};
}

void ScalePointsF(std::vector<platform::PointF>& points, float factor)
{
    for (platform::PointF& point : points)
        point = ScalePointF(point, factor);
}

platform::RectF ScaleRectF(const platform::RectF& rect, float factor, bool scalePosition)
{
    platform::RectF scaled{rect.X, rect.Y, rect.Width * factor, rect.Height * factor};
    if (scalePosition)
    {
        scaled.X *= factor;
        scaled.Y *= factor;
    }
    return scaled;
}

platform::WindowRect GetClientRectSafe(const platform::Window* window)
{
    return window != nullptr ? window->GetClientRect() : platform::WindowRect{};
}

platform::RectF InflateRectF(const platform::RectF& rect, float by)
{
    return {rect.X - by, rect.Y - by, rect.Width + 2 * by, rect.Height + 2 * by};
}

platform::RectF RoundRectOut(const platform::RectF& rect)
{
    const float left = std::floor(rect.X);
    const float top = std::floor(rect.Y);
    // The far edges are rounded before the corner is subtracted: X 1.5 with width 2 spans 1.5 to
    // 3.5 and becomes 1 to 4, width 3, where rounding the width alone would leave 2 and cut the
    // end off.
    return {left, top, std::ceil(rect.X + rect.Width) - left,
            std::ceil(rect.Y + rect.Height) - top};
}
