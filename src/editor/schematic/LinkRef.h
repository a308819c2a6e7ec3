#pragma once
// A link told by its two components and connector indices. It can be kept while the link is
// deleted and made again, and carried into another copy of the component tree.

#include "editor/schematic/InstHandle.h"

#include <cstdint>

class CConnectorIn;
class CConnectorOut;
class CLink;

class CLinkRef
{
public:
    CLinkRef() = default;
    // The output by its number among all connectors of its component (inputs first).
    CLinkRef(const CInstHandle& outComponent, int outNumber, const CInstHandle& inComponent,
             int inIndex);
    // The link's ends; a null link gives null handles and -1 in both indices.
    explicit CLinkRef(CLink* link);

    bool IsSame(const CLinkRef& other) const;
    // The output's number among all connectors of its component.
    int GetOutNumber() const;
    CConnectorOut* GetOutConnector() const;
    CConnectorIn* GetInConnector() const;
    // The data type of the output; 0 when there is none.
    int GetOutType() const;
    // Making the link would join a mono stream section with a poly stream section.
    bool JoinsMonoAndPoly() const;
    // The output's link colour at a position along the link; the default link colour without
    // the output.
    uint32_t GetColour(float position) const;
    // The link that joins the two connectors; null for none.
    CLink* FindLink() const;
    // The same link in another copy of the tree: each component replaced by its counterpart.
    CLinkRef ToPath(const CInstHandle& sourceBase, const CInstHandle& targetBase) const;

    // Members, in order.
    CInstHandle m_outComponent;
    CInstHandle m_inComponent;
    // Among the outputs.
    int m_outIndex = -1;
    int m_inIndex = -1;
};
