/*
 * Keeps the ticks of a device list in step with the claims held on the engine's MIDI devices. The
 * template does this for inputs and outputs alike, with Side supplying the engine calls. A tick is
 * set only after a successful claim, and clearing it through DeselectOption gives the claim back.
 * Attaching claims first and registers the listener last; detaching unregisters first and then
 * releases.
 */
#include "streams/midi/InstMidiSelectors.h"

#include "engine/MidiMessage.h"
#include "streams/midi/QueueMidi.h"

template <class Side>
CInstMidiDeviceSelector<Side>::CInstMidiDeviceSelector(int16_t typeId, CInstCustom* parent,
                                                       platform::PointF position,
                                                       int32_t colourBase)
    : CInstOptionSelector(typeId, parent, position), Side::Listener(GetSynth())
{
    m_colourBase = colourBase;
    m_singleSelection = false;
    if (CSynth* engine = GetSynth())
        SetOptions(Side::Names(*engine));
    OnAttach();
    AddToModuleAttachList();
}

template <class Side> CInstMidiDeviceSelector<Side>::~CInstMidiDeviceSelector()
{
    // Repeats the steps of OnDetach, since the component can be destroyed while still attached.
    Side::Listener::Unregister();
    if (CSynth* engine = GetSynth())
        Side::ReleaseAll(*engine, this);
    RemoveFromModuleAttachList();
}

template <class Side> void CInstMidiDeviceSelector<Side>::Detach()
{
    CInstOptionSelector::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

template <class Side> void CInstMidiDeviceSelector<Side>::Attach()
{
    CInstOptionSelector::Attach();
    OnAttach();
    AddToModuleAttachList();
}

template <class Side> void CInstMidiDeviceSelector<Side>::OnDetach()
{
    Side::Listener::Unregister();
    if (CSynth* engine = GetSynth())
        Side::ReleaseAll(*engine, this);
}

template <class Side> void CInstMidiDeviceSelector<Side>::OnAttach()
{
    // Each selected device is claimed again: the selections a claim refuses stay cleared.
    std::vector<int32_t> selected;
    // The indices are copied first because the loop below changes the selection that
    // ForEachSelected walks.
    ForEachSelected([&](int32_t index) { selected.push_back(index); });
    for (int32_t index : selected)
    {
        // The base version clears the tick without a Release. ToggleOption then finds the option
        // unticked and tries to select it.
        CInstOptionSelector::DeselectOption(index);
        ToggleOption(index);
    }
    Side::Listener::Register();
}

template <class Side> void CInstMidiDeviceSelector<Side>::SelectOption(int32_t index, bool byUser)
{
    CSynth* engine = GetSynth();
    // Without an engine, or when the claim is refused, the option stays unticked.
    if (engine && Side::Claim(*engine, index, this))
        CInstOptionSelector::SelectOption(index, byUser);
}

template <class Side> void CInstMidiDeviceSelector<Side>::DeselectOption(int32_t index)
{
    // The tick goes first and the claim after it. Without an engine only the tick is cleared.
    CInstOptionSelector::DeselectOption(index);
    if (CSynth* engine = GetSynth())
        Side::Release(*engine, index, this);
}

template <class Side> bool CInstMidiDeviceSelector<Side>::IsOptionDisabled(int32_t index)
{
    CSynth* engine = GetSynth();
    return !(engine && Side::IsFree(*engine, index));
}

template <class Side> void CInstMidiDeviceSelector<Side>::SelectDevice(int32_t index)
{
    // A device that is already ticked is not claimed a second time, and one that is not free is
    // not tried.
    if (!IsSelected(index) && !IsOptionDisabled(index))
        SelectOption(index, true);
}

template <class Side> void CInstMidiDeviceSelector<Side>::DeselectDevice(int32_t index)
{
    if (IsSelected(index))
        DeselectOption(index);
}

// The member definitions live in this source file, so other files can link only against the sides
// instantiated here. A new side needs its own line.
template class CInstMidiDeviceSelector<MidiInputSide>;
template class CInstMidiDeviceSelector<MidiOutputSide>;

CInstMidiInputSelector::CInstMidiInputSelector(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position, kColourBase)
{
}

void CInstMidiInputSelector::OnMidiIn(const CMidiMessage& message)
{
    QueueMidiForOutput(*this, message);
}

CInstMidiOutputSelector::CInstMidiOutputSelector(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position, kColourBase)
{
    m_roundedRight = false;
}

void CInstMidiOutputSelector::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    // Single mode sends to one index. Otherwise the message is sent once per tick, so with no
    // device ticked it goes nowhere.
    if (m_singleSelection)
    {
        engine->SendMidiOutput(GetSelectedIndex(), message);
        return;
    }
    ForEachSelected([&](int32_t index) { engine->SendMidiOutput(index, message); });
}
