#pragma once
// Option lists of the engine's MIDI inputs or outputs on the component's body: every ticked
// device is claimed; the messages of all ticked inputs go to one output, and messages reaching
// the output selector go to every ticked output.

#include "streams/devices/OptionSelector.h"
#include "streams/midi/MidiComponentTexts.h"
#include "streams/midi/MidiDeviceSides.h"

template <class Side>
class CInstMidiDeviceSelector : public CInstOptionSelector, public Side::Listener
{
public:
    CInstMidiDeviceSelector(int16_t typeId, CInstCustom* parent, platform::PointF position,
                            int32_t colourBase);
    ~CInstMidiDeviceSelector() override;

    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    // Claims the ticked devices anew; one that is no longer free stays unticked.
    void OnAttach() override;
    // Ticked only when the engine grants the claim.
    void SelectOption(int32_t index, bool byUser) override;
    void DeselectOption(int32_t index) override;
    // Enabled only while the device is free (a ticked option is drawn as selected).
    bool IsOptionDisabled(int32_t index) override;
    std::string GetEmptyText() override { return "<no devices>"; }

protected:
    void SelectDevice(int32_t index);
    void DeselectDevice(int32_t index);
};

class CInstMidiInputSelector
    : public CInstWithTexts<CInstMidiDeviceSelector<MidiInputSide>, 26353, 26354>
{
public:
    static constexpr int16_t kTypeId = 144;
    static constexpr int32_t kColourBase = 290;
    CInstMidiInputSelector(CInstCustom* parent, platform::PointF position);

    // Device thread: queued for output 0.
    void OnMidiIn(const CMidiMessage& message) override;
    void OnMidiInputsChanged() override { InvalidateOptions(); }
    void SelectMidiInput(int32_t index) override { SelectDevice(index); }
    void DeselectMidiInput(int32_t index) override { DeselectDevice(index); }
};

class CInstMidiOutputSelector
    : public CInstWithTexts<CInstMidiDeviceSelector<MidiOutputSide>, 26357, 26358>
{
public:
    static constexpr int16_t kTypeId = 330;
    static constexpr int32_t kColourBase = 300;
    CInstMidiOutputSelector(CInstCustom* parent, platform::PointF position);

    // To the selected output (single mode) or every ticked one in ascending order.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void OnMidiOutputsChanged() override { InvalidateOptions(); }
    void SelectMidiOutput(int32_t index) override { SelectDevice(index); }
    void DeselectMidiOutput(int32_t index) override { DeselectDevice(index); }
};
