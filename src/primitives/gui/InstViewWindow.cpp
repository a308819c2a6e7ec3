/*
 * Runs a pop-up window whose client area is drawn by the components linked to output 0. Input
 * triggers lead to UpdateWindow, which creates, styles, sizes, centres and shows the window; the
 * window's messages come back through CViewWindow to SendMouse, Paint and SetShown. m_shown
 * follows the window's own show and destroy notifications, not the input, and gates mouse events
 * and invalidation. m_captureLink narrows mouse events to one link while it is set. Points and
 * areas are in pixels on the window's side and in grid units on the components' side, with kZoom
 * between them.
 */
#include "primitives/gui/InstViewWindow.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "graph/OutputTrigger.h"
#include "platform/Numbers.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/CursorNames.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <algorithm>
#include <cmath>

namespace
{

// The drawing flags of the window's own paint.
constexpr uint32_t kWindowDrawFlags = 5;
// Where the last move after the mouse left the window is sent (client pixels).
constexpr platform::WindowPoint kOutsidePoint{-999, -999};
// The widest and tallest client area: the window layer's size messages, like the display's,
// carry each side in 16 signed bits.
constexpr int32_t kMaxClientSide = 32767;

// Whether a client area can be shown and painted: each side within the window layer's, and the
// paint's back buffer, a pixel wider and taller than the area, within the largest picture.
bool IsPaintableClientSize(int32_t width, int32_t height)
{
    // Only upper bounds are tested: UpdateWindow clamps negative sides to 0 first. An area of 0 x
    // 0 asks for a buffer of 1 x 1.
    return width <= kMaxClientSide && height <= kMaxClientSide &&
           platform::ProductWithin(platform::Bitmap::kMaxPixels,
                                   {int64_t(width) + 1, int64_t(height) + 1});
}

platform::PointF ToGrid(platform::WindowPoint point)
{
    // Fractions are kept: pixel (20, 12) becomes grid point (2.5, 1.5).
    return {float(point.x) / CInstViewWindow::kZoom, float(point.y) / CInstViewWindow::kZoom};
}

} // namespace

// CInstViewWindow --------------------------------------------------------------------------------

CInstViewWindow::CInstViewWindow(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position)
{
}

CInstViewWindow::~CInstViewWindow()
{
    // No notification of the window's end reaches what is linked to a component going away.
    m_shown = false;
    // With m_shown already false, the SetShown(false) made by OnDestroy returns before it triggers
    // output 1. Destroying here, in the destructor's body, also means the members that the
    // handlers use still exist.
    if (m_window != nullptr)
        m_window->Destroy();
    // SendMouse may have left this component as the synth's active panel, and that pointer must
    // not outlive it. While the engine closes, the synth is not asked for at all.
    CSynth* synth = IsEngineClosing() ? nullptr : GetSynth();
    if (synth != nullptr && synth->m_activePanelGui == this)
        synth->m_activePanelGui = nullptr;
}

std::string CInstViewWindow::GetName()
{
    return ComponentText(20566, "View Window");
}

std::string CInstViewWindow::GetHelpText()
{
    return ComponentText(20567, "A window of its own that shows a view.");
}

bool CInstViewWindow::IsInputLinked(int)
{
    return false;
}

void CInstViewWindow::R2L_SetView(int32_t, CLink* link, int)
{
    // The link is not owned and may be deleted while it is stored, so SendMouse looks it up among
    // the output's links before using it.
    m_captureLink = link;
}

void CInstViewWindow::R2L_ClearView(int32_t, int)
{
    m_captureLink = nullptr;
}

bool CInstViewWindow::R2L_GetBoolean(int32_t, int index)
{
    // Index 1 is the output that SetShown triggers; any other index reads as false.
    return index == 1 && m_shown;
}

void CInstViewWindow::R2L_InvalidateView(int32_t, int)
{
    if (m_shown && GetSynth() != nullptr && m_window != nullptr)
        m_window->Invalidate(false);
}

void CInstViewWindow::R2L_InvalidateViewArea(int32_t, const platform::RectF& rect, int)
{
    // The origin and the size are rounded separately: X 1.25 and Width 2.5 give pixels 10 to 30. A
    // width of 0.05 rounds to 0 pixels, which leaves an empty area and invalidates nothing.
    const auto pixels = [](float value) { return int32_t(std::lround(value * kZoom)); };
    const int32_t x = pixels(rect.X);
    const int32_t y = pixels(rect.Y);
    const platform::WindowRect area{x, y, x + pixels(rect.Width), y + pixels(rect.Height)};
    if (m_shown && GetSynth() != nullptr && m_window != nullptr && !area.IsEmpty())
        m_window->InvalidateRect(area, false);
}

void CInstViewWindow::L2R_TriggerId(int32_t, int index)
{
    // Indexes 0 to 4 are the inputs that UpdateWindow reads: shown, width, height, resizable and
    // title. When DeferToGuiThread answers true, this call leaves the window alone.
    if (index >= 0 && index <= 4 && !DeferToGuiThread(index))
        UpdateWindow();
}

CSchematicControlArea* CInstViewWindow::R2L_GetWndArea(int32_t, const platform::RectF& rect,
                                                       float scale, int)
{
    // A control needs a parent window even before the view is shown, so the window is created here
    // but stays as it is otherwise. The answer points to a member: the next call overwrites its
    // rectangle and scale.
    MakeWindow();
    m_controlArea.SetRect(
        {rect.X * kZoom, rect.Y * kZoom, rect.Width * kZoom, rect.Height * kZoom});
    m_controlArea.SetScale(scale);
    return &m_controlArea;
}

platform::RectF* CInstViewWindow::R2L_GetViewArea(int32_t, int)
{
    platform::WindowRect client;
    if (m_window != nullptr && m_window->Exists())
        client = m_window->GetClientRect();
    // Unlike R2L_GetWndArea, this creates no window. A client area of 320 x 160 pixels answers 40
    // x 20 grid units, held in a member that the next call overwrites.
    m_viewArea = {float(client.left) / kZoom, float(client.top) / kZoom,
                  float(client.Width()) / kZoom, float(client.Height()) / kZoom};
    return &m_viewArea;
}

CInstViewWindow::CViewWindow& CInstViewWindow::MakeWindow()
{
    if (m_window == nullptr)
    {
        m_window = std::make_unique<CViewWindow>(*this);
        m_controlArea.SetParent(m_window.get());
    }
    // The CViewWindow object outlives its system window. If that was destroyed, the same object
    // gets a new one, so the parent pointer given to m_controlArea stays valid. The 100 x 100 size
    // lasts until UpdateWindow moves the window.
    if (!m_window->Exists())
        m_window->Create(std::string(), CViewWindow::kStyle | CViewWindow::kModalFrame,
                         {0, 0, 100, 100}, platform::WindowSystem::GetDesktopWindow());
    return *m_window;
}

void CInstViewWindow::UpdateWindow()
{
    // One pass id serves all the input reads of this update.
    const int32_t passId = NewPassId();
    if (!InputBoolean(*this, 0, passId))
    {
        // A window that was never made is not created just to be hidden. The other inputs are not
        // read while input 0 is false.
        if (m_window != nullptr)
            m_window->Show(false);
        return;
    }
    int32_t width = std::max(InputInt(*this, 1, passId), 0);
    int32_t height = std::max(InputInt(*this, 2, passId), 0);
    // A client area that could never be shown or painted is refused as a negative size is.
    if (!IsPaintableClientSize(width, height))
        width = height = 0;
    CViewWindow& window = MakeWindow();
    // The two frame bits exclude each other, so each branch clears one and sets the other; the
    // remaining style bits are kept.
    uint32_t style = window.GetStyle();
    if (InputBoolean(*this, 3, passId))
        style = (style & ~CViewWindow::kModalFrame) | CViewWindow::kThickFrame;
    else
        style = (style & ~CViewWindow::kThickFrame) | CViewWindow::kModalFrame;
    window.SetStyle(style);
    window.SetTitle(InputString(*this, 4, passId));
    ViewAreaChanged();
    // The window layer draws no frame: the window is its client area.
    const platform::WindowRect current = window.GetRect();
    // The first move sets the size and keeps the corner; the second one centres the window.
    window.Move({current.left, current.top, current.left + width, current.top + height});
    // Centred on the work area of the monitor (the window has no owner).
    const platform::WindowRect work = platform::WindowSystem::Get().GetMonitorWorkArea();
    // With a work area of 1920 x 1040 at (0, 0), a 320 x 160 window lands at (800, 440). One wider
    // than the work area gets a left edge beyond it: 2000 gives -40.
    const int32_t left = work.left + (work.Width() - width) / 2;
    const int32_t top = work.top + (work.Height() - height) / 2;
    window.Move({left, top, left + width, top + height});
    // m_shown is not set here; it changes when OnShowWindow reports the window as shown.
    window.Show(true);
}

void CInstViewWindow::ViewAreaChanged()
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_ViewAreaChanged(NewPassId());
}

void CInstViewWindow::SetShown(bool shown)
{
    // Hiding a window and then destroying it reports twice, but output 1 is triggered just for the
    // change.
    if (shown == m_shown)
        return;
    // The flag changes before the trigger, so a component that reads output 1 in answer to it gets
    // the new state.
    m_shown = shown;
    TriggerOutput(*this, 1, NewPassId());
}

void CInstViewWindow::SendMouse(int32_t kind, platform::WindowPoint point, float wheel)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr || !m_shown)
        return;
    CMouseEventInfo event(kind, ToGrid(point), kZoom);
    event.m_wheel = wheel;
    // The component becomes the active panel even when nothing is linked to its output; the
    // destructor undoes this.
    synth->m_activePanelGui = this;
    const int32_t passId = NewPassId();
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr)
        return;
    // While a capture is set, the other links get no event. The return stands outside the search,
    // so this holds even when the captured link is not found.
    if (m_captureLink != nullptr)
    {
        // A link deleted since it took the capture is no longer among the output's.
        const std::vector<CLink*>& links = output->GetLinks();
        if (std::find(links.begin(), links.end(), m_captureLink) != links.end())
            m_captureLink->L2R_Mouse(passId, event);
        return;
    }
    output->L2R_Mouse(passId, event);
}

uint32_t CInstViewWindow::CursorAt(platform::WindowPoint point)
{
    CConnectorOut* output = GetOutput(0);
    CMouseTarget* target =
        output != nullptr ? output->L2R_GetMousePositionInfo(NewPassId(), ToGrid(point)) : nullptr;
    // No output, or nothing under the point that answers, means the arrow.
    return target != nullptr ? CursorIdForCode(target->m_code) : platform::kIdcArrow;
}

void CInstViewWindow::Paint(platform::Graphics& graphics, const platform::WindowRect& area)
{
    const platform::WindowRect client = m_window->GetClientRect();
    // The buffer is made anew for each paint at the current client size, and shares the window's
    // coordinates, so the components draw with offset (0, 0).
    m_backBuffer = std::make_unique<platform::Bitmap>(client.Width() + 1, client.Height() + 1,
                                                      platform::kPixelFormat32bppPArgb);
    const platform::RectF update{float(area.left), float(area.top), float(area.Width()),
                                 float(area.Height())};
    {
        // The inner block ends the smoothing and clip scopes and then the buffer's Graphics before
        // the bitmap is copied to the window.
        platform::Graphics buffer(m_backBuffer.get());
        const platform::SolidBrush white(platform::Color(0xFFFFFFFF));
        buffer.FillRectangle(&white, update);
        const CSmoothingScope smoothing(buffer, false);
        // Components may draw past the area being repainted; the clip keeps them to the part that
        // was just filled white and will be copied.
        const CClipRectScope clip(buffer, update, platform::CombineMode::Replace);
        if (CConnectorOut* output = GetOutput(0))
            output->L2R_Draw(NewPassId(), &buffer, {0, 0}, kZoom, update, kWindowDrawFlags);
    }
    graphics.DrawImage(m_backBuffer.get(), update, update.X, update.Y, update.Width, update.Height);
}

// CInstViewWindow::CViewWindow -------------------------------------------------------------------

CInstViewWindow::CViewWindow::~CViewWindow() = default;

void CInstViewWindow::CViewWindow::OnDestroy()
{
    m_owner.SetShown(false);
}

void CInstViewWindow::CViewWindow::OnSize(int32_t, int32_t)
{
    // The whole client area is repainted, not just the part a resize uncovers. The linked
    // components hear of the new area even while the window is hidden.
    if (m_owner.m_shown && m_owner.GetSynth() != nullptr)
        Invalidate(false);
    m_owner.ViewAreaChanged();
}

void CInstViewWindow::CViewWindow::OnShowWindow(bool show)
{
    m_owner.SetShown(show);
}

bool CInstViewWindow::CViewWindow::OnEraseBackground(platform::Graphics&)
{
    // The paint fills what it repaints.
    return true;
}

void CInstViewWindow::CViewWindow::OnPaint(platform::Graphics& graphics,
                                           const platform::WindowRect& area)
{
    m_owner.Paint(graphics, area);
}

void CInstViewWindow::CViewWindow::OnMouseMove(uint32_t, platform::WindowPoint point)
{
    // During a capture the cursor is left alone, so it keeps the shape it had when the capture
    // began.
    if (m_owner.m_captureLink != nullptr)
        m_owner.SendMouse(kMouseCapturedMove, point);
    else
    {
        m_owner.SendMouse(kMouseMove, point);
        m_cursor = m_owner.CursorAt(point);
        platform::WindowSystem::Get().SetCursor(m_cursor);
    }
    // One leave request is enough until OnMouseLeave arrives and clears the flag.
    if (!m_leaveRequested)
    {
        TrackMouseLeave();
        m_leaveRequested = true;
    }
}

void CInstViewWindow::CViewWindow::OnLButtonDown(uint32_t, platform::WindowPoint point)
{
    // The system capture makes the button's release arrive here even when the mouse has left the
    // window.
    SetCapture();
    m_owner.SendMouse(kMouseLeftDown, point);
}

void CInstViewWindow::CViewWindow::OnLButtonDblClk(uint32_t, platform::WindowPoint point)
{
    // The system sends a double click in place of the second press, so the press is passed on
    // first and components see both.
    SetCapture();
    m_owner.SendMouse(kMouseLeftDown, point);
    m_owner.SendMouse(kMouseLeftDoubleClick, point);
}

void CInstViewWindow::CViewWindow::OnLButtonUp(uint32_t, platform::WindowPoint point)
{
    // The kind is chosen before sending, because the component that receives the event may clear
    // the capture link.
    m_owner.SendMouse(m_owner.m_captureLink != nullptr ? kMouseCaptureEnded : kMouseLeftUp, point);
    ReleaseCapture();
}

void CInstViewWindow::CViewWindow::OnRButtonDown(uint32_t, platform::WindowPoint point)
{
    SetCapture();
    m_owner.SendMouse(kMouseRightDown, point);
}

void CInstViewWindow::CViewWindow::OnRButtonDblClk(uint32_t, platform::WindowPoint point)
{
    SetCapture();
    m_owner.SendMouse(kMouseRightDown, point);
    m_owner.SendMouse(kMouseRightDoubleClick, point);
}

void CInstViewWindow::CViewWindow::OnRButtonUp(uint32_t, platform::WindowPoint point)
{
    m_owner.SendMouse(kMouseRightUp, point);
    ReleaseCapture();
}

bool CInstViewWindow::CViewWindow::OnMouseWheel(uint32_t flags, int32_t delta,
                                                platform::WindowPoint screenPoint)
{
    // The narrowing restores the sign of a delta held in 16 bits: 65416 becomes -120. One
    // kWheelDelta counts as 1.
    const float notches = float(int16_t(delta)) / float(platform::kWheelDelta);
    // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point is
    // converted first.
    m_owner.SendMouse(m_owner.m_captureLink != nullptr ? kMouseCapturedWheel : kMouseWheel,
                      ScreenToClient(screenPoint), notches);
    return Window::OnMouseWheel(flags, delta, screenPoint);
}

void CInstViewWindow::CViewWindow::OnMouseLeave()
{
    // Cleared so that the next move asks for a leave message again.
    m_leaveRequested = false;
    m_owner.SendMouse(kMouseMove, ScreenToClient(platform::WindowSystem::Get().GetCursorPos()));
    m_owner.SendMouse(kMouseMove, kOutsidePoint);
}

void CInstViewWindow::CViewWindow::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount,
                                             uint32_t flags)
{
    // Escape closes the window as its close box does: it hides.
    if (virtualKey == platform::kVkEscape)
    {
        // The key stops here; output 1 is triggered through OnShowWindow, as for any other hiding.
        Show(false);
        return;
    }
    Window::OnKeyDown(virtualKey, repeatCount, flags);
}

bool CInstViewWindow::CViewWindow::OnSetCursor(platform::WindowHandle over)
{
    if (over != GetHandle())
        return Window::OnSetCursor(over);
    // m_cursor is 0 until the first move without a capture has asked the components.
    platform::WindowSystem::Get().SetCursor(m_cursor != 0 ? m_cursor : platform::kIdcArrow);
    return true;
}
