/*
 * Turns input values into short MIDI messages. The single event reads its inputs afresh at the
 * trigger and sends one message at once. The note component instead stores each value when its
 * input fires, or all four on an update, and its trigger sends a note-on followed by a note-off
 * that waits in the engine's queue.
 */
#include "streams/midi/InstMidiBuilders.h"

#include "engine/MidiMessage.h"
#include "engine/MidiStatus.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "streams/midi/QueueMidi.h"

#include <algorithm>

namespace
{

// A channel input counts from 1; below 1 is channel 1.
uint8_t ChannelOf(int32_t input)
{
    // Clamped before subtracting, so the lowest integer cannot overflow: -5 and 1 both give 0, 16
    // gives 15.
    return uint8_t(std::max(input, 1) - 1);
}

} // namespace

// One message ----------------------------------------------------------------------------------

CInstMidiEvent::CInstMidiEvent(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiEvent::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 4)
        return;
    const uint8_t kind = uint8_t(GetInput(0)->GetInt(NewPassId()));
    const uint8_t channel = ChannelOf(GetInput(1)->GetInt(NewPassId()));
    const uint8_t data1 = uint8_t(GetInput(2)->GetInt(NewPassId()));
    const uint8_t data2 = uint8_t(GetInput(3)->GetInt(NewPassId()));
    // Below 0xF0 the low four bits are replaced by the channel: kind 0x95 with channel input 3
    // gives 0x90 | 2 = 0x92. From 0xF0 up the status has no channel and stays whole.
    const uint8_t status = kind < 0xF0 ? uint8_t((kind & 0xF0) | (channel & 0x0F)) : kind;
    const CMidiMessage message = CMidiMessage::FromShortMessage(status, data1, data2);
    GetOutput(0)->L2R_MidiEvent(passId, message);
}

// A note of a length ---------------------------------------------------------------------------

CInstMidiNoteEvent::CInstMidiNoteEvent(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
    // A loaded note takes its channel, pitch, velocity and length from the inputs.
    RegisterForUpdateAfterLoad();
}

CInstMidiNoteEvent::~CInstMidiNoteEvent()
{
    // Queued note-offs are tied to this component, so they are cancelled before it is gone.
    if (CSynth* engine = GetSynth())
        engine->CancelTimedEvents(this, true, {});
}

void CInstMidiNoteEvent::ReadInput(int index)
{
    switch (index)
    {
    case 0:
        m_channel = ChannelOf(GetInput(0)->GetInt(NewPassId()));
        break;
    case 1:
        m_note = uint8_t(GetInput(1)->GetInt(NewPassId()));
        break;
    case 2:
        m_velocity = uint8_t(GetInput(2)->GetInt(NewPassId()));
        break;
    case 3:
        m_length = GetInput(3)->GetInt(NewPassId());
        break;
    default:
        break;
    }
}

void CInstMidiNoteEvent::UpdateOutputs()
{
    for (int index = 0; index < 4; ++index)
        ReadInput(index);
}

void CInstMidiNoteEvent::L2R_TriggerId(int32_t, int index)
{
    if (index == 4)
        StartNote();
    else
        ReadInput(index);
}

void CInstMidiNoteEvent::StartNote()
{
    // The mask keeps a large channel out of the kind bits: input 17 is stored as 16 and becomes 0
    // here.
    const uint8_t channel = m_channel & 0x0F;
    GetOutput(0)->L2R_MidiEvent(
        NewPassId(),
        CMidiMessage::FromShortMessage(uint8_t(kMidiNoteOn | channel), m_note, m_velocity));
    // The queued message carries its own channel and note, so a pitch changed while the note
    // sounds does not alter which note ends. A length of 500 waits 500 * 0.001 = 0.5 seconds.
    const CMidiMessage noteOff =
        CMidiMessage::FromShortMessage(uint8_t(kMidiNoteOff | channel), m_note, 0);
    // Without an engine there is no clock to wait on: the note ends at once.
    if (!GetSynth())
        GetOutput(0)->L2R_MidiEvent(NewPassId(), noteOff);
    else
        QueueMidiForOutput(*this, noteOff, std::max(m_length, 0) * 0.001);
}
