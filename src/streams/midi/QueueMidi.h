#pragma once
// MIDI handed from another thread (a device, the host) into the schematic.

class CInst;
class CMidiMessage;

// Queues a copy of the message for the component's output 0 at the engine's current time plus
// delay seconds, so that the scheduler delivers it on the audio thread (or its timer thread
// while audio is idle). Nothing without an engine.
void QueueMidiForOutput(CInst& component, const CMidiMessage& message, double delay = 0.0);
