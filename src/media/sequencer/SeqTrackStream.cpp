/*
 * Plays a track's audio clips into its endpoint and records the endpoint's audio into a wave clip,
 * segment by segment. RecordSegment starts a recording only from the spare clip, which PrepareClip
 * has given a format and room. While a recording runs, PlanAhead, MakeAhead and InstallAhead, in
 * that order, add a chunk to its wave to keep room ahead of the recorded frames.
 */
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
    // Marked before and after: this call covers the clip as it was, which StartRecording may
    // replace, the last one its new extent.
    AddRecordingToDirtyArea(context->samplesPerBeat);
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
    AddRecordingToDirtyArea(context->samplesPerBeat);
}

void CSeqTrackStream::PrepareClip(CSeqClip& clip)
{
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    if (sequencer == nullptr)
        return;
    auto* wave = static_cast<CSeqSharedWave*>(clip.MediaOfKind(kSeqMediaWave));
    if (wave == nullptr)
        return;
    // The format is set only while the wave is empty, since frames already held depend on it.
    if (wave->m_frames == 0)
    {
        wave->m_channels = 4;
        wave->m_sampleRate = uint32_t(sequencer->GetSampleRate());
    }
    wave->ReserveFrames(wave->m_frames + CSeqSharedWave::kChunkFrames);
}

void CSeqTrackStream::PlanAhead(Preparation& made)
{
    if (!made.armed || !m_recordingClip)
        return;
    auto* wave = static_cast<CSeqSharedWave*>(m_recordingClip->GetMedia());
    // Exactly kChunkFrames of free room plans nothing, one frame less plans one chunk.
    if (wave != nullptr && wave->m_channels != 0 &&
        wave->GetReservedFrames() - wave->m_frames < CSeqSharedWave::kChunkFrames)
    {
        made.recordingWave = wave;
        made.channels = wave->m_channels;
    }
}

void CSeqTrackStream::MakeAhead(Preparation& made)
{
    // Runs without the lock, so it uses the channel count noted by the plan and leaves the wave
    // untouched.
    if (made.recordingWave != nullptr)
        made.chunk = CSeqSharedWave::MakeChunk(made.channels);
}

// The wave may be gone since the plan, so its pointer is compared before it is dereferenced.
void CSeqTrackStream::InstallAhead(Preparation& made)
{
    // Only into the medium it was made for, while it still records.
    if (made.chunk && m_recordingClip && m_recordingClip->GetMedia() == made.recordingWave &&
        made.recordingWave->m_channels == made.channels)
        made.recordingWave->AddChunk(std::move(made.chunk));
}

bool CSeqTrackStream::KeepsRecording(const CSeqClip& clip) const
{
    const auto* wave = static_cast<const CSeqSharedWave*>(clip.GetMedia());
    return wave != nullptr && wave->m_frames > 0;
}
