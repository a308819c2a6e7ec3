#pragma once
// The sequencer view's window: lays the view out at its size and paints it from the view's
// back buffers; the wheel scrolls the rows (with Shift the beats) and with Ctrl zooms around
// the pointer; a click selects a track's row, a click on a header button toggles the track's
// mute, solo or record flag (the button is hot under the pointer and pressed while held); a
// timer feeds the header value widgets their endpoints' display values and moves the play
// cursor; the command 1853, which the view posts when a recording is listed, repaints all.

#include "media/sequencer/SeqView.h"
#include "platform/ui/Window.h"

#include <cstdint>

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
    bool OnCommand(uint32_t id, uint32_t code) override;

private:
    // The header button under the point, null for none.
    CGOSeqTrackButton* ButtonAt(platform::WindowPoint point) const;
    void SetHot(CGOSeqTrackButton* button);
    // Lets go of the hot and the pressed button when they belong to the track (it is going).
    void ForgetTrack(const CSeqTrack* track);
    // Lays out again and repaints both layers.
    void Refresh();

    CSeqView m_view;
    CGOSeqTrackButton* m_hot = nullptr;
    CGOSeqTrackButton* m_pressed = nullptr;
};
