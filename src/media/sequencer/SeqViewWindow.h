#pragma once
// The sequencer view's window: lays the view out at its size and paints it from the view's
// back buffers; the wheel scrolls the rows (with Shift the beats) and with Ctrl zooms around
// the pointer; a click on a header button toggles the track's mute, solo or record flag (the
// button is hot under the pointer and pressed while held); a timer feeds the header value
// widgets their endpoints' display values, moves the play cursor and repaints what recording
// touched; the command 1853, which the view posts when a recording is listed, repaints all.
//
// Gestures: a press selects the row's track. Dragging a header moves the track before or
// after the row it is dropped on. A press on a clip selects it (Ctrl adds or removes it) and
// dragging moves the selected clips along their tracks, snapped; with Alt held the pointer
// shows the cut marker over a clip and a click cuts it there. Dragging over empty lanes draws
// a selection: left to right it takes the clips wholly inside, right to left those it
// touches. Delete deletes the selected clips. The settings bar's toggles play, stop (a second
// time: back to the start) and switch the loop; the wheel over the tempo changes it by one
// beat a minute, over the time signature its numerator or its denominator. In the timeline
// the snap switch toggles snapping, the icon shows the hidden tracks, and a press or drag on
// the ruler moves the song position (with Shift it sets the loop over the dragged range).

#include "media/sequencer/SeqView.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <vector>

class CGOSeqTrackButton;

class CSeqViewWindow final : public platform::Window
{
public:
    static constexpr uint32_t kRefreshCommand = 1853;
    static constexpr uint32_t kValueTimerId = 1;
    static constexpr uint32_t kValueTimerMilliseconds = 40;
    // One wheel notch: a row, 4 beats with Shift, a factor of 1.25 in pixels per beat with
    // Ctrl, within the zoom limits.
    static constexpr float kRowsPerNotch = 1.0f;
    static constexpr double kBeatsPerNotch = 4.0;
    static constexpr float kZoomPerNotch = 1.25f;
    static constexpr float kMinPixelsPerBeat = 2.0f;
    static constexpr float kMaxPixelsPerBeat = 2000.0f;

    explicit CSeqViewWindow(CSequencer& sequencer);
    ~CSeqViewWindow() override;

    // A child of the parent (the editor frame that hosts it) at the rectangle, or a top-level
    // window without a parent; shown at once.
    bool Open(platform::WindowHandle parent, const platform::WindowRect& rect);
    CSeqView& GetView() { return m_view; }
    // The value widgets take their endpoints' values, the play cursor and the loop markers
    // follow the transport, and recording rows are drawn again; what changed is repainted.
    void UpdateValues();
    CGOSeqTrackButton* GetHotButton() const { return m_hot; }
    CGOSeqTrackButton* GetPressedButton() const { return m_pressed; }

    // The gesture the left button holds.
    enum class Gesture
    {
        Idle,
        Button,
        MoveTrack,
        MoveClips,
        Select,
        Position,
        Loop,
    };
    Gesture GetGesture() const { return m_gesture; }
    // A press moves this far before a drag starts.
    static constexpr int32_t kDragDistance = 3;
    static constexpr double kTempoPerNotch = 1.0;
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 999.0;
    static constexpr int32_t kMaxSignature = 32;

protected:
    bool OnCreate() override;
    void OnSize(int32_t width, int32_t height) override;
    bool OnEraseBackground(platform::Graphics&) override { return true; }
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    void OnTimer(uint32_t id) override;
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, platform::WindowPoint point) override;
    // A quick second click toggles again.
    void OnLButtonDblClk(uint32_t flags, platform::WindowPoint point) override
    {
        OnLButtonDown(flags, point);
    }
    bool OnMouseWheel(uint32_t flags, int32_t delta, platform::WindowPoint screenPoint) override;
    void OnMouseLeave() override;
    void OnCaptureChanged(platform::WindowHandle newCapture) override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    bool OnCommand(uint32_t id, uint32_t code) override;
    // Closed by the user as a top-level window.
    void OnCloseRequest() override { Destroy(); }

private:
    static platform::PointF ViewPoint(platform::WindowPoint point)
    {
        return {float(point.x), float(point.y)};
    }
    // The header button under the point, null for none.
    CGOSeqTrackButton* ButtonAt(platform::WindowPoint point) const;
    void SetHot(CGOSeqTrackButton* button);
    // The track is going: lets go of its hot button and ends a gesture that holds its pressed
    // button, the track or one of its clips.
    void ForgetTrack(const CSeqTrack* track);
    // Lays out again and repaints both layers.
    void Refresh();
    // A press on the settings bar or the timeline; false when it hit no item.
    bool PressItem(uint32_t flags, platform::WindowPoint point);
    // A press in the tracks area.
    void PressTracks(uint32_t flags, platform::WindowPoint point);
    // The gesture follows the pointer.
    void DragTo(uint32_t flags, platform::WindowPoint point);
    // Ends the gesture: a moved track lands, a selection takes its clips.
    void EndGesture(platform::WindowPoint point);
    // Drops the gesture and whatever it shows.
    void CancelGesture();
    // With Alt held, the cut marker over the clip under the point; else none.
    void UpdateCutMarker(platform::WindowPoint point);
    // The view's snapped beat at the client x.
    double SnappedBeatAt(int32_t x) const;
    // The song position or the loop from the ruler's press point to the point.
    void SetPositionFromRuler(platform::WindowPoint point);
    bool WheelOverItem(float notches, platform::WindowPoint point);

    CSeqView m_view;
    CGOSeqTrackButton* m_hot = nullptr;
    CGOSeqTrackButton* m_pressed = nullptr;
    Gesture m_gesture = Gesture::Idle;
    // Where the gesture's press was, and whether the pointer has gone far enough to drag.
    platform::WindowPoint m_pressPoint{};
    bool m_dragging = false;
    // The clip the press took and the starts of the selected clips it moves.
    CSeqClip* m_grabbed = nullptr;
    std::vector<CSeqView::ClipStart> m_moved;
};
