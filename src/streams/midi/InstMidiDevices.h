#pragma once
// The MIDI device components that work by index: lists of the engine's MIDI inputs and outputs
// (count, names, which are free), and components that claim one input or output chosen by
// index, passing the input's messages on or sending messages to the output.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "streams/midi/MidiComponentTexts.h"
#include "streams/midi/MidiDeviceSides.h"

#include <cstdint>
#include <string>
#include <vector>

// Outputs: 0 Int the number of devices, 1 StringArray the names, 2 IntArray the free flags.
template <class Side> class CInstMidiDeviceList : public CInst, public Side::Listener
{
public:
    CInstMidiDeviceList(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstMidiDeviceList() override;

    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    // Outputs 0, 1 and 2 fire with one fresh pass id.
    void UpdateOutputs() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

    // The claims changed: the flags follow and output 2 fires when one changed.
    void RefreshFreeFlags();

    // Set when made, then only read.
    StringArray m_names;
    // Owned by the holder of the audio mutex: a change of the claims, on any thread, reads the
    // flags outside and puts them in place under it; requests answer under it.
    IntArray m_free;
    CThreadAnswers<IntArray> m_freeAnswers;
};

class CInstMidiInDevices : public CInstWithTexts<CInstMidiDeviceList<MidiInputSide>, 22868, 22869>
{
public:
    static constexpr int16_t kTypeId = 514;
    CInstMidiInDevices(CInstCustom* parent, platform::PointF position)
        : CInstWithTexts(kTypeId, parent, position)
    {
    }
    void OnMidiInputsChanged() override { RefreshFreeFlags(); }
};

class CInstMidiOutDevices : public CInstWithTexts<CInstMidiDeviceList<MidiOutputSide>, 22877, 22878>
{
public:
    static constexpr int16_t kTypeId = 515;
    CInstMidiOutDevices(CInstCustom* parent, platform::PointF position)
        : CInstWithTexts(kTypeId, parent, position)
    {
    }
    void OnMidiOutputsChanged() override { RefreshFreeFlags(); }
};

// One device chosen by the index on an input. Outputs: the selected index (-1 for none) and a
// trigger when a claim failed or was lost.
template <class Side> class CInstMidiDeviceSelect : public CInst, public Side::Listener
{
public:
    CInstMidiDeviceSelect(int16_t typeId, CInstCustom* parent, platform::PointF position,
                          int indexInput, int indexOutput);
    ~CInstMidiDeviceSelect() override;

    // Files of versions 13 to 146 hold three numbers that are skipped.
    void Load(platform::Archive& archive, int version) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Any input: selects the index input's value (-1 while it has no link).
    void L2R_TriggerId(int32_t passId, int index) override;

    // Releases what this component holds, then claims the index: the index output fires, and
    // the failure output after it when the claim failed.
    void Select(int32_t index);
    // Gives the index up when this component holds it.
    void Deselect(int32_t index);

    // Changed under the audio mutex.
    int32_t m_selectedIndex = -1;

private:
    int m_indexInput;
    int m_indexOutput;
    CPaintKept<int32_t> m_paintedIndex;
};

class CInstMidiInSelect : public CInstWithTexts<CInstMidiDeviceSelect<MidiInputSide>, 23438, 23437>
{
public:
    static constexpr int16_t kTypeId = 512;
    CInstMidiInSelect(CInstCustom* parent, platform::PointF position);

    // Device thread: queued for output 0.
    void OnMidiIn(const CMidiMessage& message) override;
    void SelectMidiInput(int32_t index) override { Select(index); }
    void DeselectMidiInput(int32_t index) override { Deselect(index); }
    // The device could not be opened again after a load: given up, the failure output fires.
    void OnMidiInputLost(int32_t index) override { Deselect(index); }
};

class CInstMidiOutSelect
    : public CInstWithTexts<CInstMidiDeviceSelect<MidiOutputSide>, 23444, 23443>
{
public:
    static constexpr int16_t kTypeId = 513;
    CInstMidiOutSelect(CInstCustom* parent, platform::PointF position);

    // To the selected output; the engine ignores an index that is not open.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void SelectMidiOutput(int32_t index) override { Select(index); }
    void DeselectMidiOutput(int32_t index) override { Deselect(index); }
    void OnMidiOutputLost(int32_t index) override { Deselect(index); }
};
