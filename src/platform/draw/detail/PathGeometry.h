#pragma once
// Geometry shared by the paths, regions and drawing targets: the figures of a path, arcs and
// splines as Bézier points, flattening, and polygon sets for the set operations.

#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"

#include <clipper.hpp>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace platform
{

class GraphicsPath;
class Pen;

namespace detail
{

// A run of points of one figure: [begin, end) and whether it is closed.
struct PathFigure
{
    size_t begin;
    size_t end;
    bool closed;
};

std::vector<PathFigure> SplitFigures(const std::vector<uint8_t>& types);

// The Bézier points of an arc: its first point, then three per segment of at most 90 degrees.
std::vector<PointF> ArcBeziers(const RectF& rect, float startAngle, float sweepAngle);

// The Bézier points of a cardinal spline through the points (closed: back to the first).
std::vector<PointF> CurveBeziers(const PointF* points, int count, float tension, bool closed);

// Each figure as a polyline (curves flattened to the tolerance).
struct Polyline
{
    std::vector<PointF> points;
    bool closed;
};
std::vector<Polyline> FlattenFigures(const GraphicsPath& path, float flatness);

// Polygon sets are held in fixed point: 1/256 of a unit.
constexpr double kPolygonScale = 256.0;
// The largest coordinate polygon sets and drawing targets take; regions without bounds
// reach this far.
constexpr float kMaxCoordinate = 4194304.0f;

// Every value is finite.
inline bool FiniteValues(std::initializer_list<float> values)
{
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// All four fields of the rectangle are finite.
inline bool IsFiniteRect(const RectF& rect)
{
    return std::isfinite(rect.X) && std::isfinite(rect.Y) && std::isfinite(rect.Width) &&
           std::isfinite(rect.Height);
}

ClipperLib::Paths ToPolygons(const std::vector<Polyline>& polylines);
// Closed figures of lines, one per polygon.
void AppendPolygons(const ClipperLib::Paths& polygons, GraphicsPath& path);
RectF PolygonBounds(const ClipperLib::Paths& polygons);
bool PolygonsContain(const ClipperLib::Paths& polygons, PointF point);

// The outline of the area the pen paints along the polylines, as polygons filled NonZero.
ClipperLib::Paths StrokePolygons(const std::vector<Polyline>& polylines, const Pen& pen);

// The pieces of the polylines that the dashes of the lengths (in units) cover, from the offset.
std::vector<Polyline> DashPolylines(const std::vector<Polyline>& polylines,
                                    const std::vector<float>& lengths, float offset);

} // namespace detail
} // namespace platform
