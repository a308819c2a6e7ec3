/*
 * Hit-tests the rectangle pulled from input 1 and turns a left press inside it into a call of the
 * subclass's OnAreaPress. The area is pulled again for each test, so the answers follow the
 * current input value. Mouse events that are not claimed here go on down the view chain through
 * CInstViewBase. TextRect and HostWindow help subclasses place what they draw or open over the
 * same area.
 */
#include "primitives/gui/InstViewAreaControl.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicControlParent.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/SchematicControlArea.h"
#include "platform/ui/Window.h"
#include "primitives/gui/InputValues.h"

CInstViewAreaControl::CInstViewAreaControl(int16_t typeId, CInstCustom* parent,
                                           platform::PointF position, int32_t partCode)
    : CInstViewBase(typeId, parent, position), m_partCode(partCode)
{
}

bool CInstViewAreaControl::InArea(int32_t passId, platform::PointF point)
{
    const platform::RectF* area = InputArea(*this, 1, passId);
    return area != nullptr && point.X >= area->X && point.X < area->X + area->Width &&
           point.Y >= area->Y && point.Y < area->Y + area->Height;
}

CMouseTarget* CInstViewAreaControl::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                             int index)
{
    // Components further down draw later and so lie on top, which is why their answer wins over
    // this area.
    if (CMouseTarget* behind = CInstViewBase::L2R_GetMousePositionInfo(passId, point, index))
        return behind;
    if (!InArea(passId, point))
        return nullptr;
    // The answer points into this component, so it holds only as long as the component lives.
    m_target.m_code = m_partCode;
    return &m_target;
}

void CInstViewAreaControl::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    CSynth* synth = GetSynth();
    // The cheap tests come first, so the area is pulled only for a left press without a capture. A
    // missing synth counts as no capture.
    if (event.m_kind == kMouseLeftDown && (synth == nullptr || synth->m_mouseCaptures.empty()) &&
        InArea(passId, event.m_point))
    {
        event.m_claimed = true;
        OnAreaPress(passId);
        return;
    }
    CInstViewBase::L2R_Mouse(passId, event, index);
}

platform::RectF CInstViewAreaControl::TextRect(const platform::RectF& area, platform::PointF origin,
                                               float zoom)
{
    // The top moves down by zoom / 8 and the height shrinks by as much, so the bottom edge stays
    // put. With zoom 16, origin (0, 0) and area (2, 3, 10, 2) the result is (32, 50, 160, 30),
    // ending at 80 = (3 + 2) * 16.
    return {area.X * zoom - origin.X, area.Y * zoom - origin.Y + zoom / 8, area.Width * zoom,
            area.Height * zoom - zoom / 8};
}

platform::Window* CInstViewAreaControl::HostWindow(int32_t passId, const platform::RectF& area,
                                                   CSchematicControlArea*& control)
{
    CConnectorIn* view = GetInput(0);
    control = view != nullptr ? view->R2L_GetWndArea(passId, area, 1.0f) : nullptr;
    return GetAreaHostWindow(control);
}
