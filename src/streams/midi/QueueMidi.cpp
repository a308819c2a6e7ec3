/*
 * Wraps a MIDI message in a timed event, whose output connector is looked up at queueing, and
 * hands it to the engine's scheduler.
 */
#include "streams/midi/QueueMidi.h"

#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/Inst.h"

void QueueMidiForOutput(CInst& component, const CMidiMessage& message, double delay)
{
    CSynth* engine = component.GetSynth();
    if (!engine)
        return;
    auto* event = new CTimedEventMIDI(&component, message, 0, engine->GetTime() + delay);
    event->m_connector = component.GetOutput(0);
    engine->ScheduleEvent(event);
}
