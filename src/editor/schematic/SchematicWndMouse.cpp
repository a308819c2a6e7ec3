// CSchematicWnd: mouse dispatch, the interaction modes, the pan and the wheel.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "engine/Synth.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

// The last point any schematic window dispatched a move for.
platform::WindowPoint g_lastDispatchedPoint;

constexpr float kWheelZoomStep = 1.2f;
constexpr float kMinWheelZoom = 1;
constexpr float kMaxWheelZoom = 200;
// Grid units a wheel notch scrolls (a notch away from the user moves the view up or left).
constexpr float kWheelScrollUnits = -2;
// At this zoom or less a pan scrolls a picture of the whole schematic.
constexpr float kPanPictureZoom = 4;

bool IsLeftAltDown()
{
    return platform::WindowSystem::Get().IsKeyDown(platform::kVkLMenu);
}

} // namespace

bool CSchematicWnd::IsEditingAllowed() const
{
    return IsEditingRunMode();
}

platform::PointF CSchematicWnd::ViewPoint(platform::WindowPoint point) const
{
    return m_canvas.ClientPointToContent(point);
}

bool CSchematicWnd::SendToItemWithTarget(const CInstHandle& item, int32_t kind,
                                         platform::PointF viewPoint)
{
    const float zoom = m_canvas.GetZoom();
    if (item.IsNull() || item.GetMouseTargetAt(viewPoint, zoom) == nullptr)
        return false;
    switch (kind)
    {
    case kMouseLeftUp:
        item.SendLeftRelease(viewPoint, zoom);
        break;
    default:
        item.SendHoverMove(viewPoint, zoom);
        break;
    }
    return true;
}

// Moves ------------------------------------------------------------------------------------------

void CSchematicWnd::OnMouseMove(uint32_t flags, platform::WindowPoint point)
{
    DispatchMouseMove(flags, point, true);
}

void CSchematicWnd::OnMouseLeave()
{
    // While a menu of the window is open the view keeps what it shows.
    if (!m_paintingDeferred)
        DispatchMouseMove(0, ScreenToClient(platform::WindowSystem::Get().GetCursorPos()), true);
}

void CSchematicWnd::DispatchMouseMove(uint32_t keyFlags, platform::WindowPoint point,
                                      bool filterRepeats)
{
    if (filterRepeats && point == g_lastDispatchedPoint)
        return;
    g_lastDispatchedPoint = point;
    // An in-place edit or a popup keeps the mouse.
    if (!GetChildren().empty())
        return;
    const CInputLock lock = LockInput();
    if (!IsTrackingLeave() && Exists())
        TrackMouseLeave();
    m_previousPoint = m_currentPoint;
    m_currentPoint = point;
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    if (!m_captureHolder.IsNull())
    {
        m_toolTip->Hide();
        m_captureHolder.SendCapturedMove(view, zoom);
        return;
    }
    DropStaleHoverTarget();
    if (!m_hoverTarget.IsNull())
        m_hoverTarget.SendHoverMove(view, zoom);
    const bool editing = IsEditingAllowed();
    CInstHandle item;
    m_canvas.HitTestItem(view, item);
    if (item.IsNull() || m_mouseMode == kModeMoveSelection)
        m_hoverTarget = CInstHandle();
    else if (!item.IsSame(m_hoverTarget) && (editing || item.IsModule()))
    {
        item.SendHoverMove(view, zoom);
        m_hoverTarget = item;
    }
    if (m_mouseMode == kModePan)
        PanStep(point);
    else if (m_mouseMode != kModeIdle)
        OnGestureStep(m_mouseMode, m_previousPoint, m_currentPoint);
    // A hovered connector or strip button keeps the component's own hover handling out.
    if (m_mouseMode == kModeIdle && (!IsLeftAltDown() || !editing) && m_quickActionIndex == -1 &&
        m_hoveredConnector == nullptr)
        SendToItemWithTarget(item, kMouseMove, view);
    if (editing)
    {
        // The strip button under the pointer is known before the connector and link hover ask.
        UpdateQuickActionHover(view);
        UpdateConnectorHover(keyFlags, point);
        UpdateLinkHover(keyFlags, point);
        UpdateNameAffordanceHover(point);
    }
    UpdateHintAndCursor(point);
}

// Buttons ----------------------------------------------------------------------------------------

void CSchematicWnd::OnLButtonDown(uint32_t flags, platform::WindowPoint point)
{
    m_suppressDoubleClick = false;
    if (!HasFocus())
        m_forcePaint = true;
    // The view kept what it showed while a menu was open: it is painted anew.
    if (m_paintingDeferred)
    {
        m_paintingDeferred = false;
        RedrawAll(false);
    }
    SetFocus();
    SetCapture();
    m_pressPoint = point;
    m_currentPoint = point;
    m_leftDown = true;
    // A double click presses twice: the second press of a pan must not save the pan as the
    // mode to go back to, or the window would stay panning.
    if (IsEditingAllowed() && IsLeftAltDown() && m_mouseMode != kModePan)
    {
        m_panOrigin = m_canvas.GetOrigin();
        m_savedMode = m_mouseMode;
        m_mouseMode = kModePan;
        m_hold = true;
        if (m_canvas.GetZoom() <= kPanPictureZoom && m_panPicture == nullptr)
            CreatePanPicture();
        return;
    }
    if (m_quickActionIndex != -1)
    {
        m_quickActionPressed = true;
        return;
    }
    if (m_mouseMode != kModeIdle)
        return;
    if (IsEditingAllowed())
    {
        OnLeftPressInEditor(flags, point);
        UpdateHintAndCursor(point);
        return;
    }
    // Outside the editor only a module's own mouse handling takes the press: in the plug-in
    // the module whose front panel is shown passes it to the panel's controls.
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    const CInputLock lock = LockInput();
    CInstHandle item;
    if (m_canvas.HitTestItem(view, item) && item.IsModule() &&
        item.GetMouseTargetAt(view, zoom) != nullptr)
    {
        if (m_captureHolder.IsNull())
            m_captureHolder = item;
        item.SendLeftPress(view, zoom);
    }
    UpdateHintAndCursor(point);
}

void CSchematicWnd::OnLButtonUp(uint32_t flags, platform::WindowPoint point)
{
    const CInputLock lock = LockInput();
    // Our own release of the capture is no loss of it.
    m_releasingCapture = true;
    ReleaseCapture();
    m_releasingCapture = false;
    m_previousPoint = m_currentPoint;
    m_currentPoint = point;
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    bool repaint = true;
    if (!m_captureHolder.IsNull())
    {
        const CInstHandle holder = m_captureHolder;
        holder.SendCapturedRelease(view, zoom);
        if (m_captureHolder.IsSame(holder))
            holder.SendLeftRelease(view, zoom);
        m_captureHolder = CInstHandle();
        if (m_engine != nullptr)
            m_engine->ReleaseMouseCaptures();
        repaint = false;
    }
    else if (m_mouseMode != kModeIdle && m_mouseMode != kModePan)
        repaint = OnGestureEnd(m_mouseMode, point);
    else if (m_quickActionIndex != -1 && m_quickActionPressed)
    {
        m_suppressDoubleClick = true;
        repaint = RunQuickAction(m_quickActionIndex);
        m_quickActionPressed = false;
    }
    else
    {
        // A component that takes the release repaints itself; a press that ended at once (a
        // properties box, a rename) leaves the view to be repainted here.
        CInstHandle item;
        m_canvas.HitTestItem(view, item);
        if (SendToItemWithTarget(item, kMouseLeftUp, view))
            repaint = false;
    }
    if (m_mouseMode == kModePan)
    {
        EndPan();
        repaint = false;
    }
    // The links proposed for the moved component are not made once it is let go; a pressed
    // "Link Selected" keeps the ones it is about to make.
    if (m_quickActionIndex == -1)
        m_autoLinks.Cancel();
    if (repaint && IsEditingAllowed())
    {
        RedrawAll(false);
        m_canvas.RefreshSidePanels(1, true);
    }
    m_leftDown = false;
    m_moveItems.clear();
    DispatchMouseMove(flags, point, false);
}

void CSchematicWnd::OnLButtonDblClk(uint32_t flags, platform::WindowPoint point)
{
    if (m_suppressDoubleClick)
    {
        m_suppressDoubleClick = false;
        return;
    }
    // A strip button or a link under the pointer takes the double click for itself: the two
    // presses already ran the button or began the bend.
    DropStaleHover();
    if (m_quickActionIndex != -1 || !m_hoveredLink.IsNull())
        return;
    const bool editing = IsEditingAllowed();
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    CInstHandle item;
    m_canvas.HitTestItem(view, item);
    if (item.IsNull())
    {
        if (!editing || GoToParentModule())
            return;
    }
    else if (m_mouseMode == kModeIdle)
    {
        // The front-panel editor comes before the controls on the panel it edits.
        if (editing && !item.HitTestResizeHandle(view, zoom) && IsPanelBeingEdited(item) &&
            OnPanelEditorDoubleClick(item, view))
            return;
        if (item.GetMouseTargetAt(view, zoom) != nullptr)
        {
            const CInputLock lock = LockInput();
            if (m_captureHolder.IsNull())
                m_captureHolder = item;
            item.SendLeftPress(view, zoom);
            item.SendLeftDoubleClick(view, zoom);
            return;
        }
        if (editing && item.IsModule() && m_canvas.IsSelected(item.Get()))
        {
            const int number = item.GetConnectorIndexAt(view, zoom);
            const bool onLinkedInput = number >= 0 && number < item.GetInputCount() &&
                                       !item.GetConnectorLinks(number).empty();
            if (!onLinkedInput)
            {
                EnterSelectedModule();
                return;
            }
        }
    }
    if (editing)
    {
        OnLButtonDown(flags, point);
        OnLButtonDown(flags, point);
    }
}

void CSchematicWnd::OnMButtonDown(uint32_t flags, platform::WindowPoint point)
{
    (void)flags;
    (void)point;
    if (IsEditingAllowed())
        ResetView();
}

void CSchematicWnd::ResetView()
{
    m_canvas.ResetZoom();
    m_quickActionIndex = -1;
    RedrawAll(false);
    RefreshHover();
}

bool CSchematicWnd::EnterSelectedModule()
{
    if (!IsEditingAllowed())
        return false;
    // One selected item, or with none the navigator's entry below the shown module.
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    const CInstHandle target = selection.size() == 1 ? selection.front()
                               : selection.empty()   ? m_canvas.GetNavigatorModule(1, true)
                                                     : CInstHandle();
    if (!m_canvas.OpenModule(target, true))
        return false;
    m_autoLinks.Cancel();
    RedrawAll(false);
    RefreshHover();
    RedrawToolboxList();
    return true;
}

bool CSchematicWnd::GoToParentModule()
{
    if (!IsEditingAllowed())
        return false;
    const CInstHandle shown = m_canvas.GetCurrentModule();
    if (shown.GetParent().IsNull() || !m_canvas.OpenModuleOf(shown, true))
        return false;
    m_autoLinks.Cancel();
    RedrawAll(false);
    RefreshHover();
    RedrawToolboxList();
    return true;
}

// Capture --------------------------------------------------------------------------------------

void CSchematicWnd::OnCaptureChanged(platform::WindowHandle newCapture)
{
    if (newCapture == GetHandle() || m_releasingCapture)
        return;
    if (!m_captureHolder.IsNull())
    {
        const CInstHandle holder = m_captureHolder;
        m_captureHolder = CInstHandle();
        holder.SendCapturedRelease(ViewPoint(m_currentPoint), m_canvas.GetZoom());
    }
    // The interaction mode outlives the capture: a menu opened by a right press in the middle
    // of a move leaves the moved items where they are, and the next left release ends the move.
    m_leftDown = false;
}

void CSchematicWnd::CancelGesture()
{
    const CInputLock lock = LockInput();
    const int32_t mode = m_mouseMode;
    if (mode == kModeIdle)
        return;
    if (mode == kModePan)
    {
        m_canvas.SetOrigin(m_panOrigin.X, m_panOrigin.Y, false);
        EndPan();
        return;
    }
    OnGestureCancel(mode);
    m_mouseMode = kModeIdle;
    m_forcePaint = true;
    RedrawAll(false);
}

// Pan ------------------------------------------------------------------------------------------

void CSchematicWnd::PanStep(platform::WindowPoint current)
{
    // Neither clamped nor rounded while the pan runs: the view may go past the schematic's
    // edges (the pan picture shows background there); the release rounds it.
    const CInstHandle module = m_canvas.GetCurrentModule();
    const platform::PointF origin{m_panOrigin.X + float(m_pressPoint.x - current.x),
                                  m_panOrigin.Y + float(m_pressPoint.y - current.y)};
    if (module.IsNull() || origin == module.GetViewOrigin())
        return;
    module.SetViewOrigin(origin);
    // The view moved under the pointer: a connector hover ends.
    ClearConnectorHover();
    RedrawAll(false);
    m_canvas.RefreshSidePanels(1, true);
}

void CSchematicWnd::EndPan()
{
    m_panPicture.reset();
    m_mouseMode = m_savedMode;
    const platform::PointF origin = m_canvas.GetOrigin();
    m_canvas.SetOrigin(origin.X, origin.Y, false);
    m_hold = false;
    RedrawAll(false);
}

// Wheel ------------------------------------------------------------------------------------------

bool CSchematicWnd::OnMouseWheel(uint32_t flags, int32_t delta, platform::WindowPoint screenPoint)
{
    // Whatever the turn did, the notches queued behind it go unhandled: a burst of them is
    // one step and one repaint.
    struct DropQueuedWheel
    {
        platform::WindowHandle window;
        ~DropQueuedWheel()
        {
            platform::WindowSystem::Get().RemoveQueuedMessages(window, platform::kWmMouseWheel);
        }
    } dropQueued{GetHandle()};
    // A turn the view does not take (a child window open, a point outside, a drag under way)
    // goes on unhandled, as every turn but an unchanged zoom and one a component took does.
    const platform::WindowPoint point = ScreenToClient(screenPoint);
    const platform::WindowRect client = GetClientRect();
    if (!GetChildren().empty() || point.x < client.left || point.y < client.top ||
        point.x >= client.right || point.y >= client.bottom)
        return false;
    if (m_mouseMode >= kModePan && m_mouseMode <= kModeResizeItem)
        return false;
    const float notches = float(delta) / float(platform::kWheelDelta);
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    {
        const CInputLock lock = LockInput();
        if (!m_captureHolder.IsNull())
        {
            m_captureHolder.SendCapturedWheel(view, zoom, notches);
            return true;
        }
        DropStaleHoverTarget();
        if (!m_hoverTarget.IsNull() && m_hoverTarget.SendWheel(view, zoom, notches))
            return true;
    }
    // Past this point the turn also goes on as an unhandled one (to the parent window), except
    // when a zoom step changed nothing.
    if (!IsEditingAllowed())
        return false;
    if ((flags & platform::kMkControl) != 0)
    {
        // Single-precision steps: 25 zooms in to 31, 5 to 6.
        const float stepped =
            notches > 0 ? std::ceil(zoom * kWheelZoomStep) : std::floor(zoom / kWheelZoomStep);
        const float next = std::clamp(stepped, kMinWheelZoom, kMaxWheelZoom);
        if (next == zoom)
            return true;
        // A zoom step ends both hovers.
        ClearConnectorHover();
        ClearLinkHover();
        const platform::PointF origin = m_canvas.GetOrigin();
        const float x = std::max(std::round((origin.X + float(point.x)) * next / zoom) -
                                     float(client.Width() / 2),
                                 0.0f);
        const float y = std::max(std::round((origin.Y + float(point.y)) * next / zoom) -
                                     float(client.Height() / 2),
                                 0.0f);
        m_canvas.SetView({x, y}, next);
    }
    else
    {
        const float pixels = notches * kWheelScrollUnits * zoom;
        const platform::PointF origin = m_canvas.GetOrigin();
        if ((flags & platform::kMkShift) != 0)
            m_canvas.SetOrigin(origin.X + pixels, origin.Y, true);
        else
            m_canvas.SetOrigin(origin.X, origin.Y + pixels, true);
        m_canvas.RefreshSidePanels(1, true);
    }
    RedrawAll(false);
    RefreshHover();
    return false;
}
