#pragma once
// The base of the components in a view chain. Input 0 is the View input (towards the view's
// host: a module panel or a bitmap component), output 0 the View output (towards the
// components drawn after this one). Requests about the whole view travel up through input 0,
// draw, mouse and item messages down through output 0, each answered by what the far end
// answers. Drawing components override L2R_Draw and relay the message after drawing, so that
// components further down draw on top.

#include "graph/Inst.h"

class CInstViewBase : public CInst
{
public:
    CInstViewBase(int16_t typeId, CInstCustom* parent, platform::PointF position);

    // Upstream through input 0.
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    CInst* R2L_GetView(int32_t passId, int index) override;

    // Downstream through output 0.
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                             int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;

protected:
    // The draw message passed on unchanged through output 0.
    void RelayDraw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                   float zoom, const platform::RectF& clip, uint32_t flags);
};

// The component of type id 900: a view-chain link with nothing of its own.
class CInstOpenGLRenderer : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 900;
    using CInstViewBase::CInstViewBase;
};

// Where a drawing component puts a position given in grid units: times the zoom, less the
// origin; sizes are only scaled.
platform::RectF ViewRectToPixels(const platform::RectF& area, platform::PointF origin, float zoom);
