// The sequencer window's gestures: moving tracks and clips, the selection rectangle, cutting,
// deleting, and the items of the settings bar and the timeline.

#include "media/sequencer/GOSeqTrackControls.h"
#include "media/sequencer/SeqTrack.h"
#include "media/sequencer/SeqViewWindow.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{

// The corners may come in either order: (50, 80) and (20, 100) give left 20, top 80, width 30 and
// height 20. A rectangle dragged up or to the left thus never gets a negative size.
platform::RectF Span(platform::WindowPoint a, platform::WindowPoint b)
{
    const auto left = float(std::min(a.x, b.x));
    const auto top = float(std::min(a.y, b.y));
    return {left, top, float(std::abs(b.x - a.x)), float(std::abs(b.y - a.y))};
}

} // namespace

// Maps the pixel to a beat and rounds that to the view's snap grid. Nothing is clamped here, so
// SetPositionFromRuler limits the beat at 0 itself before it converts to samples.
double CSeqViewWindow::SnappedBeatAt(int32_t x) const
{
    const CSeqViewGeometry& geometry = m_view.GetGeometry();
    return geometry.SnapBeat(geometry.XToBeat(float(x)), CSeqViewGeometry::kRound,
                             CSeqViewGeometry::kViewSnap);
}

// Returns false only where no item is hit. The buttons break out to the common refresh at the end;
// the ruler and the items changed with the wheel return before it.
bool CSeqViewWindow::PressItem(uint32_t flags, platform::WindowPoint point)
{
    CSequencer& sequencer = m_view.GetSequencer();
    switch (m_view.ItemAt(ViewPoint(point)))
    {
    case SeqViewItem::None:
        return false;
    case SeqViewItem::Play:
        sequencer.Start();
        break;
    case SeqViewItem::Stop:
        // Pressed while already stopped, the button rewinds to the start of the song.
        if (sequencer.IsRunning())
            sequencer.Stop();
        else
            sequencer.SetPosition(0);
        break;
    case SeqViewItem::Loop:
        sequencer.EnableLoop(!sequencer.IsLoopEnabled());
        break;
    case SeqViewItem::Snap:
        m_view.GetGeometry().m_snap = !m_view.GetGeometry().m_snap;
        break;
    case SeqViewItem::ShowHidden:
        m_view.ShowHiddenTracks();
        break;
    case SeqViewItem::Ruler:
        // The gesture and the press point must be set before SetPositionFromRuler, which reads
        // both. With Shift the press itself spans no beats, so the loop stays as it is until the
        // drag reaches another grid position.
        m_gesture = (flags & platform::kMkShift) != 0 ? Gesture::Loop : Gesture::Position;
        m_pressPoint = point;
        SetCapture();
        SetPositionFromRuler(point);
        return true;
    case SeqViewItem::Tempo:
    case SeqViewItem::Numerator:
    case SeqViewItem::Denominator:
        // Changed with the wheel.
        return true;
    }
    m_view.UpdateLoopMarkers();
    m_view.UpdatePlayCursor();
    m_view.Changed();
    return true;
}

// The press is tested in this order: track header, Alt on a clip, empty space, clip. The first
// match decides the gesture; a cut is done at once and starts none.
void CSeqViewWindow::PressTracks(uint32_t flags, platform::WindowPoint point)
{
    const platform::PointF at = ViewPoint(point);
    CSeqTrack* track = m_view.TrackAt(at);
    m_view.SetSelectedTrack(track);
    m_pressPoint = point;
    // DragTo sets this once the mouse has gone far enough, so that a plain click moves nothing.
    m_dragging = false;
    if (track != nullptr && at.X < m_view.GetClient().X + m_view.GetGeometry().m_headerWidth)
    {
        m_gesture = Gesture::MoveTrack;
        m_view.m_dragTrack = track;
        SetCapture();
        m_view.Changed();
        return;
    }
    CSeqClip* clip = m_view.ClipAt(at);
    // The flags of a mouse message tell of Shift and Ctrl but not of Alt, so the key itself is
    // asked.
    if (clip != nullptr && platform::IsKeyDown(platform::kVkMenu))
    {
        m_view.m_cutMarker = {};
        m_view.CutClip(*clip, SnappedBeatAt(point.x));
        m_view.Changed();
        return;
    }
    const bool ctrl = (flags & platform::kMkControl) != 0;
    if (clip == nullptr)
    {
        if (!ctrl)
            m_view.SelectAllClips(false);
        m_gesture = Gesture::Select;
        SetCapture();
        m_view.Changed();
        return;
    }
    // Ctrl toggles just this clip. A plain press on an unselected clip replaces the selection, but
    // on a selected one it leaves the selection alone, so that the whole group can be dragged.
    if (ctrl)
        clip->m_selected = !clip->m_selected;
    else if (!clip->m_selected)
    {
        m_view.SelectAllClips(false);
        clip->m_selected = true;
    }
    // A Ctrl press that has just deselected the clip starts no move.
    if (clip->m_selected)
    {
        m_grabbed = clip;
        // The positions are stored once, at the press. DragTo works out each move from them, so
        // rounding to the grid does not add up over a long drag.
        m_moved.clear();
        for (const CSeqView::Row& row : m_view.GetRows())
            for (const auto& listed : row.track->GetClips())
                if (listed->m_selected)
                    m_moved.push_back({listed.get(), listed->GetPosition()});
        m_gesture = Gesture::MoveClips;
        SetCapture();
    }
    m_view.Changed();
}

void CSeqViewWindow::DragTo(uint32_t, platform::WindowPoint point)
{
    if (m_gesture == Gesture::Position || m_gesture == Gesture::Loop)
    {
        SetPositionFromRuler(point);
        return;
    }
    if (!m_dragging)
    {
        // The drag begins when either axis reaches the distance. From then on m_dragging stays
        // set, so coming back near the press point is still a drag.
        if (std::abs(point.x - m_pressPoint.x) < kDragDistance &&
            std::abs(point.y - m_pressPoint.y) < kDragDistance)
            return;
        m_dragging = true;
    }
    switch (m_gesture)
    {
    case Gesture::MoveTrack:
        m_view.m_dragMode = CSeqView::kDragMoveTrack;
        // DropTargetAt also fills m_dropAfter, which EndGesture hands to MoveTrack together with
        // the target.
        m_view.m_dropTrack = m_view.DropTargetAt(ViewPoint(point), m_view.m_dropAfter);
        break;
    case Gesture::MoveClips:
    {
        const auto grabbed =
            std::find_if(m_moved.begin(), m_moved.end(),
                         [this](const CSeqView::ClipStart& start) { return start.clip == m_grabbed; });
        if (grabbed == m_moved.end())
            return;
        const CSeqViewGeometry& geometry = m_view.GetGeometry();
        const double moved = geometry.XToBeat(float(point.x)) - geometry.XToBeat(float(m_pressPoint.x));
        // Only the grabbed clip is snapped, and its shift is used for the group, which keeps the
        // clips' spacing. With a quarter-beat grid, a clip from beat 4 dragged by 1.3 snaps to
        // 5.25, so the shift passed on is 1.25.
        const double start = geometry.SnapBeat(grabbed->position + moved, CSeqViewGeometry::kRound,
                                               CSeqViewGeometry::kViewSnap);
        m_view.MoveClips(m_moved, start - grabbed->position);
        return;
    }
    case Gesture::Select:
        m_view.m_dragMode = CSeqView::kDragSelect;
        m_view.m_selectionRect = Span(m_pressPoint, point);
        // Left to right takes what lies wholly inside.
        m_view.m_sharpSelection = point.x >= m_pressPoint.x;
        break;
    default:
        return;
    }
    // Reached by track moves and selection rectangles, which are drawn as an overlay; ruler drags
    // and clip moves have returned above.
    m_view.InvalidateOverlay(m_view.GetClient());
    Invalidate(false);
}

void CSeqViewWindow::EndGesture(platform::WindowPoint point)
{
    // The gesture becomes Idle before the capture is released: the release notifies
    // OnCaptureChanged, which would otherwise cancel and clear the drag track and drop target
    // needed below.
    const Gesture gesture = std::exchange(m_gesture, Gesture::Idle);
    if (gesture == Gesture::Idle)
        return;
    ReleaseCapture();
    // A track moves only after a real drag with a drop target. Clips were already moved by DragTo,
    // so that gesture has no step of its own here.
    if (gesture == Gesture::MoveTrack && m_dragging && m_view.m_dragTrack != nullptr &&
        m_view.m_dropTrack != nullptr)
        m_view.MoveTrack(*m_view.m_dragTrack, *m_view.m_dropTrack, m_view.m_dropAfter);
    else if (gesture == Gesture::Select && m_dragging)
        m_view.SelectClipsIn(Span(m_pressPoint, point), point.x >= m_pressPoint.x);
    else if (gesture == Gesture::Position || gesture == Gesture::Loop)
        SetPositionFromRuler(point);
    CancelGesture();
}

// Resets the state of the gesture, both after a normal end and when it is broken off. Clips that
// DragTo has moved are not put back.
void CSeqViewWindow::CancelGesture()
{
    const Gesture gesture = std::exchange(m_gesture, Gesture::Idle);
    if (CGOSeqTrackButton* pressed = std::exchange(m_pressed, nullptr))
        pressed->SetPressed(false);
    m_dragging = false;
    m_grabbed = nullptr;
    m_moved.clear();
    m_view.m_dragMode = 0;
    m_view.m_dragTrack = nullptr;
    m_view.m_dropTrack = nullptr;
    m_view.m_dropAfter = false;
    m_view.m_selectionRect = {};
    // After EndGesture the gesture is already Idle and the capture released, so it is not released
    // twice.
    if (gesture != Gesture::Idle)
        ReleaseCapture();
    m_view.Changed();
}

void CSeqViewWindow::OnCaptureChanged(platform::WindowHandle newCapture)
{
    // Another window took the mouse: the gesture ends where it is.
    if (m_gesture != Gesture::Idle && newCapture != GetHandle())
        CancelGesture();
}

void CSeqViewWindow::UpdateCutMarker(platform::WindowPoint point)
{
    // Without Alt, or away from a clip, the marker stays empty, and the comparison below then
    // removes one still shown.
    platform::RectF marker{};
    if (platform::IsKeyDown(platform::kVkMenu))
        if (const CSeqClip* clip = m_view.ClipAt(ViewPoint(point)))
            marker = m_view.CutMarkerAt(*clip, SnappedBeatAt(point.x));
    if (marker == m_view.m_cutMarker)
        return;
    // Both the old and the new place need repainting, or the old marker would stay on the screen.
    m_view.InvalidateOverlay(m_view.m_cutMarker);
    m_view.InvalidateOverlay(marker);
    m_view.m_cutMarker = marker;
    Invalidate(false);
}

// m_gesture chooses what is set: the loop between the press point and this point, or the song
// position.
void CSeqViewWindow::SetPositionFromRuler(platform::WindowPoint point)
{
    CSequencer& sequencer = m_view.GetSequencer();
    const double samplesPerBeat = sequencer.GetSamplesPerBeat();
    // Negative beats are raised to 0 before the conversion to an unsigned count. At 120 beats per
    // minute and 44100 Hz a beat has 22050 samples, so beat 1.5 gives 33075.
    auto samples = [samplesPerBeat](double beat)
    { return uint64_t(std::llround(std::max(beat, 0.0) * samplesPerBeat)); };
    const double beat = SnappedBeatAt(point.x);
    if (m_gesture == Gesture::Loop)
    {
        // The drag may go either way: from beat 8 back to beat 4 gives a loop from 4 to 8. An
        // empty span leaves the loop points untouched.
        const double from = std::max(std::min(SnappedBeatAt(m_pressPoint.x), beat), 0.0);
        const double to = std::max(SnappedBeatAt(m_pressPoint.x), beat);
        if (to > from)
        {
            sequencer.SetLoop(samples(from), samples(to));
            sequencer.EnableLoop(true);
        }
        if (m_view.UpdateLoopMarkers())
            m_view.Changed();
        return;
    }
    sequencer.SetPosition(samples(beat));
    if (m_view.UpdatePlayCursor())
        Invalidate(false);
}

bool CSeqViewWindow::WheelOverItem(float notches, platform::WindowPoint point)
{
    CSequencer& sequencer = m_view.GetSequencer();
    const int32_t steps = int32_t(std::lround(notches));
    auto [numerator, denominator] = sequencer.GetTimeSignature();
    switch (m_view.ItemAt(ViewPoint(point)))
    {
    case SeqViewItem::Tempo:
        // The tempo is rounded to a whole number before the steps are added, so a fractional tempo
        // does not keep its fraction.
        sequencer.SetTempo(std::clamp(std::round(sequencer.GetTempo()) + double(steps) * kTempoPerNotch,
                                      kMinTempo, kMaxTempo));
        break;
    case SeqViewItem::Numerator:
        sequencer.SetTimeSignature(std::clamp(numerator + steps, 1, kMaxSignature), denominator);
        break;
    case SeqViewItem::Denominator:
        // Each notch doubles or halves the value within its limits: three notches down from 4 give
        // 2, 1 and again 1.
        for (int32_t i = 0; i < std::abs(steps); ++i)
            denominator = steps > 0 ? std::min(denominator * 2, kMaxSignature)
                                    : std::max(denominator / 2, 1);
        sequencer.SetTimeSignature(numerator, denominator);
        break;
    default:
        return false;
    }
    Refresh();
    return true;
}

void CSeqViewWindow::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    // Delete waits until no gesture is under way, because m_grabbed and m_moved hold plain
    // pointers to clips during a move.
    if (virtualKey == platform::kVkDelete && m_gesture == Gesture::Idle)
    {
        m_view.DeleteSelectedClips();
        return;
    }
    Window::OnKeyDown(virtualKey, repeatCount, flags);
}
