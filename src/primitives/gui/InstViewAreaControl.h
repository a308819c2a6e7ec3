#pragma once
// The base of the view components that open a control of their own over an area of their
// view (input 1, grid units): the in-place edit and the popup list. A left press in the area
// while no component holds the engine's mouse capture is claimed and opens the control; the
// mouse target answers the area's part code; the control is placed over the window that hosts
// the view, where the view's window-area answer puts the area.

#include "primitives/gui/InstViewBase.h"
#include "primitives/gui/draw/MouseTarget.h"

class CSchematicControlArea;
namespace platform
{
class Window;
}

class CInstViewAreaControl : public CInstViewBase
{
public:
    CInstViewAreaControl(int16_t typeId, CInstCustom* parent, platform::PointF position,
                         int32_t partCode);

    // First the components behind; then, inside the area, the part code.
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    // A left press in the area while nothing holds the capture opens the control; any other
    // event goes on through the View output.
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;

protected:
    virtual void OnAreaPress(int32_t passId) = 0;
    // Inside the area: left and top edges included, right and bottom excluded.
    bool InArea(int32_t passId, platform::PointF point);
    // Where the text is drawn for an area: (x·z − ox, y·z − oy + z/8, w·z, h·z − z/8).
    static platform::RectF TextRect(const platform::RectF& area, platform::PointF origin,
                                    float zoom);
    // The window that hosts the view, with the area's window area; null (and no area) when the
    // view gives none.
    platform::Window* HostWindow(int32_t passId, const platform::RectF& area,
                                 CSchematicControlArea*& control);

private:
    CMouseTarget m_target;
    int32_t m_partCode;
};
