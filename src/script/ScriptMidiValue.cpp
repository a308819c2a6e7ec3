#include "script/ScriptMidiValue.h"

// Script values come into being with the interpreter; until an event can carry one, no event
// wraps a MIDI message.
const CMidiMessage* GetScriptMidiMessage(const CTimedEventBase*)
{
    return nullptr;
}
