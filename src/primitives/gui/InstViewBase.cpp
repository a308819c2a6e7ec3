/*
 * Passes messages along a chain of view components without changing them: requests about the view
 * go to input 0, and draw, mouse and item messages go to output 0. No state is kept here, so each
 * answer is whatever the next connector gives at that moment. A missing connector ends the journey
 * quietly, with null for requests that return a pointer and no effect for the others. Subclasses
 * override single messages and call the base version to keep the chain going.
 */
#include "primitives/gui/InstViewBase.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

CInstViewBase::CInstViewBase(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

// The link and index arguments stop here, because input 0 is the only way up and its connector is
// given just the pass id.
void CInstViewBase::R2L_SetView(int32_t passId, CLink*, int)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_SetView(passId);
}

void CInstViewBase::R2L_ClearView(int32_t passId, int)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_ClearView(passId);
}

void CInstViewBase::R2L_InvalidateView(int32_t passId, int)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_InvalidateView(passId);
}

void CInstViewBase::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_InvalidateViewArea(passId, rect);
}

CSchematicControlArea* CInstViewBase::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                     float scale, int)
{
    // Null covers both a missing input and an upstream end that has no answer, so callers need one
    // test for the two cases.
    CConnectorIn* input = GetInput(0);
    return input != nullptr ? input->R2L_GetWndArea(passId, rect, scale) : nullptr;
}

platform::RectF* CInstViewBase::R2L_GetViewArea(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    return input != nullptr ? input->R2L_GetViewArea(passId) : nullptr;
}

CInst* CInstViewBase::R2L_GetView(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    return input != nullptr ? input->R2L_GetView(passId) : nullptr;
}

CMouseTarget* CInstViewBase::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point, int)
{
    // An override that adds its own target calls this first or last, and that order decides which
    // component wins where two overlap.
    CConnectorOut* output = GetOutput(0);
    return output != nullptr ? output->L2R_GetMousePositionInfo(passId, point) : nullptr;
}

void CInstViewBase::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int)
{
    // The caller's list is handed on by reference, so whatever is added further down lands in the
    // same vector.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_GetGuiItems(passId, items);
}

void CInstViewBase::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    // The event travels by reference, so a change made to it further down is seen by the caller
    // when this returns.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_Mouse(passId, event);
}

void CInstViewBase::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                             float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    // The relay is a separate non-virtual method, so a subclass that replaces L2R_Draw can still
    // pass the message on after its own drawing.
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

void CInstViewBase::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs, int)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_GetWirelessOuts(passId, outs);
}

void CInstViewBase::L2R_ViewAreaChanged(int32_t passId, int)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_ViewAreaChanged(passId);
}

void CInstViewBase::RelayDraw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                              float zoom, const platform::RectF& clip, uint32_t flags)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_Draw(passId, graphics, origin, zoom, clip, flags);
}

// Sizes take no part in the origin shift. With zoom 8 and origin (10, 0), the area (2, 1, 4, 3)
// becomes (6, 8, 32, 24).
platform::RectF ViewRectToPixels(const platform::RectF& area, platform::PointF origin, float zoom)
{
    return {area.X * zoom - origin.X, area.Y * zoom - origin.Y, area.Width * zoom,
            area.Height * zoom};
}
