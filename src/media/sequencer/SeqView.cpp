#include "media/sequencer/SeqView.h"

#include "engine/Synth.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// The settings bar's groups: their widths, the gap between them and the inset from the bar.
constexpr float kGroupGap = 20.0f;
constexpr float kGroupInset = 2.0f;
constexpr float kTimeSignatureWidth = 115.0f;
constexpr float kTempoWidth = 95.0f;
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
    group.rect = {right - width, top, width, height};
    group.box = {right - kBoxWidth, top + (height - kBoxHeight) / 2.0f, kBoxWidth, kBoxHeight};
    group.caption = {group.rect.X, top, width - kBoxWidth - kCaptionGap, height};
    return group;
}

bool SameMarker(const SeqMarkerLine& a, const SeqMarkerLine& b)
{
    return a.rect == b.rect && a.visible == b.visible && a.disabled == b.disabled;
}

} // namespace

CSeqView::CSeqView(CSequencer& sequencer) : m_sequencer(sequencer), m_geometry(&sequencer)
{
    m_sequencer.SetView(this);
}

CSeqView::~CSeqView()
{
    if (m_sequencer.GetView() == this)
        m_sequencer.SetView(nullptr);
}

void CSeqView::OnTrackAdded(ISeqIO*)
{
    OnTrackEvent(false);
}

void CSeqView::OnTrackRemoved(ISeqIO* endpoint)
{
    if (endpoint != nullptr && endpoint->GetTrack() == m_selected)
        m_selected = nullptr;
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
    if (!Layout())
        return;
    if (ClampScroll(m_geometry.m_firstBeat, m_geometry.m_firstRow))
        Layout();
    InvalidateAll();
    if (m_redraw)
        m_redraw();
}

void CSeqView::LayoutSettingsBar()
{
    const float top = m_settingsBar.Y + kGroupInset;
    const float height = m_settingsBar.Height - 2.0f * kGroupInset;
    m_settings.timeSignature =
        CaptionAndBox(Right(m_settingsBar) - kGroupGap, kTimeSignatureWidth, top, height);
    m_settings.tempo =
        CaptionAndBox(m_settings.timeSignature.rect.X - kGroupGap, kTempoWidth, top, height);
    const float centred = m_settingsBar.X + (m_settingsBar.Width - kTransportWidth) / 2.0f;
    const float left = std::min(m_settings.tempo.rect.X - kTransportWidth, centred);
    m_settings.transport = {left, top, kTransportWidth, height};
    const float toggleTop = top + (height - kToggleSize) / 2.0f;
    for (size_t i = 0; i < m_settings.toggles.size(); ++i)
        m_settings.toggles[i] = {left + float(i) * (kToggleSize + kToggleGap), toggleTop,
                                 kToggleSize, kToggleSize};
}

bool CSeqView::Layout(const platform::RectF& client)
{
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
    float y = tracksTop - std::round(m_geometry.m_firstRow * m_geometry.m_unitTrackHeight);
    for (CSeqTrack* track : m_sequencer.GetTracks(0))
    {
        const auto height = float(m_geometry.GetRowHeight(track->m_height));
        const platform::RectF rect{client.X, y, client.Width, height};
        const bool inView = y < Bottom(m_tracksArea) && y + height > m_tracksArea.Y;
        m_rows.push_back({track, rect, inView});
        y += height;
    }

    const float markerTop = m_timeline.Y;
    const float markerHeight = std::max(Bottom(client) - 1.0f - markerTop, 0.0f);
    for (SeqMarkerLine* line : {&m_playCursor, &m_loopStart, &m_loopEnd})
    {
        line->rect.Y = markerTop;
        line->rect.Height = markerHeight;
        line->rect.Width = kMarkerWidth;
    }

    const bool rowsMoved =
        oldRows.size() != m_rows.size() ||
        !std::equal(oldRows.begin(), oldRows.end(), m_rows.begin(),
                    [](const Row& a, const Row& b)
                    { return a.track == b.track && a.rect == b.rect && a.inView == b.inView; });
    bool moved = rowsMoved || !(oldBar == m_settingsBar) || !(oldTimeline == m_timeline) ||
                 oldHeader != m_timelineHeader.Width || !(oldCursor.rect == m_playCursor.rect);
    if (moved)
    {
        UpdateLoopMarkers();
        UpdatePlayCursor();
    }
    return moved;
}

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

bool CSeqView::UpdatePlayCursor()
{
    const platform::RectF old = m_playCursor.rect;
    const bool wasVisible = m_playCursor.visible;
    m_playCursor.rect.X = std::floor(m_geometry.BeatToX(m_sequencer.GetPositionInBeats()));
    m_playCursor.visible = true;
    if (old == m_playCursor.rect && wasVisible)
        return false;
    platform::RectF dirty = wasVisible ? UnionRectF(old, m_playCursor.rect) : m_playCursor.rect;
    dirty = {std::floor(dirty.X - 1.0f), std::floor(dirty.Y), std::ceil(dirty.Width + 3.0f),
             std::ceil(dirty.Height)};
    InvalidateOverlay(dirty);
    return true;
}

float CSeqView::GetRowScrollLimit() const
{
    if (m_rows.empty() || !(m_geometry.m_unitTrackHeight > 0.0f))
        return 0.0f;
    return (m_rows.back().rect.Y - m_rows.front().rect.Y) / m_geometry.m_unitTrackHeight;
}

bool CSeqView::ClampScroll(double firstBeat, float firstRow)
{
    const double beat = std::max(firstBeat, 0.0);
    const float row = std::clamp(firstRow, 0.0f, std::max(GetRowScrollLimit(), 0.0f));
    const bool changed = beat != m_geometry.m_firstBeat || row != m_geometry.m_firstRow;
    m_geometry.m_firstBeat = beat;
    m_geometry.m_firstRow = row;
    return changed;
}

const CSeqView::Row* CSeqView::FindRow(const CSeqTrack* track) const
{
    for (const Row& row : m_rows)
        if (row.track == track)
            return &row;
    return nullptr;
}

CSeqTrack* CSeqView::TrackAt(platform::PointF point) const
{
    if (!m_tracksArea.Contains(point))
        return nullptr;
    for (const Row& row : m_rows)
        if (row.rect.Contains(point))
            return row.track;
    return nullptr;
}

platform::RectF CSeqView::TakeInvalidLanes()
{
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

void CSeqView::InvalidateOverlay(const platform::RectF& rect)
{
    m_invalidOverlay = UnionRectF(m_invalidOverlay, rect);
}
