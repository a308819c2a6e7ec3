/*
 * Stores automation points in the clip's medium and turns them back into playback values and a
 * line preview. AddValue writes the points, while GetValueInSegment and RenderPreview read them
 * from the same medium. Clone passes the clip's state on through CopyTo.
 */
#include "media/sequencer/SeqClipFloat.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SharedFloat.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"

#include <vector>

std::unique_ptr<CSeqClip> CSeqClipFloat::Clone() const
{
    auto copy = std::make_unique<CSeqClipFloat>(m_track);
    CopyTo(*copy);
    return copy;
}

bool CSeqClipFloat::GetValueInSegment(const CSeqBlockContext& context, const CSeqSegment& segment,
                                      float& value) const
{
    Overlap overlap;
    // An overlap of no length yields no value, so a clip that the segment merely touches sets
    // nothing.
    if (!FindOverlap(context, segment, overlap) || !(overlap.from < overlap.to))
        return false;
    // With mediaFrom 2 and an overlap from beat 4 to 4.5, the medium is read at 2.5.
    return static_cast<const CSeqSharedFloat*>(m_media)->GetValueAt(
        overlap.mediaFrom + (overlap.to - overlap.from), value);
}

void CSeqClipFloat::AddValue(double time, float value)
{
    auto* media = static_cast<CSeqSharedFloat*>(MediaOfKind(2));
    if (media == nullptr)
        return;
    media->AddPoint(time, value);
    SetLengthInBeats(media->GetNaturalLength().value);
}

const platform::Bitmap* CSeqClipFloat::RenderPreview(double from, double to, int32_t width,
                                                     int32_t height)
{
    bool fresh = false;
    const platform::Bitmap* preview = CachedPreview(from, to, width, height, fresh);
    if (!fresh)
        return preview;
    const auto& points = static_cast<const CSeqSharedFloat*>(m_media)->GetPoints();
    // From the last point before the range to the first one after it, as far as they exist.
    auto begin = points.lower_bound(from);
    if (begin != points.begin())
        --begin;
    auto end = points.upper_bound(to);
    if (end != points.end())
        ++end;
    std::vector<platform::PointF> line;
    // With from 4, to 8 and width 200, a point at 5 lands at x 50. A neighbour before the range
    // gets a negative x, so the line enters at its true slope. Value 1 lies at the top edge, 0 at
    // the bottom.
    for (auto point = begin; point != end; ++point)
        line.push_back({float((point->first - from) * double(width) / (to - from)),
                        (1.0f - point->second) * float(height)});
    if (line.size() < 2)
        return preview;
    platform::Graphics graphics(m_preview.get());
    CSmoothingScope smooth(graphics, false);
    platform::Pen pen(platform::Color(0xFF000000u), 2.0f);
    graphics.DrawLines(&pen, line.data(), int(line.size()));
    return preview;
}
