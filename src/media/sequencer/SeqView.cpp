/*
 * Lays out and paints a sequencer view, and keeps track of which parts of it need painting again.
 * Track events from the sequencer go through one path that lays out, limits the scroll and, if
 * something moved, invalidates both layers and runs the redraw hook. Layout works from the client
 * rectangle, the scroll position in the geometry and the sequencer's tracks, and leaves behind the
 * rectangles that the drawing and hit tests read, so it has to run before either of them. Paint
 * then takes the invalid rectangles, redraws the lanes first and the overlay second, because the
 * overlay starts from the lanes' pixels. The play cursor is drawn in the overlay, so moving it
 * leaves the lanes buffer as it is.
 */
#include "media/sequencer/SeqView.h"

#include "editor/schematic/UiFont.h"
#include "engine/Synth.h"
#include "media/sequencer/GOSeqTrackControls.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace
{

// The settings bar's groups: their widths, the gap between them and the inset from the bar.
constexpr float kGroupGap = 20.0f;
constexpr float kGroupInset = 2.0f;
constexpr float kTimeSignatureWidth = 115.0f;
constexpr float kTempoWidth = 95.0f;
// The three toggles take 3 * 22 + 2 * 4 = 74 of this width, counted from the group's left edge.
constexpr float kTransportWidth = 108.0f;
constexpr float kBoxWidth = 60.0f;
constexpr float kBoxHeight = 22.0f;
constexpr float kCaptionGap = 5.0f;
constexpr float kToggleSize = 22.0f;
constexpr float kToggleGap = 4.0f;

float Right(const platform::RectF& rect)
{
    return rect.X + rect.Width;
}

float Bottom(const platform::RectF& rect)
{
    return rect.Y + rect.Height;
}

// A group of a caption and a box, the box right-aligned and vertically centred.
SeqSettingsLayout::Group CaptionAndBox(float right, float width, float top, float height)
{
    SeqSettingsLayout::Group group;
    // Everything is measured from the right edge. With width 115 the caption gets 115 - 60 - 5 =
    // 50, and with a height of 26 the box of 22 starts 2 below the top.
    group.rect = {right - width, top, width, height};
    group.box = {right - kBoxWidth, top + (height - kBoxHeight) / 2.0f, kBoxWidth, kBoxHeight};
    group.caption = {group.rect.X, top, width - kBoxWidth - kCaptionGap, height};
    return group;
}

// UI style ids of the view's own parts.
constexpr int32_t kColourSelectionSharp = 4;
constexpr int32_t kColourSelectionUnsharp = 5;
constexpr int32_t kColourCutClip = 6;
constexpr int32_t kColourMoveTrack = 7;
// A button's id is the start of a run that DrawSettingsBar indexes by offset: play uses 11 to 13,
// and 14 to 16 while pressed. The ids of one button therefore have to stay together.
constexpr int32_t kColourPlayButton = 11;
constexpr int32_t kColourStopButton = 23;
constexpr int32_t kColourLoopButton = 29;
constexpr int32_t kColourNoLoopButton = 35;
// + 0 background, 1 border, 2 icon; + 3 pressed.
constexpr int32_t kPressedButton = 3;
constexpr int32_t kColourEditorBackground = 41;
constexpr int32_t kColourSettingsBackground = 48;
constexpr int32_t kColourSettingsBorderTop = 49;
constexpr int32_t kColourSettingsBorderBottom = 50;
constexpr int32_t kColourSettingsBorderRight = 51;
constexpr int32_t kColourBpmCaption = 52;
constexpr int32_t kColourBpmBackground = 53;
constexpr int32_t kColourBpmBorder = 54;
constexpr int32_t kColourBpmText = 55;
constexpr int32_t kColourTimeSigCaption = 59;
constexpr int32_t kColourTimeSigBackground = 60;
constexpr int32_t kColourTimeSigBorder = 61;
constexpr int32_t kColourTimeSigNumerator = 62;
constexpr int32_t kColourTimeSigDivider = 63;
constexpr int32_t kColourTimeSigDenominator = 64;
constexpr int32_t kColourTimeLineBackground = 65;
constexpr int32_t kColourTimeLineBorderTop = 66;
constexpr int32_t kColourTimeLineBorderBottom = 67;
constexpr int32_t kColourTimeLineBarNumber = 68;
constexpr int32_t kColourTimeLineBarTick = 69;
constexpr int32_t kColourTimeLineBarSubTick = 70;
constexpr int32_t kColourSnapText = 71;
constexpr int32_t kColourSnapCheckedText = 72;
constexpr int32_t kColourSnapBox = 73;
constexpr int32_t kColourSnapBorder = 74;
constexpr int32_t kColourSnapCheckedBox = 75;
constexpr int32_t kColourSnapCheckedBorder = 76;
constexpr int32_t kColourSnapCheck = 77;
constexpr int32_t kColourShowTrackIconDisabled = 78;
constexpr int32_t kColourShowTrackIconEnabled = 79;
constexpr int32_t kColourPlayheadArrow = 99;
constexpr int32_t kColourPlayheadLine = 100;
// DrawLanes derives the other marker colours from the arrow's id: the line is the next id and the
// disabled pair lies two further on. The loop start thus uses 101 and 102, or 103 and 104 when
// disabled, and the loop end uses 105 to 108 in the same way.
constexpr int32_t kColourLoopStartArrow = 101;
constexpr int32_t kColourLoopStartLine = 102;
constexpr int32_t kColourLoopEndArrow = 105;
constexpr int32_t kColourLoopEndLine = 106;
// + 2 for the disabled look of a loop marker.
constexpr int32_t kDisabledMarker = 2;
// The settings bar's and the timeline's texts.
constexpr int32_t kTextFontRole = 57;
constexpr float kTextFontSize = 11.0f;
constexpr float kRulerFontSize = 9.0f;
constexpr float kBoxCorner = 4.0f;
// The timeline's header items: the snap switch and the hidden tracks' icon.
constexpr float kSnapItemLeft = 5.0f;
constexpr float kSnapItemWidth = 40.0f;
constexpr float kIconItemRight = 10.0f;
// Half the width of a marker's arrow in the timeline.
constexpr float kArrowHalf = 1.0f;

void FillRect(platform::Graphics& graphics, const platform::RectF& rect, int32_t colour)
{
    platform::SolidBrush brush(GetUiColour(colour));
    graphics.FillRectangle(&brush, rect);
}

void Line(platform::Graphics& graphics, int32_t colour, float x1, float y1, float x2, float y2)
{
    platform::Pen pen(GetUiColour(colour), 1.0f);
    graphics.DrawLine(&pen, x1, y1, x2, y2);
}

// A rounded box with a border.
void Box(platform::Graphics& graphics, const platform::RectF& rect, int32_t fill, int32_t border)
{
    platform::SolidBrush brush(GetUiColour(fill));
    platform::Pen pen(GetUiColour(border), 1.0f);
    FillRoundRect(graphics, &brush, rect, kBoxCorner, -1, -1, -1);
    DrawRoundRect(graphics, &pen, rect, kBoxCorner, -1, -1, -1);
}

void Text(platform::Graphics& graphics, const platform::RectF& rect, const std::string& text,
          int32_t colour, int horizontal, float size = kTextFontSize)
{
    const auto font = CreateUiFont(kTextFontRole, size);
    DrawStringInRect(graphics, rect, text, font.get(), GetUiSetting(colour)->colour, horizontal,
                     1, false);
}

// The negated comparisons also count a NaN size as empty, which a plain test for <= 0 would let
// through.
bool IsEmptyRect(const platform::RectF& rect)
{
    return !(rect.Width > 0.0f) || !(rect.Height > 0.0f);
}

// The rectangle of whole pixels that holds the rectangle, within the picture's size.
platform::RectF PixelRect(const platform::RectF& rect, int32_t width, int32_t height)
{
    // Left and top round down, right and bottom round up, so a partly covered pixel is included: X
    // 10.4 with width 5.2 becomes 10 to 16. The right and bottom edges are clamped from left and
    // top upwards, so the size cannot become negative, and a rectangle wholly outside the picture
    // comes out empty.
    const float left = std::clamp(std::floor(rect.X), 0.0f, float(width));
    const float top = std::clamp(std::floor(rect.Y), 0.0f, float(height));
    const float right = std::clamp(std::ceil(rect.X + rect.Width), left, float(width));
    const float bottom = std::clamp(std::ceil(rect.Y + rect.Height), top, float(height));
    return {left, top, right - left, bottom - top};
}

bool SameMarker(const SeqMarkerLine& a, const SeqMarkerLine& b)
{
    return a.rect == b.rect && a.visible == b.visible && a.disabled == b.disabled;
}

} // namespace

CSeqView::CSeqView(CSequencer& sequencer) : m_sequencer(sequencer), m_geometry(&sequencer)
{
    // Registration comes after all members are initialised, because from here on the sequencer
    // holds a pointer through which it can call back into the view.
    m_sequencer.SetView(this);
}

CSeqView::~CSeqView()
{
    // Layout sets this flag on the tracks it shows. It is cleared here so that no track goes on
    // counting as visible in a view that no longer exists.
    for (CSeqTrack* track : m_sequencer.GetTracks(2))
        track->m_inView = false;
    // Another view may have registered in the meantime; its registration must survive the end of
    // this one.
    if (m_sequencer.GetView() == this)
        m_sequencer.SetView(nullptr);
}

void CSeqView::OnTrackAdded(ISeqIO*)
{
    // An added track is laid out even while the engine loads; removals and changes pass true and
    // are skipped during that time.
    OnTrackEvent(false);
}

void CSeqView::OnTrackRemoved(ISeqIO* endpoint)
{
    // The hook runs first, while the selection and the rows still refer to the track. The endpoint
    // must still return its track at this point, since the steps below identify what to forget by
    // that pointer.
    if (endpoint != nullptr && m_trackRemoved)
        m_trackRemoved(endpoint->GetTrack());
    if (endpoint != nullptr && endpoint->GetTrack() == m_selected)
        m_selected = nullptr;
    // While the engine loads no layout follows, but the track may be gone before the next
    // one: its row goes at once so that nothing draws or hits it.
    CSynth* synth = m_sequencer.GetSynth();
    if (endpoint != nullptr && synth != nullptr && synth->m_loading)
        std::erase_if(m_rows, [track = endpoint->GetTrack()](const Row& row)
                      { return row.track == track; });
    OnTrackEvent(true);
}

void CSeqView::OnTrackChanged(ISeqIO*)
{
    OnTrackEvent(true);
}

void CSeqView::OnTrackEvent(bool skippedWhileLoading)
{
    CSynth* synth = m_sequencer.GetSynth();
    if (skippedWhileLoading && synth != nullptr && synth->m_loading)
        return;
    // When the layout finds everything where it was, nothing is invalidated and the redraw hook
    // does not run.
    if (!Layout())
        return;
    // The scroll limit comes from the rows just laid out, so it can only be checked after Layout.
    // If fewer or lower tracks leave the old position beyond the limit, the corrected position
    // needs a second layout. One is enough, because the limit is a distance between rows and does
    // not depend on the scroll.
    if (ClampScroll(m_geometry.m_firstBeat, m_geometry.m_firstRow))
        Layout();
    InvalidateAll();
    if (m_redraw)
        m_redraw();
}

// Places the groups from the right edge leftwards, each from the one before it, so the time
// signature has to be set before the tempo and the tempo before the transport.
void CSeqView::LayoutSettingsBar()
{
    const float top = m_settingsBar.Y + kGroupInset;
    const float height = m_settingsBar.Height - 2.0f * kGroupInset;
    m_settings.timeSignature =
        CaptionAndBox(Right(m_settingsBar) - kGroupGap, kTimeSignatureWidth, top, height);
    m_settings.tempo =
        CaptionAndBox(m_settings.timeSignature.rect.X - kGroupGap, kTempoWidth, top, height);
    const float centred = m_settingsBar.X + (m_settingsBar.Width - kTransportWidth) / 2.0f;
    // The transport is centred unless that would run into the tempo group. In a bar 800 wide the
    // tempo starts at 550, so the limit is 442 and the centred 346 wins; at 400 wide the tempo
    // starts at 150 and the transport moves left from 146 to 42.
    const float left = std::min(m_settings.tempo.rect.X - kTransportWidth, centred);
    m_settings.transport = {left, top, kTransportWidth, height};
    const float toggleTop = top + (height - kToggleSize) / 2.0f;
    for (size_t i = 0; i < m_settings.toggles.size(); ++i)
        m_settings.toggles[i] = {left + float(i) * (kToggleSize + kToggleGap), toggleTop,
                                 kToggleSize, kToggleSize};
}

bool CSeqView::Layout(const platform::RectF& client)
{
    // The old state is kept to find out at the end whether anything moved. The rows are copied
    // whole because m_rows is rebuilt below, which also ends the life of any Row pointer that
    // FindRow handed out.
    const std::vector<Row> oldRows = m_rows;
    const platform::RectF oldBar = m_settingsBar;
    const platform::RectF oldTimeline = m_timeline;
    const float oldHeader = m_timelineHeader.Width;
    const SeqMarkerLine oldCursor = m_playCursor;

    m_client = client;
    m_settingsBar = {client.X, client.Y, client.Width, kSettingsBarHeight};
    LayoutSettingsBar();
    m_timeline = {client.X, Bottom(m_settingsBar), client.Width, kTimelineHeight};
    m_timelineHeader = {client.X, m_timeline.Y, m_geometry.m_headerWidth, kTimelineHeight};
    m_ruler = {client.X + m_geometry.m_headerWidth, m_timeline.Y,
               std::max(client.Width - m_geometry.m_headerWidth, 0.0f), kTimelineHeight};
    const float tracksTop = Bottom(m_timeline);
    m_tracksArea = {client.X, tracksTop, client.Width, std::max(Bottom(client) - tracksTop, 0.0f)};

    m_rows.clear();
    // The scroll position counts in unit track heights: 1.5 rows at a unit height of 40 put the
    // first row 60 pixels above the tracks area. Rounding the offset keeps scrolling from shifting
    // the rows by fractions of a pixel.
    float y = tracksTop - std::round(m_geometry.m_firstRow * m_geometry.m_unitTrackHeight);
    for (CSeqTrack* track : m_sequencer.GetTracks(0))
    {
        const auto height = float(m_geometry.GetRowHeight(track->m_height));
        const platform::RectF rect{client.X, y, client.Width, height};
        // Both comparisons are strict, so a row that merely touches an edge of the tracks area is
        // not in view.
        const bool inView = y < Bottom(m_tracksArea) && y + height > m_tracksArea.Y;
        m_rows.push_back({track, rect, inView});
        track->m_inView = inView;
        // The header moves with the row, or alone when the header column's width changed.
        track->SetRect(rect, m_geometry.m_headerWidth);
        y += height;
    }

    const float markerTop = m_timeline.Y;
    // Only the vertical extent and the width are set here; X belongs to UpdateLoopMarkers and
    // UpdatePlayCursor. The markers start at the timeline and end one pixel above the client's
    // bottom.
    const float markerHeight = std::max(Bottom(client) - 1.0f - markerTop, 0.0f);
    for (SeqMarkerLine* line : {&m_playCursor, &m_loopStart, &m_loopEnd})
    {
        line->rect.Y = markerTop;
        line->rect.Height = markerHeight;
        line->rect.Width = kMarkerWidth;
    }

    // The sizes are compared first because std::equal, given only the start of the second range,
    // would read past its end if the new list were shorter. Tracks of old rows are compared as
    // pointers and not followed, so an old row may name a track that is already gone.
    const bool rowsMoved =
        oldRows.size() != m_rows.size() ||
        !std::equal(oldRows.begin(), oldRows.end(), m_rows.begin(),
                    [](const Row& a, const Row& b)
                    { return a.track == b.track && a.rect == b.rect && a.inView == b.inView; });
    // The cursor's X has not been updated yet, so its comparison covers the vertical extent and
    // the width. A change of the first beat alone alters none of the values compared here: Layout
    // returns false and leaves the markers' X as it was, and they need their own update calls.
    bool moved = rowsMoved || !(oldBar == m_settingsBar) || !(oldTimeline == m_timeline) ||
                 oldHeader != m_timelineHeader.Width || !(oldCursor.rect == m_playCursor.rect);
    if (moved)
    {
        UpdateLoopMarkers();
        UpdatePlayCursor();
    }
    return moved;
}

// Reports whether a loop marker changed but invalidates nothing. The loop markers are drawn in the
// lanes layer, so a caller that acts on the result has to invalidate that layer and not just the
// overlay.
bool CSeqView::UpdateLoopMarkers()
{
    const SeqMarkerLine oldStart = m_loopStart;
    const SeqMarkerLine oldEnd = m_loopEnd;
    const bool valid = m_sequencer.HasValidLoop();
    const bool enabled = m_sequencer.IsLoopEnabled();
    m_loopStart.rect.X = std::round(m_geometry.BeatToX(m_sequencer.GetLoopStartInBeats()));
    m_loopEnd.rect.X = std::round(m_geometry.BeatToX(m_sequencer.GetLoopEndInBeats()));
    for (SeqMarkerLine* line : {&m_loopStart, &m_loopEnd})
    {
        line->visible = valid;
        line->disabled = !enabled;
    }
    return !SameMarker(oldStart, m_loopStart) || !SameMarker(oldEnd, m_loopEnd);
}

// Follows the song position in whole pixels: as long as the floored X stays the same and the
// cursor was already visible, nothing is invalidated and the result is false. The redraw hook is
// not run here.
bool CSeqView::UpdatePlayCursor()
{
    const platform::RectF old = m_playCursor.rect;
    const bool wasVisible = m_playCursor.visible;
    m_playCursor.rect.X = std::floor(m_geometry.BeatToX(m_sequencer.GetPositionInBeats()));
    m_playCursor.visible = true;
    if (old == m_playCursor.rect && wasVisible)
        return false;
    // The old place must be repainted to erase the cursor and the new one to draw it. The margin
    // is for the marker's head, which is wider than the line: for a cursor standing at X 100 the
    // head covers 99 to 102 and the dirty area 99 to 103.
    platform::RectF dirty = wasVisible ? UnionRectF(old, m_playCursor.rect) : m_playCursor.rect;
    dirty = {std::floor(dirty.X - 1.0f), std::floor(dirty.Y), std::ceil(dirty.Width + 3.0f),
             std::ceil(dirty.Height)};
    InvalidateOverlay(dirty);
    return true;
}

float CSeqView::GetRowScrollLimit() const
{
    // No rows, or a unit height of zero, means there is nothing to scroll and also avoids dividing
    // by zero.
    if (m_rows.empty() || !(m_geometry.m_unitTrackHeight > 0.0f))
        return 0.0f;
    // The last row may scroll up until it is the first one visible. Rows of 40, 80 and 40 with a
    // unit height of 40 have their tops at 0, 40 and 120, which gives a limit of 3. Both tops move
    // together with the scroll, so it cancels out.
    return (m_rows.back().rect.Y - m_rows.front().rect.Y) / m_geometry.m_unitTrackHeight;
}

bool CSeqView::ClampScroll(double firstBeat, float firstRow)
{
    const double beat = std::max(firstBeat, 0.0);
    // std::clamp requires an upper bound that is not below the lower one, hence the max around the
    // limit. The limit reflects the rows of the last layout.
    const float row = std::clamp(firstRow, 0.0f, std::max(GetRowScrollLimit(), 0.0f));
    const bool changed = beat != m_geometry.m_firstBeat || row != m_geometry.m_firstRow;
    // Only the position is stored; the rows stay where they were until the next Layout.
    m_geometry.m_firstBeat = beat;
    m_geometry.m_firstRow = row;
    return changed;
}

// The pointer refers into m_rows and is valid only until the next Layout or the removal of a row.
const CSeqView::Row* CSeqView::FindRow(const CSeqTrack* track) const
{
    for (const Row& row : m_rows)
        if (row.track == track)
            return &row;
    return nullptr;
}

CSeqTrack* CSeqView::TrackAt(platform::PointF point) const
{
    // Rows scrolled partly or wholly out still have rectangles that can reach under the timeline
    // and the settings bar, so a point there must be rejected before the rows are searched.
    if (!m_tracksArea.Contains(point))
        return nullptr;
    for (const Row& row : m_rows)
        if (row.rect.Contains(point))
            return row.track;
    return nullptr;
}

platform::RectF CSeqView::TakeInvalidLanes()
{
    // Reading and resetting in one step means that each invalid area is painted once, and that
    // whatever is invalidated afterwards starts a new rectangle.
    return std::exchange(m_invalidLanes, platform::RectF{});
}

platform::RectF CSeqView::TakeInvalidOverlay()
{
    return std::exchange(m_invalidOverlay, platform::RectF{});
}

void CSeqView::InvalidateAll()
{
    m_invalidLanes = m_client;
    m_invalidOverlay = m_client;
}

bool CSeqView::HasInvalidArea() const
{
    return !IsEmptyRect(m_invalidLanes) || !IsEmptyRect(m_invalidOverlay);
}

void CSeqView::InvalidateOverlay(const platform::RectF& rect)
{
    m_invalidOverlay = UnionRectF(m_invalidOverlay, rect);
}

void CSeqView::OnRecordingListed()
{
    // The hook is optional, and calling an empty std::function would throw.
    if (m_recordingListed)
        m_recordingListed();
}

void CSeqView::Redraw()
{
    if (m_redraw)
        m_redraw();
}

// Drawing -----------------------------------------------------------------------------------

void CSeqView::UpdateLayer(std::unique_ptr<platform::Bitmap>& buffer,
                           const platform::RectF& invalid,
                           const std::function<void(platform::Graphics&)>& draw,
                           platform::RectF& drawn)
{
    // The buffer reaches from the origin to the client's right and bottom edges, not just over the
    // client's own size. Client coordinates can then be used for drawing without an offset: a
    // client at X 10 with width 300.5 needs 311 pixels.
    const auto width = int32_t(std::ceil(std::max(Right(m_client), 0.0f)));
    const auto height = int32_t(std::ceil(std::max(Bottom(m_client), 0.0f)));
    if (buffer && (buffer->GetWidth() != width || buffer->GetHeight() != height))
        buffer.reset();
    if (!buffer)
    {
        buffer = std::make_unique<platform::Bitmap>(width, height);
        // A new buffer holds no earlier picture, so the invalid rectangle is ignored and
        // everything is drawn. The caller learns through drawn what was really repainted.
        drawn = {0, 0, float(width), float(height)};
    }
    else
        drawn = PixelRect(invalid, width, height);
    if (IsEmptyRect(drawn))
        return;
    platform::Graphics graphics(buffer.get());
    // The draw functions go through their whole content and rely on this clip to leave the rest of
    // the buffer alone. They may narrow the clip but must not replace it, which is why their own
    // clips use Intersect.
    graphics.SetClip(drawn);
    draw(graphics);
}

void CSeqView::Paint(platform::Graphics& target, bool copy)
{
    // Receives the area the lanes really repainted, which is the whole buffer after a resize. It
    // is added to the overlay's invalid area below, so the lanes have to be updated first.
    platform::RectF lanes{};
    UpdateLayer(
        m_lanesBuffer, TakeInvalidLanes(), [this](platform::Graphics& g) { DrawLanes(g); }, lanes);
    // The overlay lies on a copy of the lanes: what changed below is drawn again above.
    const platform::RectF overlayInvalid = UnionRectF(TakeInvalidOverlay(), lanes);
    platform::RectF overlay{};
    UpdateLayer(
        m_overlayBuffer, overlayInvalid,
        [this](platform::Graphics& g)
        {
            // Copying instead of blending replaces the old overlay pixels completely, which erases
            // the previous cursor and selection within the clip. Blending has to be back on before
            // DrawOverlay adds its parts.
            g.SetCompositingMode(platform::CompositingMode::SourceCopy);
            g.DrawImage(m_lanesBuffer.get(), 0.0f, 0.0f);
            g.SetCompositingMode(platform::CompositingMode::SourceOver);
            DrawOverlay(g);
        },
        overlay);
    if (!m_overlayBuffer)
        return;
    const platform::RectF whole{0, 0, float(m_overlayBuffer->GetWidth()),
                                float(m_overlayBuffer->GetHeight())};
    // With the copy flag only the freshly drawn part goes out, which relies on the target still
    // holding the earlier picture elsewhere. Without it the whole buffer is sent, even if nothing
    // was invalid.
    const platform::RectF part = copy ? overlay : whole;
    if (IsEmptyRect(part))
        return;
    // The target belongs to the caller, so its compositing mode is put back after the copy.
    const platform::CompositingMode mode = target.GetCompositingMode();
    target.SetCompositingMode(platform::CompositingMode::SourceCopy);
    target.DrawImage(m_overlayBuffer.get(), part, part.X, part.Y, part.Width, part.Height);
    target.SetCompositingMode(mode);
}

void CSeqView::DrawLanes(platform::Graphics& graphics)
{
    if (m_settingsBar.Height > 0.0f)
        DrawSettingsBar(graphics);
    if (m_timeline.Height > 0.0f)
        DrawTimeline(graphics);
    // Tracks the lower edge of the last row. It starts at the top of the tracks area, so that
    // without any rows the background fill covers the whole area.
    float bottom = m_tracksArea.Y;
    {
        CClipRectScope clip(graphics, m_tracksArea, platform::CombineMode::Intersect);
        for (const Row& row : m_rows)
        {
            row.track->Draw(graphics);
            bottom = std::max(bottom, Bottom(row.rect));
        }
        FillRect(graphics,
                 {m_tracksArea.X, bottom, m_tracksArea.Width,
                  std::max(Bottom(m_tracksArea) - bottom, 0.0f)},
                 kColourEditorBackground);
    }
    // Drawn after the rows so that the loop markers lie on top of the tracks.
    for (const SeqMarkerLine* line : {&m_loopStart, &m_loopEnd})
        if (line->visible)
        {
            const int32_t arrow = line == &m_loopStart ? kColourLoopStartArrow : kColourLoopEndArrow;
            const int32_t disabled = line->disabled ? kDisabledMarker : 0;
            DrawMarker(graphics, *line, arrow + disabled, arrow + 1 + disabled);
        }
}

void CSeqView::DrawMarker(platform::Graphics& graphics, const SeqMarkerLine& line,
                          int32_t arrowColour, int32_t lineColour)
{
    const platform::RectF& r = line.rect;
    // Markers show over the ruler and the lanes, never over the header column.
    CClipRectScope clip(graphics,
                        {m_geometry.m_headerWidth, m_timeline.Y,
                         std::max(Right(m_client) - m_geometry.m_headerWidth, 0.0f),
                         std::max(Bottom(m_client) - m_timeline.Y, 0.0f)},
                        platform::CombineMode::Intersect);
    // The line begins below the timeline, while the rectangle itself starts at the timeline's top;
    // the part in the ruler is covered by the head. With a line width of 1 the head is 1 + 2 * 1 =
    // 3 wide.
    FillRect(graphics, {r.X, m_tracksArea.Y, r.Width, std::max(Bottom(r) - m_tracksArea.Y, 0.0f)},
             lineColour);
    // The head in the ruler: a bar a little wider than the line.
    FillRect(graphics, {r.X - kArrowHalf, r.Y, r.Width + 2.0f * kArrowHalf, m_timeline.Height},
             arrowColour);
}

void CSeqView::DrawSettingsBar(platform::Graphics& graphics)
{
    const platform::RectF& bar = m_settingsBar;
    FillRect(graphics, bar, kColourSettingsBackground);
    Line(graphics, kColourSettingsBorderTop, bar.X, bar.Y, Right(bar) - 1.0f, bar.Y);
    Line(graphics, kColourSettingsBorderBottom, bar.X, Bottom(bar) - 1.0f, Right(bar) - 1.0f,
         Bottom(bar) - 1.0f);

    const auto [numerator, denominator] = m_sequencer.GetTimeSignature();
    const SeqSettingsLayout::Group& signature = m_settings.timeSignature;
    Text(graphics, signature.caption, "Signature", kColourTimeSigCaption, 2);
    Box(graphics, signature.box, kColourTimeSigBackground, kColourTimeSigBorder);
    const platform::RectF& box = signature.box;
    // Splits the box into numerator, divider and denominator: of 60 units the divider takes 8 in
    // the middle and each number gets 26.
    const float half = (box.Width - 8.0f) / 2.0f;
    Text(graphics, {box.X, box.Y, half, box.Height}, std::to_string(numerator),
         kColourTimeSigNumerator, 2);
    Text(graphics, {box.X + half, box.Y, 8.0f, box.Height}, "/", kColourTimeSigDivider, 1);
    Text(graphics, {box.X + half + 8.0f, box.Y, half, box.Height}, std::to_string(denominator),
         kColourTimeSigDenominator, 0);

    char tempo[32];
    std::snprintf(tempo, sizeof tempo, "%.2f", m_sequencer.GetTempo());
    Text(graphics, m_settings.tempo.caption, "BPM", kColourBpmCaption, 2);
    Box(graphics, m_settings.tempo.box, kColourBpmBackground, kColourBpmBorder);
    Text(graphics, m_settings.tempo.box, tempo, kColourBpmText, 1);

    // Play (pressed while running), stop, and loop (its own look while the loop is off).
    const bool running = m_sequencer.IsRunning();
    // The order has to match the toggles of LayoutSettingsBar, since both are read with the same
    // index. Each entry is a background id, with the border at + 1 and the icon at + 2: a running
    // sequencer gives play 14, 15 and 16.
    const int32_t looks[3] = {kColourPlayButton + (running ? kPressedButton : 0),
                              kColourStopButton,
                              m_sequencer.IsLoopEnabled() ? kColourLoopButton
                                                          : kColourNoLoopButton};
    for (size_t i = 0; i < m_settings.toggles.size(); ++i)
    {
        const platform::RectF& r = m_settings.toggles[i];
        Box(graphics, r, looks[i], looks[i] + 1);
        platform::SolidBrush icon(GetUiColour(looks[i] + 2));
        const platform::PointF c{r.X + r.Width / 2.0f, r.Y + r.Height / 2.0f};
        if (i == 0)
        {
            const platform::PointF triangle[3] = {
                {c.X - 4.0f, c.Y - 5.0f}, {c.X + 5.0f, c.Y}, {c.X - 4.0f, c.Y + 5.0f}};
            CSmoothingScope smooth(graphics, false);
            graphics.FillPolygon(&icon, triangle, 3);
        }
        else if (i == 1)
            graphics.FillRectangle(&icon, c.X - 4.0f, c.Y - 4.0f, 8.0f, 8.0f);
        else
        {
            CSmoothingScope smooth(graphics, false);
            platform::Pen ring(GetUiColour(looks[i] + 2), 2.0f);
            graphics.DrawEllipse(&ring, c.X - 5.0f, c.Y - 5.0f, 10.0f, 10.0f);
        }
    }
}

void CSeqView::DrawTimeline(platform::Graphics& graphics)
{
    const platform::RectF& line = m_timeline;
    FillRect(graphics, line, kColourTimeLineBackground);
    Line(graphics, kColourTimeLineBorderTop, line.X, line.Y, Right(line) - 1.0f, line.Y);
    Line(graphics, kColourTimeLineBorderBottom, line.X, Bottom(line) - 1.0f, Right(line) - 1.0f,
         Bottom(line) - 1.0f);

    // The header: the snap switch and the hidden tracks' icon.
    const platform::RectF& header = m_timelineHeader;
    FillRect(graphics, {header.X, header.Y + 1.0f, header.Width, header.Height - 2.0f},
             kColourSettingsBackground);
    Line(graphics, kColourSettingsBorderRight, Right(header) - 1.0f, header.Y,
         Right(header) - 1.0f, Bottom(header) - 1.0f);
    const bool snap = m_geometry.m_snap;
    // With a timeline 16 high the check box is 10 wide and high, set 3 below the top. That leaves
    // the text 40 - 10 - 3 = 27 of the item's width.
    const float side = header.Height - 6.0f;
    const platform::RectF item = GetSnapItem();
    const platform::RectF check{item.X, item.Y + 3.0f, side, side};
    FillRect(graphics, check, snap ? kColourSnapCheckedBox : kColourSnapBox);
    platform::Pen checkBorder(GetUiColour(snap ? kColourSnapCheckedBorder : kColourSnapBorder), 1.0f);
    graphics.DrawRectangle(&checkBorder, check.X, check.Y, check.Width - 1.0f,
                           check.Height - 1.0f);
    if (snap)
        FillRect(graphics, InflateRectF(check, -3.0f), kColourSnapCheck);
    Text(graphics,
         {check.X + side + 3.0f, header.Y, kSnapItemWidth - side - 3.0f, header.Height},
         "Snap", snap ? kColourSnapCheckedText : kColourSnapText, 0, kRulerFontSize);
    // The icon looks enabled only if there is at least one hidden track to bring back.
    const bool hidden = !m_sequencer.GetTracks(1).empty();
    platform::Pen icon(GetUiColour(hidden ? kColourShowTrackIconEnabled : kColourShowTrackIconDisabled),
                       1.0f);
    const platform::RectF iconRect = GetShowHiddenItem();
    graphics.DrawRectangle(&icon, iconRect.X + 2.0f, iconRect.Y + 2.0f, iconRect.Width - 5.0f,
                           iconRect.Height - 5.0f);

    // The ruler: a tick and the bar's number on main lines, short ticks between.
    CClipRectScope clip(graphics, m_ruler, platform::CombineMode::Intersect);
    const double from = m_geometry.XToBeat(m_ruler.X);
    const double to = m_geometry.XToBeat(Right(m_ruler));
    for (CSeqGridIterator grid(m_geometry, from, to); !grid.AtEnd(); grid.Next())
    {
        const float x = std::round(m_geometry.BeatToX(grid.GetBeat()));
        if (grid.IsSubLine())
        {
            Line(graphics, kColourTimeLineBarSubTick, x, Bottom(line) - 5.0f, x,
                 Bottom(line) - 2.0f);
            continue;
        }
        Line(graphics, kColourTimeLineBarTick, x, line.Y + 1.0f, x, Bottom(line) - 2.0f);
        // Bars are numbered from 1. The small addition catches a quotient that rounding left just
        // under a whole number: with 4 beats to a bar, beat 8 gives 2 and shows as 3, and
        // 7.9999999999 also shows as 3 instead of 2.
        const double bar = grid.GetBeat() / m_geometry.GetGridStep(CSeqViewGeometry::kBarGrid);
        Text(graphics, {x + 3.0f, line.Y, 40.0f, line.Height},
             std::to_string(int64_t(std::floor(bar + 1e-9)) + 1), kColourTimeLineBarNumber, 0,
             kRulerFontSize);
    }
}

// Derived from the header on each call, so the item follows every layout without being stored.
platform::RectF CSeqView::GetSnapItem() const
{
    const platform::RectF& header = m_timelineHeader;
    return {header.X + kSnapItemLeft, header.Y, kSnapItemWidth, header.Height};
}

platform::RectF CSeqView::GetShowHiddenItem() const
{
    const platform::RectF& header = m_timelineHeader;
    const float side = header.Height - 2.0f;
    // With a header 16 high the side is 14; for a header whose right edge is at 200 the icon
    // starts at 200 - 10 - 14 = 176.
    return {Right(header) - kIconItemRight - side, header.Y + 1.0f, side, side};
}

void CSeqView::DrawOverlay(platform::Graphics& graphics)
{
    const platform::GraphicsState saved = graphics.Save();
    // The rectangle around both areas also takes in the timeline's header. DrawMarker keeps the
    // cursor off the header column with a clip of its own.
    graphics.IntersectClip(UnionRectF(m_tracksArea, m_ruler));
    if (m_playCursor.visible)
        DrawMarker(graphics, m_playCursor, kColourPlayheadArrow, kColourPlayheadLine);
    {
        CClipRectScope clip(graphics, m_tracksArea, platform::CombineMode::Intersect);
        for (const Row& row : m_rows)
            if (row.inView && row.track->IsShown())
                row.track->DrawRecordingClip(graphics);
        // A second pass over the rows, so that a value widget reaching beyond its row is not
        // covered by the recording clip of another row.
        for (const Row& row : m_rows)
            if (row.inView && row.track->IsShown())
                if (CGOSeqTrackValue* value = row.track->GetControls().GetValueWidget())
                    if (value->IsVisible())
                        value->Draw(&graphics, 1.0f, {0, 0});
        // Dropping a track on itself would move nothing, so no bar is shown. The target may also
        // have lost its row since the drag state was set, hence the lookup.
        if (m_dragMode == kDragMoveTrack && m_dropTrack != nullptr && m_dropTrack != m_dragTrack)
            if (const Row* target = FindRow(m_dropTrack))
            {
                // The bar is 2 high and straddles the edge where the track would land: an edge at
                // 126 gives a bar from 125 to 127.
                const float y = (m_dropAfter ? Bottom(target->rect) : target->rect.Y) - 1.0f;
                const float left = m_geometry.m_headerWidth;
                FillRect(graphics, {left, y, std::max(Right(m_client) - left, 0.0f), 2.0f},
                         kColourMoveTrack);
            }
        if (m_dragMode == kDragSelect)
        {
            CClipRectScope lanes(graphics,
                                 {m_geometry.m_headerWidth, m_tracksArea.Y,
                                  std::max(Right(m_client) - m_geometry.m_headerWidth, 0.0f),
                                  m_tracksArea.Height},
                                 platform::CombineMode::Intersect);
            // A solid white frame goes down first and the coloured dashes on top of it, so the
            // gaps show white and the frame stays visible on lanes of any colour.
            platform::Pen white(platform::Color(0xFFFFFFFFu), 1.0f);
            graphics.DrawRectangle(&white, m_selectionRect);
            platform::Pen dashes(GetUiColour(m_sharpSelection ? kColourSelectionSharp
                                                           : kColourSelectionUnsharp),
                                 1.0f);
            const std::vector<float> sharp = {4.0f, 2.0f};
            const std::vector<float> unsharp = {3.0f, 2.0f, 3.0f, 4.0f};
            const std::vector<float>& pattern = m_sharpSelection ? sharp : unsharp;
            dashes.SetDashPattern(pattern.data(), int(pattern.size()));
            graphics.DrawRectangle(&dashes, m_selectionRect);
        }
        constexpr float kTiny = 1.0f / 8388608.0f;
        // The marker's default is an empty rectangle, which means there is no cut to show. The
        // threshold of 2^-23 also treats sizes left over from float rounding as empty.
        if (m_cutMarker.Width > kTiny && m_cutMarker.Height > kTiny)
            FillRect(graphics, m_cutMarker, kColourCutClip);
    }
    graphics.Restore(saved);
}
