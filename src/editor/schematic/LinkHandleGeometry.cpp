// The link on screen: hit tests against its curve, and bend points found, made and moved
// under the mouse. Points are content pixels at the view scale; bend points are stored in
// schematic units.

#include "editor/schematic/LinkHandle.h"

#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "platform/draw/Region.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// The pen that the hit tests stroke a link with: the link width at the scale plus the extra.
platform::Pen LinkPen(float scale, float extraWidth)
{
    // The colour has no effect on a hit test; only the width shapes the outline.
    return platform::Pen(platform::Color(0xff000000),
                         GetSchematicFloat(kStyleLinkWidth) * scale + extraWidth);
}

// Pixels added to the link width by the segment search.
constexpr float kSegmentSearchExtra = 4.0f;
// The flatness of the widened outline of the rectangle test, and of the curve that the
// nearest-point search follows (times the scale).
constexpr float kWidenFlatness = 0.25f;
constexpr float kNearestFlatness = 0.125f;

// Halves round away from zero and the result is not bounded, unlike ClampedUnit.
int32_t RoundToUnit(float value, float scale)
{
    return int32_t(std::lround(value / scale));
}

// A bend point's grid coordinate held to 0..32767; the bound is taken in floating point, so a far
// or non-finite pointer position cannot wrap round on the way to an integer.
int32_t ClampedUnit(float value, float scale)
{
    // The NaN test must come before the clamp, which would let NaN through to an undefined integer
    // conversion. Infinity is caught by the clamp. A position of 50000 at scale 0.5 gives 100000
    // and is held to 32767; a negative one becomes 0.
    const float unit = std::round(value / scale);
    if (std::isnan(unit))
        return 0;
    return int32_t(std::clamp(unit, 0.0f, 32767.0f));
}

} // namespace

// The null handle yields no points and leaves the path untouched. Any other link yields at least
// two, so its curve is always added.
std::vector<platform::PointF> CLinkHandle::AddCurve(platform::GraphicsPath& path, float scale) const
{
    std::vector<platform::PointF> points;
    GetPathPoints(points);
    for (platform::PointF& point : points)
        point = {point.X * scale, point.Y * scale};
    if (points.size() >= 2)
        path.AddCurve(points.data(), int(points.size()), GetTension());
    return points;
}

// A link outside a module, or in a module without an engine, counts as not shown.
bool CLinkHandle::IsShown() const
{
    if (m_link == nullptr || m_link->GetModule() == nullptr)
        return false;
    CSynth* engine = m_link->GetModule()->GetSynth();
    return engine != nullptr && engine->m_currentModule == m_link->GetModule();
}

bool CLinkHandle::HitTest(platform::PointF point, float scale, float extraWidth) const
{
    if (!IsShown())
        return false;
    platform::GraphicsPath path;
    AddCurve(path, scale);
    const platform::Pen pen = LinkPen(scale, extraWidth);
    return path.IsOutlineVisible(point, &pen);
}

bool CLinkHandle::IntersectsRect(const platform::RectF& rect, float scale) const
{
    if (!IsShown())
        return false;
    platform::GraphicsPath path;
    AddCurve(path, scale);
    const platform::Pen pen = LinkPen(scale, 0);
    // A curve that cannot be widened counts as not meeting the rectangle.
    if (path.Widen(&pen, nullptr, kWidenFlatness) != platform::Ok)
        return false;
    // A widened curve can overlap itself, and the alternate fill mode would leave holes at the
    // overlaps.
    path.SetFillMode(platform::FillMode::Winding);
    platform::Region region(&path);
    // A rectangle dragged up or to the left can have a negative size, so a copy is normalized
    // before the intersection.
    platform::RectF area = rect;
    NormalizeRectF(area);
    region.Intersect(area);
    return !region.IsEmpty();
}

// Unlike HitTest it does not ask whether the link is shown. The null handle gives no points and so
// returns -1.
int CLinkHandle::FindSegment(platform::PointF point, float scale) const
{
    platform::GraphicsPath unused;
    const std::vector<platform::PointF> points = AddCurve(unused, scale);
    if (points.size() < 2)
        return -1;
    const platform::Pen pen = LinkPen(scale, kSegmentSearchExtra);
    const float tension = GetTension();
    for (int k = 0; k + 1 < int(points.size()); ++k)
    {
        platform::GraphicsPath segment;
        // The whole point list is passed with the start index k and a length of one segment,
        // because the neighbouring points shape the bend. Two points alone would give a straight
        // line that misses the drawn curve.
        segment.AddCurve(points.data(), int(points.size()), k, 1, tension);
        // Near a bend point both adjoining segments can match, and the lower index wins.
        if (segment.IsOutlineVisible(point, &pen))
            return k;
    }
    return -1;
}

int CLinkHandle::InsertPoint(platform::PointF point, float scale) const
{
    // A hit also proves that the link is not null, so the code below uses it without a test.
    const int segment = FindSegment(point, scale);
    if (segment < 0)
        return -1;
    if (m_link->m_points == nullptr)
        m_link->m_points = new CLinkPoints;
    CLinkPoints& bends = *m_link->m_points;
    const int32_t x = RoundToUnit(point.X, scale), y = RoundToUnit(point.Y, scale);
    // The segment number is also the index of the new bend point. With 2 bend points there are
    // segments 0 to 2: a hit on segment 1 inserts between the two, and a hit on segment 2, the one
    // that ends at the input, appends at index 2.
    if (segment < bends.GetPointCount())
        bends.InsertAt(segment, x, y);
    else
        bends.Add(x, y);
    // The count is read after the insertion, so 1 means that this is the first bend point.
    if (bends.GetPointCount() == 1 && platform::IsKeyDown(platform::kVkShift) &&
        platform::IsKeyDown(platform::kVkControl))
        m_link->m_straight = true;
    return segment;
}

int CLinkHandle::FindPoint(platform::PointF point, float scale, platform::PointF& found) const
{
    found = {};
    // Half the side of the square, growing with the zoom. With a half side of 4, a bend point at x
    // = 100 takes positions from 96 up to but not including 104.
    const float half = GetSchematicFloat(kStyleLinkControlPointProximity) * scale;
    const std::vector<platform::PointF> bends = GetBendPoints(scale);
    for (size_t i = 0; i < bends.size(); ++i)
    {
        const platform::PointF& q = bends[i];
        if (q.X - half <= point.X && point.X < q.X + half && q.Y - half <= point.Y &&
            point.Y < q.Y + half)
        {
            found = q;
            return int(i);
        }
    }
    return -1;
}

// Takes an index as FindPoint or InsertPoint returns it; their -1 is ignored, so the result can be
// passed on unchecked.
void CLinkHandle::MovePoint(int index, platform::PointF point, float scale) const
{
    if (!HasPoints() || index < 0 || index >= m_link->m_points->GetPointCount())
        return;
    m_link->m_points->SetAt(index, ClampedUnit(point.X, scale), ClampedUnit(point.Y, scale));
}

void CLinkHandle::RemovePoint(int index) const
{
    if (!HasPoints() || index < 0 || index >= m_link->m_points->GetPointCount())
        return;
    m_link->m_points->RemoveAt(index);
    // Without this an empty points object would remain and HasPoints would answer true for a link
    // that has no bend points.
    if (m_link->m_points->GetPointCount() == 0)
    {
        delete m_link->m_points;
        m_link->m_points = nullptr;
    }
}

void CLinkHandle::OffsetPoints(platform::PointF offset) const
{
    if (HasPoints())
        m_link->m_points->Offset(offset.X, offset.Y);
}

// Flattens the curve into short lines, starts from the nearer end as the best answer, then lets
// each line that the point lies beside improve on it. The normal comes from the line that won.
float CLinkHandle::GetNearestPoint(platform::PointF point, float scale, platform::PointF& nearest,
                                   platform::PointF& normal) const
{
    nearest = {};
    normal = {0, 1};
    if (m_link == nullptr)
        return 1e38f;
    platform::GraphicsPath path;
    // The unflattened path points serve as a fallback when flattening fails. Either way there are
    // at least two points, which the indexing below needs.
    std::vector<platform::PointF> flat = AddCurve(path, scale);
    if (path.Flatten(nullptr, scale * kNearestFlatness) == platform::Ok &&
        path.GetPointCount() >= 2)
        flat = path.GetPoints();
    const auto distance = [&](platform::PointF q)
    { return std::hypot(point.X - q.X, point.Y - q.Y); };
    const size_t n = flat.size();
    // Starts at the nearer end (the input end on a tie).
    const bool atStart = distance(flat[0]) < distance(flat[n - 1]);
    nearest = atStart ? flat[0] : flat[n - 1];
    platform::PointF direction =
        atStart ? platform::PointF{flat[1].X - flat[0].X, flat[1].Y - flat[0].Y}
                : platform::PointF{flat[n - 1].X - flat[n - 2].X, flat[n - 1].Y - flat[n - 2].Y};
    float best = distance(nearest);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const platform::PointF d{flat[i + 1].X - flat[i].X, flat[i + 1].Y - flat[i].Y};
        // This is the squared length, and its floor keeps the divisions finite when two points
        // coincide.
        const float length = std::max(d.X * d.X + d.Y * d.Y, 1e-12f);
        const platform::PointF offset{point.X - flat[i].X, point.Y - flat[i].Y};
        // The projection is not divided yet, so it runs from 0 to the squared length along the
        // line. For d = (10, 0) and offset (4, 3), t is 40 of 100, the distance across is 30 / 10
        // = 3 and the nearest point lies 4 to the right of the start.
        const float t = offset.X * d.X + offset.Y * d.Y;
        // The margin of 1 keeps rounding from losing a point that projects right onto a joint
        // between two lines.
        if (t < -1 || t > length + 1)
            continue;
        const float across = std::fabs(d.X * offset.Y - d.Y * offset.X) / std::sqrt(length);
        // On equal distances the earlier candidate stays, be it the end point or a line nearer the
        // output.
        if (across < best)
        {
            best = across;
            nearest = {flat[i].X + d.X * (t / length), flat[i].Y + d.Y * (t / length)};
            direction = d;
        }
    }
    const float length =
        std::sqrt(std::max(direction.X * direction.X + direction.Y * direction.Y, 1e-12f));
    // The direction is turned by a quarter and scaled to length 1: a line running right, (10, 0),
    // gives (0, -1), which points up on screen.
    normal = {direction.Y / length, -direction.X / length};
    return best;
}

uint32_t CLinkHandle::GetColour(float position) const
{
    // The null handle has no output connector to ask, so the style's default colour stands in and
    // the position is ignored.
    return m_link != nullptr ? m_link->GetColour(position) : GetSchematicColour(kStyleLinkDefault);
}

uint32_t CLinkHandle::GetContrastColour(float position) const
{
    return m_link != nullptr ? m_link->GetContrastColour(position)
                             : GetSchematicColour(kStyleLinkContrastDefault);
}

// Both parameters are overwritten even for the null handle, so no earlier value survives the call.
void CLinkHandle::GetEndComponents(CInstHandle& outComponent, CInstHandle& inComponent) const
{
    outComponent = GetOutComponent();
    inComponent = GetInComponent();
}
