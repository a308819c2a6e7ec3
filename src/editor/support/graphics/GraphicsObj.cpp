/*
 * Default state handling for drawable objects: the setters store the new value even when it is
 * equal and report whether it differed.
 */
#include "editor/support/graphics/GraphicsObj.h"

bool CGraphicsObj::SetVisible(bool visible)
{
    bool changed = visible != m_visible;
    m_visible = visible;
    return changed;
}

bool CGraphicsObj::SetRect(const platform::RectF& rect)
{
    bool changed = !(rect == m_rect);
    m_rect = rect;
    return changed;
}

platform::SizeF CGraphicsObj::MeasureSize(platform::Graphics*, float, float)
{
    return {m_rect.Width, m_rect.Height};
}

CGraphicsObj* CGraphicsObj::HitTest(platform::PointF point)
{
    // Through IsVisible: objects whose visibility follows their model are not hit while hidden.
    return IsVisible() && m_rect.Contains(point) ? this : nullptr;
}

// The offset is added before scaling, so x 3 with offset 2 at scale 10 lands on pixel 50; width
// and height ignore the offset.
platform::RectF CGraphicsObj::GetPixelRect(float scale, platform::PointF offset) const
{
    return {(m_rect.X + offset.X) * scale, (m_rect.Y + offset.Y) * scale, m_rect.Width * scale,
            m_rect.Height * scale};
}
