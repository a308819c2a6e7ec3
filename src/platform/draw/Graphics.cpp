#include "platform/draw/Graphics.h"

#include <algorithm>

namespace platform
{

RectF IntersectRects(const RectF& a, const RectF& b)
{
    float left = std::max(a.X, b.X);
    float top = std::max(a.Y, b.Y);
    float right = std::min(a.X + a.Width, b.X + b.Width);
    float bottom = std::min(a.Y + a.Height, b.Y + b.Height);
    return {left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
}

void Graphics::IntersectClip(const RectF& rect)
{
    SetClip(m_clipped ? IntersectRects(m_clip, rect) : rect);
}

} // namespace platform
