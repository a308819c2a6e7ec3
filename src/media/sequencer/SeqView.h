#pragma once
// The sequencer view without its window: the geometry, the layout of the settings bar, the
// timeline, one row per shown track and the three marker lines, the selected track, the
// scroll limits and the invalid rectangles of the two layers. The core tells it of track
// changes (ISeqView); each change lays the view out again and, when anything moved, asks for
// a redraw through the hook the window installs.

#include "media/sequencer/SeqViewGeometry.h"
#include "media/sequencer/Sequencer.h"
#include "platform/draw/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CSeqClip;
class CSeqTrack;

namespace platform
{
class Bitmap;
class Graphics;
} // namespace platform

// The groups of the settings bar, from its right edge: time signature, tempo, transport.
struct SeqSettingsLayout
{
    struct Group
    {
        platform::RectF rect;
        platform::RectF caption;
        platform::RectF box;
    };
    Group timeSignature;
    Group tempo;
    platform::RectF transport;
    // The three toggles of the transport group.
    std::array<platform::RectF, 3> toggles;
};

// A vertical marker: the play cursor or a loop end.
struct SeqMarkerLine
{
    platform::RectF rect;
    bool visible = false;
    bool disabled = false;
};

// The items of the settings bar and the timeline that take the mouse.
enum class SeqViewItem
{
    None,
    Play,
    Stop,
    Loop,
    Tempo,
    Numerator,
    Denominator,
    Snap,
    ShowHidden,
    Ruler,
};

class CSeqView : public ISeqView
{
public:
    static constexpr float kSettingsBarHeight = 30.0f;
    static constexpr float kTimelineHeight = 16.0f;
    static constexpr float kMarkerWidth = 1.0f;

    // Registers with the sequencer; the destructor unregisters.
    explicit CSeqView(CSequencer& sequencer);
    ~CSeqView() override;
    CSeqView(const CSeqView&) = delete;
    CSeqView& operator=(const CSeqView&) = delete;

    // ISeqView: each lays the view out again; when anything moved the scroll is clamped, both
    // layers become wholly invalid and the redraw hook runs. A change while the engine loads
    // does nothing; a removed endpoint's track stops being the selected one.
    void OnTrackAdded(ISeqIO* endpoint) override;
    void OnTrackRemoved(ISeqIO* endpoint) override;
    void OnTrackChanged(ISeqIO* endpoint) override;
    // Runs the recording hook (the window posts the command 1853 to itself).
    void OnRecordingListed() override;
    const CSeqViewGeometry* GetViewGeometry() const override { return &m_geometry; }

    // Lays out the client rectangle; true when anything moved.
    bool Layout(const platform::RectF& client);
    bool Layout() { return Layout(m_client); }
    // Limits the scroll position to 0 .. the scroll limits and stores it; true when it changed.
    bool ClampScroll(double firstBeat, float firstRow);
    // No limit for the beat; the last shown row's top less the first one's, in unit heights.
    float GetRowScrollLimit() const;
    bool UpdateLoopMarkers();
    bool UpdatePlayCursor();

    // The shown tracks of the last layout with their rows.
    struct Row
    {
        CSeqTrack* track;
        platform::RectF rect;
        bool inView;
    };
    const std::vector<Row>& GetRows() const { return m_rows; }
    // The row of the track; null when it is not shown.
    const Row* FindRow(const CSeqTrack* track) const;
    // The shown track whose row holds the point, null for none.
    CSeqTrack* TrackAt(platform::PointF point) const;

    CSeqViewGeometry& GetGeometry() { return m_geometry; }
    const CSeqViewGeometry& GetGeometry() const { return m_geometry; }
    CSequencer& GetSequencer() const { return m_sequencer; }
    CSeqTrack* GetSelectedTrack() const override { return m_selected; }
    void SetSelectedTrack(CSeqTrack* track) { m_selected = track; }
    const platform::RectF& GetClient() const { return m_client; }
    const platform::RectF& GetSettingsBar() const { return m_settingsBar; }
    const SeqSettingsLayout& GetSettingsLayout() const { return m_settings; }
    const platform::RectF& GetTimeline() const { return m_timeline; }
    const platform::RectF& GetRuler() const { return m_ruler; }
    const platform::RectF& GetTracksArea() const { return m_tracksArea; }
    const SeqMarkerLine& GetPlayCursor() const { return m_playCursor; }
    const SeqMarkerLine& GetLoopStart() const { return m_loopStart; }
    const SeqMarkerLine& GetLoopEnd() const { return m_loopEnd; }

    // The settings bar's or the timeline's item at the point.
    SeqViewItem ItemAt(platform::PointF point) const;
    // The timeline header's snap switch and the icon that shows the hidden tracks.
    platform::RectF GetSnapItem() const;
    platform::RectF GetShowHiddenItem() const;

    // Editing. What the render thread reads changes under the sequencer's lock; each edit
    // that changed anything repaints both layers through the redraw hook.
    // The clip on top at the point in a shown track's lane (selected clips lie on top).
    CSeqClip* ClipAt(platform::PointF point) const;
    // Every clip of the shown tracks selected or not.
    void SelectAllClips(bool selected);
    // Selects the clips whose boxes lie wholly inside the rectangle (sharp) or touch it.
    void SelectClipsIn(const platform::RectF& rect, bool sharp);
    // Moves each clip to its start plus the offset in beats; the offset is limited so that
    // no clip starts before the song.
    struct ClipStart
    {
        CSeqClip* clip;
        double position;
    };
    bool MoveClips(const std::vector<ClipStart>& clips, double offset);
    // Cuts the clip in two at the beat, strictly inside it: the clip keeps the part before,
    // a copy with the same colour plays the rest from the same place of the medium.
    bool CutClip(CSeqClip& clip, double beat);
    // The marker that shows where CutClip would cut: 2 pixels across the clip's box, empty
    // when the beat is not inside the clip.
    platform::RectF CutMarkerAt(const CSeqClip& clip, double beat) const;
    // Takes the selected clips of the shown tracks out and deletes them; their count.
    size_t DeleteSelectedClips();
    // The shown row at the point's height (the first or the last beyond them) and whether a
    // track dropped there lands after it; null without rows.
    CSeqTrack* DropTargetAt(platform::PointF point, bool& after) const;
    // Moves the track before or after the target and lays the view out again.
    bool MoveTrack(CSeqTrack& moved, CSeqTrack& target, bool after);
    // Shows every hidden track.
    bool ShowHiddenTracks();
    // Both layers become invalid and the redraw hook runs.
    void Changed();

    // The invalid rectangles of the two layers; Take returns one and resets it.
    platform::RectF TakeInvalidLanes();
    platform::RectF TakeInvalidOverlay();
    void InvalidateAll();
    // Either layer has something to draw again.
    bool HasInvalidArea() const;
    void InvalidateOverlay(const platform::RectF& rect);
    // Runs after a change that moved anything (the window repaints).
    void SetRedrawHook(std::function<void()> hook) { m_redraw = std::move(hook); }
    void SetRecordingHook(std::function<void()> hook) { m_recordingListed = std::move(hook); }
    // Runs with a removed endpoint's track before the view forgets it (the window lets go of
    // the track's header buttons).
    void SetTrackRemovedHook(std::function<void(CSeqTrack*)> hook)
    {
        m_trackRemoved = std::move(hook);
    }
    // Runs the redraw hook.
    void Redraw();

    // Brings each layer's back buffer up to date (made and drawn whole the first time and
    // after a resize, else only its invalid rectangle), the overlay on a copy of the lanes,
    // then copies the overlay to the target: all of it without the copy flag, else the part
    // just drawn.
    void Paint(platform::Graphics& target, bool copy);
    // The settings bar, the timeline, every shown track's row, the editor background below the
    // last one, and the loop markers.
    void DrawLanes(platform::Graphics& graphics);
    // Clipped to the tracks area and the ruler: the play cursor, the recording clips, the
    // header value widgets, the drop bar of a moved track, the selection and the cut marker.
    void DrawOverlay(platform::Graphics& graphics);
    const platform::Bitmap* GetLanesBuffer() const { return m_lanesBuffer.get(); }
    const platform::Bitmap* GetOverlayBuffer() const { return m_overlayBuffer.get(); }

    // The drag state the overlay shows.
    static constexpr int32_t kDragMoveTrack = 2;
    static constexpr int32_t kDragSelect = 19;
    int32_t m_dragMode = 0;
    CSeqTrack* m_dragTrack = nullptr;
    CSeqTrack* m_dropTrack = nullptr;
    bool m_dropAfter = false;
    platform::RectF m_selectionRect{};
    bool m_sharpSelection = false;
    platform::RectF m_cutMarker{};

private:
    void OnTrackEvent(bool removedTrackOnly);
    void LayoutSettingsBar();
    void DrawSettingsBar(platform::Graphics& graphics);
    void DrawTimeline(platform::Graphics& graphics);
    void DrawMarker(platform::Graphics& graphics, const SeqMarkerLine& line, int32_t arrowColour,
                    int32_t lineColour);
    // Draws one layer into its buffer: whole when the buffer is new, else its invalid part.
    void UpdateLayer(std::unique_ptr<platform::Bitmap>& buffer, const platform::RectF& invalid,
                     const std::function<void(platform::Graphics&)>& draw,
                     platform::RectF& drawn);

    CSequencer& m_sequencer;
    CSeqViewGeometry m_geometry;
    CSeqTrack* m_selected = nullptr;
    platform::RectF m_client{};
    platform::RectF m_settingsBar{};
    SeqSettingsLayout m_settings{};
    platform::RectF m_timeline{};
    platform::RectF m_timelineHeader{};
    platform::RectF m_ruler{};
    platform::RectF m_tracksArea{};
    std::vector<Row> m_rows;
    SeqMarkerLine m_playCursor;
    SeqMarkerLine m_loopStart;
    SeqMarkerLine m_loopEnd;
    platform::RectF m_invalidLanes{};
    platform::RectF m_invalidOverlay{};
    std::function<void()> m_redraw;
    std::function<void()> m_recordingListed;
    std::function<void(CSeqTrack*)> m_trackRemoved;
    std::unique_ptr<platform::Bitmap> m_lanesBuffer;
    std::unique_ptr<platform::Bitmap> m_overlayBuffer;
};
