#include "media/sequencer/SeqTrackMidi.h"

#include "media/files/MidiBuffer.h"
#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SharedMidi.h"

#include <algorithm>

namespace
{

// Messages a segment usually holds at most; more grow the list.
constexpr size_t kReservedMessages = 64;

} // namespace

CSeqTrackMidi::CSeqTrackMidi()
{
    m_messages.reserve(kReservedMessages);
}

void CSeqTrackMidi::OnFlagsChanged(uint32_t oldFlags)
{
    CSeqTrack::OnFlagsChanged(oldFlags);
    if (!IsAudible() && m_endpoint != nullptr)
        m_endpoint->AllNotesOff();
    if (!IsRecordArmed())
        EndRecording();
}

std::unique_ptr<CSeqClip> CSeqTrackMidi::RemoveClip(CSeqClip* clip)
{
    std::unique_ptr<CSeqClip> removed = CSeqTrack::RemoveClip(clip);
    if (IsAudible() && m_endpoint != nullptr)
        m_endpoint->AllNotesOff();
    return removed;
}

void CSeqTrackMidi::OnRunningChanged(bool running)
{
    if (IsAudible() && m_endpoint != nullptr)
        m_endpoint->AllNotesOff();
    CSeqTrack::OnRunningChanged(running);
}

void CSeqTrackMidi::PlaySegment(CSeqBlockContext* context, const CSeqSegment* segment)
{
    if (segment->jump)
    {
        if (IsAudible())
            m_endpoint->AllNotesOff();
        EndRecording();
    }
    if (!PlaysClips())
        return;
    m_messages.clear();
    for (const auto& clip : m_clips)
        if (clip->GetKind() == 1)
            static_cast<const CSeqClipMidi&>(*clip).CollectMidi(*context, *segment, m_messages);
    if (!m_messages.empty())
        m_endpoint->PlayMidi(context, m_messages);
}

void CSeqTrackMidi::RecordSegment(CSeqBlockContext* context, const CSeqSegment* segment)
{
    if (!m_recordingClip || !IsRecordArmed())
        return;
    AddRecordingToDirtyArea(context->samplesPerBeat);
    m_recordingClip->SetLengthInBeats(
        std::max(segment->endBeat - m_recordingClip->GetPosition(), 0.0));
    AddRecordingToDirtyArea(context->samplesPerBeat);
}

void CSeqTrackMidi::PlanAhead(Preparation& made)
{
    // A clip hands a segment at most its sounding notes, its events in range and the
    // note-offs at its end: each at most all of its events.
    size_t room = kReservedMessages;
    for (const auto& clip : m_clips)
        if (const auto* media = dynamic_cast<const CSeqSharedMidi*>(clip->GetMedia()))
            if (const CMidiBuffer* events = media->GetEvents())
                room += 3 * events->size();
    if (room > m_messages.capacity())
        made.messageRoom = room;
}

void CSeqTrackMidi::MakeAhead(Preparation& made)
{
    made.messages.reserve(made.messageRoom);
}

void CSeqTrackMidi::InstallAhead(Preparation& made)
{
    // The list is empty between segments: the larger one takes its place.
    if (made.messages.capacity() > m_messages.capacity())
        m_messages.swap(made.messages);
}
