#pragma once
// SysEx messages as hexadecimal text: one component shows every SysEx message that arrives,
// the other sends the SysEx message a text describes.

#include "graph/Inst.h"
#include "streams/midi/MidiComponentTexts.h"

#include <string>

class CInstMidiSysexToString : public CInstWithTexts<CInst, 25614, 25613>
{
public:
    static constexpr int16_t kTypeId = 505;
    CInstMidiSysexToString(CInstCustom* parent, platform::PointF position);

    bool IsMidiDeferred() override { return true; }
    // SysEx messages only (0xF0 or 0xF7 first).
    void OnMidiMessage(const CMidiMessage& message, int32_t code) override;
    // The text, for any output.
    std::string R2L_GetString(int32_t passId, int index) override;
    // A SysEx message becomes the text ("%02X" per byte) and output 1 fires with a fresh pass
    // id.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    std::string m_text;
};

class CInstMidiStringToSysex : public CInstWithTexts<CInst, 25582, 25581>
{
public:
    static constexpr int16_t kTypeId = 506;
    CInstMidiStringToSysex(CInstCustom* parent, platform::PointF position);

    // Input 1: the message of input 0's text goes out on output 0 with a fresh pass id when it
    // is SysEx.
    void L2R_TriggerId(int32_t passId, int index) override;
};
