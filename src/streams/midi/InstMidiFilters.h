#pragma once
// Components that pass or drop MIDI messages: the note messages of one note number, and the
// messages of one channel.

#include "graph/Inst.h"
#include "streams/midi/MidiComponentTexts.h"

class CInstMidiNoteEqual : public CInstWithTexts<CInst, 23814, 23813>
{
public:
    static constexpr int16_t kTypeId = 212;
    CInstMidiNoteEqual(CInstCustom* parent, platform::PointF position);

    // A note-on or note-off of the note of input 1 is queued for output 0 at the engine's
    // current time; everything else is dropped. Nothing without an engine.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
};

class CInstMidiChannelFilter : public CInstWithTexts<CInst, 23419, 23418>
{
public:
    static constexpr int16_t kTypeId = 367;
    CInstMidiChannelFilter(CInstCustom* parent, platform::PointF position);

    // System messages pass; another message (an empty one counts as channel 1) passes when its
    // channel is input 1's (from 1).
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
};
