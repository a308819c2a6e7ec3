#include "engine/RectOps.h"

#include <algorithm>
#include <cmath>

bool IsEmptyRectF(const platform::RectF& rect)
{
    return rect.Width <= kEmptyRectExtent || rect.Height <= kEmptyRectExtent;
}

platform::WindowRect RectFToRect(const platform::RectF& rect)
{
    return platform::WindowRect{static_cast<int32_t>(rect.X), static_cast<int32_t>(rect.Y),
                                static_cast<int32_t>(rect.X + rect.Width),
                                static_cast<int32_t>(rect.Y + rect.Height)};
}

platform::RectF RoundRectF(const platform::RectF& rect)
{
    return platform::RectF{std::round(rect.X), std::round(rect.Y), std::round(rect.Width),
                           std::round(rect.Height)};
}

bool UnionRectF(platform::RectF& result, const platform::RectF& a, const platform::RectF& b)
{
    float left = std::min(a.X, b.X);
    float top = std::min(a.Y, b.Y);
    float right = std::max(a.X + a.Width, b.X + b.Width);
    float bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    result = platform::RectF{left, top, right - left, bottom - top};
    return result.Width > kEmptyRectExtent && result.Height > kEmptyRectExtent;
}

bool OverlapsRectF(const platform::RectF& a, const platform::RectF& b)
{
    return a.X < b.X + b.Width && a.Y < b.Y + b.Height && b.X < a.X + a.Width &&
           b.Y < a.Y + a.Height;
}
