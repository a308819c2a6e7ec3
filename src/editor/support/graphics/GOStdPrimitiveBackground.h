#pragma once
// Body of a component of the standard look.

#include "editor/support/graphics/GOPrimitiveElement.h"

class CGOStdPrimitiveBackground : public CGOPrimitiveBackground
{
public:
    static constexpr int kKind = 2001;

    explicit CGOStdPrimitiveBackground(const platform::RectF& rect) { m_rect = rect; }
    int GetKind() const override { return kKind; }
    // A box with round corners of one grid unit, and the property icon's tab.
    void AddShapeToPath(platform::GraphicsPath& path, float scale,
                        platform::PointF offset) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

protected:
    BackgroundLook GetLook() const override;
};
