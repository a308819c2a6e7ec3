// CSchematicWnd: the hover of connectors and links while editing: a pulsing ring around the
// connector under the pointer, the link under the pointer redrawn in a pulsing colour with its
// bend handles, its straighten preview (Shift) or its delete mark (Ctrl), and after a short rest
// the value read-out beside either. Timer 100 moves the hover times on.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/HoverTime.h"
#include "editor/schematic/ValueReadout.h"
#include "editor/support/undo/SchematicLinkActions.h"
#include "engine/RectOps.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawColors.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// The read-out fades in after this rest, over a tenth of a second.
constexpr float kReadoutDelay = 0.3f;
constexpr float kReadoutFadeRate = 10;
// Extra pixels of a link's hit width for the hover.
constexpr float kLinkHoverExtra = 4;
// The read-out reserve, grid units.
constexpr float kReadoutWidth = 20;
constexpr float kReadoutHeight = 12;

bool IsEmptyRect(const platform::RectF& rect)
{
    return rect.Width <= 0 || rect.Height <= 0;
}

// The union of two rectangles where either may be empty.
platform::RectF JoinRects(const platform::RectF& a, const platform::RectF& b)
{
    // An empty rectangle is left out instead of united, since one at (0, 0) would stretch the
    // result to the window's corner.
    if (IsEmptyRect(a))
        return IsEmptyRect(b) ? platform::RectF{} : b;
    if (IsEmptyRect(b))
        return a;
    return UnionRectF(a, b);
}

// 1 at time 0 and every two seconds, 0 at one second.
float PulseDistance(float time)
{
    // The value falls and rises in a straight line: 0.5 at half a second, 0 at one second, 0.5
    // again at one and a half.
    return std::fabs(1 - std::fmod(time, 2.0f));
}

} // namespace

// Updates --------------------------------------------------------------------------------------

CConnectorBase* CSchematicWnd::FindHoveredConnector(platform::WindowPoint point) const
{
    // Connectors react only when idle or while a new link is drawn, and neither while the left Alt
    // key is down nor while the pointer is on a quick action button.
    if ((m_mouseMode != kModeIdle && m_mouseMode != kModeNewLink) ||
        platform::IsKeyDown(platform::kVkLMenu) || m_quickActionIndex != -1)
        return nullptr;
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    CInstHandle item;
    // The resize handle, and the panel of a module being edited, take the pointer before the
    // connectors of the same item.
    if (m_canvas.HitTestItem(view, item) && !item.HitTestResizeHandle(view, zoom) &&
        !(item.IsModule() && IsPanelBeingEdited(item) && CGuiEditor(item).HitTestPanel(view, zoom)))
        return item.GetConnectorAt(view, zoom);
    return nullptr;
}

void CSchematicWnd::UpdateConnectorHover(uint32_t keyFlags, platform::WindowPoint point)
{
    (void)keyFlags;
    DropStaleHover();
    // Taken before the hover changes, so the old ring and read-out are wiped along with drawing
    // the new ones. The stale check comes first because this reads the connector.
    const platform::RectF before = GetConnectorHoverRedrawRect();
    CConnectorBase* found = FindHoveredConnector(point);
    if (found != nullptr && m_fullRepaint)
    {
        // The repaint below comes from the buffers: they take in what was painted straight
        // onto the screen first. Another thread's pass may change the schematic while the
        // render gives the audio mutex up: what was found is found again after it.
        RebuildStaleBuffers();
        DropStaleHover();
        found = FindHoveredConnector(point);
    }
    if (found != nullptr)
    {
        // Staying on the same connector keeps its hover time, so moving within it neither restarts
        // the pulse nor hides the read-out.
        if (found != m_hoveredConnector)
            BeginConnectorHover(found);
    }
    else if (m_hoveredConnector != nullptr)
        ClearConnectorHover();
    const platform::RectF area = JoinRects(before, GetConnectorHoverRedrawRect());
    if (!IsEmptyRect(area))
        RedrawArea(area, 0);
}

void CSchematicWnd::BeginConnectorHover(CConnectorBase* connector)
{
    m_hoveredConnector = connector;
    // The owner is kept so that DropStaleHover can look for the connector in the owner's list
    // without reading the connector itself.
    m_hoveredOwner = CInstHandle(connector != nullptr ? connector->GetOwner() : nullptr);
    m_connectorHoverTime = 0;
    // When idle an output pulses, and so does another connector that has links; while a new link
    // is drawn only inputs do. A connector that does not pulse is still hovered and can show its
    // read-out.
    m_connectorPulse =
        connector != nullptr &&
        ((m_mouseMode == kModeIdle && (connector->IsOutput() || connector->HasLinks())) ||
         (m_mouseMode == kModeNewLink && connector->IsInput()));
}

// Only resets the state. A caller that wants the ring gone from the screen has to take the redraw
// area beforehand, as UpdateConnectorHover does.
void CSchematicWnd::ClearConnectorHover()
{
    m_hoveredConnector = nullptr;
    m_hoveredOwner = CInstHandle();
    m_connectorPulse = false;
    m_connectorHoverTime = 0;
}

void CSchematicWnd::DropStaleHover()
{
    // Handles are compared by address only, so nothing freed is read.
    if (m_hoveredConnector != nullptr)
    {
        bool present = false;
        // The owner must still be shown before its connectors are gone through. The connector
        // counts as present only if the owner still lists that very pointer.
        if (m_canvas.ShowsComponent(m_hoveredOwner))
            for (int number = 0; number < m_hoveredOwner.GetConnectorCount() && !present; ++number)
                present = m_hoveredOwner.GetConnector(number) == m_hoveredConnector;
        if (!present)
            ClearConnectorHover();
    }
    if (!m_hoveredLink.IsNull() && !m_canvas.ShowsLink(m_hoveredLink))
    {
        m_hoveredLink = CLinkHandle();
        m_linkHoverTime = 0;
    }
}

// Drops both hovers without a redraw and without reading the connector or link, unlike
// ClearLinkHover.
void CSchematicWnd::ForgetHover()
{
    ClearConnectorHover();
    m_hoveredLink = CLinkHandle();
    m_linkHoverTime = 0;
}

void CSchematicWnd::ClearLinkHover()
{
    // The area to redraw is read from the link, which an undo may have freed since.
    DropStaleHover();
    if (m_hoveredLink.IsNull())
        return;
    // Read before the handle is reset, because without a hovered link the rectangle is empty.
    const platform::RectF area = GetLinkHoverRedrawRect();
    m_hoveredLink = CLinkHandle();
    m_linkHoverTime = 0;
    RedrawArea(area, 0);
}

CLinkHandle CSchematicWnd::FindLinkAt(platform::PointF view) const
{
    const float zoom = m_canvas.GetZoom();
    // The link already hovered is tried first, so where links overlap or cross the hover stays
    // put, and the list is searched only once the pointer has left it.
    if (m_hoveredLink.HitTest(view, zoom, kLinkHoverExtra))
        return m_hoveredLink;
    for (const CLinkHandle& link : m_canvas.GetModuleLinks())
        if (link.HitTest(view, zoom, kLinkHoverExtra))
            return link;
    return CLinkHandle();
}

CLinkHandle CSchematicWnd::FindHoveredLink(platform::PointF view) const
{
    const float zoom = m_canvas.GetZoom();
    // While a selection is moved, the link that an automatic link would replace counts as hovered
    // wherever the pointer is, so it gets the same highlight.
    if (m_mouseMode == kModeMoveSelection && m_autoLinks.IsShown() &&
        !m_autoLinks.GetLinkToReplace().IsNull())
        return m_autoLinks.GetLinkToReplace();
    // A hovered connector excludes a link. The connector hover has to be up to date before this is
    // called, or the link is judged by the old state.
    if (m_mouseMode != kModeIdle ||
        (platform::IsKeyDown(platform::kVkLMenu) && IsEditingAllowed()) ||
        m_quickActionIndex != -1 || m_hoveredConnector != nullptr)
        return CLinkHandle();
    CInstHandle item;
    const bool hit = m_canvas.HitTestItem(view, item);
    const bool selected = hit && m_canvas.IsSelected(item.Get());
    const bool corner = hit && item.HitTestResizeHandle(view, zoom);
    // An unselected item does not hide a link at the same point; a selected item or a resize
    // handle does.
    return !selected && !corner ? FindLinkAt(view) : CLinkHandle();
}

void CSchematicWnd::UpdateLinkHover(uint32_t keyFlags, platform::WindowPoint point)
{
    (void)keyFlags;
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    CLinkHandle candidate = FindHoveredLink(view);
    if (!candidate.IsNull() && m_fullRepaint)
    {
        // As for a connector: the link is found again after the render that gave the audio
        // mutex up.
        RebuildStaleBuffers();
        DropStaleHover();
        candidate = FindHoveredLink(view);
    }
    if (candidate.IsNull())
    {
        ClearLinkHover();
        return;
    }
    if (!candidate.IsSame(m_hoveredLink))
    {
        // Redraws the old link's area while its nearest point is still stored; only then is the
        // new link put in place with its time at zero.
        ClearLinkHover();
        m_hoveredLink = candidate;
        m_linkHoverTime = 0;
    }
    // Measured with the old nearest point, so it covers the read-out at its former place. If the
    // point moves, the area is widened by the new place.
    platform::RectF area = GetLinkHoverRedrawRect();
    const platform::PointF oldNearest = m_linkNearest;
    candidate.GetNearestPoint(view, zoom, m_linkNearest, m_linkNormal);
    if (!(oldNearest == m_linkNearest))
        area = JoinRects(area, GetLinkHoverRedrawRect());
    RedrawArea(area, 0);
}

// Time -----------------------------------------------------------------------------------------

platform::RectF CSchematicWnd::StepConnectorHover(float seconds)
{
    if (m_hoveredConnector == nullptr)
        return {};
    m_connectorHoverTime = hover_time::Advance(m_connectorHoverTime, seconds);
    return GetConnectorHoverRedrawRect();
}

platform::RectF CSchematicWnd::StepLinkHover(float seconds)
{
    if (m_hoveredLink.IsNull())
        return {};
    m_linkHoverTime = hover_time::Advance(m_linkHoverTime, seconds);
    return GetLinkHoverRedrawRect();
}

void CSchematicWnd::OnHoverTimer()
{
    // The times count ticks, not the clock: a tick is 20 ms.
    constexpr float seconds = float(kHoverTimerPeriodMilliseconds) / 1000;
    if (!IsEditingAllowed())
        return;
    // Taken before the stale check and held to the end, so the check, the stepping and the reading
    // of the rectangles happen under one lock.
    const CViewLock lock = LockView();
    DropStaleHover();
    // Both areas are joined into one redraw; a hover that is not active adds an empty rectangle,
    // which JoinRects leaves out.
    const platform::RectF area = JoinRects(StepConnectorHover(seconds), StepLinkHover(seconds));
    if (!IsEmptyRect(area))
        RedrawArea(area, 0);
}

// Rectangles -----------------------------------------------------------------------------------

platform::RectF CSchematicWnd::GetConnectorHoverRect() const
{
    if (m_hoveredConnector == nullptr)
        return {};
    const float zoom = m_canvas.GetZoom();
    // The connector's rectangle is in schematic units: it is scaled to content pixels first and
    // then moved to the client area.
    return m_canvas.ContentRectToClient(ScaleRectF(m_hoveredConnector->GetRect(), zoom, true));
}

platform::RectF CSchematicWnd::GetConnectorReadoutRect() const
{
    if (m_hoveredConnector == nullptr)
        return {};
    const float zoom = m_canvas.GetZoom();
    const platform::PointF position = m_hoveredConnector->GetPosition();
    // The reserve is 20 units wide and keeps 4 units away on either side. At X = 50 an output's
    // runs from 54 to 74, another connector's from 26 to 46. Starting 6 units higher centres its
    // height of 12 on the connector.
    const float x = m_hoveredConnector->IsOutput() ? position.X + 4 : position.X - 24;
    const platform::RectF reserve{x * zoom, (position.Y - 6) * zoom, kReadoutWidth * zoom,
                                  kReadoutHeight * zoom};
    return m_canvas.ContentRectToClient(reserve);
}

platform::RectF CSchematicWnd::GetConnectorHoverRedrawRect() const
{
    // The read-out's place is included even before the read-out shows, so the timer's redraws
    // already cover it when the fade begins.
    const platform::RectF joined = JoinRects(GetConnectorHoverRect(), GetConnectorReadoutRect());
    if (IsEmptyRect(joined))
        return {};
    // One grid unit, which is zoom pixels, is added around for the ring, as it is drawn outside
    // the connector's own rectangle.
    const platform::RectF wide = InflateRectF(joined, m_canvas.GetZoom());
    return {std::trunc(wide.X), std::trunc(wide.Y), std::trunc(wide.Width),
            std::trunc(wide.Height)};
}

platform::RectF CSchematicWnd::GetLinkReadoutRect() const
{
    if (m_hoveredLink.IsNull())
        return {};
    const float zoom = m_canvas.GetZoom();
    // A normal pointing left puts the whole width of 20 plus a gap of 2 on the left. Normal (1, 0)
    // starts the reserve 4 units to the right of the link; normal (-1, 0) starts it at -24, so it
    // ends 4 units to the left.
    const float dx = m_linkNormal.X < 0 ? -22.0f : 2.0f;
    // The nearest point is already in zoomed content pixels, so only the offsets in grid units are
    // multiplied by the zoom.
    const platform::RectF reserve{m_linkNearest.X + (2 * m_linkNormal.X + dx) * zoom,
                                  m_linkNearest.Y + (2 * m_linkNormal.Y - 6) * zoom,
                                  kReadoutWidth * zoom, kReadoutHeight * zoom};
    return m_canvas.ContentRectToClient(reserve);
}

platform::RectF CSchematicWnd::GetLinkHoverRedrawRect() const
{
    if (m_hoveredLink.IsNull())
        return {};
    const float zoom = m_canvas.GetZoom();
    const platform::RectF bounds = m_canvas.ContentRectToClient(m_hoveredLink.GetBounds(zoom));
    const platform::RectF wide = InflateRectF(JoinRects(bounds, GetLinkReadoutRect()), zoom);
    // The edges are rounded, not the size, so the right edge stays where it belongs: X = 10.4 with
    // width 20.3 ends at 30.7, giving left 10, right 31 and width 21.
    const float left = std::round(wide.X), top = std::round(wide.Y);
    return {left, top, std::round(wide.X + wide.Width) - left,
            std::round(wide.Y + wide.Height) - top};
}

// Deleting ---------------------------------------------------------------------------------------

void CSchematicWnd::DeleteHoveredLink()
{
    // A copy, because ClearLinkHover empties the member. The hover is dropped before the delete,
    // while its redraw area can still be read from the link.
    const CLinkHandle link = m_hoveredLink;
    ClearLinkHover();
    DeleteLinkAsAction(link);
}

// Drawing ----------------------------------------------------------------------------------------

void CSchematicWnd::DrawConnectorHover(platform::Graphics& graphics)
{
    // Checked again when painting, since the schematic may have changed since the last mouse move
    // and the code below reads the connector.
    DropStaleHover();
    const platform::RectF rect = GetConnectorHoverRect();
    if (IsEmptyRectF(rect))
        return;
    const float zoom = m_canvas.GetZoom();
    const platform::SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(platform::SmoothingMode::HighQuality);
    if (m_connectorPulse)
    {
        const uint32_t colour = InterpolateColor(GetSchematicColour(kStyleConnectorHighlight1),
                                                 GetSchematicColour(kStyleConnectorHighlight2),
                                                 PulseDistance(m_connectorHoverTime));
        const float width = GetSchematicFloat(kStyleConnectorHighlightWidth) * zoom;
        platform::Pen pen(platform::Color(colour), width);
        // The pen's stroke lies half on each side of the ellipse. Adding half its width leaves the
        // full space free between connector and ring: with a space of 2 pixels and a width of 4
        // the ellipse is pushed out by 4.
        const float push = GetSchematicFloat(kStyleConnectorHighlightSpace) * zoom + width / 2;
        graphics.DrawEllipse(&pen, InflateRectF(rect, push));
    }
    // While a new link is drawn the ring may show but not the read-out. At 0.35 seconds the
    // opacity is 0.5, and from 0.4 seconds on it is held at 1.
    if (m_mouseMode == kModeIdle && m_connectorHoverTime > kReadoutDelay)
        DrawValueReadout(graphics,
                         std::min(1.0f, (m_connectorHoverTime - kReadoutDelay) * kReadoutFadeRate));
    graphics.SetSmoothingMode(smoothing);
}

void CSchematicWnd::DrawLinkHover(platform::Graphics& graphics)
{
    DropStaleHover();
    if (m_hoveredLink.IsNull())
        return;
    CLink* link = m_hoveredLink.Get();
    const float zoom = m_canvas.GetZoom();
    const platform::SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(platform::SmoothingMode::HighQuality);
    // Turned round so that the pulse starts at 0 when the hover begins and reaches 1 after one
    // second.
    const float pulse = 1 - PulseDistance(m_linkHoverTime);
    const platform::PointF origin = m_canvas.GetOrigin();
    {
        const platform::GraphicsState state = graphics.Save();
        // The link draws itself in content coordinates, so the origin is taken off for this call
        // only. The state is restored because the marks below are converted with ContentToClient
        // and would otherwise be shifted twice.
        graphics.TranslateTransform(-origin.X, -origin.Y);
        link->Draw(&graphics, zoom, nullptr, false, {-1, -1}, pulse);
        graphics.Restore(state);
    }
    // A link about to be replaced by an automatic link gets only the pulsing colour: no handles,
    // marks or read-out while the selection moves.
    const bool pendingAutoLink =
        m_mouseMode == kModeMoveSelection && m_autoLinks.GetLinkToReplace().IsSame(m_hoveredLink);
    if (!pendingAutoLink)
    {
        platform::WindowSystem& system = platform::WindowSystem::Get();
        const bool shift = system.IsKeyDown(platform::kVkShift);
        const bool ctrl = system.IsKeyDown(platform::kVkControl);
        const bool bent = m_hoveredLink.HasPoints();
        // Shift alone previews the straightened link if it has bends, Ctrl alone shows the delete
        // mark. Other cases, such as both keys or Shift on a link without bends, get the handles
        // and the read-out.
        if (shift && !ctrl && bent)
        {
            platform::Pen pen(platform::Color(GetSchematicColour(kStyleLinkStraighten)),
                              GetSchematicFloat(kStyleLinkWidth) * zoom);
            pen.SetDashStyle(platform::DashStyle::Dash);
            const platform::PointF from = m_hoveredLink.GetOutPosition();
            const platform::PointF to = m_hoveredLink.GetInPosition();
            // The link's ends are in schematic units and need the zoom here, unlike the bend
            // points below, which are asked for at the current zoom.
            graphics.DrawLine(&pen, m_canvas.ContentToClient({from.X * zoom, from.Y * zoom}),
                              m_canvas.ContentToClient({to.X * zoom, to.Y * zoom}));
        }
        else if (ctrl && !shift)
        {
            const float icon = GetSchematicFloat(kStyleLinkDeleteIconSize);
            const float radius = icon * zoom;
            const platform::PointF centre = m_canvas.ContentToClient(m_linkNearest);
            const platform::RectF box{centre.X - radius, centre.Y - radius, 2 * radius + 1,
                                      2 * radius + 1};
            platform::SolidBrush fill{platform::Color(link->GetColour(pulse))};
            graphics.FillEllipse(&fill, box);
            // Shrunk by half the radius on each side, so the cross stays inside the disc: a radius
            // of 8 gives a box of 17 and a cross of 9.
            const platform::RectF cross = InflateRectF(box, -icon * zoom / 2);
            platform::Pen pen(platform::Color(link->GetContrastColour(1)), icon / 3 * zoom);
            graphics.DrawLine(&pen, cross.X, cross.Y, cross.X + cross.Width,
                              cross.Y + cross.Height);
            graphics.DrawLine(&pen, cross.X + cross.Width, cross.Y, cross.X,
                              cross.Y + cross.Height);
        }
        else
        {
            const float half = GetSchematicFloat(kStyleLinkControlPointSize) * zoom;
            platform::SolidBrush handle{platform::Color(link->GetContrastColour(1))};
            for (const platform::PointF& bend : m_hoveredLink.GetBendPoints(zoom))
            {
                const platform::PointF at = m_canvas.ContentToClient(bend);
                graphics.FillRectangle(&handle, at.X - half, at.Y - half, 2 * half, 2 * half);
            }
            // Sits in this branch, so holding Shift on a bent link or Ctrl hides the read-out at
            // once. The hover time runs on, and it is back without a new wait when the key is
            // released.
            if (m_linkHoverTime > kReadoutDelay)
                DrawValueReadout(
                    graphics, std::min(1.0f, (m_linkHoverTime - kReadoutDelay) * kReadoutFadeRate));
        }
    }
    graphics.SetSmoothingMode(smoothing);
}

void CSchematicWnd::DrawValueReadout(platform::Graphics& graphics, float opacity)
{
    const float zoom = m_canvas.GetZoom();
    CConnectorBase* connector = nullptr;
    bool link = false;
    // A hovered link with an output wins over a hovered connector and shows the value of that
    // output. Both callers drop a stale hover first, so the link can be read here.
    if (!m_hoveredLink.IsNull() && m_hoveredLink.Get()->GetOutput() != nullptr)
    {
        connector = m_hoveredLink.Get()->GetOutput();
        link = true;
    }
    else
        connector = m_hoveredConnector;
    if (connector == nullptr)
        return;
    // The same rectangle that the redraw areas include, so the read-out has to stay within it to
    // be wiped properly later.
    const platform::RectF reserve = link ? GetLinkReadoutRect() : GetConnectorReadoutRect();
    platform::PointF anchor;
    if (link)
        anchor = m_canvas.ContentToClient(m_linkNearest);
    else
    {
        const platform::RectF rect = GetConnectorHoverRect();
        // For a connector the anchor is the centre of its rectangle; for a link it is the point
        // nearest to the pointer.
        anchor = {rect.X + rect.Width / 2, rect.Y + rect.Height / 2};
    }
    DrawValueReadoutBubble(graphics, *connector, zoom, opacity, anchor, reserve, link,
                           &m_readoutProbe);
}
