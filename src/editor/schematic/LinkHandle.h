#pragma once
// The editor's null-safe handle of one link: the queries of its ends, link orders and bend
// points that the canvas, the item sets and the undo actions use. On the null handle a query
// answers 0, -1, a null handle, an empty list or a zero rectangle, and an edit does nothing.
// Bend points are kept in schematic units; the scale turns them into content pixels.

#include "editor/schematic/InstHandle.h"
#include "platform/draw/Geometry.h"

#include <vector>

class CLink;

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

private:
    CLink* m_link = nullptr;
};

// The same links grouped by output (by input) connector: each connector's links stay in its
// link order, connectors in the order the list first names them; null and repeated links
// are dropped.
std::vector<CLinkHandle> OrderLinksByOutput(const std::vector<CLinkHandle>& links);
std::vector<CLinkHandle> OrderLinksByInput(const std::vector<CLinkHandle>& links);
// The index of the first handle naming the same link; -1 for none.
int IndexOfLink(const CLinkHandle& link, const std::vector<CLinkHandle>& links);
