// The sequencer view's hit tests of the settings bar and the timeline, and the edits its
// window makes: selecting, moving, cutting and deleting clips, moving tracks and showing the
// hidden ones.

#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "media/sequencer/SeqView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

// Edges are inclusive, so an inner box that exactly equals the outer one still counts as inside.
bool Inside(const platform::RectF& outer, const platform::RectF& inner)
{
    return inner.X >= outer.X && inner.Y >= outer.Y &&
           inner.X + inner.Width <= outer.X + outer.Width &&
           inner.Y + inner.Height <= outer.Y + outer.Height;
}

// Also inclusive: rectangles that share no more than an edge or a corner touch, and a drag
// rectangle of zero width or height can still hit a clip.
bool Touches(const platform::RectF& a, const platform::RectF& b)
{
    return a.X <= b.X + b.Width && b.X <= a.X + a.Width && a.Y <= b.Y + b.Height &&
           b.Y <= a.Y + a.Height;
}

} // namespace

// The settings bar is tested first and answers for its whole area: a point in it that hits no item
// returns None without trying the timeline's items.
SeqViewItem CSeqView::ItemAt(platform::PointF point) const
{
    // Indexed by position in m_settings.toggles, so both must keep the same order, and the layout
    // may not hold more than these three toggles.
    static constexpr SeqViewItem kToggles[3] = {SeqViewItem::Play, SeqViewItem::Stop,
                                                SeqViewItem::Loop};
    if (m_settingsBar.Contains(point))
    {
        for (size_t i = 0; i < m_settings.toggles.size(); ++i)
            if (m_settings.toggles[i].Contains(point))
                return kToggles[i];
        if (m_settings.tempo.box.Contains(point))
            return SeqViewItem::Tempo;
        // The box is split down its middle: with X 100 and width 40, x 119 is the numerator and x
        // 120 the denominator.
        const platform::RectF& box = m_settings.timeSignature.box;
        if (box.Contains(point))
            return point.X < box.X + box.Width / 2.0f ? SeqViewItem::Numerator
                                                       : SeqViewItem::Denominator;
        return SeqViewItem::None;
    }
    if (GetSnapItem().Contains(point))
        return SeqViewItem::Snap;
    if (GetShowHiddenItem().Contains(point))
        return SeqViewItem::ShowHidden;
    if (m_ruler.Contains(point))
        return SeqViewItem::Ruler;
    return SeqViewItem::None;
}

// Points over the header column are refused because a clip that starts before the first visible
// beat has a screen box reaching under that column.
CSeqClip* CSeqView::ClipAt(platform::PointF point) const
{
    if (!m_tracksArea.Contains(point) || point.X < m_client.X + m_geometry.m_headerWidth)
        return nullptr;
    CSeqTrack* track = TrackAt(point);
    if (track == nullptr)
        return nullptr;
    // The first clip of the list is drawn last, the selected ones above the others.
    for (const bool selected : {true, false})
        for (const auto& clip : track->GetClips())
            if (clip->m_selected == selected && clip->GetScreenRect().Contains(point))
                return clip.get();
    return nullptr;
}

void CSeqView::SelectAllClips(bool selected)
{
    for (const Row& row : m_rows)
        for (const auto& clip : row.track->GetClips())
            clip->m_selected = selected;
    Changed();
}

// Replaces the selection instead of adding to it: a clip that fails the test is deselected. The
// rectangle must be in the same coordinates as the clips' screen boxes.
void CSeqView::SelectClipsIn(const platform::RectF& rect, bool sharp)
{
    for (const Row& row : m_rows)
        for (const auto& clip : row.track->GetClips())
        {
            const platform::RectF box = clip->GetScreenRect();
            clip->m_selected = sharp ? Inside(rect, box) : Touches(rect, box);
        }
    Changed();
}

// The offset counts from the recorded starts, not from the clips' present positions, so a drag can
// pass its total distance again and again without the moves adding up.
bool CSeqView::MoveClips(const std::vector<ClipStart>& clips, double offset)
{
    if (clips.empty())
        return false;
    double first = clips.front().position;
    for (const ClipStart& start : clips)
        first = std::min(first, start.position);
    // Limits the whole group by its earliest clip, which keeps the spacing. Starts 2 and 5 with
    // offset -3 give first = 2 and offset -2, so the clips land on 0 and 3.
    offset = std::max(offset, -first);
    bool moved = false;
    {
        std::lock_guard lock(m_sequencer.GetLock());
        // SetPosition stands left of the || so that it runs for each clip, even after one has
        // already moved.
        for (const ClipStart& start : clips)
            moved = start.clip->SetPosition(start.position + offset, 0) || moved;
    }
    if (moved)
        Changed();
    return moved;
}

// Shortens the clip to the part before the beat and adds a clone for the rest. A clip at 4 with
// length 8, cut at 6, keeps 4 to 6; the rest starts at 6 with length 6 and an offset larger by 2.
bool CSeqView::CutClip(CSeqClip& clip, double beat)
{
    CSeqTrack* track = clip.GetTrack();
    const double position = clip.GetPosition();
    const double length = clip.GetLengthInBeats();
    // The beat must lie strictly inside, so neither part ends up with zero length. The negated
    // form also turns away a NaN beat.
    if (track == nullptr || !(beat > position && beat < position + length))
        return false;
    {
        // The copy joins its medium's owners, which lists the medium in the pool: under the
        // lock, as every other change of the pool.
        std::lock_guard lock(m_sequencer.GetLock());
        std::unique_ptr<CSeqClip> rest = clip.Clone();
        // Nothing has been changed yet, so a failed clone leaves the clip whole.
        if (!rest)
            return false;
        rest->m_colour = clip.m_colour;
        rest->SetOffset(clip.GetOffset() + (beat - position));
        rest->SetLengthInBeats(position + length - beat);
        rest->SetPosition(beat, 0);
        clip.SetLengthInBeats(beat - position);
        track->AddClip(std::move(rest));
    }
    Changed();
    return true;
}

// Uses the same strict range as CutClip, so no marker appears on a clip's edges; the empty
// rectangle stands for no marker.
platform::RectF CSeqView::CutMarkerAt(const CSeqClip& clip, double beat) const
{
    const double position = clip.GetPosition();
    if (!(beat > position && beat < position + clip.GetLengthInBeats()))
        return {};
    const platform::RectF box = clip.GetScreenRect();
    // Rounding puts the two pixel wide marker on whole pixels: 100.4 becomes 100 and the marker
    // covers 99 to 101.
    const float x = std::round(m_geometry.BeatToX(beat));
    return {x - 1.0f, box.Y, 2.0f, box.Height};
}

size_t CSeqView::DeleteSelectedClips()
{
    // Collected first, because removing a clip while walking its track's list would upset the
    // loop.
    std::vector<std::pair<CSeqTrack*, CSeqClip*>> selected;
    for (const Row& row : m_rows)
        for (const auto& clip : row.track->GetClips())
            if (clip->m_selected)
                selected.emplace_back(row.track, clip.get());
    if (selected.empty())
        return 0;
    {
        // A freed clip leaves its medium's owners and may take the medium out of the pool, so
        // the clips are freed under the lock too.
        std::lock_guard lock(m_sequencer.GetLock());
        for (const auto& [track, clip] : selected)
            track->RemoveClip(clip);
    }
    Changed();
    return selected.size();
}

// Null comes back only when there are no rows. Above the first row the answer is before the first
// track, below the last row it is after the last track.
CSeqTrack* CSeqView::DropTargetAt(platform::PointF point, bool& after) const
{
    after = false;
    if (m_rows.empty())
        return nullptr;
    if (point.Y < m_rows.front().rect.Y)
        return m_rows.front().track;
    // Takes the first row whose bottom edge is below the point, which relies on the rows being
    // ordered from top to bottom.
    for (const Row& row : m_rows)
        if (point.Y < row.rect.Y + row.rect.Height)
        {
            // For a row at Y 100 with height 40, 119 drops before the track and 120 after it.
            after = point.Y >= row.rect.Y + row.rect.Height / 2.0f;
            return row.track;
        }
    after = true;
    return m_rows.back().track;
}

// The sequencer orders tracks by their endpoints, so a track without one can be neither moved nor
// used as a target.
bool CSeqView::MoveTrack(CSeqTrack& moved, CSeqTrack& target, bool after)
{
    if (&moved == &target || moved.GetEndpoint() == nullptr || target.GetEndpoint() == nullptr)
        return false;
    if (!m_sequencer.MoveTrack(moved.GetEndpoint(), target.GetEndpoint(), after))
        return false;
    // The rows must be laid out in the new order before Changed asks for the repaint.
    Layout();
    Changed();
    return true;
}

bool CSeqView::ShowHiddenTracks()
{
    bool shown = false;
    // The OR keeps the track's other flags, and SetFlags stands first so that each track gets the
    // call.
    for (CSeqTrack* track : m_sequencer.GetTracks(1))
        shown = track->SetFlags(track->GetState() | CSeqTrack::kShown) || shown;
    if (!shown)
        return false;
    Layout();
    Changed();
    return true;
}

// Repaints but does not lay out: an edit that changes the rows has to call Layout beforehand.
void CSeqView::Changed()
{
    InvalidateAll();
    Redraw();
}
