#pragma once
// The host MIDI components: the input passes the host's MIDI on as timed events, so that each
// message leaves its output at its sample on the audio thread; the output hands the MIDI that
// reaches it to the plug-in for the host.

#include "graph/Inst.h"

class CMidiMessage;

class CInstMidiVstInput : public CInst
{
public:
    static constexpr int16_t kTypeId = 6;
    static constexpr int32_t kNameTextId = 23434;
    static constexpr int32_t kHelpTextId = 23433;

    // With an engine that has no host MIDI input yet, the engine records this one.
    CInstMidiVstInput(CInstCustom* parent, platform::PointF position);
    // The engine forgets it.
    ~CInstMidiVstInput() override;

    // Queues the message for the first output at the engine's current time.
    void ReceiveHostMidi(const CMidiMessage& message);

    std::string GetName() override;
    std::string GetHelpText() override;
};

class CInstMidiVstOutput : public CInst
{
public:
    static constexpr int16_t kTypeId = 331;
    static constexpr int32_t kNameTextId = 23436;
    static constexpr int32_t kHelpTextId = 23435;

    // With an engine that has no host MIDI output yet, the engine records this one.
    CInstMidiVstOutput(CInstCustom* parent, platform::PointF position);
    ~CInstMidiVstOutput() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Hands the message to the plug-in for the host.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
};
