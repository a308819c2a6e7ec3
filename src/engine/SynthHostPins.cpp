// The engine's side of the schematic load: the root module's pins joined to the host's audio
// and MIDI, wireless outputs resolved and the updates after the load.

#include "engine/Synth.h"

#include "engine/AudioEngineLock.h"
#include "engine/PluginGraphSeam.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Log.h"
#include "registry/ConnectorTypes.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstInput.h"
#include "streams/InstStreamVstOutput.h"

namespace
{

const platform::PointF kHostInputPosition{1.0f, 10.0f};
const platform::PointF kHostOutputPosition{200.0f, 10.0f};

// Makes a host component in the root container once, into its slot, labelled when a label is
// given; the slot stays null (logged) when the registry cannot make it.
CInst* MakeHostComponentOnce(CInst*& slot, CInstCustom* container, int32_t typeId,
                             platform::PointF position, const std::string* label = nullptr)
{
    if (slot || !container || !container->m_content)
        return slot;
    CInst* component = GetPluginGraphSeam().CreateComponent(typeId, container, position);
    if (!component)
    {
        platform::LogF("Host component of type %d cannot be made", typeId);
        return nullptr;
    }
    container->m_content->AddComponent(component);
    if (label)
        component->SetLabel(*label);
    slot = component;
    return component;
}

// Appends to the host audio component a Mono connector named after the root module's pin.
template <typename Connector>
Connector* AddMonoConnector(CInst* component, std::vector<Connector*>& connectors,
                            const std::string& name)
{
    int index = int(connectors.size());
    auto* connector = new Connector(component, index, 0, int16_t(2 * index + 1));
    connector->SetType(kCtMono);
    connector->SetName(name);
    connectors.push_back(connector);
    return connector;
}

} // namespace

void CSynth::AddVstAudioInputPin(CConnectorIn* input, const std::string& name)
{
    // The engine's host audio input, one the schematic holds or one made for an earlier pin,
    // takes every audio input pin: a second one would take the engine's registration over and
    // leave the first without the host's samples.
    CInst* component = m_vstAudioInput != nullptr
                           ? static_cast<CInst*>(m_vstAudioInput)
                           : MakeHostComponentOnce(m_hostAudioInputComponent, m_rootContainer,
                                                   kTypeIdStreamVstInput, kHostInputPosition);
    if (!component || !input)
        return;
    AudioEngineGuard lock;
    m_rootContainer->AddLink(AddMonoConnector(component, component->GetOutputs(), name), input);
}

void CSynth::AddVstAudioOutputPin(CConnectorOut* output, const std::string& name)
{
    // Likewise the engine's host audio output: only the registered one renders for the host.
    CInst* component = m_vstAudioOutput != nullptr
                           ? static_cast<CInst*>(m_vstAudioOutput)
                           : MakeHostComponentOnce(m_hostAudioOutputComponent, m_rootContainer,
                                                   kTypeIdStreamVstOutput, kHostOutputPosition);
    if (!component || !output)
        return;
    AudioEngineGuard lock;
    m_rootContainer->AddLink(output, AddMonoConnector(component, component->GetInputs(), name));
}

void CSynth::AddVstMidiInputPin(CConnectorIn* input, const std::string& name)
{
    // The engine's host MIDI input, one the schematic holds or one made for an earlier pin,
    // serves every MIDI input pin: a second one would never get the host's notes.
    CInst* component = m_vstMidiInput != nullptr
                           ? static_cast<CInst*>(m_vstMidiInput)
                           : MakeHostComponentOnce(m_hostMidiInputComponent, m_rootContainer,
                                                   kTypeIdMidiVstInput, kHostInputPosition, &name);
    if (!component || !input || !component->GetOutput(0))
        return;
    m_rootContainer->AddLink(component->GetOutput(0), input);
}

void CSynth::AddVstMidiOutputPin(CConnectorOut* output, const std::string& name)
{
    // Likewise the engine's host MIDI output: only the registered one reaches the host.
    CInst* component =
        m_vstMidiOutput != nullptr
            ? static_cast<CInst*>(m_vstMidiOutput)
            : MakeHostComponentOnce(m_hostMidiOutputComponent, m_rootContainer,
                                    kTypeIdMidiVstOutput, kHostOutputPosition, &name);
    if (!component || !output || !component->GetInput(0))
        return;
    m_rootContainer->AddLink(output, component->GetInput(0));
}

void CSynth::RunAfterLoadUpdates()
{
    // By index: an update may register further components, which then run too.
    for (size_t i = 0; i < m_afterLoadUpdates.size(); ++i)
        m_afterLoadUpdates[i]->UpdateOutputs();
    m_afterLoadUpdates.clear();
}
