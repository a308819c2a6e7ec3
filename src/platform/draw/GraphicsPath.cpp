/*
 * Builds and edits vector paths held as two parallel arrays, one of points and one of type bytes,
 * which must keep the same length. Open shapes go through AppendOpen, which may join them to the
 * current figure, and closed ones through AppendClosed, which makes them separate figures;
 * m_newFigure carries between calls whether the next open shape starts afresh. Input is checked
 * before the arrays are touched, so a rejected shape leaves the path as it was. Flatten, Widen and
 * Outline work on a transformed copy and replace the contents at the end, while the bounds and hit
 * tests use flattened polylines and polygons from detail/PathGeometry.h.
 */
#include "platform/draw/GraphicsPath.h"

#include "platform/draw/Matrix.h"
#include "platform/draw/Pen.h"
#include "platform/draw/detail/PathGeometry.h"

#include <cmath>

namespace platform
{

namespace
{

// The four corners of a rectangle, clockwise from its upper left.
std::vector<PointF> Corners(const RectF& rect)
{
    const float right = rect.X + rect.Width, bottom = rect.Y + rect.Height;
    return {{rect.X, rect.Y}, {right, rect.Y}, {right, bottom}, {rect.X, bottom}};
}

// The count must be at least 1, because the first entry is overwritten to mark the start of the
// figure. For 4 points the result is Start, Line, Line, Line.
std::vector<uint8_t> LineTypes(size_t count)
{
    std::vector<uint8_t> types(count, PathPointTypeLine);
    types[0] = PathPointTypeStart;
    return types;
}

// Also needs a count of at least 1. A segment takes three Bezier entries after the point it starts
// from, so two segments give 7 entries: Start and six Bezier.
std::vector<uint8_t> BezierTypes(size_t count)
{
    std::vector<uint8_t> types(count, PathPointTypeBezier);
    types[0] = PathPointTypeStart;
    return types;
}

} // namespace

GraphicsPath::GraphicsPath(FillMode fillMode) : m_fillMode(fillMode) {}

GraphicsPath::GraphicsPath(const PointF* points, const uint8_t* types, int count, FillMode fillMode)
    : m_fillMode(fillMode)
{
    // A count of zero or less gives an empty path and records no error, even with null arrays.
    if (count <= 0)
        return;
    if (points == nullptr || types == nullptr)
    {
        SetStatus(InvalidParameter);
        return;
    }
    m_points.assign(points, points + count);
    m_types.assign(types, types + count);
    // If the last point closes its figure, a later open shape must begin a new one; otherwise it
    // continues the stored figure.
    m_newFigure = (m_types.back() & PathPointTypeCloseSubpath) != 0;
}

Status GraphicsPath::Reset()
{
    m_points.clear();
    m_types.clear();
    // The fill mode goes back to Alternate too, even for a path constructed with Winding.
    m_fillMode = FillMode::Alternate;
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode fillMode)
{
    if (fillMode != FillMode::Alternate && fillMode != FillMode::Winding)
        return SetStatus(InvalidParameter);
    m_fillMode = fillMode;
    return Ok;
}

Status GraphicsPath::GetPathPoints(PointF* points, int count) const
{
    // The count is the room in the caller's array, not a number of points wanted: a larger buffer
    // is fine and only the first GetPointCount() entries are written. A null buffer fails even
    // when the path is empty.
    if (points == nullptr || count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_points.begin(), m_points.end(), points);
    return Ok;
}

Status GraphicsPath::GetPathTypes(uint8_t* types, int count) const
{
    if (types == nullptr || count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_types.begin(), m_types.end(), types);
    return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* point) const
{
    if (point == nullptr || m_points.empty())
        return SetStatus(InvalidParameter);
    *point = m_points.back();
    return Ok;
}

Status GraphicsPath::StartFigure()
{
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    // Closing sets a flag on the last point and adds no point, so the closing line is implied. The
    // flag is or-ed in, which keeps the point's own type and makes a second call harmless.
    if (!m_types.empty())
        m_types.back() |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    // A figure's end is the index one past its last point, hence the minus one. Figures that are
    // already closed stay unchanged.
    for (const detail::PathFigure& figure : detail::SplitFigures(m_types))
        m_types[figure.end - 1] |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return Ok;
}

// Records InvalidParameter itself on a null array, an empty count or a NaN or infinite coordinate,
// so callers just return that code without setting it again.
bool GraphicsPath::AllFinite(const PointF* points, int count)
{
    if (points == nullptr || count <= 0)
        return SetStatus(InvalidParameter), false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].X) || !std::isfinite(points[i].Y))
            return SetStatus(InvalidParameter), false;
    return true;
}

// Needs at least one point. Three cases decide what happens to the first: it starts a figure, it
// is dropped because the figure already ends exactly there, or it is reached by a line. Adding
// (0,0)-(10,0) and then (10,0)-(10,5) stores three points typed Start, Line, Line; had the second
// line begun at (12,0), four points would be stored, the third being a Line to (12,0).
void GraphicsPath::AppendOpen(const std::vector<PointF>& points, uint8_t type)
{
    size_t first = 0;
    if (m_newFigure || m_points.empty())
    {
        m_points.push_back(points[0]);
        m_types.push_back(PathPointTypeStart);
        m_newFigure = false;
        first = 1;
    }
    else if (m_points.back() == points[0])
        first = 1;
    else if (type == PathPointTypeBezier)
    {
        // A curve that starts away from the figure's end is joined to it by a line.
        m_points.push_back(points[0]);
        // The joining point has to be a Line: typed as Bezier it would shift the groups of three
        // that make up the curve segments after it.
        m_types.push_back(PathPointTypeLine);
        first = 1;
    }
    for (size_t i = first; i < points.size(); ++i)
    {
        m_points.push_back(points[i]);
        m_types.push_back(type);
    }
}

// Needs non-empty arrays of equal length whose first type is Start. A figure still open before
// this one is left open, and it can no longer be extended because the next open shape begins anew.
void GraphicsPath::AppendClosed(const std::vector<PointF>& points,
                                const std::vector<uint8_t>& types)
{
    m_points.insert(m_points.end(), points.begin(), points.end());
    m_types.insert(m_types.end(), types.begin(), types.end());
    m_types.back() |= PathPointTypeCloseSubpath;
    m_newFigure = true;
}

Status GraphicsPath::AddLine(float x1, float y1, float x2, float y2)
{
    return AddLine(PointF{x1, y1}, PointF{x2, y2});
}

Status GraphicsPath::AddLine(const PointF& point1, const PointF& point2)
{
    const PointF points[] = {point1, point2};
    return AddLines(points, 2);
}

Status GraphicsPath::AddLines(const PointF* points, int count)
{
    // A single point passes: it starts a figure, extends the current one by a line, or adds
    // nothing when the figure already ends there.
    if (!AllFinite(points, count))
        return InvalidParameter;
    AppendOpen(std::vector<PointF>(points, points + count), PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddArc(float x, float y, float width, float height, float startAngle,
                            float sweepAngle)
{
    return AddArc(RectF{x, y, width, height}, startAngle, sweepAngle);
}

Status GraphicsPath::AddArc(const RectF& rect, float startAngle, float sweepAngle)
{
    if (!detail::IsFiniteRect(rect) || !std::isfinite(startAngle) || !std::isfinite(sweepAngle) ||
        rect.Width <= 0 || rect.Height <= 0)
        return SetStatus(InvalidParameter);
    AppendOpen(detail::ArcBeziers(rect, startAngle, sweepAngle), PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddBezier(const PointF& point1, const PointF& point2, const PointF& point3,
                               const PointF& point4)
{
    const PointF points[] = {point1, point2, point3, point4};
    return AddBeziers(points, 4);
}

Status GraphicsPath::AddBeziers(const PointF* points, int count)
{
    // One starting point plus three per segment: 4, 7 or 10 points are accepted, 5 or 6 are not.
    // This is tested first so that AppendOpen never receives a partial segment.
    if (count < 4 || (count - 1) % 3 != 0)
        return SetStatus(InvalidParameter);
    if (!AllFinite(points, count))
        return InvalidParameter;
    AppendOpen(std::vector<PointF>(points, points + count), PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddCurve(const PointF* points, int count, float tension)
{
    return AddCurve(points, count, 0, count - 1, tension);
}

Status GraphicsPath::AddCurve(const PointF* points, int count, int offset, int numberOfSegments,
                              float tension)
{
    // Segments join neighbouring points, so count points give count - 1 of them and the last one
    // used must end at index count - 1 or earlier. With 4 points, offset 1 and 2 segments pass (1
    // + 2 < 4), while offset 2 and 2 segments fail.
    if (count < 2 || offset < 0 || numberOfSegments < 1 || offset + numberOfSegments >= count ||
        !std::isfinite(tension) || tension < 0)
        return SetStatus(InvalidParameter);
    if (!AllFinite(points, count))
        return InvalidParameter;
    // The spline is computed through all the points and cut afterwards, so a partial curve has the
    // same shape as that stretch of the full one. For offset 1 and 2 segments the cut keeps
    // entries 3 to 9, which is 7 points or 3 * 2 + 1.
    std::vector<PointF> beziers = detail::CurveBeziers(points, count, tension, false);
    // Segment i runs from point i: its Bézier points start at 3 i.
    beziers = std::vector<PointF>(beziers.begin() + 3 * offset,
                                  beziers.begin() + 3 * (offset + numberOfSegments) + 1);
    AppendOpen(beziers, PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddClosedCurve(const PointF* points, int count, float tension)
{
    if (count < 3 || !std::isfinite(tension) || tension < 0)
        return SetStatus(InvalidParameter);
    if (!AllFinite(points, count))
        return InvalidParameter;
    std::vector<PointF> beziers = detail::CurveBeziers(points, count, tension, true);
    AppendClosed(beziers, BezierTypes(beziers.size()));
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& rect)
{
    return AddRectangles(&rect, 1);
}

Status GraphicsPath::AddRectangles(const RectF* rects, int count)
{
    if (rects == nullptr || count <= 0)
        return SetStatus(InvalidParameter);
    // All rectangles are checked before the first is added, so one bad entry leaves the path
    // unchanged instead of half extended.
    for (int i = 0; i < count; ++i)
        if (!detail::IsFiniteRect(rects[i]))
            return SetStatus(InvalidParameter);
    // A rectangle with a width or height of exactly zero is skipped silently and the call still
    // returns Ok.
    for (int i = 0; i < count; ++i)
        if (rects[i].Width != 0 && rects[i].Height != 0)
            AppendClosed(Corners(rects[i]), LineTypes(4));
    return Ok;
}

Status GraphicsPath::AddPolygon(const PointF* points, int count)
{
    if (count < 3)
        return SetStatus(InvalidParameter);
    if (!AllFinite(points, count))
        return InvalidParameter;
    AppendClosed(std::vector<PointF>(points, points + count), LineTypes(size_t(count)));
    return Ok;
}

Status GraphicsPath::AddEllipse(float x, float y, float width, float height)
{
    return AddEllipse(RectF{x, y, width, height});
}

Status GraphicsPath::AddEllipse(const RectF& rect)
{
    if (!detail::IsFiniteRect(rect) || rect.Width <= 0 || rect.Height <= 0)
        return SetStatus(InvalidParameter);
    std::vector<PointF> points = detail::ArcBeziers(rect, 0, 360);
    // The last point meets the first: the closing of the figure draws it.
    AppendClosed(points, BezierTypes(points.size()));
    return Ok;
}

Status GraphicsPath::AddPie(const RectF& rect, float startAngle, float sweepAngle)
{
    if (!detail::IsFiniteRect(rect) || !std::isfinite(startAngle) || !std::isfinite(sweepAngle) ||
        rect.Width <= 0 || rect.Height <= 0)
        return SetStatus(InvalidParameter);
    // The figure runs from the centre by a line to the start of the arc, along the arc, and back
    // to the centre through the close flag. An arc of 4 points gives 5 points typed Start, Line,
    // Bezier, Bezier, Bezier; the resize fills in the Bezier entries after the first two.
    std::vector<PointF> points{{rect.X + rect.Width / 2, rect.Y + rect.Height / 2}};
    std::vector<uint8_t> types{PathPointTypeStart};
    const std::vector<PointF> arc = detail::ArcBeziers(rect, startAngle, sweepAngle);
    points.insert(points.end(), arc.begin(), arc.end());
    types.push_back(PathPointTypeLine);
    types.resize(points.size(), PathPointTypeBezier);
    AppendClosed(points, types);
    return Ok;
}

Status GraphicsPath::AddPath(const GraphicsPath* path, bool connect)
{
    if (path == nullptr)
        return SetStatus(InvalidParameter);
    if (path->m_points.empty())
        return Ok;
    // Without the copy, appending a path to itself would read from the arrays while they grow and
    // the loop would never reach their end.
    const GraphicsPath source = *path; // the path may be this one
    size_t first = 0;
    // Joining needs a current figure that is still open; otherwise the first figure is appended
    // with its own Start type, as without connect.
    const bool joins = connect && !m_newFigure && !m_points.empty();
    for (; first < source.m_points.size(); ++first)
    {
        uint8_t type = source.m_types[first];
        if (first == 0 && joins)
        {
            // When the two ends coincide exactly, the shared point is not stored twice.
            if (m_points.back() == source.m_points[0])
                continue;
            // The Start type would begin a new figure, so it is replaced by Line; only the close
            // flag of the original type is kept.
            type = PathPointTypeLine | (type & PathPointTypeCloseSubpath);
        }
        m_points.push_back(source.m_points[first]);
        m_types.push_back(type);
    }
    // An open last figure of the appended path can be continued by later calls. An empty source
    // has returned earlier and leaves this flag alone.
    m_newFigure = source.m_newFigure;
    return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix)
{
    // A null matrix means no transform and succeeds; Flatten, Widen and Outline pass their
    // optional matrix straight through and rely on this.
    if (matrix == nullptr)
        return Ok;
    if (!matrix->IsFinite())
        return SetStatus(InvalidParameter);
    matrix->TransformPoints(m_points.data(), GetPointCount());
    return Ok;
}

Status GraphicsPath::Flatten(const Matrix* matrix, float flatness)
{
    if (!std::isfinite(flatness) || flatness <= 0)
        return SetStatus(InvalidParameter);
    GraphicsPath flat(m_fillMode);
    // The matrix is applied before flattening, so the flatness is a distance in transformed
    // coordinates: under a tenfold enlargement the curves are still split finely enough for the
    // enlarged size. Working on a copy leaves the points untouched if the matrix is rejected.
    GraphicsPath transformed = *this;
    if (transformed.Transform(matrix) != Ok)
        return SetStatus(InvalidParameter);
    for (const detail::Polyline& line : detail::FlattenFigures(transformed, flatness))
    {
        flat.m_points.insert(flat.m_points.end(), line.points.begin(), line.points.end());
        std::vector<uint8_t> types = LineTypes(line.points.size());
        if (line.closed)
            types.back() |= PathPointTypeCloseSubpath;
        flat.m_types.insert(flat.m_types.end(), types.begin(), types.end());
    }
    flat.m_newFigure = m_newFigure;
    m_points = std::move(flat.m_points);
    m_types = std::move(flat.m_types);
    return Ok;
}

// The matrix moves the points before the pen is applied, so it does not scale the pen's width. The
// result replaces the path and switches its fill mode to Winding, whatever it was before.
Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, float flatness)
{
    if (pen == nullptr || !std::isfinite(flatness) || flatness <= 0)
        return SetStatus(InvalidParameter);
    GraphicsPath transformed = *this;
    if (transformed.Transform(matrix) != Ok)
        return SetStatus(InvalidParameter);
    // Clipper reports failures, such as coordinates beyond its range, by throwing. The path is
    // assigned as the last step, so a failure leaves its figures intact and becomes a status.
    try
    {
        const ClipperLib::Paths polygons =
            detail::StrokePolygons(detail::FlattenFigures(transformed, flatness), *pen);
        GraphicsPath widened(FillMode::Winding);
        detail::AppendPolygons(polygons, widened);
        *this = widened;
    }
    catch (const std::exception&)
    {
        return SetStatus(ValueOverflow);
    }
    return Ok;
}

Status GraphicsPath::Outline(const Matrix* matrix, float flatness)
{
    if (!std::isfinite(flatness) || flatness <= 0)
        return SetStatus(InvalidParameter);
    GraphicsPath transformed = *this;
    if (transformed.Transform(matrix) != Ok)
        return SetStatus(InvalidParameter);
    try
    {
        ClipperLib::Clipper clipper;
        // The final true passes the polygons as closed, so figures left open take part as areas
        // too.
        clipper.AddPaths(detail::ToPolygons(detail::FlattenFigures(transformed, flatness)),
                         ClipperLib::ptSubject, true);
        ClipperLib::Paths united;
        clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        // Unlike Widen, the result keeps the path's own fill mode.
        GraphicsPath outline(m_fillMode);
        detail::AppendPolygons(united, outline);
        *this = outline;
    }
    catch (const std::exception&)
    {
        return SetStatus(ValueOverflow);
    }
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (bounds == nullptr)
        return SetStatus(InvalidParameter);
    // Widen and Flatten rewrite the path they are called on, so they run on a copy. Measuring the
    // flattened shape rather than the stored points keeps Bézier control points that lie off the
    // curve from enlarging the box.
    GraphicsPath shape = *this;
    // On failure the caller's rectangle has not been written yet; an empty shape, by contrast,
    // returns Ok with a zero rectangle.
    if (pen != nullptr ? shape.Widen(pen, matrix) != Ok : shape.Flatten(matrix) != Ok)
        return SetStatus(InvalidParameter);
    *bounds = {};
    if (shape.m_points.empty())
        return Ok;
    // Starting from the first point rather than zero keeps the origin out of the box: points (2,3)
    // and (8,5) give X 2, Y 3, width 6 and height 2.
    float left = shape.m_points[0].X, right = left, top = shape.m_points[0].Y, bottom = top;
    for (const PointF& point : shape.m_points)
    {
        left = std::min(left, point.X);
        right = std::max(right, point.X);
        top = std::min(top, point.Y);
        bottom = std::max(bottom, point.Y);
    }
    *bounds = {left, top, right - left, bottom - top};
    return Ok;
}

// Casts a ray to the right and counts the edges it meets. For the square (0,0) to (10,10) and the
// point (5,5) only the right edge counts, so crossings is 1 and winding is 1 or -1: inside in both
// modes. Two such squares drawn in the same direction give 2 and 2 or -2: outside for Alternate,
// inside for Winding.
bool GraphicsPath::IsVisible(const PointF& point) const
{
    if (!std::isfinite(point.X) || !std::isfinite(point.Y))
        return false;
    // Crossings of a ray to the right, counted with their direction.
    int winding = 0, crossings = 0;
    for (const detail::Polyline& line : detail::FlattenFigures(*this, kDefaultFlatness))
    {
        const std::vector<PointF>& p = line.points;
        for (size_t i = 0; i < p.size(); ++i)
        {
            const PointF& a = p[i];
            // The index wraps round, so the last point connects to the first and open figures are
            // tested as if closed, as filling treats them.
            const PointF& b = p[(i + 1) % p.size()];
            // An end exactly at the point's height counts as not above it, so a vertex shared by
            // two edges that pass through that height is counted once. Horizontal edges are
            // skipped here, which also keeps the division below from dividing by zero.
            if ((a.Y > point.Y) == (b.Y > point.Y))
                continue;
            const double x =
                a.X + (double(point.Y) - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y);
            // The comparison is strict, so a point on a left edge of a shape is inside and one on
            // a right edge is outside; shapes that share an edge do not both claim it.
            if (x > point.X)
            {
                ++crossings;
                winding += b.Y > a.Y ? 1 : -1;
            }
        }
    }
    return m_fillMode == FillMode::Winding ? winding != 0 : (crossings & 1) != 0;
}

bool GraphicsPath::IsOutlineVisible(const PointF& point, const Pen* pen) const
{
    if (pen == nullptr || !std::isfinite(point.X) || !std::isfinite(point.Y))
        return false;
    // A stroke that cannot be computed counts as not hit; no status is recorded, so the caller
    // sees only false.
    try
    {
        const ClipperLib::Paths stroke =
            detail::StrokePolygons(detail::FlattenFigures(*this, kDefaultFlatness), *pen);
        return detail::PolygonsContain(stroke, point);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace platform
