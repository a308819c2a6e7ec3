#include "media/sequencer/SeqClipFloat.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SharedFloat.h"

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
    if (!FindOverlap(context, segment, overlap) || !(overlap.from < overlap.to))
        return false;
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
