#pragma once
// A path of the 2-D drawing API: figures of lines and cubic Bézier curves kept as a list of
// points and point types (PathPointType), so that a stored path comes back point for point.
// Arcs, ellipses and splines are turned into Béziers when they are added.

#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Status.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

class Matrix;
class Pen;

class GraphicsPath : public StatusHolder
{
public:
    explicit GraphicsPath(FillMode fillMode = FillMode::Alternate);
    // A path of the given points and types, taken as they are.
    GraphicsPath(const PointF* points, const uint8_t* types, int count,
                 FillMode fillMode = FillMode::Alternate);

    std::unique_ptr<GraphicsPath> Clone() const { return std::make_unique<GraphicsPath>(*this); }
    Status Reset();

    FillMode GetFillMode() const { return m_fillMode; }
    Status SetFillMode(FillMode fillMode);
    int GetPointCount() const { return int(m_points.size()); }
    Status GetPathPoints(PointF* points, int count) const;
    Status GetPathTypes(uint8_t* types, int count) const;
    const std::vector<PointF>& GetPoints() const { return m_points; }
    const std::vector<uint8_t>& GetTypes() const { return m_types; }
    Status GetLastPoint(PointF* point) const;

    // The next point added begins a new figure.
    Status StartFigure();
    // Closes the current figure; the next point begins a new one.
    Status CloseFigure();
    Status CloseAllFigures();

    // Open shapes join the current figure with a line unless it is new or ends where they
    // begin.
    Status AddLine(float x1, float y1, float x2, float y2);
    Status AddLine(const PointF& point1, const PointF& point2);
    Status AddLines(const PointF* points, int count);
    // Degrees, clockwise; the angles are those seen from the centre of the ellipse.
    Status AddArc(const RectF& rect, float startAngle, float sweepAngle);
    Status AddArc(float x, float y, float width, float height, float startAngle, float sweepAngle);
    Status AddBezier(const PointF& point1, const PointF& point2, const PointF& point3,
                     const PointF& point4);
    // 3n + 1 points.
    Status AddBeziers(const PointF* points, int count);
    // A cardinal spline through the points; tension 0 draws straight lines.
    Status AddCurve(const PointF* points, int count, float tension = 0.5f);
    Status AddCurve(const PointF* points, int count, int offset, int numberOfSegments,
                    float tension);

    // Closed shapes are figures of their own.
    Status AddClosedCurve(const PointF* points, int count, float tension = 0.5f);
    Status AddRectangle(const RectF& rect);
    Status AddRectangles(const RectF* rects, int count);
    Status AddPolygon(const PointF* points, int count);
    Status AddEllipse(const RectF& rect);
    Status AddEllipse(float x, float y, float width, float height);
    Status AddPie(const RectF& rect, float startAngle, float sweepAngle);
    // Appends the figures of the other path; with connect its first figure joins the
    // current one.
    Status AddPath(const GraphicsPath* path, bool connect);

    Status Transform(const Matrix* matrix);
    // Curves become lines no further than the flatness from them.
    Status Flatten(const Matrix* matrix = nullptr, float flatness = kDefaultFlatness);
    // The outline of the area a pen would paint along the path, to be filled with Winding.
    Status Widen(const Pen* pen, const Matrix* matrix = nullptr, float flatness = kDefaultFlatness);
    // The outline of the area the path fills: the union of its figures, as closed polygons.
    Status Outline(const Matrix* matrix = nullptr, float flatness = kDefaultFlatness);

    // The bounds of the path's outline, transformed, or of the area a pen paints along it.
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    // Whether filling the path paints the point.
    bool IsVisible(float x, float y) const { return IsVisible(PointF{x, y}); }
    bool IsVisible(const PointF& point) const;
    // Whether stroking the path with the pen paints the point: within half the pen's width
    // of a line (or inside its width for inset pens on closed figures).
    bool IsOutlineVisible(const PointF& point, const Pen* pen) const;

    static constexpr float kDefaultFlatness = 0.25f;

private:
    bool AllFinite(const PointF* points, int count);
    // Adds the points of an open shape; the first joins the current figure.
    void AppendOpen(const std::vector<PointF>& points, uint8_t type);
    // Adds the points as a closed figure of its own.
    void AppendClosed(const std::vector<PointF>& points, const std::vector<uint8_t>& types);

    std::vector<PointF> m_points;
    std::vector<uint8_t> m_types;
    FillMode m_fillMode;
    bool m_newFigure = true;
};

} // namespace platform
