#pragma once
// The gradient brushes of paint tools: they keep what the drawing layer's brushes cannot give
// back (the angle of a linear gradient, the path or points of a path gradient), so that a
// paint tool can save them.

#include "platform/draw/GradientBrush.h"
#include "platform/draw/GraphicsPath.h"

#include <memory>
#include <vector>

class CPtLinearGradientBrush : public platform::LinearGradientBrush
{
public:
    // Colour lines across the angle (degrees), ends on the rectangle's corners, wrap mode Tile.
    CPtLinearGradientBrush(const platform::RectF& rect, platform::Color color1,
                           platform::Color color2, float angle, bool isAngleScalable);
    std::unique_ptr<platform::Brush> Clone() const override;
    float GetAngle() const { return m_angle; }

private:
    float m_angle;
};

class CPtPathGradientBrush : public platform::PathGradientBrush
{
public:
    // Keeps a copy of the path.
    explicit CPtPathGradientBrush(const platform::GraphicsPath* path);
    // Keeps a copy of the points.
    CPtPathGradientBrush(const platform::PointF* points, int count, platform::WrapMode wrapMode);
    CPtPathGradientBrush(const CPtPathGradientBrush& other);
    CPtPathGradientBrush& operator=(const CPtPathGradientBrush&) = delete;
    std::unique_ptr<platform::Brush> Clone() const override;

    // The path it was made from, or none.
    const platform::GraphicsPath* GetSourcePath() const { return m_path.get(); }
    // The points it was made from; empty when it was made from a path.
    const std::vector<platform::PointF>& GetSourcePoints() const { return m_points; }

private:
    std::unique_ptr<platform::GraphicsPath> m_path;
    std::vector<platform::PointF> m_points;
};
