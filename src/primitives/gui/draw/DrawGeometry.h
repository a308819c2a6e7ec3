#pragma once
// Rectangle, point and polygon geometry of the drawing code. Alignment codes are string
// alignments: 0 near, 1 centre, 2 far.

#include "platform/draw/Geometry.h"
#include "platform/draw/RectI.h"
#include "platform/ui/WindowTypes.h"

#include <vector>

namespace platform
{
class Window;
}

// A rectangle of the size's width and height placed in the outer one: at its near edge for
// 0, its far edge for 2, centred for any other code.
platform::RectF AlignRectInRect(const platform::RectF& size, const platform::RectF& outer,
                                int horizontal, int vertical);
// The smallest rectangle holding both; a rectangle whose width and height are both 0 is
// ignored (one zero dimension alone does not make it empty).
platform::RectF UnionRectF(const platform::RectF& a, const platform::RectF& b);
platform::Rect UnionRectI(const platform::Rect& a, const platform::Rect& b);
// A negative width or height made positive, the rectangle staying where it was.
void NormalizeRectF(platform::RectF& rect);
void NormalizeRectI(platform::Rect& rect);
// Grows the rectangle to hold the point.
void ExtendRectToPoint(platform::RectF& rect, const platform::PointF& point);
// Zero for no points.
platform::RectF BoundingRectOfPoints(const std::vector<platform::PointF>& points);
// Even-odd rule; false for fewer than three points. Left edges count as inside, right edges
// as outside.
bool PointInPolygon(const platform::PointF& point, const std::vector<platform::PointF>& polygon);
platform::PointF ScalePointF(const platform::PointF& point, float factor);
void ScalePointsF(std::vector<platform::PointF>& points, float factor);
// The size times the factor, and the position too when scalePosition is set.
platform::RectF ScaleRectF(const platform::RectF& rect, float factor, bool scalePosition);
// The rectangle grown by the amount on every side.
platform::RectF InflateRectF(const platform::RectF& rect, float by);
// The smallest rectangle of whole pixels that holds the rectangle.
platform::RectF RoundRectOut(const platform::RectF& rect);
// The window's client rectangle; zero without a window.
platform::WindowRect GetClientRectSafe(const platform::Window* window);
