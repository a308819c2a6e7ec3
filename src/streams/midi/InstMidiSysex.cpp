/*
 * Converts between SysEx messages and hexadecimal text. In one direction an arriving message is
 * stored as text and announced, to be pulled as a string; in the other a trigger reads the text
 * and sends it as a message.
 */
#include "streams/midi/InstMidiSysex.h"

#include "engine/MidiMessage.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

CInstMidiSysexToString::CInstMidiSysexToString(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiSysexToString::OnMidiMessage(const CMidiMessage& message, int32_t code)
{
    if (message.IsSysEx())
        CInst::OnMidiMessage(message, code);
}

std::string CInstMidiSysexToString::R2L_GetString(int32_t, int)
{
    return m_text;
}

void CInstMidiSysexToString::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    if (!message.IsSysEx())
        return;
    // Stored before the trigger, so a component that reads the text in response gets this message.
    m_text = message.ToHexString();
    GetOutput(1)->L2R_TriggerId(NewPassId());
}

CInstMidiStringToSysex::CInstMidiStringToSysex(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiStringToSysex::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1)
        return;
    const CMidiMessage message = CMidiMessage::FromHexString(GetInput(0)->GetString(passId));
    // Text that does not yield a SysEx message sends nothing.
    if (message.IsSysEx())
        GetOutput(0)->L2R_MidiEvent(NewPassId(), message);
}
