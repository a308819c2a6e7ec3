#pragma once
// Components that build MIDI messages from values: one message from kind, channel and data
// bytes, and a note of a given length whose note-off the engine's scheduler sends.

#include "graph/Inst.h"
#include "streams/midi/MidiComponentTexts.h"

#include <cstdint>

class CInstMidiEvent : public CInstWithTexts<CInst, 23420, 23421>
{
public:
    static constexpr int16_t kTypeId = 199;
    CInstMidiEvent(CInstCustom* parent, platform::PointF position);

    bool IsInputLinked(int) override { return false; }
    // Input 4: the message of inputs 0 to 3 (kind, channel from 1, data 1, data 2) goes out on
    // output 0 with the pass id; a kind below 0x80 sends an empty message.
    void L2R_TriggerId(int32_t passId, int index) override;
};

class CInstMidiNoteEvent : public CInstWithTexts<CInst, 23816, 23815>
{
public:
    static constexpr int16_t kTypeId = 263;
    CInstMidiNoteEvent(CInstCustom* parent, platform::PointF position);
    // Note-offs still due are not sent.
    ~CInstMidiNoteEvent() override;

    // Reads inputs 0 to 3.
    void UpdateOutputs() override;
    // Inputs 0 to 3 are read (channel from 1, note, velocity, length in ms; a negative length
    // counts as 0); input 4 sends the note-on at once and queues the note-off with velocity 0
    // for the engine's time once the length has passed. Notes may overlap.
    void L2R_TriggerId(int32_t passId, int index) override;

    uint8_t m_channel = 0;
    uint8_t m_note = 64;
    uint8_t m_velocity = 127;
    int32_t m_length = 500;

private:
    void ReadInput(int index);
    void StartNote();
};
