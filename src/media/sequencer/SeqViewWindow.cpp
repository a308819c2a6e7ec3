/*
 * Turns window messages into scrolling, zooming, button toggles and gestures on the sequencer view
 * it owns. A left press picks a gesture, mouse moves feed it while it is not idle, and the release
 * or the loss of a held track ends it. Changes first mark areas in the view and then invalidate
 * the window, whose paint handler lets the view draw. Hooks lead the other way, from the view back
 * to the window, and a timer picks up values that change without any input.
 */
#include "media/sequencer/SeqViewWindow.h"

#include "media/sequencer/GOSeqTrackControls.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

CSeqViewWindow::CSeqViewWindow(CSequencer& sequencer) : m_view(sequencer)
{
    m_view.SetRedrawHook([this] { Invalidate(false); });
    // The track lists its recording wherever the recording ended: the command comes back on
    // the GUI thread.
    m_view.SetRecordingHook(
        [this]
        {
            // A recording can be listed while no window exists, and then there is no handle to
            // post to.
            if (Exists())
                platform::WindowSystem::Get().PostMessage(GetHandle(), platform::kWmCommand,
                                               kRefreshCommand, 0);
        });
    m_view.SetTrackRemovedHook([this](CSeqTrack* track) { ForgetTrack(track); });
}

// The hooks capture this window, so they go first. The view is declared before members such as
// m_moved and is therefore destroyed after them; a hook still set could reach members that are
// already gone.
CSeqViewWindow::~CSeqViewWindow()
{
    m_view.SetRedrawHook({});
    m_view.SetRecordingHook({});
    m_view.SetTrackRemovedHook({});
    Destroy();
}

bool CSeqViewWindow::Open(platform::WindowHandle parent, const platform::WindowRect& rect)
{
    const uint32_t style = (parent != 0 ? platform::kWsChild : platform::kWsPopup) |
                           platform::kWsVisible;
    return Create("Sequencer", style, rect, parent);
}

bool CSeqViewWindow::OnCreate()
{
    SetTimer(kValueTimerId, kValueTimerMilliseconds);
    return true;
}

void CSeqViewWindow::Refresh()
{
    // Layout runs on both sides of the clamp: clamping may alter the scroll position, and the rows
    // then have to be placed again.
    m_view.Layout();
    m_view.ClampScroll(m_view.GetGeometry().m_firstBeat, m_view.GetGeometry().m_firstRow);
    m_view.Layout();
    m_view.InvalidateAll();
    Invalidate(false);
}

void CSeqViewWindow::OnSize(int32_t width, int32_t height)
{
    // Negative sizes become 0, so the view is not laid out with an inverted rectangle.
    m_view.Layout({0, 0, float(std::max(width, 0)), float(std::max(height, 0))});
    m_view.InvalidateAll();
    Invalidate(false);
}

void CSeqViewWindow::OnPaint(platform::Graphics& graphics, const platform::WindowRect&)
{
    m_view.Paint(graphics, false);
}

void CSeqViewWindow::OnTimer(uint32_t id)
{
    if (id == kValueTimerId)
        UpdateValues();
}

// Runs on each tick of the value timer, 25 times a second at 40 milliseconds, so it marks only
// areas that changed.
void CSeqViewWindow::UpdateValues()
{
    if (m_view.UpdateLoopMarkers())
        m_view.InvalidateAll();
    m_view.UpdatePlayCursor();
    for (const CSeqView::Row& row : m_view.GetRows())
    {
        // Recording draws only what it touched; a row out of view lets its area go.
        const platform::RectF dirty = row.track->TakeDirtyRect(true);
        if (!row.inView || !row.track->IsShown())
            continue;
        if (dirty.Width > 0.0f && dirty.Height > 0.0f)
            m_view.InvalidateOverlay(dirty);
        if (CGOSeqTrackValue* value = row.track->GetControls().GetValueWidget())
            if (ISeqIO* endpoint = row.track->GetEndpoint())
                if (value->SetValue(float(endpoint->GetValue())))
                    m_view.InvalidateOverlay(value->GetRect());
    }
    // A tick that marked nothing causes no repaint.
    if (m_view.HasInvalidArea())
        Invalidate(false);
}

CGOSeqTrackButton* CSeqViewWindow::ButtonAt(platform::WindowPoint point) const
{
    const platform::PointF at = ViewPoint(point);
    CSeqTrack* track = m_view.TrackAt(at);
    if (track == nullptr)
        return nullptr;
    // The cast yields null both for a miss and for a header widget that is not a button, such as
    // the value display.
    return dynamic_cast<CGOSeqTrackButton*>(track->GetControls().HitTest(at));
}

void CSeqViewWindow::SetHot(CGOSeqTrackButton* button)
{
    if (button == m_hot)
        return;
    if (m_hot != nullptr)
        m_hot->SetHover(false);
    m_hot = button;
    if (m_hot != nullptr)
    {
        m_hot->SetHover(true);
        // Asked for whenever a button becomes hot, so that OnMouseLeave can clear it when the
        // pointer goes straight from the button out of the window.
        TrackMouseLeave();
    }
}

// Must run while the track and its clips still exist, since it reads them through the held
// pointers. The hot button is dropped without a SetHover call because it goes with its track.
void CSeqViewWindow::ForgetTrack(const CSeqTrack* track)
{
    if (track == nullptr)
        return;
    if (m_hot != nullptr && &m_hot->GetTrack() == track)
        m_hot = nullptr;
    // A gesture that holds the track's button, the track or one of its clips ends.
    const bool held =
        (m_pressed != nullptr && &m_pressed->GetTrack() == track) ||
        m_view.m_dragTrack == track || m_view.m_dropTrack == track ||
        std::any_of(m_moved.begin(), m_moved.end(),
                    [track](const CSeqView::ClipStart& start)
                    { return start.clip->GetTrack() == track; });
    if (held)
        CancelGesture();
}

void CSeqViewWindow::OnMouseMove(uint32_t flags, platform::WindowPoint point)
{
    // The same hit drives both the hover and the pressed look, so the two agree for one pointer
    // position.
    CGOSeqTrackButton* button = ButtonAt(point);
    SetHot(button);
    // A held button looks pressed only while the pointer is over it.
    if (m_pressed != nullptr && m_pressed->SetPressed(button == m_pressed))
    {
        m_view.InvalidateAll();
        Invalidate(false);
    }
    if (m_gesture == Gesture::Idle)
        UpdateCutMarker(point);
    else
        DragTo(flags, point);
}

void CSeqViewWindow::OnLButtonDown(uint32_t flags, platform::WindowPoint point)
{
    // Keys such as Delete come to the window the user works in.
    SetFocus();
    // A further press during a gesture is ignored, which keeps the first press's state intact.
    if (m_gesture != Gesture::Idle)
        return;
    // Header buttons come first, then the items of the bar and timeline, and last the tracks area,
    // because buttons lie inside that area and would otherwise start a track gesture.
    if (CGOSeqTrackButton* button = ButtonAt(point))
    {
        m_pressed = button;
        m_gesture = Gesture::Button;
        button->SetPressed(true);
        SetCapture();
        m_view.InvalidateAll();
        Invalidate(false);
        return;
    }
    if (PressItem(flags, point))
        return;
    if (m_view.GetTracksArea().Contains(ViewPoint(point)))
        PressTracks(flags, point);
}

void CSeqViewWindow::OnLButtonUp(uint32_t, platform::WindowPoint point)
{
    if (m_gesture != Gesture::Button)
    {
        EndGesture(point);
        return;
    }
    // The gesture and the pressed button are cleared before ReleaseCapture, so a capture change
    // reported during that call finds no gesture to end.
    m_gesture = Gesture::Idle;
    CGOSeqTrackButton* pressed = std::exchange(m_pressed, nullptr);
    if (pressed == nullptr)
        return;
    ReleaseCapture();
    pressed->SetPressed(false);
    // Toggles only when released over the button that was pressed; sliding off it before letting
    // go leaves the track as it was.
    if (ButtonAt(point) == pressed)
    {
        CSeqTrack& track = pressed->GetTrack();
        // XOR flips this button's flag alone and leaves the track's other flags untouched.
        track.SetFlags(track.GetState() ^ pressed->GetTrackFlag());
    }
    m_view.InvalidateAll();
    Invalidate(false);
}

void CSeqViewWindow::OnMouseLeave()
{
    SetHot(nullptr);
}

bool CSeqViewWindow::OnMouseWheel(uint32_t flags, int32_t delta, platform::WindowPoint screenPoint)
{
    // The cast restores the sign of a delta that arrives as an unsigned 16 bit value: 65416
    // becomes -120.
    const float notches = float(int16_t(delta)) / float(platform::kWheelDelta);
    // Items under the pointer get the wheel first; scrolling and zooming happen only when none
    // takes it.
    if (WheelOverItem(notches, ScreenToClient(screenPoint)))
        return true;
    CSeqViewGeometry& geometry = m_view.GetGeometry();
    double firstBeat = geometry.m_firstBeat;
    float firstRow = geometry.m_firstRow;
    if ((flags & platform::kMkControl) != 0)
    {
        // The beat under the pointer stays where it is.
        const auto x = float(ScreenToClient(screenPoint).x);
        // Has to be read before the zoom changes. With header 200, first beat 8 and 40 pixels per
        // beat, x 280 is beat 10; one notch gives 50 pixels, and 10 - 80 / 50 makes 8.4 the first
        // beat.
        const double beat = geometry.XToBeat(x);
        geometry.m_pixelsPerBeat =
            std::clamp(geometry.m_pixelsPerBeat * std::pow(kZoomPerNotch, notches),
                       kMinPixelsPerBeat, kMaxPixelsPerBeat);
        firstBeat = beat - double(x - geometry.m_headerWidth) / geometry.m_pixelsPerBeat;
    }
    else if ((flags & platform::kMkShift) != 0)
        firstBeat -= double(notches) * kBeatsPerNotch;
    else
        firstRow -= notches * kRowsPerNotch;
    // The new position goes through the clamp rather than straight into the geometry, so scrolling
    // past either end needs no check here.
    m_view.ClampScroll(firstBeat, firstRow);
    Refresh();
    return true;
}

bool CSeqViewWindow::OnCommand(uint32_t id, uint32_t code)
{
    // Other commands go to the base class, which decides whether they count as handled.
    if (id != kRefreshCommand)
        return Window::OnCommand(id, code);
    Refresh();
    return true;
}
