/*
 * Picks the messages of a MIDI clip that are due in a segment, records new ones and draws the
 * notes as bars. AddMidi fills the shared medium that CollectMidi and RenderPreview read. Ending a
 * recording closes the notes still open, which gives them the partner the preview needs to draw
 * them.
 */
#include "media/sequencer/SeqClipMidi.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SharedMidi.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"

#include <cmath>

std::unique_ptr<CSeqClip> CSeqClipMidi::Clone() const
{
    auto copy = std::make_unique<CSeqClipMidi>(m_track);
    CopyTo(*copy);
    return copy;
}

bool CSeqClipMidi::SetRecording(bool recording)
{
    // The base class decides first; when it refuses the change, the notes stay open.
    if (!CSeqClip::SetRecording(recording))
        return false;
    if (!recording && m_media != nullptr)
        static_cast<CSeqSharedMidi*>(m_media)->CloseOpenNotes(GetLengthInBeats());
    return true;
}

void CSeqClipMidi::CollectMidi(const CSeqBlockContext& context, const CSeqSegment& segment,
                               std::vector<const CMidiMessage*>& messages) const
{
    Overlap overlap;
    if (!FindOverlap(context, segment, overlap))
        return;
    // The end counts for the segment that holds it, start included and end excluded. For a segment
    // from 4 to 4.5 and content ending at 4 the overlap is empty, yet the notes still sounding
    // must be ended here.
    const bool endsHere =
        segment.startBeat <= overlap.contentEnd && overlap.contentEnd < segment.endBeat;
    if (overlap.from >= overlap.to && !endsHere)
        return;
    const auto* media = static_cast<const CSeqSharedMidi*>(m_media);
    const double mediaTo = overlap.mediaFrom + (overlap.to - overlap.from);
    // Notes already under way at mediaFrom have their note-on before the range, so they are
    // gathered separately when the clip starts in this segment or playback jumped into it.
    if (segment.jump || m_position >= segment.startBeat)
        media->CollectSounding(overlap.mediaFrom, messages);
    media->CollectRange(overlap.mediaFrom, mediaTo, messages);
    if (endsHere)
        media->CollectEnding(mediaTo, messages);
}

void CSeqClipMidi::AddMidi(double time, const CMidiMessage& message)
{
    auto* media = static_cast<CSeqSharedMidi*>(MediaOfKind(1));
    if (media == nullptr)
        return;
    media->AddEvent(time, message);
    SetLengthInBeats(media->GetNaturalLength().value);
}

const platform::Bitmap* CSeqClipMidi::RenderPreview(double from, double to, int32_t width,
                                                    int32_t height)
{
    bool fresh = false;
    const platform::Bitmap* preview = CachedPreview(from, to, width, height, fresh);
    if (!fresh)
        return preview;
    const CMidiBuffer* events = static_cast<const CSeqSharedMidi*>(m_media)->GetEvents();
    if (events == nullptr)
        return preview;
    platform::Graphics graphics(m_preview.get());
    platform::SolidBrush black{platform::Color(0xFF000000u)};
    const double length = events->GetLength();
    const double perBeat = double(width) / (to - from);
    const double noteHeight = double(height) - 6.0;
    // Stopping at the first event after the range relies on the events being in time order.
    for (auto entry = events->begin(); entry != events->end() && entry->m_time <= to; ++entry)
    {
        // Only a note-on with a partner has an extent to draw, and a note whose partner is not
        // after from lies wholly before the range.
        if (!entry->m_message.IsNoteOn() || entry->m_partner == nullptr ||
            !(entry->m_partner->m_time > from))
            continue;
        const CMidiBuffer::NoteRect unit = events->GetNoteRect(*entry);
        // With width 200 and a range from 4 to 8, perBeat is 50; a note at 0.5 of a length of 10
        // starts at 250 - 200 = 50. The 6 pixels taken from the height leave a margin of 3 above
        // the notes.
        graphics.FillRectangle(
            &black, float(std::floor(unit.left * length * perBeat - from * perBeat)),
            float(std::floor(unit.top * noteHeight) + 3.0),
            float(std::ceil(unit.width * length * perBeat)),
            float(std::ceil(unit.height * noteHeight)));
    }
    return preview;
}
