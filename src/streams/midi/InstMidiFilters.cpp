/*
 * Passes on the messages that match an input value and drops the others; the note filter queues
 * its matches through the engine, the channel filter sends at once.
 */
#include "streams/midi/InstMidiFilters.h"

#include "engine/MidiMessage.h"
#include "engine/MidiStatus.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "streams/midi/QueueMidi.h"

CInstMidiNoteEqual::CInstMidiNoteEqual(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiNoteEqual::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    const uint8_t kind = message.GetType();
    // Note-offs are matched too, so a note let through can also end.
    if (kind != kMidiNoteOn && kind != kMidiNoteOff)
        return;
    // Only the input's low byte counts: 316 matches note 60.
    if (message.GetData1() != uint8_t(GetInput(1)->GetInt(NewPassId())))
        return;
    QueueMidiForOutput(*this, message);
}

CInstMidiChannelFilter::CInstMidiChannelFilter(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

// Messages from 0xF0 up carry no channel and pass whatever the input says.
void CInstMidiChannelFilter::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    // The channel input counts from 1: compared so that no integer overflows.
    if (message.GetByte(0) >= 0xF0 || GetInput(1)->GetInt(passId) == message.GetChannel() + 1)
        GetOutput(0)->L2R_MidiEvent(passId, message);
}
