/*
 * Turns MIDI messages into values that downstream components pull. The kind of a message is tested
 * twice: OnMidiMessage hands only the wanted kinds to the base for deferral, and L2R_MidiEvent
 * tests again because an upstream component can pass it a message directly. L2R_MidiEvent stores
 * the new state before it fires an output, so a component that answers the trigger through
 * R2L_GetInt or R2L_GetFloat reads the new value, not the previous one.
 */
#include "streams/midi/InstMidiReaders.h"

#include "engine/MidiMessage.h"
#include "engine/MidiStatus.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/ProcessState.h"
#include "streams/PolySoundProcess.h"

#include <algorithm>

namespace
{

constexpr int kPitchTableSize = 128;
// Half the sample rate without an engine.
constexpr float kNoEngineNyquist = 22050.0f;

// Passes the message on to the deferral of the base when it is of the kind.
void DeferIf(CInst& component, bool wanted, const CMidiMessage& message, int32_t code)
{
    // The qualified call skips the component's own override. A plain virtual call would land in
    // the OnMidiMessage that called DeferIf and recurse without end.
    if (wanted)
        component.CInst::OnMidiMessage(message, code);
}

// Fires outputs 0 to count - 1 in ascending order with one shared pass id, so the caller must have
// stored its state first.
void FireOutputs(CInst& component, int32_t passId, int count)
{
    for (int output = 0; output < count; ++output)
        component.GetOutput(output)->L2R_TriggerId(passId);
}

} // namespace

bool IsSysExOrMeta(const CMidiMessage& message)
{
    // The length test keeps a lone 0xFF byte, which is a system reset in MIDI, from counting as a
    // meta event.
    return message.IsSysEx() || (message.m_length >= 2 && message.GetByte(0) == 0xFF);
}

// Channel pressure -----------------------------------------------------------------------------

CInstMidiAftertouch::CInstMidiAftertouch(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiAftertouch::OnMidiMessage(const CMidiMessage& message, int32_t code)
{
    DeferIf(*this, message.GetType() == kMidiChannelPressure, message, code);
}

int32_t CInstMidiAftertouch::R2L_GetInt(int32_t, int)
{
    // The output index is ignored. The member is read inside the callable, so it is touched only
    // when Read runs it.
    return m_paintedValue.Read(GetSynth(), [this] { return m_value; });
}

float CInstMidiAftertouch::R2L_GetFloat(int32_t passId, int index)
{
    return float(R2L_GetInt(passId, index));
}

void CInstMidiAftertouch::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    // A repeated pressure fires nothing. As m_value starts at 0, a first message with pressure 0
    // is silent too.
    if (message.GetType() != kMidiChannelPressure || message.GetData1() == m_value)
        return;
    m_value = message.GetData1();
    GetOutput(0)->L2R_TriggerId(passId);
}

// Pitch bend -----------------------------------------------------------------------------------

CInstMidiPitchBend::CInstMidiPitchBend(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiPitchBend::OnInputUnlinked(int)
{
    // A plain assignment without a trigger: downstream components see the value when they next ask
    // for it.
    m_value = GetInput(0)->HasLinks() ? kCentre : 0;
}

void CInstMidiPitchBend::OnMidiMessage(const CMidiMessage& message, int32_t code)
{
    DeferIf(*this, message.GetType() == kMidiPitchBend, message, code);
}

int32_t CInstMidiPitchBend::R2L_GetInt(int32_t, int)
{
    return m_paintedValue.Read(GetSynth(), [this] { return m_value; });
}

float CInstMidiPitchBend::R2L_GetFloat(int32_t passId, int index)
{
    return float(R2L_GetInt(passId, index));
}

void CInstMidiPitchBend::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    if (message.GetType() != kMidiPitchBend)
        return;
    // Data 1 holds the low seven bits and data 2 the high seven. Bytes 0 and 64 give 0 + 128 * 64
    // = 8192, which is kCentre; bytes 127 and 127 give 16383.
    const int32_t value = message.GetData1() + 128 * message.GetData2();
    if (value == m_value)
        return;
    m_value = value;
    GetOutput(0)->L2R_TriggerId(passId);
}

// One controller -------------------------------------------------------------------------------

CInstMidiCC::CInstMidiCC(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
    // The controller number is not saved: a loaded reader takes it from its input.
    RegisterForUpdateAfterLoad();
}

void CInstMidiCC::UpdateOutputs()
{
    // Goes through the trigger of input 1, so loading and a live change set m_controller the same
    // way. Without a link the number stays as it is.
    if (GetInput(1)->HasLinks())
        L2R_TriggerId(NewPassId(), 1);
}

void CInstMidiCC::OnMidiMessage(const CMidiMessage& message, int32_t code)
{
    // The number is compared when the message arrives and again in L2R_MidiEvent. A message
    // deferred before m_controller changes is therefore dropped if it no longer fits.
    DeferIf(*this, message.GetType() == kMidiControlChange && message.GetData1() == m_controller,
            message, code);
}

int32_t CInstMidiCC::R2L_GetInt(int32_t, int)
{
    return m_paintedValue.Read(GetSynth(), [this] { return m_value; });
}

void CInstMidiCC::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 1)
        m_controller = GetInput(1)->GetInt(passId);
}

void CInstMidiCC::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    if (message.GetType() != kMidiControlChange || message.GetData1() != m_controller)
        return;
    // The redraws the value causes wait for their tick.
    CProcessFlagScope deferRedraws(platform::GetProcessState().hostEvent, true);
    // With the value at 0, two messages of value 64 fire output 0 once and output 1 twice. Output
    // 0 goes first, and both see the stored value.
    if (message.GetData2() != m_value)
    {
        m_value = message.GetData2();
        GetOutput(0)->L2R_TriggerId(NewPassId());
    }
    GetOutput(1)->L2R_TriggerId(NewPassId());
}

// Held notes -----------------------------------------------------------------------------------

CInstMidiNote::CInstMidiNote(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
    // Room for every note number, so that a note pressed never allocates on the audio thread.
    m_held.reserve(128);
}

void CInstMidiNote::OnMidiMessage(const CMidiMessage& message, int32_t code)
{
    const uint8_t kind = message.GetType();
    DeferIf(*this, kind == kMidiNoteOn || kind == kMidiNoteOff, message, code);
}

std::pair<int32_t, int32_t> CInstMidiNote::Held()
{
    // Note and count are taken as one pair in a single read, so the two belong to the same state.
    return m_paintedHeld.Read(GetSynth(),
                              [this] { return std::make_pair(m_note, int32_t(m_held.size())); });
}

float CInstMidiNote::Frequency(int32_t note)
{
    CSynth* engine = GetSynth();
    const float nyquist = engine ? engine->GetSampleRate() * 0.5f : kNoEngineNyquist;
    // A note is a data byte; one above 127 (a malformed message) takes the highest pitch.
    const int index = std::clamp(note, 0, kPitchTableSize - 1);
    // A table entry of 441 without an engine gives 441 / 22050 = 0.02.
    return GetPitchFrequencyTable()[index] / nyquist;
}

int32_t CInstMidiNote::R2L_GetInt(int32_t, int index)
{
    switch (index)
    {
    case 0:
        return Held().first;
    case 1:
        return Held().second;
    case 2:
        // The cast drops the fraction, so a pitch below half the sample rate reads as 0 here.
        // R2L_GetFloat keeps it.
        return int32_t(Frequency(Held().first));
    default:
        return 0;
    }
}

float CInstMidiNote::R2L_GetFloat(int32_t passId, int index)
{
    // Output 2 must not go through R2L_GetInt, which would truncate the frequency to a whole
    // number.
    return index == 2 ? Frequency(Held().first) : float(R2L_GetInt(passId, index));
}

void CInstMidiNote::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    const int32_t note = message.GetData1();
    // The held notes stay in the order they were pressed, without duplicates. Press 60, then 64:
    // releasing 64 makes 60 current again, while releasing 60 leaves 64 current.
    auto held = std::find(m_held.begin(), m_held.end(), note);
    if (message.IsNoteOn())
    {
        if (held != m_held.end())
            return;
        m_held.push_back(note);
        m_note = note;
    }
    else if (message.IsNoteOff())
    {
        if (held == m_held.end())
            return;
        m_held.erase(held);
        // After the last release m_note keeps its value, so output 0 still gives the last note
        // while output 1 gives 0.
        if (!m_held.empty())
            m_note = m_held.back();
    }
    else
        return;
    FireOutputs(*this, passId, 3);
}

// Split ----------------------------------------------------------------------------------------

CInstMidiSplit::CInstMidiSplit(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstMidiSplit::OnMidiMessage(const CMidiMessage& message, int32_t code)
{
    DeferIf(*this, !IsSysExOrMeta(message), message, code);
}

int32_t CInstMidiSplit::Value(int index) const
{
    switch (index)
    {
    case 0:
        return GetFields().kind;
    case 1:
        return GetFields().channel;
    case 2:
        return GetFields().data1;
    case 3:
        return GetFields().data2;
    default:
        return 0;
    }
}

int32_t CInstMidiSplit::R2L_GetInt(int32_t, int index)
{
    return Value(index);
}

float CInstMidiSplit::R2L_GetFloat(int32_t, int index)
{
    return float(Value(index));
}

void CInstMidiSplit::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    if (IsSysExOrMeta(message))
        return;
    Fields fields;
    fields.kind = message.GetType();
    // From 0xF0 on, the status byte carries no channel, so channel and data bytes keep the 0 of a
    // fresh Fields.
    if (fields.kind < 0xF0)
    {
        fields.channel = int16_t(message.GetChannel() + 1);
        fields.data1 = int16_t(message.GetData1());
        fields.data2 = int16_t(message.GetData2());
    }
    // The struct is replaced in one store, never field by field, so a reader on another thread
    // cannot mix two messages. Relaxed order is enough for that, as the fields are all a reader
    // takes from it.
    m_fields.store(fields, std::memory_order_relaxed);
    // Output 4 has no value of its own (Value returns 0 for it). It fires last, after the four
    // fields have been announced.
    FireOutputs(*this, passId, 5);
}
