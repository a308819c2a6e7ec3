/*
 * Turns incoming MIDI messages into stream values by way of a cell of four equal floats that the
 * generated code copies to its output. The base class picks the code by type id and binds the
 * cell's address; the derived classes filter messages, scale the data and call SetCell. The
 * controller class also remembers its last raw value, so that a changed range can be applied
 * without waiting for another message.
 */
#include "streams/primitives/InstStreamMidi.h"

#include "asm/CompiledCode.h"
#include "engine/MidiMessage.h"
#include "engine/MidiStatus.h"
#include "graph/ConnectorIn.h"

#include <atomic>
#include <cstdint>

namespace
{

// The cell's address is loaded into a register in 64-bit code: a 32-bit field cannot hold it.
StreamPrimitiveCode MakeCellCopyCode(const char* key, unsigned nameTextId, unsigned helpTextId)
{
    return RegisterStreamCode(MakeStreamCode(
        key, "__const p_address;movaps xmm0,[p_address];movaps out0,xmm0;",
        "mov rax,p_address;movaps xmm0,[rax];movaps out0,xmm0;", nameTextId, helpTextId));
}

const StreamPrimitiveCode kAftertouchCode =
    MakeCellCopyCode("CInstStreamMidiAftertouch", 25122, 25123);
const StreamPrimitiveCode kPitchBendCode =
    MakeCellCopyCode("CInstStreamMidiPitchBend", 23414, 23415);
const StreamPrimitiveCode kControllerCode = MakeCellCopyCode("CInstStreamMidiCC", 23380, 23381);

// Runs inside the base constructor, so it depends on the type id that is passed in and not on the
// derived class. Any id other than the first two gets the controller code.
const StreamPrimitiveCode& CodeOfType(int16_t typeCode)
{
    switch (typeCode)
    {
    case CInstStreamMidiAftertouch::kTypeId:
        return kAftertouchCode;
    case CInstStreamMidiPitchBend::kTypeId:
        return kPitchBendCode;
    default:
        return kControllerCode;
    }
}

} // namespace

CInstStreamMidiBase::CInstStreamMidiBase(int16_t typeCode, CInstCustom* parent,
                                         platform::PointF position)
    : CInstStreamPrimitive(typeCode, parent, position, CodeOfType(typeCode))
{
    // The code refers to the cell by address, so it must not run after this object is gone.
    if (m_code)
        m_code->BindSymbol("p_address", uint64_t(reinterpret_cast<uintptr_t>(m_cell)));
}

float CInstStreamMidiBase::GetCellValue() const
{
    return std::atomic_ref<const float>(m_cell[0]).load(std::memory_order_relaxed);
}

void CInstStreamMidiBase::SetCell(float value)
{
    for (float& lane : m_cell)
        std::atomic_ref<float>(lane).store(value, std::memory_order_relaxed);
}

// A pressure of 127 gives 1.0 and 64 gives about 0.504; other message types leave the cell as it
// is.
void CInstStreamMidiAftertouch::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    if (message.GetType() == kMidiChannelPressure)
        SetCell(float(message.GetData1()) / 127.0f);
}

void CInstStreamMidiPitchBend::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    if (message.GetType() != kMidiPitchBend)
        return;
    // The first data byte holds the low seven bits and the second the high seven. The centre,
    // bytes 0 and 64, makes 64 x 128 = 8192 and so exactly 0.
    const int bend = message.GetData1() | (message.GetData2() << 7);
    SetCell(float(bend) * (1.0f / 8192.0f) - 1.0f);
}

CInstStreamMidiCC::CInstStreamMidiCC(int16_t typeCode, CInstCustom* parent,
                                     platform::PointF position)
    : CInstStreamMidiBase(typeCode, parent, position)
{
    SetCell(m_initialValue);
    RegisterForUpdateAfterLoad();
}

void CInstStreamMidiCC::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    if (message.GetType() != kMidiControlChange || message.GetData1() != m_controller)
        return;
    // Stored unscaled, because UpdateValue has to scale it again when the minimum or maximum
    // changes.
    m_lastValue = float(message.GetData2());
    m_noMessageYet = false;
    SetCell(Scaled(m_lastValue));
}

void CInstStreamMidiCC::L2R_TriggerId(int32_t passId, int index)
{
    if (index < 1 || index > 4)
        return;
    ReadInput(passId, index);
    // A new controller number takes effect with the next message; the cell stays.
    if (index != 1)
        UpdateValue();
}

// Reads all four inputs before the cell is written, so no value is scaled with half of a new
// range. A controller value already received survives this.
void CInstStreamMidiCC::UpdateOutputs()
{
    const int32_t passId = NewPassId();
    for (int index = 1; index <= 4; ++index)
        ReadInput(passId, index);
    UpdateValue();
}

void CInstStreamMidiCC::ReadInput(int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    // The link is tested as well as the pointer, so an unlinked maximum becomes 1 here, whatever
    // the connector itself would return.
    const bool linked = input != nullptr && input->HasLinks();
    switch (index)
    {
    case 1:
        m_controller = linked ? input->GetInt(passId) : 0;
        break;
    case 2:
        m_minimum = linked ? input->GetFloat(passId) : 0.0f;
        break;
    case 3:
        m_maximum = linked ? input->GetFloat(passId) : 1.0f;
        break;
    case 4:
        m_initialValue = linked ? input->GetFloat(passId) : 0.0f;
        break;
    }
}

void CInstStreamMidiCC::UpdateValue()
{
    SetCell(m_noMessageYet ? m_initialValue : Scaled(m_lastValue));
}

// With a range of -1 to 1, a value of 127 gives 1 and 64 gives about 0.008. A minimum above the
// maximum turns the direction round: from 1 to 0, a value of 127 gives 0.
float CInstStreamMidiCC::Scaled(float value) const
{
    return (m_maximum - m_minimum) * value / 127.0f + m_minimum;
}
