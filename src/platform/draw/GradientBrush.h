#pragma once
// The gradient brushes of the 2-D drawing API: a linear gradient between two lines, and a
// path gradient from a centre colour to colours along a boundary.

#include "platform/draw/Brush.h"
#include "platform/draw/Geometry.h"

#include <vector>

namespace platform
{

class GraphicsPath;

// A colour at a position from 0 (start) to 1 (end) of a gradient.
struct ColorStop
{
    float position;
    Color color;
};

class LinearGradientBrush : public TransformedBrush
{
public:
    LinearGradientBrush(const PointF& point1, const PointF& point2, Color color1, Color color2);
    LinearGradientBrush(const RectF& rect, Color color1, Color color2, LinearGradientMode mode);
    // Colour lines cross the angle (degrees, clockwise); the ends touch the rectangle's corners.
    LinearGradientBrush(const RectF& rect, Color color1, Color color2, float angle,
                        bool isAngleScalable = false);

    BrushType GetType() const override { return BrushType::LinearGradient; }
    std::unique_ptr<Brush> Clone() const override;

    Status SetLinearColors(Color color1, Color color2);
    Status GetLinearColors(Color* colors) const;
    Status GetRectangle(RectF* rect) const;
    // Tile and the flips; Clamp is refused.
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return m_wrapMode; }
    Status SetGammaCorrection(bool useGammaCorrection);
    bool GetGammaCorrection() const { return m_gammaCorrection; }

    // Factors from colour 1 (0) to colour 2 (1) at positions from 0 to 1.
    Status SetBlend(const float* factors, const float* positions, int count);
    int GetBlendCount() const { return int(m_blendFactors.size()); }
    Status GetBlend(float* factors, float* positions, int count) const;
    // A peak of the scale at the focus, falling off linearly to both ends.
    Status SetBlendTriangularShape(float focus, float scale = 1.0f);
    // A peak of the scale at the focus, falling off along a bell curve to both ends.
    Status SetBlendBellShape(float focus, float scale = 1.0f);
    // Colours at positions from 0 to 1 in place of the two colours and the blend.
    Status SetInterpolationColors(const Color* colors, const float* positions, int count);
    int GetInterpolationColorCount() const { return int(m_presetColors.size()); }
    Status GetInterpolationColors(Color* colors, float* positions, int count) const;

    // Where the colour runs from position 0 to 1, before the brush's transform.
    void GetGradientLine(PointF* start, PointF* end) const;
    std::vector<ColorStop> GetColorStops() const;

private:
    void SetAngle(const RectF& rect, float angle);

    RectF m_rect;
    PointF m_start;
    PointF m_end;
    Color m_colors[2];
    WrapMode m_wrapMode = WrapMode::Tile;
    bool m_gammaCorrection = false;
    std::vector<float> m_blendFactors;
    std::vector<float> m_blendPositions;
    std::vector<ColorStop> m_presetColors;
};

class PathGradientBrush : public TransformedBrush
{
public:
    PathGradientBrush(const PointF* points, int count, WrapMode wrapMode = WrapMode::Clamp);
    explicit PathGradientBrush(const GraphicsPath* path);

    BrushType GetType() const override { return BrushType::PathGradient; }
    std::unique_ptr<Brush> Clone() const override;

    Status SetCenterColor(Color color);
    Status GetCenterColor(Color* color) const;
    Color GetCenterColor() const { return m_centerColor; }
    // Colours of the boundary points in order; the last repeats to the end. More colours
    // than points are refused.
    Status SetSurroundColors(const Color* colors, int* count);
    Status GetSurroundColors(Color* colors, int* count) const;
    int GetSurroundColorCount() const { return int(m_surroundColors.size()); }
    Status SetCenterPoint(const PointF& point);
    Status GetCenterPoint(PointF* point) const;
    // The centre colour fills the boundary scaled by these towards the centre point.
    Status SetFocusScales(float xScale, float yScale);
    Status GetFocusScales(float* xScale, float* yScale) const;
    int GetPointCount() const { return int(m_points.size()); }
    Status GetRectangle(RectF* rect) const;
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return m_wrapMode; }

    // Factors from the surround colours (0) to the centre colour (1) at positions from the
    // boundary (0) to the centre (1).
    Status SetBlend(const float* factors, const float* positions, int count);
    int GetBlendCount() const { return int(m_blendFactors.size()); }
    Status SetBlendTriangularShape(float focus, float scale = 1.0f);
    Status SetBlendBellShape(float focus, float scale = 1.0f);
    // Colours at positions from the boundary (0) to the centre (1), in place of the surround
    // and centre colours and the blend.
    Status SetInterpolationColors(const Color* colors, const float* positions, int count);
    int GetInterpolationColorCount() const { return int(m_presetColors.size()); }

    // The boundary as a polygon with the colour of each of its corners.
    void GetBoundary(std::vector<PointF>* points, std::vector<Color>* colors) const;
    // The outlines between the boundary (position 0) and the centre outline (1) at which the
    // colour is given, in order.
    struct Ring
    {
        float position;
        float factor; // from the boundary's colour to the centre colour
        Color color;  // the colour itself, for preset colours
        bool isPreset;
        Color ColorAt(Color surround, Color center) const;
    };
    std::vector<Ring> GetRings() const;

private:
    void Init();
    Color SurroundColor(size_t index) const;

    std::vector<PointF> m_points;
    std::vector<uint8_t> m_types;
    Color m_centerColor{0xFFFFFFFFu};
    std::vector<Color> m_surroundColors{Color(0xFFFFFFFFu)};
    PointF m_center;
    float m_focusX = 0;
    float m_focusY = 0;
    WrapMode m_wrapMode = WrapMode::Clamp;
    std::vector<float> m_blendFactors;
    std::vector<float> m_blendPositions;
    std::vector<ColorStop> m_presetColors;
};

} // namespace platform
