/*
 * Connects components to the engine's MIDI devices by index, with two templates that serve inputs
 * and outputs alike through their Side class. The list component copies the device names once and
 * follows changes of the free flags. The select component claims one device at a time: Select and
 * Deselect change the claim, store the outcome in m_selectedIndex and then trigger the outputs.
 * Both listen to the engine while attached, and a detached select component gives its device up
 * until it is attached again. The concrete classes add the input and output numbers and carry the
 * messages.
 */
#include "streams/midi/InstMidiDevices.h"

#include "engine/AudioEngineLock.h"
#include "engine/MidiMessage.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "streams/midi/QueueMidi.h"

namespace
{

// Files of these versions hold three numbers for the single-device components.
constexpr int kFirstVersionWithSelectData = 13;
constexpr int kLastVersionWithSelectData = 146;
constexpr int kSkippedSelectValues = 3;

} // namespace

// Device lists ---------------------------------------------------------------------------------

template <class Side>
CInstMidiDeviceList<Side>::CInstMidiDeviceList(int16_t typeId, CInstCustom* parent,
                                               platform::PointF position)
    : CInst(typeId, parent, position), Side::Listener(GetSynth())
{
    if (CSynth* engine = GetSynth())
    {
        m_names = Side::Names(*engine);
        m_free.resize(size_t(Side::Count(*engine)));
        for (size_t i = 0; i < m_free.size(); ++i)
            m_free[i] = Side::IsFree(*engine, int32_t(i)) ? 1 : 0;
    }
    // Registered once names and flags are filled in, so a notice of changed claims finds complete
    // lists to compare with.
    Side::Listener::Register();
    AddToModuleAttachList();
    RegisterForUpdateAfterLoad();
}

template <class Side> CInstMidiDeviceList<Side>::~CInstMidiDeviceList()
{
    Side::Listener::Unregister();
    RemoveFromModuleAttachList();
}

template <class Side> void CInstMidiDeviceList<Side>::Detach()
{
    CInst::Detach();
    Side::Listener::Unregister();
    RemoveFromModuleAttachList();
}

template <class Side> void CInstMidiDeviceList<Side>::Attach()
{
    CInst::Attach();
    Side::Listener::Register();
    AddToModuleAttachList();
}

template <class Side> void CInstMidiDeviceList<Side>::OnDetach()
{
    Side::Listener::Unregister();
}

template <class Side> void CInstMidiDeviceList<Side>::OnAttach()
{
    Side::Listener::Register();
}

template <class Side> void CInstMidiDeviceList<Side>::UpdateOutputs()
{
    const int32_t passId = NewPassId();
    for (int output = 0; output < 3; ++output)
        GetOutput(output)->L2R_TriggerId(passId);
}

// The count is asked of the engine at each request, and is 0 without one.
template <class Side> int32_t CInstMidiDeviceList<Side>::R2L_GetInt(int32_t, int)
{
    CSynth* engine = GetSynth();
    return engine ? Side::Count(*engine) : 0;
}

template <class Side>
CInst::IntArray* CInstMidiDeviceList<Side>::R2L_GetIntArray(int32_t, int index)
{
    // The answer goes through m_freeAnswers and not as the address of m_free, whose contents
    // another thread may swap while a receiver still reads them.
    return index == 2 ? m_freeAnswers.Answer(GetSynth(), m_free) : nullptr;
}

template <class Side>
CInst::StringArray* CInstMidiDeviceList<Side>::R2L_GetStringArray(int32_t, int index)
{
    // The names do not change after construction, so their own address can be handed out.
    return index == 1 ? &m_names : nullptr;
}

template <class Side> void CInstMidiDeviceList<Side>::RefreshFreeFlags()
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    // Read outside, then put in place under the audio mutex, which requests take too.
    IntArray flags(size_t(Side::Count(*engine)));
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = Side::IsFree(*engine, int32_t(i)) ? 1 : 0;
    bool changed = false;
    {
        AudioEngineGuard lock;
        changed = flags != m_free;
        if (changed)
            m_free.swap(flags);
    }
    // Fired after the guard has ended, so this method does not hold the audio mutex while
    // receivers run. Equal flags cause no trigger.
    if (changed)
        GetOutput(2)->L2R_TriggerId(NewPassId());
}

// The member templates are defined in this source file, so other files can link only against the
// sides instantiated here.
template class CInstMidiDeviceList<MidiInputSide>;
template class CInstMidiDeviceList<MidiOutputSide>;

// One device by index --------------------------------------------------------------------------

template <class Side>
CInstMidiDeviceSelect<Side>::CInstMidiDeviceSelect(int16_t typeId, CInstCustom* parent,
                                                   platform::PointF position, int indexInput,
                                                   int indexOutput)
    : CInst(typeId, parent, position), Side::Listener(GetSynth()), m_indexInput(indexInput),
      m_indexOutput(indexOutput)
{
    Select(-1);
    Side::Listener::Register();
    AddToModuleAttachList();
    RegisterForUpdateAfterLoad();
}

template <class Side> CInstMidiDeviceSelect<Side>::~CInstMidiDeviceSelect()
{
    // Listening ends before the device is released, so no notice reaches a component that is being
    // destroyed.
    Side::Listener::Unregister();
    if (CSynth* engine = GetSynth())
        Side::ReleaseAll(*engine, this);
    RemoveFromModuleAttachList();
}

template <class Side>
void CInstMidiDeviceSelect<Side>::Load(platform::Archive& archive, int version)
{
    // Both bounds are included: versions 13 and 146 read three numbers, 12 and 147 none. Reading
    // them keeps the archive in step for whatever follows.
    if (version < kFirstVersionWithSelectData || version > kLastVersionWithSelectData)
        return;
    for (int i = 0; i < kSkippedSelectValues; ++i)
    {
        int32_t skipped = 0;
        archive >> skipped;
    }
}

template <class Side> void CInstMidiDeviceSelect<Side>::Detach()
{
    CInst::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

template <class Side> void CInstMidiDeviceSelect<Side>::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

template <class Side> void CInstMidiDeviceSelect<Side>::OnDetach()
{
    Side::Listener::Unregister();
    if (CSynth* engine = GetSynth())
        Side::ReleaseAll(*engine, this);
}

template <class Side> void CInstMidiDeviceSelect<Side>::OnAttach()
{
    // OnDetach releases the device but leaves m_selectedIndex alone, so the same index can be
    // claimed again here. If that claim fails, the index becomes -1 and the failure output fires.
    Select(m_selectedIndex);
    Side::Listener::Register();
}

template <class Side> void CInstMidiDeviceSelect<Side>::UpdateOutputs()
{
    if (GetSynth())
        L2R_TriggerId(NewPassId(), m_indexInput);
}

template <class Side> int32_t CInstMidiDeviceSelect<Side>::R2L_GetInt(int32_t, int)
{
    return m_paintedIndex.Read(GetSynth(), [this] { return m_selectedIndex; });
}

template <class Side> void CInstMidiDeviceSelect<Side>::L2R_TriggerId(int32_t passId, int)
{
    CConnectorIn* input = GetInput(m_indexInput);
    // An input without links means no selection, which lets go of the device held so far.
    Select(input->HasLinks() ? input->GetInt(passId) : -1);
}

template <class Side> void CInstMidiDeviceSelect<Side>::Select(int32_t index)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    // Released before the range check, so an invalid index also ends the old claim. Choosing the
    // index already held gives it up and claims it anew.
    Side::ReleaseAll(*engine, this);
    const int32_t passId = NewPassId();
    // With 3 devices, 0 to 2 can be claimed; -1 or 3 just clears the selection, without firing the
    // failure output.
    if (index < 0 || index >= Side::Count(*engine))
    {
        m_selectedIndex = -1;
        GetOutput(m_indexOutput)->L2R_TriggerId(passId);
        return;
    }
    const bool claimed = Side::Claim(*engine, index, this);
    // Stored before the outputs fire, because a receiver may ask for the index during the trigger.
    m_selectedIndex = claimed ? index : -1;
    GetOutput(m_indexOutput)->L2R_TriggerId(passId);
    if (!claimed)
        GetOutput(m_indexOutput + 1)->L2R_TriggerId(passId);
}

template <class Side> void CInstMidiDeviceSelect<Side>::Deselect(int32_t index)
{
    CSynth* engine = GetSynth();
    // A release that reports false leaves the selection as it is and fires nothing, so a notice
    // about an index this component does not hold has no effect.
    if (!engine || !Side::Release(*engine, index, this))
        return;
    m_selectedIndex = -1;
    const int32_t passId = NewPassId();
    GetOutput(m_indexOutput)->L2R_TriggerId(passId);
    GetOutput(m_indexOutput + 1)->L2R_TriggerId(passId);
}

template class CInstMidiDeviceSelect<MidiInputSide>;
template class CInstMidiDeviceSelect<MidiOutputSide>;

// The index comes in on input 0 and goes out on output 1, which puts the failure trigger on output
// 2 and leaves output 0 to the messages.
CInstMidiInSelect::CInstMidiInSelect(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position, 0, 1)
{
}

void CInstMidiInSelect::OnMidiIn(const CMidiMessage& message)
{
    QueueMidiForOutput(*this, message);
}

// The index comes in on input 1 and goes out on output 0, so the failure trigger is output 1.
CInstMidiOutSelect::CInstMidiOutSelect(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position, 1, 0)
{
}

void CInstMidiOutSelect::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    if (CSynth* engine = GetSynth())
        engine->SendMidiOutput(m_selectedIndex, message);
}
