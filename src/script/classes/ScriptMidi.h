#pragma once
// The script class "Midi": one MIDI message (a channel message or a SysEx block) that scripts
// build from words or numbers, read, change and send through Midi connectors.

#include "script/RubyThreadEvent.h"

class CMidiMessage;

// Defines the class. Interpreter thread, once.
void DefineScriptMidiClass();
// The message of a Midi object; null for any other value. Reads only the object's header, so
// it may be asked from any thread while the value is kept alive.
const CMidiMessage* GetScriptMidi(ScriptValue value);
