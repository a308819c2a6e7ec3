#pragma once
// Streams driven by MIDI messages at the Midi input: channel aftertouch, pitch bend and one
// controller, each on any channel. A matching message writes the scaled value into the four
// lanes of the component's value cell; the code copies the cell into the output every sample,
// so a message changes the stream from the next sample on.

#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamMidiBase : public CInstStreamPrimitive
{
public:
    CInstStreamMidiBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The value the code copies now (lane 0 of the cell).
    float GetCellValue() const;

protected:
    // Writes the value into all four lanes; each lane is one relaxed store, so the code never
    // reads half a lane.
    void SetCell(float value);

private:
    alignas(16) float m_cell[4] = {};
};

// Channel aftertouch: the pressure / 127.
class CInstStreamMidiAftertouch final : public CInstStreamMidiBase
{
public:
    static constexpr int16_t kTypeId = 1187;
    using CInstStreamMidiBase::CInstStreamMidiBase;
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
};

// Pitch bend: the 14-bit value x 2^-13 - 1, from -1 to 8191/8192.
class CInstStreamMidiPitchBend final : public CInstStreamMidiBase
{
public:
    static constexpr int16_t kTypeId = 1188;
    using CInstStreamMidiBase::CInstStreamMidiBase;
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
};

// One controller, scaled from 0..127 to minimum..maximum (inputs 1 to 3). Until its first
// message the stream is the initial value of input 4; after it, the last controller value,
// scaled again whenever the minimum or maximum changes.
class CInstStreamMidiCC final : public CInstStreamMidiBase
{
public:
    static constexpr int16_t kTypeId = 1186;
    CInstStreamMidiCC(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void UpdateOutputs() override;

private:
    // Re-reads input index; an input without links gives the controller 0, minimum 0,
    // maximum 1 and initial value 0.
    void ReadInput(int32_t passId, int index);
    // The cell from the initial value or the last controller value.
    void UpdateValue();
    float Scaled(float value) const;

    int32_t m_controller = 0;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    float m_initialValue = 0.0f;
    float m_lastValue = 0.0f;
    bool m_noMessageYet = true;
};
