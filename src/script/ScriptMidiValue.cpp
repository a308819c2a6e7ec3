/*
 * Finds the MIDI message held by a timed event's script value.
 */
#include "script/ScriptMidiValue.h"

#include "engine/TimedEvent.h"
#include "script/classes/ScriptMidi.h"

const CMidiMessage* GetScriptMidiMessage(const CTimedEventBase* event)
{
    // The kind must be checked before the downcast below, which has no check of its own.
    if (!event || event->GetKind() != kTimedEventValue)
        return nullptr;
    return GetScriptMidi(static_cast<const CTimedEventValue*>(event)->m_value);
}
