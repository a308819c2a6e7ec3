#pragma once
// Mouse areas: regions of a view (a rectangle, a polygon) whose Mouse output hands on only
// the events that concern the region, and the position question asked inside it. Drags and
// hover ends (releases and moves) pass wherever the mouse is.

#include "graph/Inst.h"
#include "primitives/gui/draw/MouseTarget.h"

class CInstMouseArea : public CInst
{
public:
    CInstMouseArea(int16_t typeId, CInstCustom* parent, platform::PointF position);
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    // Capture requests from behind pass on to the view.
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;

    CMouseTarget m_target;

protected:
    // Whether the point is in the region; withFarEdges counts the right and bottom edges in.
    virtual bool Contains(int32_t passId, platform::PointF point, bool withFarEdges) = 0;
};

// The rectangle of input 1.
class CInstMouseRectArea final : public CInstMouseArea
{
public:
    static constexpr int16_t kTypeId = 394;
    CInstMouseRectArea(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    bool Contains(int32_t passId, platform::PointF point, bool withFarEdges) override;
};

// The polygon of the points of input 1 (at least three), by the even-odd rule.
class CInstMousePolygonArea final : public CInstMouseArea
{
public:
    static constexpr int16_t kTypeId = 398;
    CInstMousePolygonArea(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;

protected:
    bool Contains(int32_t passId, platform::PointF point, bool withFarEdges) override;
};
