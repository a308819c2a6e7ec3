#include "media/sequencer/SeqTrackStream.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SeqIO.h"

void CSeqTrackStream::OnFlagsChanged(uint32_t oldFlags)
{
    CSeqTrack::OnFlagsChanged(oldFlags);
    if (!IsRecordArmed())
        EndRecording();
}

void CSeqTrackStream::PlaySegment(CSeqBlockContext* context, const CSeqSegment* segment)
{
    if (!PlaysClips())
        return;
    for (const auto& clip : m_clips)
        if (clip->GetKind() == 0)
            static_cast<const CSeqClipWave&>(*clip).PlayAudio(*m_endpoint, *context, *segment);
}

void CSeqTrackStream::RecordSegment(CSeqBlockContext* context, const CSeqSegment* segment)
{
    if (!IsRecordArmed())
        return;
    if (!m_recordingClip || segment->jump)
        StartRecording(segment->startBeat);
    if (auto* clip = static_cast<CSeqClipWave*>(m_recordingClip.get()))
        clip->RecordAudio(*m_endpoint, *context, *segment);
}
