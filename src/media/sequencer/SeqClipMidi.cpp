#include "media/sequencer/SeqClipMidi.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SharedMidi.h"

std::unique_ptr<CSeqClip> CSeqClipMidi::Clone() const
{
    auto copy = std::make_unique<CSeqClipMidi>(m_track);
    CopyTo(*copy);
    return copy;
}

bool CSeqClipMidi::SetRecording(bool recording)
{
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
    const bool endsHere =
        segment.startBeat <= overlap.contentEnd && overlap.contentEnd < segment.endBeat;
    if (overlap.from >= overlap.to && !endsHere)
        return;
    const auto* media = static_cast<const CSeqSharedMidi*>(m_media);
    const double mediaTo = overlap.mediaFrom + (overlap.to - overlap.from);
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
