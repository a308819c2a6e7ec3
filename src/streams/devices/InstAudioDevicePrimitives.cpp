#include "streams/devices/InstAudioDevicePrimitives.h"

#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/DeviceStreamSupport.h"
#include "streams/devices/DirectSound.h"
#include "streams/devices/OptionSelector.h"

#include <algorithm>

namespace
{

struct SharedAudioNames
{
    std::vector<std::string> devices;
    int32_t directSoundCount = 0;
    // The engine state the device names were built for: an ASIO component, a DirectSound
    // output component; unset before the first build.
    int32_t key = -1;
    std::vector<std::string> inputChannels;
    std::vector<std::string> outputChannels;
};

SharedAudioNames& Names()
{
    static SharedAudioNames& names = *new SharedAudioNames;
    return names;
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
    const auto found = std::find(indices.begin(), indices.end(), device);
    if (found == indices.end())
        return false;
    const std::string& name = listed[size_t(found - indices.begin())];
    names.push_back(platform::Format("%s - Left", name.c_str()));
    names.push_back(platform::Format("%s - Right", name.c_str()));
    return true;
}

} // namespace

void RefreshAudioDeviceNames(CSynth* engine)
{
    if (engine == nullptr)
        return;
    SharedAudioNames& names = Names();
    const bool asio = engine->m_asioInput || engine->m_asioOutput;
    const bool directSound = engine->m_directSoundOutput != nullptr;
    const int32_t key = (asio ? 1 : 0) | (directSound ? 2 : 0);
    if (key == names.key)
        return;
    names.key = key;
    names.directSoundCount = 0;
    names.devices.clear();
    if (directSound)
    {
        std::vector<int32_t> indices;
        ListDirectSoundOutputs(names.devices, indices);
        names.directSoundCount = int32_t(names.devices.size());
    }
    if (asio)
    {
        std::vector<std::string> drivers;
        FillAsioDriverNames(drivers);
        names.devices.insert(names.devices.end(), drivers.begin(), drivers.end());
    }
}

const std::vector<std::string>& GetAudioDeviceNames()
{
    return Names().devices;
}

int32_t GetAudioDeviceDirectSoundCount()
{
    return Names().directSoundCount;
}

void RebuildAudioChannelNames(CSynth* engine)
{
    SharedAudioNames& names = Names();
    names.inputChannels.clear();
    names.outputChannels.clear();
    if (engine == nullptr)
        return;
    bool added = false;
    if (engine->m_directSoundOutput)
        added |= AddStereoNames(engine->m_directSoundOutput->GetSelectedDeviceIndex(), false,
                                names.outputChannels);
    if (engine->m_directSoundInput)
        added |= AddStereoNames(engine->m_directSoundInput->GetSelectedDeviceIndex(), true,
                                names.inputChannels);
    if (added)
        return;
    if (HasSelection(SelectorOf(engine->m_asioOutput)))
        for (int32_t channel = 0; channel < GetAsioOutputCount(); ++channel)
            names.outputChannels.push_back(GetAsioOutputName(channel));
    if (HasSelection(SelectorOf(engine->m_asioInput)))
        for (int32_t channel = 0; channel < GetAsioInputCount(); ++channel)
            names.inputChannels.push_back(GetAsioInputName(channel));
}

const std::vector<std::string>& GetAudioInputChannelNames()
{
    return Names().inputChannels;
}

const std::vector<std::string>& GetAudioOutputChannelNames()
{
    return Names().outputChannels;
}

void ResetAudioDeviceNames()
{
    Names() = SharedAudioNames{};
}

CInstAudioDeviceListener::CInstAudioDeviceListener(int16_t typeId, CInstCustom* parent,
                                                   platform::PointF position)
    : CInst(typeId, parent, position), IAudioDeviceListener(GetSynth())
{
    IAudioDeviceListener::Register();
}

void CInstAudioDeviceListener::StopListening()
{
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
    return engine && engine->HasAsioDevice();
}

void CInstASIOPanel::OnAudioChannelsChanged()
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

// Device list -----------------------------------------------------------------------------------

CInstAudioDevices::CInstAudioDevices(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

void CInstAudioDevices::UpdateOutputs()
{
    TriggerOutputs(*this);
}

int32_t CInstAudioDevices::R2L_GetInt(int32_t, int)
{
    RefreshAudioDeviceNames(GetSynth());
    return int32_t(GetAudioDeviceNames().size());
}

CInst::StringArray* CInstAudioDevices::R2L_GetStringArray(int32_t, int index)
{
    // The shared vector is the output's value; readers do not change it.
    return index == 1 ? const_cast<StringArray*>(&GetAudioDeviceNames()) : nullptr;
}

void CInstAudioDevices::OnAudioDevicesChanged()
{
    RefreshAudioDeviceNames(GetSynth());
    TriggerOutputs(*this);
}

// Device selection ------------------------------------------------------------------------------

CInstAudioSelect::CInstAudioSelect(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

void CInstAudioSelect::UpdateOutputs()
{
    if (CConnectorIn* input = GetInput(0); input && input->HasLinks())
        L2R_TriggerId(NewPassId(), 0);
}

void CInstAudioSelect::L2R_TriggerId(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    CConnectorIn* input = GetInput(0);
    const int32_t index = input ? input->GetInt(passId) : -1;
    RefreshAudioDeviceNames(engine);
    CInstOptionSelector* asioIn = SelectorOf(engine->m_asioInput);
    CInstOptionSelector* asioOut = SelectorOf(engine->m_asioOutput);
    CInstOptionSelector* directSoundOut = SelectorOf(engine->m_directSoundOutput);
    const int32_t directSoundCount = GetAudioDeviceDirectSoundCount();
    if (index < 0)
    {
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

int32_t CInstAudioSelect::R2L_GetInt(int32_t, int)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return -1;
    CInstOptionSelector* directSoundOut = SelectorOf(engine->m_directSoundOutput);
    if (HasSelection(directSoundOut))
        return directSoundOut->GetSelectedIndex();
    CInstOptionSelector* asio = SelectorOf(engine->m_asioInput);
    if (!asio)
        asio = SelectorOf(engine->m_asioOutput);
    if (!HasSelection(asio))
        return -1;
    return asio->GetSelectedIndex() + GetAudioDeviceDirectSoundCount();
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
    if (GetAudioInputChannelNames().empty() || GetAudioOutputChannelNames().empty())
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
        return const_cast<StringArray*>(&GetAudioInputChannelNames());
    if (index == 1)
        return const_cast<StringArray*>(&GetAudioOutputChannelNames());
    return nullptr;
}

void CInstAudioInOuts::OnAudioChannelsChanged()
{
    if (GetSynth())
        RebuildAudioChannelNames(GetSynth());
    TriggerOutputs(*this);
}
