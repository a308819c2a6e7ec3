/*
 * Builds and clones gradient brushes that remember the input they were made from. CPaintTool
 * clones through the base pointer, so Clone must return the same class with that input for a later
 * save.
 */
#include "primitives/gui/draw/PtGradientBrushes.h"

CPtLinearGradientBrush::CPtLinearGradientBrush(const platform::RectF& rect, platform::Color color1,
                                               platform::Color color2, float angle,
                                               bool isAngleScalable)
    : LinearGradientBrush(rect, color1, color2, angle, isAngleScalable), m_angle(angle)
{
    SetWrapMode(platform::WrapMode::Tile);
}

std::unique_ptr<platform::Brush> CPtLinearGradientBrush::Clone() const
{
    return std::make_unique<CPtLinearGradientBrush>(*this);
}

CPtPathGradientBrush::CPtPathGradientBrush(const platform::GraphicsPath* path)
    : PathGradientBrush(path), m_path(path != nullptr ? path->Clone() : nullptr)
{
}

CPtPathGradientBrush::CPtPathGradientBrush(const platform::PointF* points, int count,
                                           platform::WrapMode wrapMode)
    : PathGradientBrush(points, count, wrapMode)
{
    // Null or a count below 1 leaves the points empty, which a save writes as count 0.
    if (points != nullptr && count > 0)
        m_points.assign(points, points + count);
}

// Written out because a unique_ptr member cannot be copied: the path is cloned for the new brush.
CPtPathGradientBrush::CPtPathGradientBrush(const CPtPathGradientBrush& other)
    : PathGradientBrush(other), m_path(other.m_path ? other.m_path->Clone() : nullptr),
      m_points(other.m_points)
{
}

std::unique_ptr<platform::Brush> CPtPathGradientBrush::Clone() const
{
    return std::make_unique<CPtPathGradientBrush>(*this);
}
