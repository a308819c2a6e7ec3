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

namespace
{

const platform::PointF kHostInputPosition{1.0f, 10.0f};
const platform::PointF kHostOutputPosition{200.0f, 10.0f};

// Makes a host component in the root container; null (logged) when the registry cannot.
CInst* MakeHostComponent(CInstCustom* container, int32_t typeId, platform::PointF position)
{
    if (!container || !container->m_content)
        return nullptr;
    CInst* component = GetPluginGraphSeam().CreateComponent(typeId, container, position);
    if (!component)
    {
        platform::LogF("Host component of type %d cannot be made", typeId);
        return nullptr;
    }
    container->m_content->AddComponent(component);
    return component;
}

} // namespace

void CSynth::AddVstAudioInputPin(CConnectorIn* input, const std::string& name)
{
    if (!m_hostAudioInputComponent)
        m_hostAudioInputComponent =
            MakeHostComponent(m_rootContainer, kTypeIdStreamVstInput, kHostInputPosition);
    CInst* component = m_hostAudioInputComponent;
    if (!component || !input)
        return;
    AudioEngineGuard lock;
    std::vector<CConnectorOut*>& outputs = component->GetOutputs();
    int index = int(outputs.size());
    auto* output = new CConnectorOut(component, index, 0, int16_t(2 * index + 1));
    output->SetType(kCtMono);
    output->SetName(name);
    outputs.push_back(output);
    m_rootContainer->AddLink(output, input);
}

void CSynth::AddVstAudioOutputPin(CConnectorOut* output, const std::string& name)
{
    if (!m_hostAudioOutputComponent)
        m_hostAudioOutputComponent =
            MakeHostComponent(m_rootContainer, kTypeIdStreamVstOutput, kHostOutputPosition);
    CInst* component = m_hostAudioOutputComponent;
    if (!component || !output)
        return;
    AudioEngineGuard lock;
    std::vector<CConnectorIn*>& inputs = component->GetInputs();
    int index = int(inputs.size());
    auto* input = new CConnectorIn(component, index, 0, int16_t(2 * index + 1));
    input->SetType(kCtMono);
    input->SetName(name);
    inputs.push_back(input);
    m_rootContainer->AddLink(output, input);
}

void CSynth::AddVstMidiInputPin(CConnectorIn* input, const std::string& name)
{
    if (!m_hostMidiInputComponent)
    {
        m_hostMidiInputComponent =
            MakeHostComponent(m_rootContainer, kTypeIdMidiVstInput, kHostInputPosition);
        if (m_hostMidiInputComponent)
            m_hostMidiInputComponent->SetLabel(name);
    }
    CInst* component = m_hostMidiInputComponent;
    if (!component || !input || !component->GetOutput(0))
        return;
    m_rootContainer->AddLink(component->GetOutput(0), input);
}

void CSynth::AddVstMidiOutputPin(CConnectorOut* output, const std::string& name)
{
    if (!m_hostMidiOutputComponent)
    {
        m_hostMidiOutputComponent =
            MakeHostComponent(m_rootContainer, kTypeIdMidiVstOutput, kHostOutputPosition);
        if (m_hostMidiOutputComponent)
            m_hostMidiOutputComponent->SetLabel(name);
    }
    CInst* component = m_hostMidiOutputComponent;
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
