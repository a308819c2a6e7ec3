/*
 * Converts between paths of lines and Bézier curves, polylines in floats, and polygon sets in
 * Clipper's integers. A path is split into figures and flattened to polylines; these become filled
 * polygons directly, or pass through the stroker, which may cut them into dashes before widening
 * them. Results return to floats as path figures or bounds. The arc and spline builders work the
 * other way, producing curve points that a path can hold. The functions keep no state between
 * calls, but coordinates and stroke distances must both be scaled by kPolygonScale before they
 * reach Clipper.
 */
#include "platform/draw/detail/PathGeometry.h"

#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::detail
{

namespace
{

constexpr double kDegrees = std::numbers::pi / 180.0;
// Curves are split no deeper than 2^16 pieces.
constexpr int kMaxSubdivision = 16;

PointF Lerp(PointF a, PointF b, float t)
{
    return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
}

// The distance of p from the line through a and b (from a when they meet).
double DistanceFromLine(PointF p, PointF a, PointF b)
{
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double length = std::hypot(dx, dy);
    // With both ends in one place there is no line to measure from, and the division below would
    // be by zero.
    if (length == 0)
        return std::hypot(double(p.X) - a.X, double(p.Y) - a.Y);
    return std::fabs((double(p.X) - a.X) * dy - (double(p.Y) - a.Y) * dx) / length;
}

// Appends the end of each piece but not p0, which the caller must already have put in the output.
// A piece counts as flat once both control points lie within the tolerance of the chord's line,
// because the curve stays inside the hull of its four points. The first half is done before the
// second, so points come out in curve order.
void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, float flatness, int depth,
                   std::vector<PointF>& out)
{
    if (depth >= kMaxSubdivision ||
        std::max(DistanceFromLine(p1, p0, p3), DistanceFromLine(p2, p0, p3)) <= flatness)
    {
        out.push_back(p3);
        return;
    }
    // De Casteljau at one half.
    const PointF a = Lerp(p0, p1, 0.5f), b = Lerp(p1, p2, 0.5f), c = Lerp(p2, p3, 0.5f);
    const PointF d = Lerp(a, b, 0.5f), e = Lerp(b, c, 0.5f), m = Lerp(d, e, 0.5f);
    FlattenBezier(p0, a, d, m, flatness, depth + 1, out);
    FlattenBezier(m, e, c, p3, flatness, depth + 1, out);
}

// The parameter of the ellipse point seen at the angle from the centre, kept in the same turn
// as the angle so that sweeps stay continuous.
double EllipseParameter(double angle, double radiusX, double radiusY)
{
    // With radii 2 and 1, the point seen at 45 degrees has the parameter atan2(2, 1), about 63.4
    // degrees: it lies at (0.894, 0.894).
    const double t = std::atan2(radiusX * std::sin(angle), radiusY * std::cos(angle));
    // atan2 answers within half a turn of zero. For 270 degrees on a circle it gives -90, and the
    // rounded difference of one turn brings that back to 270.
    return t + 2 * std::numbers::pi * std::round((angle - t) / (2 * std::numbers::pi));
}

ClipperLib::IntPoint ToFixed(PointF point)
{
    // Rounds to the nearest 1/256: 1.5 becomes 384, while 0.001 becomes 0. Points closer than that
    // can therefore merge.
    return {ClipperLib::cInt(std::llround(point.X * kPolygonScale)),
            ClipperLib::cInt(std::llround(point.Y * kPolygonScale))};
}

PointF FromFixed(const ClipperLib::IntPoint& point)
{
    return {float(point.X / kPolygonScale), float(point.Y / kPolygonScale)};
}

ClipperLib::EndType EndTypeOf(LineCap cap)
{
    switch (cap)
    {
    case LineCap::Round:
    case LineCap::RoundAnchor:
        return ClipperLib::etOpenRound;
    case LineCap::Square:
    case LineCap::SquareAnchor:
        return ClipperLib::etOpenSquare;
    default:
        return ClipperLib::etOpenButt;
    }
}

ClipperLib::JoinType JoinTypeOf(LineJoin join)
{
    switch (join)
    {
    case LineJoin::Round:
        return ClipperLib::jtRound;
    case LineJoin::Bevel:
        return ClipperLib::jtSquare;
    default:
        return ClipperLib::jtMiter;
    }
}

ClipperLib::Paths Offset(const ClipperLib::Paths& lines, ClipperLib::JoinType join,
                         ClipperLib::EndType end, double miterLimit, double delta)
{
    // Distances here are in fixed-point units, so the arc tolerance is a twentieth of a drawing
    // unit. Delta is the reach to each side of a line, half of the resulting width.
    ClipperLib::ClipperOffset offset(std::max(miterLimit, 1.0), 0.05 * kPolygonScale);
    offset.AddPaths(lines, join, end);
    ClipperLib::Paths result;
    offset.Execute(result, delta);
    return result;
}

} // namespace

std::vector<PathFigure> SplitFigures(const std::vector<uint8_t>& types)
{
    std::vector<PathFigure> figures;
    size_t begin = 0;
    for (size_t i = 0; i < types.size(); ++i)
    {
        // A figure ends before the next start point, at a close flag or at the end of the data.
        // Start, line, line with close, start, line gives [0, 3) closed and [3, 5) open. The
        // ranges are never empty and together cover each point once, which FlattenFigures() relies
        // on when it reads the first point.
        const bool last = i + 1 == types.size() ||
                          (types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        const bool closed = (types[i] & PathPointTypeCloseSubpath) != 0;
        if (last || closed)
        {
            figures.push_back({begin, i + 1, closed});
            begin = i + 1;
        }
    }
    return figures;
}

std::vector<PointF> ArcBeziers(const RectF& rect, float startAngle, float sweepAngle)
{
    const double sweep = std::clamp(double(sweepAngle), -360.0, 360.0);
    const double radiusX = rect.Width / 2.0, radiusY = rect.Height / 2.0;
    const double centerX = rect.X + radiusX, centerY = rect.Y + radiusY;
    // A sweep of 270 degrees takes three segments, and a zero sweep still takes one, whose points
    // coincide. The small subtraction keeps a rounding excess over a multiple of 90 from adding a
    // segment.
    const int segments = std::max(1, int(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
    const auto at = [&](double t) {
        return PointF{float(centerX + radiusX * std::cos(t)),
                      float(centerY + radiusY * std::sin(t))};
    };
    std::vector<PointF> points;
    double from = EllipseParameter(startAngle * kDegrees, radiusX, radiusY);
    points.push_back(at(from));
    for (int i = 1; i <= segments; ++i)
    {
        // Computed afresh from the start angle, so that errors do not add up from segment to
        // segment.
        const double angle = (startAngle + sweep * i / segments) * kDegrees;
        // Both parameters must lie in the same turn: a jump of a full turn between them would
        // shift the tangent's argument below by 90 degrees. For a quarter circle k is about
        // 0.5523; a negative sweep makes it negative, which turns the control points around.
        const double to = EllipseParameter(angle, radiusX, radiusY);
        // The control points lie along the tangents, 4/3 tan(quarter of the sweep) away.
        const double k = 4.0 / 3.0 * std::tan((to - from) / 4);
        const PointF start = at(from), end = at(to);
        points.push_back({float(start.X - k * radiusX * std::sin(from)),
                          float(start.Y + k * radiusY * std::cos(from))});
        points.push_back(
            {float(end.X + k * radiusX * std::sin(to)), float(end.Y - k * radiusY * std::cos(to))});
        points.push_back(end);
        from = to;
    }
    return points;
}

std::vector<PointF> CurveBeziers(const PointF* points, int count, float tension, bool closed)
{
    // The tangent at a point is the tension times the vector between its neighbours, and a Bézier
    // control point lies a third of the tangent away. With tension 0.5 and neighbours at 0 and 20,
    // the point at 10 gets a control point at 13.33. Zero tension gives straight lines.
    const float factor = tension / 3;
    const auto point = [&](int i)
    {
        // Neighbours wrap around in a closed curve: index -1 of 4 points is 3. In an open one the
        // end points stand in for their missing neighbours. The adjustment by count is needed
        // because % keeps the sign in C++.
        if (closed)
            return points[((i % count) + count) % count];
        return points[std::clamp(i, 0, count - 1)];
    };
    const int segments = closed ? count : count - 1;
    // Reads the first point unconditionally, so count must be at least 1.
    std::vector<PointF> beziers{points[0]};
    for (int i = 0; i < segments; ++i)
    {
        const PointF before = point(i - 1), from = point(i), to = point(i + 1),
                     after = point(i + 2);
        beziers.push_back(
            {from.X + factor * (to.X - before.X), from.Y + factor * (to.Y - before.Y)});
        beziers.push_back({to.X - factor * (after.X - from.X), to.Y - factor * (after.Y - from.Y)});
        beziers.push_back(to);
    }
    return beziers;
}

std::vector<Polyline> FlattenFigures(const GraphicsPath& path, float flatness)
{
    const std::vector<PointF>& points = path.GetPoints();
    const std::vector<uint8_t>& types = path.GetTypes();
    std::vector<Polyline> lines;
    for (const PathFigure& figure : SplitFigures(types))
    {
        Polyline line{{points[figure.begin]}, figure.closed};
        for (size_t i = figure.begin + 1; i < figure.end; ++i)
        {
            // A curve takes three points after the current one, which is points[i - 1]. The check
            // against figure.end keeps an incomplete curve from reading into the next figure; its
            // points are then joined by lines.
            if ((types[i] & PathPointTypePathTypeMask) == PathPointTypeBezier && i + 2 < figure.end)
            {
                FlattenBezier(points[i - 1], points[i], points[i + 1], points[i + 2], flatness, 0,
                              line.points);
                i += 2;
            }
            else
                line.points.push_back(points[i]);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

ClipperLib::Paths ToPolygons(const std::vector<Polyline>& polylines)
{
    ClipperLib::Paths polygons;
    for (const Polyline& line : polylines)
    {
        ClipperLib::Path polygon;
        for (const PointF& point : line.points)
            polygon.push_back(ToFixed(point));
        // The closed flag plays no part, as a polygon is closed by nature. Fewer than three points
        // enclose no area.
        if (polygon.size() >= 3)
            polygons.push_back(std::move(polygon));
    }
    return polygons;
}

void AppendPolygons(const ClipperLib::Paths& polygons, GraphicsPath& path)
{
    for (const ClipperLib::Path& polygon : polygons)
    {
        if (polygon.size() < 3)
            continue;
        std::vector<PointF> points;
        for (const ClipperLib::IntPoint& point : polygon)
            points.push_back(FromFixed(point));
        path.AddPolygon(points.data(), int(points.size()));
    }
}

RectF PolygonBounds(const ClipperLib::Paths& polygons)
{
    bool any = false;
    ClipperLib::cInt left = 0, top = 0, right = 0, bottom = 0;
    for (const ClipperLib::Path& polygon : polygons)
        for (const ClipperLib::IntPoint& point : polygon)
        {
            // The first point sets all four sides. Starting from the zeros instead would stretch
            // the bounds to the origin, as for a polygon from 10 to 20, which would seem to begin
            // at 0. An empty set gives a zero rectangle.
            left = any ? std::min(left, point.X) : point.X;
            right = any ? std::max(right, point.X) : point.X;
            top = any ? std::min(top, point.Y) : point.Y;
            bottom = any ? std::max(bottom, point.Y) : point.Y;
            any = true;
        }
    return {float(left / kPolygonScale), float(top / kPolygonScale),
            float((right - left) / kPolygonScale), float((bottom - top) / kPolygonScale)};
}

bool PolygonsContain(const ClipperLib::Paths& polygons, PointF point)
{
    const ClipperLib::IntPoint fixed = ToFixed(point);
    bool inside = false;
    for (const ClipperLib::Path& polygon : polygons)
    {
        // Clipper answers -1 for a point on the edge, 1 for inside and 0 for outside.
        const int where = ClipperLib::PointInPolygon(fixed, polygon);
        if (where < 0)
            return true; // on an edge
        // Even-odd counting: a point in a hole lies inside both the outer polygon and the hole,
        // toggles twice and ends up outside.
        inside ^= where != 0;
    }
    return inside;
}

ClipperLib::Paths StrokePolygons(const std::vector<Polyline>& polylines, const Pen& pen)
{
    // A pen of no width paints one pixel.
    const double width = pen.GetWidth() > 0 ? pen.GetWidth() : 1.0;
    const std::vector<float> dashes = pen.GetDashLengths();
    const std::vector<Polyline> lines = dashes.empty() ? polylines
                                                       : DashPolylines(
                                                             polylines,
                                                             [&]
                                                             {
                                                                 // Dash lengths and offset are given in pen widths: 3
                                                                 // and 1 with a pen of width 2 become 6 and 2 units.
                                                                 std::vector<float> scaled = dashes;
                                                                 for (float& length : scaled)
                                                                     length *= float(width);
                                                                 return scaled;
                                                             }(),
                                                             pen.GetDashOffset() * float(width));
    const ClipperLib::JoinType join = JoinTypeOf(pen.GetLineJoin());
    const double miterLimit = pen.GetMiterLimit();
    const bool inset = pen.GetAlignment() == PenAlignment::Inset;

    ClipperLib::Paths open, closed, result;
    // Dashes are open pieces even when cut from a closed figure, so they get caps. Open and closed
    // lines are kept apart because Clipper takes the end type with each set of paths.
    for (const Polyline& line : lines)
    {
        ClipperLib::Path fixed;
        for (const PointF& point : line.points)
            fixed.push_back(ToFixed(point));
        (line.closed && !dashes.size() ? closed : open).push_back(std::move(fixed));
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(
        Offset(open, join, EndTypeOf(pen.GetStartCap()), miterLimit, width / 2 * kPolygonScale),
        ClipperLib::ptSubject, true);
    if (inset)
    {
        // Inset pens paint the inner half of a stroke twice as wide.
        ClipperLib::Clipper inner;
        // For a width of 4 the band reaches 4 units to either side of the outline, and the
        // intersection with the figure leaves the 4 inside it. Open lines have no inside, so they
        // stay centred even with an inset pen.
        inner.AddPaths(
            Offset(closed, join, ClipperLib::etClosedLine, miterLimit, width * kPolygonScale),
            ClipperLib::ptSubject, true);
        inner.AddPaths(closed, ClipperLib::ptClip, true);
        ClipperLib::Paths insetPart;
        inner.Execute(ClipperLib::ctIntersection, insetPart, ClipperLib::pftNonZero,
                      ClipperLib::pftNonZero);
        clipper.AddPaths(insetPart, ClipperLib::ptSubject, true);
    }
    else
        clipper.AddPaths(
            Offset(closed, join, ClipperLib::etClosedLine, miterLimit, width / 2 * kPolygonScale),
            ClipperLib::ptSubject, true);
    // Merges strokes that overlap, so that shared areas are covered once. NonZero keeps the hole
    // of a closed stroke open, since its inner outline runs opposite to the outer one.
    clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return result;
}

std::vector<Polyline> DashPolylines(const std::vector<Polyline>& polylines,
                                    const std::vector<float>& lengths, float offset)
{
    std::vector<Polyline> dashes;
    double period = 0;
    for (float length : lengths)
        period += length;
    // A period above zero is what lets the loops below advance. Written as a negation, the test
    // also catches a NaN sum.
    if (lengths.empty() || !(period > 0))
        return polylines;
    for (const Polyline& line : polylines)
    {
        std::vector<PointF> points = line.points;
        // Repeats the first point so that the closing edge is dashed as well.
        if (line.closed && !points.empty())
            points.push_back(points.front());
        // Where in the pattern the figure starts.
        size_t index = 0;
        // fmod() keeps the sign of the offset, so negative ones are moved up by a period. With
        // lengths 3 and 1, an offset of -1 becomes 3; the loop then skips the first dash, and the
        // figure starts in the gap with 1 unit remaining.
        double left = std::fmod(double(offset), period);
        if (left < 0)
            left += period;
        while (left >= lengths[index])
        {
            left -= lengths[index];
            index = (index + 1) % lengths.size();
        }
        double remaining = lengths[index] - left;
        Polyline dash{{}, false};
        if (index % 2 == 0 && !points.empty())
            dash.points.push_back(points[0]);
        for (size_t i = 1; i < points.size(); ++i)
        {
            PointF from = points[i - 1];
            const PointF to = points[i];
            double segment = std::hypot(double(to.X) - from.X, double(to.Y) - from.Y);
            // Even entries are dashes, odd ones gaps: a cut ends the current dash or, at the end
            // of a gap, begins the next. With lengths 3 and 1, a segment from 0 to 10 is cut at 3,
            // 4, 7 and 8, giving dashes 0 to 3 and 4 to 7 and an unfinished one from 8.
            while (segment > remaining)
            {
                const PointF cut = Lerp(from, to, float(remaining / segment));
                if (index % 2 == 0)
                {
                    dash.points.push_back(cut);
                    dashes.push_back(std::move(dash));
                    dash = {{}, false};
                }
                else
                    dash.points.push_back(cut);
                segment -= remaining;
                from = cut;
                index = (index + 1) % lengths.size();
                remaining = lengths[index];
            }
            // What is left of the entry carries over to the next segment, so a dash can bend
            // around a corner and keeps the corner as a point.
            remaining -= segment;
            if (index % 2 == 0)
                dash.points.push_back(to);
        }
        // Emits the dash still unfinished at the end of the figure. A lone point, such as a figure
        // of one point leaves, has no length and is dropped.
        if (index % 2 == 0 && dash.points.size() >= 2)
            dashes.push_back(std::move(dash));
    }
    return dashes;
}

} // namespace platform::detail
