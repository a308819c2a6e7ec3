/*
 * Stateless tests and conversions for floating-point rectangles held as a corner and an extent.
 */
#include "engine/RectOps.h"

#include <cmath>

bool IsEmptyRectF(const platform::RectF& rect)
{
    // One flat side is enough, and negative extents count as empty too.
    return rect.Width <= kEmptyRectExtent || rect.Height <= kEmptyRectExtent;
}

platform::WindowRect RectFToRect(const platform::RectF& rect)
{
    // The sum is truncated, not its parts: x 0.6 with width 0.6 gives left 0 and right 1.
    return platform::WindowRect{static_cast<int32_t>(rect.X), static_cast<int32_t>(rect.Y),
                                static_cast<int32_t>(rect.X + rect.Width),
                                static_cast<int32_t>(rect.Y + rect.Height)};
}

platform::RectF RoundRectF(const platform::RectF& rect)
{
    return platform::RectF{std::round(rect.X), std::round(rect.Y), std::round(rect.Width),
                           std::round(rect.Height)};
}

bool OverlapsRectF(const platform::RectF& a, const platform::RectF& b)
{
    return a.X < b.X + b.Width && a.Y < b.Y + b.Height && b.X < a.X + a.Width &&
           b.Y < a.Y + a.Height;
}
