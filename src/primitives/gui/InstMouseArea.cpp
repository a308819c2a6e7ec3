/*
 * Filters what a view sends on to the components behind it by a region that the derived classes
 * test in Contains. Events and position questions come in from the view and leave through output
 * 0; capture requests travel the other way, through input 0. The region is read from input 1 at
 * each test, so it may change between events. m_claimed is how a component further on reports that
 * it used an event, and the area turns that into m_handled.
 */
#include "primitives/gui/InstMouseArea.h"

#include "editor/schematic/MouseEventInfo.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawGeometry.h"

CInstMouseArea::CInstMouseArea(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

void CInstMouseArea::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr)
        return;
    switch (event.m_kind)
    {
    case kMouseCaptureEnded:
    case kMouseMove:
    case kMouseCapturedMove:
        // The claim is read before the event is passed on, so what counts here is a claim made
        // earlier; the default case reads it afterwards.
        if (event.m_claimed)
            event.m_handled = true;
        output->L2R_Mouse(passId, event);
        // Those that follow the hover see the moves of a drag too.
        if (event.m_kind == kMouseCapturedMove)
        {
            // A copy taken after the first pass: it carries any claim made there, while the
            // caller's event keeps its captured kind.
            CMouseEventInfo hover = event;
            hover.m_kind = kMouseMove;
            output->L2R_Mouse(passId, hover);
        }
        break;
    default:
        if (!Contains(passId, event.m_point, false))
            break;
        output->L2R_Mouse(passId, event);
        if (event.m_claimed)
            event.m_handled = true;
        break;
    }
}

CMouseTarget* CInstMouseArea::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point, int)
{
    if (!Contains(passId, point, true))
        return nullptr;
    CConnectorOut* output = GetOutput(0);
    if (CMouseTarget* answer =
            output != nullptr ? output->L2R_GetMousePositionInfo(passId, point) : nullptr)
        return answer;
    // Inside the region with no answer from behind, the area answers itself. The target is a
    // member handed out by pointer, so it is reset for each such answer.
    m_target.m_code = 0;
    m_target.m_text.clear();
    return &m_target;
}

void CInstMouseArea::R2L_SetView(int32_t passId, CLink*, int)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_SetView(passId);
}

void CInstMouseArea::R2L_ClearView(int32_t passId, int)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_ClearView(passId);
}

// CInstMouseRectArea -----------------------------------------------------------------------------

CInstMouseRectArea::CInstMouseRectArea(CInstCustom* parent, platform::PointF position)
    : CInstMouseArea(kTypeId, parent, position)
{
}

std::string CInstMouseRectArea::GetName()
{
    return ComponentText(21437, "Mouse Area");
}

std::string CInstMouseRectArea::GetHelpText()
{
    return ComponentText(21438, "The mouse events in an area of a view.");
}

bool CInstMouseRectArea::Contains(int32_t passId, platform::PointF point, bool withFarEdges)
{
    platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr)
        return false;
    // With X 10 and Width 5, a point at x 15 is inside for the position question but outside for a
    // click.
    if (withFarEdges)
        return point.X >= area->X && point.X <= area->X + area->Width && point.Y >= area->Y &&
               point.Y <= area->Y + area->Height;
    return area->Contains(point);
}

// CInstMousePolygonArea --------------------------------------------------------------------------

CInstMousePolygonArea::CInstMousePolygonArea(CInstCustom* parent, platform::PointF position)
    : CInstMouseArea(kTypeId, parent, position)
{
}

std::string CInstMousePolygonArea::GetName()
{
    return ComponentText(21443, "Mouse Polygon Area");
}

std::string CInstMousePolygonArea::GetHelpText()
{
    return ComponentText(21444, "The mouse events in a polygon of a view.");
}

bool CInstMousePolygonArea::Contains(int32_t passId, platform::PointF point, bool)
{
    // The edge flag is ignored, so events and position questions use the same test.
    PointArray* polygon = InputPointArray(*this, 1, passId);
    return polygon != nullptr && PointInPolygon(point, *polygon);
}
