/*
 * Keeps an area either as a flag for the infinite plane or as polygons on the integer grid that
 * Clipper works on. Rectangles and paths are flattened to polygons and normalized on the way in,
 * so later steps can read them with the non-zero rule whatever the fill mode of the source.
 * Combine settles the infinite cases it can by the flag and leaves the rest to Clipper, with a
 * huge square in place of the infinite side. Failures found on the way leave the existing area
 * unchanged.
 */
#include "platform/draw/Region.h"

#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Matrix.h"
#include "platform/draw/detail/PathGeometry.h"

#include <cmath>

namespace platform
{

// Coordinates are world units times detail::kPolygonScale, rounded to integers. An empty list
// alone does not mean an empty region, since MakeInfinite clears it too; the flag must be tested
// first.
struct Region::Shape
{
    ClipperLib::Paths polygons;
};

namespace
{

using detail::kMaxCoordinate;

// The far edges are tested as well as the corner, so an accepted rectangle lies inside the square
// that InfinitePolygons uses.
bool FiniteRect(const RectF& rect)
{
    return detail::IsFiniteRect(rect) && std::fabs(rect.X) <= kMaxCoordinate &&
           std::fabs(rect.Y) <= kMaxCoordinate &&
           std::fabs(rect.X + rect.Width) <= kMaxCoordinate &&
           std::fabs(rect.Y + rect.Height) <= kMaxCoordinate;
}

// Going through a path gives rectangles the same flattening and rounding as other shapes.
ClipperLib::Paths RectPolygons(const RectF& rect)
{
    GraphicsPath path;
    path.AddRectangle(rect);
    return detail::ToPolygons(detail::FlattenFigures(path, GraphicsPath::kDefaultFlatness));
}

ClipperLib::Paths InfinitePolygons()
{
    return RectPolygons({-kMaxCoordinate, -kMaxCoordinate, 2 * kMaxCoordinate, 2 * kMaxCoordinate});
}

// The polygons as non-overlapping outlines with holes, read with the fill rule.
ClipperLib::Paths Normalize(const ClipperLib::Paths& polygons, ClipperLib::PolyFillType fill)
{
    // A union with subjects alone merges the polygons among themselves. Two overlapping squares
    // become one outline under non-zero, while even-odd cuts their overlap out as a hole.
    ClipperLib::Clipper clipper;
    clipper.AddPaths(polygons, ClipperLib::ptSubject, true);
    ClipperLib::Paths result;
    clipper.Execute(ClipperLib::ctUnion, result, fill, fill);
    return result;
}

bool PathInRange(const GraphicsPath& path)
{
    // The comparisons are negated so that NaN, which fails them, is refused too.
    for (const PointF& point : path.GetPoints())
        if (!(std::fabs(point.X) <= kMaxCoordinate) || !(std::fabs(point.Y) <= kMaxCoordinate))
            return false;
    return true;
}

} // namespace

Region::Region() : m_shape(std::make_unique<Shape>()) {}

// A refused rectangle leaves a finite, empty region with InvalidParameter, which Combine looks for
// in its temporary region.
Region::Region(const RectF& rect) : m_shape(std::make_unique<Shape>()), m_infinite(false)
{
    if (!FiniteRect(rect))
    {
        SetStatus(InvalidParameter);
        return;
    }
    m_shape->polygons = Normalize(RectPolygons(rect), ClipperLib::pftNonZero);
}

Region::Region(const GraphicsPath* path) : m_shape(std::make_unique<Shape>()), m_infinite(false)
{
    if (path == nullptr || !PathInRange(*path))
    {
        SetStatus(InvalidParameter);
        return;
    }
    // The path's fill mode matters only here: the outlines that come out no longer depend on it.
    m_shape->polygons = Normalize(
        detail::ToPolygons(detail::FlattenFigures(*path, GraphicsPath::kDefaultFlatness)),
        path->GetFillMode() == FillMode::Winding ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd);
}

Region::Region(const Region& other)
    : StatusHolder(other), m_shape(std::make_unique<Shape>(*other.m_shape)),
      m_infinite(other.m_infinite)
{
}

// Copies the polygons into the Shape this region already owns, so two regions do not share one.
Region& Region::operator=(const Region& other)
{
    if (this != &other)
    {
        StatusHolder::operator=(other);
        *m_shape = *other.m_shape;
        m_infinite = other.m_infinite;
    }
    return *this;
}

Region::~Region() = default;

Status Region::MakeInfinite()
{
    m_shape->polygons.clear();
    m_infinite = true;
    return Ok;
}

Status Region::MakeEmpty()
{
    m_shape->polygons.clear();
    m_infinite = false;
    return Ok;
}

Status Region::Combine(const RectF& rect, CombineMode mode)
{
    // Converting to a region first means that a bad rectangle is found before this region is
    // touched; the error is then recorded here, as the temporary one goes away.
    const Region other(rect);
    if (other.GetLastStatus() != Ok)
        return SetStatus(InvalidParameter);
    return Combine(&other, mode);
}

Status Region::Combine(const GraphicsPath* path, CombineMode mode)
{
    const Region other(path);
    if (other.GetLastStatus() != Ok)
        return SetStatus(InvalidParameter);
    return Combine(&other, mode);
}

Status Region::Combine(const Region* region, CombineMode mode)
{
    if (region == nullptr || mode < CombineMode::Replace || mode > CombineMode::Complement)
        return SetStatus(InvalidParameter);
    const Region other = *region; // the region may be this one
    // Settles the cases where an infinite side gives an exact answer. What goes on to Clipper with
    // an infinite side is Xor, an infinite region less a finite one, and Complement with an
    // infinite other.
    switch (mode)
    {
    case CombineMode::Replace:
        *this = other;
        return Ok;
    case CombineMode::Intersect:
        if (other.m_infinite)
            return Ok;
        if (m_infinite)
        {
            *this = other;
            return Ok;
        }
        break;
    case CombineMode::Union:
        if (m_infinite || other.m_infinite)
            return MakeInfinite();
        break;
    case CombineMode::Exclude:
        if (other.m_infinite)
            return MakeEmpty();
        break;
    case CombineMode::Complement:
        if (m_infinite)
            return MakeEmpty();
        break;
    default:
        break;
    }
    // Indexed by the mode, so the rows must follow the order of CombineMode.
    static const ClipperLib::ClipType kClipTypes[] = {
        ClipperLib::ctUnion,        // Replace (handled above)
        ClipperLib::ctIntersection, // Intersect
        ClipperLib::ctUnion,        // Union
        ClipperLib::ctXor,          // Xor
        ClipperLib::ctDifference,   // Exclude: this less the other
        ClipperLib::ctDifference,   // Complement: the other less this
    };
    const ClipperLib::Paths mine = m_infinite ? InfinitePolygons() : m_shape->polygons;
    const ClipperLib::Paths theirs =
        other.m_infinite ? InfinitePolygons() : other.m_shape->polygons;
    // A difference takes the clip from the subject, so Complement changes the two sides over. If
    // this spans 0 to 10 and the other 5 to 15, what is left is 10 to 15.
    const bool swapped = mode == CombineMode::Complement;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(swapped ? theirs : mine, ClipperLib::ptSubject, true);
    clipper.AddPaths(swapped ? mine : theirs, ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute(kClipTypes[size_t(mode)], result, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    m_shape->polygons = std::move(result);
    // The result is finite even if a side was infinite: the infinite region less a rectangle is
    // the huge square with a hole in it.
    m_infinite = false;
    return Ok;
}

Status Region::Translate(float dx, float dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return SetStatus(InvalidParameter);
    Matrix shift;
    shift.Translate(dx, dy);
    return Transform(&shift);
}

Status Region::Transform(const Matrix* matrix)
{
    if (matrix == nullptr || !matrix->IsFinite())
        return SetStatus(InvalidParameter);
    // An affine move of the whole plane is taken to be the whole plane, so only the argument
    // checks apply.
    if (m_infinite)
        return Ok;
    // The points are moved in a copy, so one that goes out of range halfway leaves the region as
    // it was.
    ClipperLib::Paths moved = m_shape->polygons;
    const std::array<float, 6> m = matrix->GetElements();
    for (ClipperLib::Path& polygon : moved)
        for (ClipperLib::IntPoint& point : polygon)
        {
            // The matrix is in world units, so a point leaves the integer grid for the sum and is
            // rounded back after it. Repeated transforms therefore add up small rounding errors.
            const double x = point.X / detail::kPolygonScale, y = point.Y / detail::kPolygonScale;
            const double tx = x * m[0] + y * m[2] + m[4], ty = x * m[1] + y * m[3] + m[5];
            if (!(std::fabs(tx) <= kMaxCoordinate) || !(std::fabs(ty) <= kMaxCoordinate))
                return SetStatus(ValueOverflow);
            point = {ClipperLib::cInt(std::llround(tx * detail::kPolygonScale)),
                     ClipperLib::cInt(std::llround(ty * detail::kPolygonScale))};
        }
    // Rounding can make edges touch or cross, so the outlines are cleaned again. A mirroring
    // matrix reverses their direction, which the non-zero rule accepts, and a zero scale flattens
    // them to nothing.
    m_shape->polygons = Normalize(moved, ClipperLib::pftNonZero);
    return Ok;
}

// The infinite region reports the square of the largest allowed coordinates, so callers get finite
// numbers.
Status Region::GetBounds(RectF* bounds) const
{
    if (bounds == nullptr)
        return SetStatus(InvalidParameter);
    *bounds = m_infinite
                  ? RectF{-kMaxCoordinate, -kMaxCoordinate, 2 * kMaxCoordinate, 2 * kMaxCoordinate}
                  : detail::PolygonBounds(m_shape->polygons);
    return Ok;
}

bool Region::IsEmpty() const
{
    return !m_infinite && m_shape->polygons.empty();
}

bool Region::IsVisible(const PointF& point) const
{
    if (!std::isfinite(point.X) || !std::isfinite(point.Y))
        return false;
    if (m_infinite)
        return true;
    // A point on an edge counts as inside.
    const ClipperLib::IntPoint fixed{
        ClipperLib::cInt(std::llround(point.X * detail::kPolygonScale)),
        ClipperLib::cInt(std::llround(point.Y * detail::kPolygonScale))};
    bool inside = false;
    // Each outline around the point flips the answer: inside the outer outline gives true, inside
    // a hole as well gives false, and on an island in that hole true again.
    for (const ClipperLib::Path& polygon : m_shape->polygons)
        inside ^= ClipperLib::PointInPolygon(fixed, polygon) != 0;
    return inside;
}

bool Region::Equals(const Region* region) const
{
    if (region == nullptr)
        return false;
    // The flag decides first, so an infinite region never equals a finite one, however large.
    if (m_infinite || region->m_infinite)
        return m_infinite == region->m_infinite;
    // Two areas are the same when nothing lies in just one of them, which holds even if their
    // outlines start at different points. The work is done on a copy, as Xor changes its object.
    Region difference = *this;
    difference.Xor(region);
    return difference.IsEmpty();
}

Status Region::GetPath(GraphicsPath* path) const
{
    if (path == nullptr)
        return SetStatus(InvalidParameter);
    // The path's old contents are dropped, so the outlines do not mix with earlier figures.
    path->Reset();
    detail::AppendPolygons(m_shape->polygons, *path);
    return Ok;
}

} // namespace platform
