#pragma once
// A drawing target. So far it holds what the panel relays of the component graph use: the
// clip rectangle, in the target's pixels, that drawing is cut to.

#include "platform/draw/Geometry.h"

namespace platform
{

class Brush;

class Graphics
{
public:
    Graphics() = default;
    virtual ~Graphics() = default;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The current clip; false while drawing is not clipped.
    bool GetClip(RectF& clip) const
    {
        clip = m_clip;
        return m_clipped;
    }
    void SetClip(const RectF& clip)
    {
        m_clip = clip;
        m_clipped = true;
    }
    void ResetClip() { m_clipped = false; }
    // Narrows the clip to its intersection with the rectangle.
    void IntersectClip(const RectF& rect);
    // Fills the polygon through the points (pixels). Targets that paint override it; the
    // base records nothing.
    virtual void FillPolygon(const Brush& brush, const PointF* points, int count)
    {
        (void)brush;
        (void)points;
        (void)count;
    }

private:
    RectF m_clip;
    bool m_clipped = false;
};

// The intersection of two rectangles; zero width or height when they do not overlap.
RectF IntersectRects(const RectF& a, const RectF& b);

} // namespace platform
