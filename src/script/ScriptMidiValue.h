#pragma once
// What the component graph asks of script values carried by timed events.

class CMidiMessage;
class CTimedEventBase;

// The MIDI message wrapped by the script value of a value event (kind 21) when the value is an
// object of the script class "Midi"; null for any other event or value.
const CMidiMessage* GetScriptMidiMessage(const CTimedEventBase* event);
