#pragma once
// Base of the editor's graphics objects: a visible flag and a rectangle in grid units,
// relative to an origin the owner chooses. Drawing takes a scale (pixels per grid unit) and an
// offset (grid units): the rectangle lands on ((x + offset x) scale, (y + offset y) scale,
// width scale, height scale). Drawing never throws; a failing drawing call leaves its status
// in the graphics.

#include "platform/draw/Geometry.h"

class CGraphicsObj
{
public:
    virtual ~CGraphicsObj() = default;
    // The class's kind code; 0 for the base.
    virtual int GetKind() const { return 0; }
    // Stores the flag; true when it changed.
    virtual bool SetVisible(bool visible);
    virtual bool IsVisible() const { return m_visible; }
    // Stores the rectangle; true when any of its four values differed.
    virtual bool SetRect(const platform::RectF& rect);
    virtual platform::RectF GetRect() const { return m_rect; }
    // The size the object needs, in grid units; the stored width and height by default.
    virtual platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                        float = 0);
    virtual void Draw(platform::Graphics* graphics, float zoom, platform::PointF position) = 0;
    // The object itself when IsVisible (as overridden) and the point lies in its rectangle
    // (left and top edges inside, right and bottom outside), else null.
    virtual CGraphicsObj* HitTest(platform::PointF point);

protected:
    // The rectangle moved by the offset and scaled, position included, in pixels.
    platform::RectF GetPixelRect(float scale, platform::PointF offset) const;

    bool m_visible = true;
    platform::RectF m_rect;
};
