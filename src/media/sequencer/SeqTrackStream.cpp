#include "media/sequencer/SeqTrackStream.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedWave.h"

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
    {
        // Without a spare nothing is recorded until the next preparation makes one.
        if (!m_spareClip)
        {
            EndRecording();
            return;
        }
        StartRecording(segment->startBeat);
    }
    if (auto* clip = static_cast<CSeqClipWave*>(m_recordingClip.get()))
        clip->RecordAudio(*m_endpoint, *context, *segment);
}

void CSeqTrackStream::PrepareClip(CSeqClip& clip)
{
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    if (sequencer == nullptr)
        return;
    auto* wave = static_cast<CSeqSharedWave*>(clip.MediaOfKind(kSeqMediaWave));
    if (wave == nullptr)
        return;
    if (wave->m_frames == 0)
    {
        wave->m_channels = 4;
        wave->m_sampleRate = uint32_t(sequencer->GetSampleRate());
    }
    wave->ReserveFrames(wave->m_frames + CSeqSharedWave::kChunkFrames);
}

bool CSeqTrackStream::KeepsRecording(const CSeqClip& clip) const
{
    const auto* wave = static_cast<const CSeqSharedWave*>(clip.GetMedia());
    return wave != nullptr && wave->m_frames > 0;
}
