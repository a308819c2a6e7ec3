/*
 * Joins a MIDI track of the sequencer to a module in the graph. Playback arrives in PlayMidi and
 * leaves through SendMidi, which queues it for output and notes which notes are sounding;
 * AllNotesOff uses that record to end them. Live input arrives in L2R_MidiEvent, is offered to the
 * track for recording and passes straight to the output. Both paths stamp the activity time, which
 * GetValue turns into the on or off value of the track's light.
 */
#include "media/sequencer/InstSeqMidi.h"

#include "engine/MidiMessage.h"
#include "engine/MidiStatus.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "media/sequencer/SeqTrackMidi.h"
#include "platform/ProcessState.h"
#include "platform/sys/Timer.h"
#include "registry/PrimitiveSymbol.h"
#include "streams/midi/QueueMidi.h"

namespace
{

// The label strip's width without a descriptor.
constexpr float kBareLabelWidth = 6.0f;

CMidiMessage NoteOff(int channel, int note)
{
    return CMidiMessage::FromShortMessage(kMidiNoteOff | channel, note, 0);
}

} // namespace

platform::RectF GetTrackLabelRect(const CPrimitiveSymbol* symbol, platform::PointF origin)
{
    const float width = symbol != nullptr ? symbol->GetWidth() - 1.0f : kBareLabelWidth;
    // A symbol 20 wide gives a strip 19 wide, from 1.5 above the origin to 0.5 below it.
    return {origin.X, origin.Y - 1.5f, width, 2.0f};
}

CInstSeqMidi::CInstSeqMidi(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), ISeqIO(CInst::GetSynth(), std::make_unique<CSeqTrackMidi>())
{
    ISeqIO::Register();
    AddToModuleAttachList();
}

CInstSeqMidi::~CInstSeqMidi()
{
    ISeqIO::Unregister();
    RemoveFromModuleAttachList();
}

uint32_t CInstSeqMidi::Now()
{
    CSynth* engine = CInst::GetSynth();
    platform::IClock& clock = engine != nullptr && engine->m_clock != nullptr
                                  ? *engine->m_clock
                                  : platform::GetSystemClock();
    return clock.GetMilliseconds();
}

void CInstSeqMidi::SendMidi(const CMidiMessage& message)
{
    // The message is queued even when the track is not audible; audibility decides only whether
    // the light is stamped.
    QueueMidiForOutput(*this, message);
    if (m_track->IsAudible())
        StampActivity();
    const bool on = message.IsNoteOn();
    if (!on && !message.IsNoteOff())
        return;
    // Each note number has a mask with one bit per channel: note 60 on channel 2 sets bit 4 in
    // m_heldNotes[60]. The atomic update keeps changes to other channels' bits from being lost.
    const auto bit = NoteMask(1u << message.GetChannel());
    std::atomic<NoteMask>& mask = m_heldNotes[size_t(message.GetByte(1) & 0x7F)];
    if (on)
        mask.fetch_or(bit, std::memory_order_relaxed);
    else
        mask.fetch_and(NoteMask(~bit), std::memory_order_relaxed);
}

void CInstSeqMidi::PlayMidi(CSeqBlockContext*, const std::vector<const CMidiMessage*>& messages)
{
    for (const CMidiMessage* message : messages)
    {
        if (message->IsNoteOn())
        {
            const int note = message->GetByte(1) & 0x7F;
            const int channel = message->GetChannel();
            // A note that is still held is ended before it starts again, so note-ons do not pile
            // up on one channel and key waiting for a single note-off.
            if ((GetHeldNotes(note) >> channel) & 1u)
                SendMidi(NoteOff(channel, note));
        }
        SendMidi(*message);
    }
}

void CInstSeqMidi::AllNotesOff()
{
    for (int note = 0; note < 128; ++note)
    {
        // SendMidi clears bits in the stored mask during the loop, so the loop works on a copy.
        const NoteMask mask = GetHeldNotes(note);
        for (int channel = 0; channel < 16 && mask != 0; ++channel)
            if ((mask >> channel) & 1u)
                SendMidi(NoteOff(channel, note));
    }
}

double CInstSeqMidi::GetValue()
{
    const uint32_t now = Now();
    uint32_t activity = m_activityTime.load(std::memory_order_relaxed);
    // The clock wrapped since the last event.
    if (activity > now)
    {
        // A stamp from before the wrap would stay above the clock and keep the light on. With 0 it
        // goes out once the clock reaches kActivityMilliseconds.
        activity = 0;
        m_activityTime.store(0, std::memory_order_relaxed);
    }
    return now < activity + kActivityMilliseconds ? 1.0 : 0.0;
}

void CInstSeqMidi::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    if (GetRunMode() != 0)
        return;
    m_track->RecordMidi(message);
    if (m_track->IsRecordArmed())
        StampActivity();
    // Live input bypasses SendMidi, so its notes are not entered as held and AllNotesOff does not
    // end them.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_MidiEvent(passId, message);
}

void CInstSeqMidi::Load(platform::Archive& archive, int version)
{
    ISeqIO::Load(archive, version, CInst::GetSynth());
}

void CInstSeqMidi::Save(platform::Archive& archive)
{
    ISeqIO::Save(archive, CInst::GetSynth());
}

void CInstSeqMidi::Detach()
{
    // Leaves the sequencer before the base class detaches; Attach mirrors this and registers only
    // after the base class has attached.
    ISeqIO::Unregister();
    CInst::OnDetach();
    CInst::Detach();
    RemoveFromModuleAttachList();
}

void CInstSeqMidi::Attach()
{
    CInst::Attach();
    ISeqIO::Register();
    AddToModuleAttachList();
}

void CInstSeqMidi::OnDetach()
{
    ISeqIO::Unregister();
    CInst::OnDetach();
}

void CInstSeqMidi::OnAttach()
{
    CInst::OnAttach();
    ISeqIO::Register();
}

void CInstSeqMidi::SetLabel(const std::string& label)
{
    if (label == GetLabel())
        return;
    CInst::SetLabel(label);
    RefreshView();
}

platform::RectF CInstSeqMidi::GetLabelRect(platform::PointF point)
{
    return GetTrackLabelRect(m_symbol, point);
}
