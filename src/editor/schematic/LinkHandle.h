#pragma once
// The editor's null-safe handle of one link: the queries of its ends, link orders and bend
// points that the canvas, the item sets and the undo actions use. On the null handle a query
// answers 0, -1, a null handle, an empty list or a zero rectangle, and an edit does nothing.
// Bend points are kept in schematic units; the scale turns them into content pixels.

#include "editor/schematic/InstHandle.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <vector>

class CLink;

namespace platform
{
class GraphicsPath;
}

class CLinkHandle
{
public:
    CLinkHandle() = default;
    explicit CLinkHandle(CLink* link) : m_link(link) {}

    CLink* Get() const { return m_link; }
    bool IsNull() const { return m_link == nullptr; }
    bool IsSame(const CLinkHandle& other) const { return m_link == other.m_link; }
    bool operator==(const CLinkHandle& other) const { return IsSame(other); }

    // The owners of the output and of the input connector.
    CInstHandle GetOutComponent() const;
    CInstHandle GetInComponent() const;
    // The output's number among all connectors of its owner (inputs first); 0 for none.
    int GetOutIndex() const;
    // The input's index among its owner's inputs; 0 for none.
    int GetInIndex() const;
    // The link's position in the output's and in the input's link order; -1 for none.
    int GetOutOrder() const;
    int GetInOrder() const;
    // The connector positions, schematic units.
    platform::PointF GetOutPosition() const;
    platform::PointF GetInPosition() const;

    // Bend points ----------------------------------------------------------------------------
    bool HasPoints() const;
    // Appends the bend points, schematic units.
    void AppendBendPoints(std::vector<platform::PointF>& points) const;
    // The bend points times the scale.
    std::vector<platform::PointF> GetBendPoints(float scale) const;
    // The output position, the bend points and the input position, schematic units.
    void GetPathPoints(std::vector<platform::PointF>& points) const;
    // Replaces every bend point by the points (content pixels) divided by the scale, rounded to
    // whole units; an empty list leaves the link without bend points.
    void SetPoints(const std::vector<platform::PointF>& points, float scale) const;
    bool IsStraight() const;
    void SetStraight(bool straight) const;
    void ToggleStraight() const;
    // 0 for a straight link, else the "Link Curvature" preference.
    float GetTension() const;
    // Either loop mark is set.
    bool IsFrozen() const;
    // The smallest rectangle around the link's curve, in content pixels at the scale.
    platform::RectF GetBounds(float scale) const;
    // The same in schematic units for the curve with its input end moved to the point
    // (schematic units), as a dragged link end draws it.
    platform::RectF GetBoundsWithInputAt(platform::PointF inputEnd) const;
    // Removes one bend point; without points left the link has no points object.
    void RemovePoint(int index) const;
    // Adds the offset (schematic units, each part truncated) to every bend point.
    void OffsetPoints(platform::PointF offset) const;

    // Geometry on screen: points in content pixels at the scale --------------------------------
    // A link counts only while its module is the one the engine shows. The point lies on the
    // outline of the curve drawn with the link width times the scale plus the extra pixels.
    bool HitTest(platform::PointF point, float scale, float extraWidth) const;
    // The curve's widened outline meets the rectangle.
    bool IntersectsRect(const platform::RectF& rect, float scale) const;
    // The first path segment (segment k ends at bend point k) under the point; -1 for none.
    int FindSegment(platform::PointF point, float scale) const;
    // A bend point where the point hits the link, rounded to whole units: its index, -1 when
    // the link is not hit. The first bend point made with Shift and Ctrl held makes the link
    // straight.
    int InsertPoint(platform::PointF point, float scale) const;
    // The first bend point whose handle square (left and top edges inside) holds the point, and
    // that bend point in content pixels; -1 and (0, 0) for none.
    int FindPoint(platform::PointF point, float scale, platform::PointF& found) const;
    // Sets one bend point, rounded to whole units and kept at or right of and below the
    // schematic's origin; nothing for an index outside the points.
    void MovePoint(int index, platform::PointF point, float scale) const;
    // The distance from the point to the flattened curve; the nearest point on it and the unit
    // normal there. 1e38, (0, 0) and (0, 1) for the null handle.
    float GetNearestPoint(platform::PointF point, float scale, platform::PointF& nearest,
                          platform::PointF& normal) const;

    // ARGB colours of the link at a position along it (0 to 1): the output connector's.
    uint32_t GetColour(float position) const;
    uint32_t GetContrastColour(float position) const;
    // The owners of both ends; a null handle for a missing end.
    void GetEndComponents(CInstHandle& outComponent, CInstHandle& inComponent) const;

    // Adds the curve through the path points times the scale, with the link's tension, to the
    // path; returns those points (none for the null handle).
    std::vector<platform::PointF> AddCurve(platform::GraphicsPath& path, float scale) const;

private:
    // The link lies in the module that the engine shows.
    bool IsShown() const;

    CLink* m_link = nullptr;
};

// The same links grouped by output (by input) connector: each connector's links stay in its
// link order, connectors in the order the list first names them; null and repeated links
// are dropped.
std::vector<CLinkHandle> OrderLinksByOutput(const std::vector<CLinkHandle>& links);
std::vector<CLinkHandle> OrderLinksByInput(const std::vector<CLinkHandle>& links);
// The index of the first handle naming the same link; -1 for none.
int IndexOfLink(const CLinkHandle& link, const std::vector<CLinkHandle>& links);
