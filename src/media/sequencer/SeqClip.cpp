#include "media/sequencer/SeqClip.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedMedia.h"
#include "platform/Archive.h"

#include <algorithm>

CSeqClip::~CSeqClip()
{
    if (m_media == nullptr)
        return;
    m_media->RemoveOwner(this);
    if (m_media->GetOwners().empty())
        delete m_media;
}

CSequencer* CSeqClip::GetSequencer() const
{
    if (m_track == nullptr || m_track->GetEndpoint() == nullptr)
        return nullptr;
    return m_track->GetEndpoint()->GetSequencer();
}

CSeqSharedMediaPool* CSeqClip::GetPool() const
{
    CSequencer* sequencer = GetSequencer();
    return sequencer != nullptr ? &sequencer->GetPool() : nullptr;
}

double CSeqClip::SamplesPerBeat(double samplesPerBeat) const
{
    if (samplesPerBeat > 0.0)
        return samplesPerBeat;
    CSequencer* sequencer = GetSequencer();
    return sequencer != nullptr ? sequencer->GetSamplesPerBeat() : 0.0;
}

void CSeqClip::SetMedia(CSeqSharedMedia* media)
{
    m_media = media;
    if (media != nullptr)
        media->AddOwner(this);
}

CSeqSharedMedia* CSeqClip::MediaOfKind(int32_t kind)
{
    if (m_media == nullptr)
        if (CSeqSharedMediaPool* pool = GetPool())
            SetMedia(pool->CreateMedia(kind).release());
    return m_media;
}

void CSeqClip::CopyTo(CSeqClip& copy) const
{
    copy.m_position = m_position;
    copy.m_offset = m_offset;
    copy.m_length = m_length;
    copy.m_selected = m_selected;
    copy.m_name = m_name;
    copy.SetMedia(m_media);
}

void CSeqClip::Save(platform::Archive& archive)
{
    CSeqSharedMediaPool* pool = GetPool();
    archive << m_name << m_colour << m_position << m_length.unit << m_length.value << m_offset
            << (pool != nullptr ? pool->IndexOf(m_media) : int32_t(-1));
}

void CSeqClip::Load(platform::Archive& archive, int)
{
    int32_t index = -1;
    archive >> m_name >> m_colour >> m_position >> m_length.unit >> m_length.value >> m_offset >>
        index;
    if (index >= 0)
        if (CSeqSharedMediaPool* pool = GetPool())
            SetMedia(pool->GetMedia(index));
}

bool CSeqClip::FindOverlap(const CSeqBlockContext& context, const CSeqSegment& segment,
                           Overlap& overlap) const
{
    if (m_media == nullptr || !(m_position < segment.endBeat))
        return false;
    const double mediaBeats = GetMediaLength().InBeats(context.samplesPerBeat);
    overlap.contentEnd = std::min(m_position - m_offset + mediaBeats,
                                  m_position + m_length.InBeats(context.samplesPerBeat));
    overlap.from = std::max(segment.startBeat, m_position);
    overlap.to = std::min(segment.endBeat, overlap.contentEnd);
    overlap.mediaFrom = m_offset + std::max(overlap.from - m_position, 0.0);
    return true;
}

ClipLength CSeqClip::GetMediaLength() const
{
    return m_media != nullptr ? m_media->GetNaturalLength() : ClipLength{};
}

bool CSeqClip::SetOffset(double beats)
{
    const double mediaBeats = GetMediaLength().InBeats(SamplesPerBeat(0.0));
    const double offset = std::clamp(beats, 0.0, std::max(mediaBeats, 0.0));
    if (offset == m_offset)
        return false;
    m_offset = offset;
    return true;
}

bool CSeqClip::SetRecording(bool recording)
{
    if (recording == m_recording)
        return false;
    m_recording = recording;
    return true;
}

bool CSeqClip::SetPosition(double beats, int mode)
{
    if (mode == kTrimStart)
    {
        const double delta = std::max(beats - m_position, -m_offset);
        if (delta == 0.0)
            return false;
        m_offset += delta;
        m_position += delta;
    }
    else
    {
        if (beats == m_position)
            return false;
        m_position = beats;
    }
    if (m_track != nullptr)
        m_track->SortClips();
    return true;
}

double CSeqClip::GetLengthInBeats(double samplesPerBeat) const
{
    return m_length.InBeats(SamplesPerBeat(samplesPerBeat));
}

double CSeqClip::GetLengthInSamples(double samplesPerBeat) const
{
    return m_length.InSamples(SamplesPerBeat(samplesPerBeat));
}

bool CSeqClip::SetLengthInBeats(double beats, double samplesPerBeat)
{
    return m_length.SetBeats(beats, SamplesPerBeat(samplesPerBeat));
}

bool CSeqClip::SetLengthInSamples(double samples, double samplesPerBeat)
{
    return m_length.SetSamples(samples, SamplesPerBeat(samplesPerBeat));
}
