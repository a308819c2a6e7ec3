/*
 * Lets a schematic list, select and name audio devices. The device names live in one shared list,
 * keyed by which device components an engine has; CDeviceNamesUser compares the keys and either
 * lists at once or asks for a later listing that calls its component back. The components fire
 * their outputs when something changed, and the R2L methods answer from the shared lists or the
 * engine's selectors. Selection by index relies on the DirectSound entries standing before the
 * ASIO ones, so the listing, Select and R2L_GetInt must keep the same order.
 */
#include "streams/devices/InstAudioDevicePrimitives.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/RequestLock.h"
#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/StringTable.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/DeviceStreamSupport.h"
#include "streams/devices/DirectSound.h"
#include "streams/devices/OptionSelector.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr int32_t kAsioKey = 1;
constexpr int32_t kDirectSoundKey = 2;

// The key is a set of bits: an engine with an ASIO input and a DirectSound output gets 1 | 2 = 3,
// one with neither gets 0. A DirectSound input does not count, because only outputs are listed.
int32_t AudioDeviceKey(const CSynth& engine)
{
    const bool asio = engine.m_asioInput || engine.m_asioOutput;
    return (asio ? kAsioKey : 0) | (engine.m_directSoundOutput ? kDirectSoundKey : 0);
}

DeviceNames ListAudioDevices(int32_t key)
{
    DeviceNames names;
    names.key = key;
    if (key & kDirectSoundKey)
    {
        std::vector<int32_t> indices;
        ListDirectSoundOutputs(names.names, indices);
        // Counted before the ASIO names join the same array; this number is the border that Select
        // and R2L_GetInt use to tell the two kinds apart.
        names.directSoundCount = int32_t(names.names.size());
    }
    if (key & kAsioKey)
        FillAsioDriverNames(names.names);
    return names;
}

// Made with an empty list and never freed.
CPublishedValue<CInst::StringArray>& NewPublishedList()
{
    // Starting with an empty list rather than null lets readers use the result before the first
    // rebuild.
    auto* list = new CPublishedValue<CInst::StringArray>;
    list->Set(std::make_shared<CInst::StringArray>());
    return *list;
}

CInstOptionSelector* SelectorOf(IAsioInputComponent* component)
{
    return component ? component->GetSelector() : nullptr;
}

CInstOptionSelector* SelectorOf(IAsioOutputComponent* component)
{
    return component ? component->GetSelector() : nullptr;
}

CInstOptionSelector* SelectorOf(IDirectSoundOutputComponent* component)
{
    return component ? component->GetSelector() : nullptr;
}

bool HasSelection(CInstOptionSelector* selector)
{
    return selector && selector->GetSelectedIndex() >= 0;
}

void TriggerOutputs(CInst& component)
{
    const int32_t passId = component.NewPassId();
    // All outputs fire under one pass id. The loop walks a copy of the list, so a trigger that
    // changes the component's connectors cannot upset it.
    for (CConnectorOut* output : std::vector<CConnectorOut*>(component.GetOutputs()))
        output->L2R_TriggerId(passId);
}

// The stereo names of the DirectSound device, when it is among the listed ones.
bool AddStereoNames(int32_t device, bool input, std::vector<std::string>& names)
{
    if (device < 0)
        return false;
    std::vector<std::string> listed;
    std::vector<int32_t> indices;
    if (input)
        ListDirectSoundInputs(listed, indices);
    else
        ListDirectSoundOutputs(listed, indices);
    // The two lists run in parallel, and a device number is not a position: with indices {3, 5},
    // device 5 is found at position 1 and takes listed[1].
    const auto found = std::find(indices.begin(), indices.end(), device);
    if (found == indices.end())
        return false;
    const std::string& name = listed[size_t(found - indices.begin())];
    names.push_back(platform::Format("%s - Left", name.c_str()));
    names.push_back(platform::Format("%s - Right", name.c_str()));
    return true;
}

} // namespace

CDeviceNameList::CDeviceNameList(KeyOf keyOf, Lister lister) : m_keyOf(keyOf), m_lister(lister)
{
    Reset();
}

DeviceNames& CDeviceNameList::Read()
{
    return *m_names.Read();
}

std::shared_ptr<DeviceNames> CDeviceNameList::Share()
{
    return m_names.Share();
}

std::shared_ptr<DeviceNames> CDeviceNameList::List(int32_t key) const
{
    const CSlowStep slow("device list");
    return std::make_shared<DeviceNames>(m_lister(key));
}

void CDeviceNameList::Put(std::shared_ptr<DeviceNames> names)
{
    m_names.Set(std::move(names));
}

void CDeviceNameList::Reset()
{
    Put(std::make_shared<DeviceNames>());
}

CDeviceNamesUser::CDeviceNamesUser(CInst& component, CDeviceNameList& list, int handOverIndex,
                                   std::function<void()> listed, Listing::DeliverIn in)
    : m_component(component), m_list(list), m_handOverIndex(handOverIndex),
      m_listed(std::move(listed)), m_listedOutsidePass(in == Listing::kGuiLock),
      m_listing(
          [&list](int32_t& key)
          {
              std::shared_ptr<DeviceNames> inPlace = list.Share();
              return inPlace->key == key ? inPlace : list.List(key);
          },
          [this](std::shared_ptr<DeviceNames>& names)
          {
              m_list.Put(std::move(names));
              m_listed();
          },
          in)
{
}

// Compares the engine's key with that of the shared list. On a match the caller goes on; otherwise
// a thread that may work slowly lists here and now, and any other caller gets false and is called
// back through m_listed. A caller that gets false must therefore leave its work to that callback.
bool CDeviceNamesUser::InPlace()
{
    CSynth* engine = m_component.GetSynth();
    if (engine == nullptr || IsPaintingFor(engine))
        return true;
    int32_t key = 0;
    {
        CRequestLock lock(engine);
        key = m_list.KeyOfEngine(*engine);
    }
    // True where waiting for the sound system holds up no one: the engine lets slow work run now,
    // or this is neither the audio thread nor a thread holding the audio mutex.
    const bool atOnce = SlowWorkRunsAtOnce(engine) ||
                        (!platform::IsAudioThread() && !GetAudioEngineMutex().IsHeldByThisThread());
    // Matching names are not enough for a component whose m_listed must run outside the pass:
    // inside a pass it still takes the request path below, and the listing then just returns the
    // list in place.
    if (key == m_list.Share()->key && (atOnce || !m_listedOutsidePass))
        return true;
    if (atOnce)
    {
        m_list.Put(m_list.List(key));
        return true;
    }
    // Without the GUI thread's state the ask is handed over first. The exchange lets only the
    // first of several asks through; if the hand-over fails, the flag drops again so that a later
    // ask can retry.
    if (HoldsGuiThreadState())
        m_listing.Request(key);
    else if (!m_handedOver.exchange(true) && !m_handOver.HandOver(m_component, m_handOverIndex))
        m_handedOver = false;
    return false;
}

void CDeviceNamesUser::OnHandedOver()
{
    // Cleared before InPlace runs, so an ask that comes during it can queue a new hand-over
    // instead of being swallowed.
    m_handedOver = false;
    // When InPlace returns false it has made a request, whose delivery calls m_listed.
    if (InPlace())
        m_listed();
}

CDeviceNameList& GetAudioDeviceNameList()
{
    static CDeviceNameList& list = *new CDeviceNameList(&AudioDeviceKey, &ListAudioDevices);
    return list;
}

void RebuildAudioChannelNames(CSynth* engine)
{
    auto inputs = std::make_shared<CInst::StringArray>();
    auto outputs = std::make_shared<CInst::StringArray>();
    if (engine != nullptr)
    {
        bool added = false;
        if (engine->m_directSoundOutput)
            added |= AddStereoNames(engine->m_directSoundOutput->GetSelectedDeviceIndex(), false,
                                    *outputs);
        if (engine->m_directSoundInput)
            added |=
                AddStereoNames(engine->m_directSoundInput->GetSelectedDeviceIndex(), true, *inputs);
        // ASIO channels are named only when neither DirectSound direction added names. One
        // DirectSound device is enough to skip them, and the list of the other direction may then
        // stay empty.
        if (!added)
        {
            if (HasSelection(SelectorOf(engine->m_asioOutput)))
                for (int32_t channel = 0; channel < GetAsioOutputCount(); ++channel)
                    outputs->push_back(GetAsioOutputName(channel));
            if (HasSelection(SelectorOf(engine->m_asioInput)))
                for (int32_t channel = 0; channel < GetAsioInputCount(); ++channel)
                    inputs->push_back(GetAsioInputName(channel));
        }
    }
    // Both lists are replaced even when nothing was found, so names of a device no longer selected
    // disappear; a null engine empties both.
    GetAudioInputChannelNames().Set(std::move(inputs));
    GetAudioOutputChannelNames().Set(std::move(outputs));
}

CPublishedValue<CInst::StringArray>& GetAudioInputChannelNames()
{
    static CPublishedValue<CInst::StringArray>& names = NewPublishedList();
    return names;
}

CPublishedValue<CInst::StringArray>& GetAudioOutputChannelNames()
{
    static CPublishedValue<CInst::StringArray>& names = NewPublishedList();
    return names;
}

void ResetAudioDeviceNames()
{
    GetAudioDeviceNameList().Reset();
    RebuildAudioChannelNames(nullptr);
}

CInstAudioDeviceListener::CInstAudioDeviceListener(int16_t typeId, CInstCustom* parent,
                                                   platform::PointF position)
    : CInst(typeId, parent, position), IAudioDeviceListener(GetSynth())
{
    IAudioDeviceListener::Register();
}

void CInstAudioDeviceListener::StopListening()
{
    // Reached from the destructor as well as from both detach paths, so it has to cope with a
    // component that has no engine.
    if (CSynth* engine = GetSynth())
        engine->RemoveAudioDeviceListener(this);
}

CInstAudioDeviceListener::~CInstAudioDeviceListener()
{
    StopListening();
}

void CInstAudioDeviceListener::Detach()
{
    CInst::Detach();
    StopListening();
}

void CInstAudioDeviceListener::Attach()
{
    CInst::Attach();
    IAudioDeviceListener::Register();
}

void CInstAudioDeviceListener::OnDetach()
{
    StopListening();
}

void CInstAudioDeviceListener::OnAttach()
{
    IAudioDeviceListener::Register();
}

// ASIO panel ------------------------------------------------------------------------------------

CInstASIOPanel::CInstASIOPanel(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
}

void CInstASIOPanel::L2R_TriggerId(int32_t, int)
{
    CSynth* engine = GetSynth();
    if (engine && engine->HasAsioDevice())
        ShowAsioControlPanel();
}

bool CInstASIOPanel::R2L_GetBoolean(int32_t, int)
{
    CSynth* engine = GetSynth();
    // The lambda runs through m_painted rather than directly, so a paint need not wait for the
    // audio mutex.
    return engine && m_painted.Read(engine, [engine] { return engine->HasAsioDevice(); });
}

void CInstASIOPanel::OnAudioChannelsChanged()
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

// Device list -----------------------------------------------------------------------------------

CInstAudioDevices::CInstAudioDevices(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position),
      m_names(*this, GetAudioDeviceNameList(), 0, [this] { TriggerOutputs(*this); })
{
    // The result is dropped on purpose: this only gets a listing under way, and its delivery fires
    // the outputs.
    m_names.InPlace();
    RegisterForUpdateAfterLoad();
}

void CInstAudioDevices::UpdateOutputs()
{
    // With false the outputs stay quiet for now; the callback given in the constructor fires them
    // once the names are there.
    if (m_names.InPlace())
        TriggerOutputs(*this);
}

void CInstAudioDevices::L2R_TriggerId(int32_t, int index)
{
    if (index == m_names.HandOverIndex())
        m_names.OnHandedOver();
}

int32_t CInstAudioDevices::R2L_GetInt(int32_t, int)
{
    // Answers with the count in place even if a new listing was just requested. That count may be
    // of the old key, and the outputs fire again after delivery.
    m_names.InPlace();
    return int32_t(GetAudioDeviceNameList().Share()->names.size());
}

CInst::StringArray* CInstAudioDevices::R2L_GetStringArray(int32_t, int index)
{
    // The pointer leads into the list kept for this thread, so it holds only until the thread's
    // next Read.
    return index == 1 ? &GetAudioDeviceNameList().Read().names : nullptr;
}

void CInstAudioDevices::OnAudioDevicesChanged()
{
    if (m_names.InPlace())
        TriggerOutputs(*this);
}

// Device selection ------------------------------------------------------------------------------

CInstAudioSelect::CInstAudioSelect(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position),
      m_names(
          *this, GetAudioDeviceNameList(), 1, [this] { SelectWaiting(); },
          CDeviceNamesUser::Listing::kGuiLock)
{
    RegisterForUpdateAfterLoad();
}

void CInstAudioSelect::UpdateOutputs()
{
    // Unlinked, the input has no say: firing it anyway could change a selection nobody asked to
    // change.
    if (CConnectorIn* input = GetInput(0); input && input->HasLinks())
        L2R_TriggerId(NewPassId(), 0);
}

void CInstAudioSelect::L2R_TriggerId(int32_t passId, int index)
{
    if (index == m_names.HandOverIndex())
    {
        m_names.OnHandedOver();
        return;
    }
    if (!GetSynth())
        return;
    CConnectorIn* input = GetInput(0);
    // The index is read now, in the trigger's own pass, since the input may hold another value by
    // the time a waiting selection runs. A missing input counts as -1, which deselects.
    const int32_t selected = input ? input->GetInt(passId) : -1;
    // With false, the index waits in m_waiting for SelectWaiting. Once 16 wait, further ones are
    // logged and dropped, and the earlier ones stay.
    if (m_names.InPlace())
    {
        Select(selected);
        return;
    }
    // Under the audio mutex, which the pass holds.
    if (m_waitingCount < kMostWaiting)
        m_waiting[m_waitingCount++] = selected;
    else
        platform::LogF("audio device selection refused: %zu wait for the device list",
                       kMostWaiting);
}

void CInstAudioSelect::SelectWaiting()
{
    std::array<int32_t, kMostWaiting> waiting{};
    size_t count = 0;
    {
        // The indices are copied out and the count reset under the mutex, but Select runs after
        // its release: starting a device takes the device lock, which must come before the audio
        // mutex. Triggers that arrive meanwhile fill the emptied array for the next delivery.
        AudioEngineGuard lock;
        waiting = m_waiting;
        count = std::exchange(m_waitingCount, 0);
    }
    for (size_t i = 0; i < count; ++i)
        Select(waiting[i]);
}

// Maps an index of the joint list to a selector. With 3 DirectSound entries, index 2 is
// DirectSound option 2 and index 4 is ASIO option 4 - 3 = 1. An index whose kind has no component
// selects nothing.
void CInstAudioSelect::Select(int32_t index)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    CInstOptionSelector* asioIn = SelectorOf(engine->m_asioInput);
    CInstOptionSelector* asioOut = SelectorOf(engine->m_asioOutput);
    CInstOptionSelector* directSoundOut = SelectorOf(engine->m_directSoundOutput);
    const int32_t directSoundCount = GetAudioDeviceNameList().Share()->directSoundCount;
    if (index < 0)
    {
        // Deselecting toggles the option that is selected now, so selectors without a selection
        // are skipped.
        for (CInstOptionSelector* selector : {asioIn, asioOut, directSoundOut})
            if (HasSelection(selector))
                selector->ToggleOption(selector->GetSelectedIndex());
    }
    else if (index < directSoundCount)
    {
        if (directSoundOut)
            directSoundOut->ToggleOption(index);
    }
    else if (CInstOptionSelector* asio = asioIn ? asioIn : asioOut)
        asio->ToggleOption(index - directSoundCount);
    RepaintDeviceWindow(*engine);
}

// The reverse of Select: ASIO option 1 behind 3 DirectSound entries is reported as 4. A
// DirectSound selection wins over an ASIO one, and -1 means none.
int32_t CInstAudioSelect::R2L_GetInt(int32_t, int)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return -1;
    return m_painted.Read(
        engine,
        [engine]
        {
            CInstOptionSelector* directSoundOut = SelectorOf(engine->m_directSoundOutput);
            if (HasSelection(directSoundOut))
                return directSoundOut->GetSelectedIndex();
            CInstOptionSelector* asio = SelectorOf(engine->m_asioInput);
            if (!asio)
                asio = SelectorOf(engine->m_asioOutput);
            if (!HasSelection(asio))
                return -1;
            return asio->GetSelectedIndex() + GetAudioDeviceNameList().Share()->directSoundCount;
        });
}

void CInstAudioSelect::OnAudioChannelsChanged()
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

// Channel names ---------------------------------------------------------------------------------

CInstAudioInOuts::CInstAudioInOuts(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
    // The lists are shared, so a new component rebuilds them only if one is still empty.
    if (GetAudioInputChannelNames().Share()->empty() ||
        GetAudioOutputChannelNames().Share()->empty())
        RebuildAudioChannelNames(GetSynth());
    RegisterForUpdateAfterLoad();
}

void CInstAudioInOuts::UpdateOutputs()
{
    TriggerOutputs(*this);
}

CInst::StringArray* CInstAudioInOuts::R2L_GetStringArray(int32_t, int index)
{
    if (index == 0)
        return GetAudioInputChannelNames().Read();
    if (index == 1)
        return GetAudioOutputChannelNames().Read();
    return nullptr;
}

void CInstAudioInOuts::OnAudioChannelsChanged()
{
    // Rebuilt before the outputs fire, so those who read on the trigger get the new names. Without
    // an engine the shared lists stay untouched, as a rebuild would empty them for everyone.
    if (GetSynth())
        RebuildAudioChannelNames(GetSynth());
    TriggerOutputs(*this);
}
