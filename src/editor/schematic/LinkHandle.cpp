/*
 * Answers questions about one link and edits its bend points through a plain pointer that the
 * handle does not own, so a handle must not be used after its link is deleted. The path runs from
 * the output position through the bend points to the input position, and the bounds here follow
 * the curve through it. The link holds a points object only while it has bend points, which is why
 * an empty list deletes the object instead of clearing it. The edits are const because they change
 * the link and not the handle. The functions at the end regroup lists of links by the connector at
 * one end.
 */
#include "editor/schematic/LinkHandle.h"

#include "engine/Preferences.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "platform/draw/GraphicsPath.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <algorithm>
#include <cmath>

// The end is tested as well as the link, because a link can be detached from a connector and still
// exist.
CInstHandle CLinkHandle::GetOutComponent() const
{
    if (m_link == nullptr || m_link->m_output == nullptr)
        return CInstHandle();
    return CInstHandle(m_link->m_output->m_owner);
}

CInstHandle CLinkHandle::GetInComponent() const
{
    if (m_link == nullptr || m_link->m_input == nullptr)
        return CInstHandle();
    return CInstHandle(m_link->m_input->m_owner);
}

// 0 is also a real index, so a caller that must tell the null handle apart has to ask IsNull
// first.
int CLinkHandle::GetOutIndex() const
{
    return m_link != nullptr ? m_link->GetOutIndex() : 0;
}

int CLinkHandle::GetInIndex() const
{
    return m_link != nullptr ? m_link->GetInIndex() : 0;
}

int CLinkHandle::GetOutOrder() const
{
    return m_link != nullptr ? m_link->m_outOrder : -1;
}

int CLinkHandle::GetInOrder() const
{
    return m_link != nullptr ? m_link->m_inOrder : -1;
}

platform::PointF CLinkHandle::GetOutPosition() const
{
    if (m_link == nullptr || m_link->m_output == nullptr)
        return {};
    return m_link->m_output->GetPosition();
}

platform::PointF CLinkHandle::GetInPosition() const
{
    if (m_link == nullptr || m_link->m_input == nullptr)
        return {};
    return m_link->m_input->GetPosition();
}

// Bend points --------------------------------------------------------------------------------

bool CLinkHandle::HasPoints() const
{
    return m_link != nullptr && m_link->m_points != nullptr;
}

// Adds to the list without clearing it, which lets GetPathPoints put the output position in front.
void CLinkHandle::AppendBendPoints(std::vector<platform::PointF>& points) const
{
    if (!HasPoints())
        return;
    const CLinkPoints& bends = *m_link->m_points;
    for (int i = 0; i < bends.GetPointCount(); ++i)
        points.push_back({float(bends.GetX(i)), float(bends.GetY(i))});
}

std::vector<platform::PointF> CLinkHandle::GetBendPoints(float scale) const
{
    std::vector<platform::PointF> points;
    AppendBendPoints(points);
    for (platform::PointF& point : points)
        point = {point.X * scale, point.Y * scale};
    return points;
}

// A link that is not null adds at least two points, with (0, 0) for a missing end. Bend point k
// lands at position k + 1 of an empty list, and FindSegment and InsertPoint count on that order.
void CLinkHandle::GetPathPoints(std::vector<platform::PointF>& points) const
{
    if (m_link == nullptr)
        return;
    points.push_back(GetOutPosition());
    AppendBendPoints(points);
    points.push_back(GetInPosition());
}

void CLinkHandle::SetPoints(const std::vector<platform::PointF>& points, float scale) const
{
    if (m_link == nullptr)
        return;
    // Deleting the object keeps HasPoints false for a link without bend points.
    if (points.empty())
    {
        delete m_link->m_points;
        m_link->m_points = nullptr;
        return;
    }
    if (m_link->m_points == nullptr)
        m_link->m_points = new CLinkPoints;
    m_link->m_points->Clear();
    // The scale must not be zero. At scale 1.5 a pixel position of 151 gives 100.67 and is stored
    // as 101, so a trip through pixels can shift a point slightly.
    for (const platform::PointF& point : points)
        m_link->m_points->Add(int32_t(std::lround(point.X / scale)),
                              int32_t(std::lround(point.Y / scale)));
}

bool CLinkHandle::IsStraight() const
{
    return m_link != nullptr && m_link->m_straight;
}

void CLinkHandle::SetStraight(bool straight) const
{
    if (m_link != nullptr)
        m_link->m_straight = straight;
}

void CLinkHandle::ToggleStraight() const
{
    if (m_link != nullptr)
        m_link->m_straight = !m_link->m_straight;
}

// Tension 0 makes the spline run in straight lines from point to point. The preference is read on
// every call, so a change shows at the next use.
float CLinkHandle::GetTension() const
{
    return IsStraight() ? 0.0f : GetPreferences().m_linkCurvature;
}

bool CLinkHandle::IsFrozen() const
{
    return m_link != nullptr && (m_link->m_pushLoopMark || m_link->m_pullLoopMark);
}

platform::RectF CLinkHandle::GetBounds(float scale) const
{
    if (m_link == nullptr)
        return {};
    const platform::RectF bounds = GetBoundsWithInputAt(GetInPosition());
    return {bounds.X * scale, bounds.Y * scale, bounds.Width * scale, bounds.Height * scale};
}

// GetBounds passes the real input position here and scales the result, so a resting and a dragged
// link share one calculation.
platform::RectF CLinkHandle::GetBoundsWithInputAt(platform::PointF inputEnd) const
{
    if (m_link == nullptr)
        return {};
    platform::RectF bounds;
    if (HasPoints())
    {
        std::vector<platform::PointF> points;
        GetPathPoints(points);
        // The last path point is the input end, and the list cannot be empty here because the link
        // is not null.
        points.back() = inputEnd;
        platform::GraphicsPath path;
        // The curve can swing out beyond its points, so the bounds come from the path and not from
        // the points.
        path.AddCurve(points.data(), int(points.size()), GetTension());
        path.GetBounds(&bounds);
    }
    else
    {
        // A curve through two points is a straight line, so the ends alone give the rectangle.
        // From (100, 50) to (40, 80) the width is -60, which is why the rectangle is normalized
        // below.
        const platform::PointF from = GetOutPosition();
        bounds = {from.X, from.Y, inputEnd.X - from.X, inputEnd.Y - from.Y};
    }
    NormalizeRectF(bounds);
    return bounds;
}

// Link orders ---------------------------------------------------------------------------------

int IndexOfLink(const CLinkHandle& link, const std::vector<CLinkHandle>& links)
{
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].IsSame(link))
            return int(i);
    return -1;
}

namespace
{

// Groups the links by the connector that the end picks.
template <typename PickEnd>
std::vector<CLinkHandle> OrderLinksByEnd(const std::vector<CLinkHandle>& links, PickEnd pickEnd)
{
    // For links a1, b1, a2, where a1 and a2 share connector A and stand in that order in its list,
    // the result is a1, a2, b1. The searches are linear, so the cost grows steeply with long
    // lists.
    std::vector<CLinkHandle> result;
    for (const CLinkHandle& link : links)
    {
        if (link.IsNull() || IndexOfLink(link, result) >= 0)
            continue;
        // The first link met of a connector brings in all its listed companions at once, in the
        // connector's order; links that the caller did not pass are left out.
        if (const CConnectorBase* end = pickEnd(link.Get()))
            for (CLink* each : end->m_links)
                if (IndexOfLink(CLinkHandle(each), links) >= 0 &&
                    IndexOfLink(CLinkHandle(each), result) < 0)
                    result.push_back(CLinkHandle(each));
        // A link detached from that end is not in its list.
        if (IndexOfLink(link, result) < 0)
            result.push_back(link);
    }
    return result;
}

} // namespace

std::vector<CLinkHandle> OrderLinksByOutput(const std::vector<CLinkHandle>& links)
{
    return OrderLinksByEnd(links,
                           [](CLink* link) -> const CConnectorBase* { return link->m_output; });
}

std::vector<CLinkHandle> OrderLinksByInput(const std::vector<CLinkHandle>& links)
{
    return OrderLinksByEnd(links,
                           [](CLink* link) -> const CConnectorBase* { return link->m_input; });
}
