// The schematic load of one plug-in instance: header settings, engine, image pool, the
// sequencer's media, root module, preset manager and delay compensation, then the root
// module's pins and the steps after the load.

#include "engine/Vst2Plugin.h"

#include "engine/CodeBuffer.h"
#include "engine/FileVersion.h"
#include "engine/HostBlockRenderer.h"
#include "engine/HostPresetManager.h"
#include "engine/Paths.h"
#include "engine/PluginGraphSeam.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/StoredGeometry.h"
#include "media/sequencer/SequencerMediaStream.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "registry/ConnectorTypes.h"

using namespace platform::vst;

namespace
{

// A child-index path: a 32-bit count, then that many 32-bit indices, innermost level first.
// A count of 0 or less means none.
std::vector<int32_t> ReadChildIndexPath(platform::Archive& ar)
{
    // The result is empty when no path is stored, so callers can hand it on without a separate
    // flag.
    std::vector<int32_t> path;
    int32_t count = ar.Get<int32_t>();
    // Returning here also keeps a negative count away from the cast below, where -1 would become a
    // huge unsigned number.
    if (count <= 0)
        return path;
    // The count is checked before the resize, so a damaged one raises an error instead of asking
    // for a giant buffer. A count of 3 needs 12 more bytes in the archive.
    ar.CheckCount(uint64_t(count), sizeof(int32_t));
    path.resize(size_t(count));
    for (int32_t& index : path)
        ar >> index;
    return path;
}

// Restores the process-wide loading flag however the load ends.
class LoadingFlagScope
{
public:
    // The exchange sets the flag and fetches its earlier value in one atomic step. A scope opened
    // inside another therefore saves true and puts true back, and the flag falls only when the
    // outer scope ends.
    LoadingFlagScope() : m_saved(platform::GetProcessState().loading.exchange(true)) {}
    ~LoadingFlagScope() { platform::GetProcessState().loading.store(m_saved); }
    LoadingFlagScope(const LoadingFlagScope&) = delete;
    LoadingFlagScope& operator=(const LoadingFlagScope&) = delete;

private:
    bool m_saved;
};

} // namespace

// The reads follow the stored order: header, image pool, sequencer media, root module, then two
// child-index paths. Each starts where the one before stopped, so none can be moved or skipped. On
// return the engine is still marked as loading, with compiling suspended; RunAfterLoadSteps ends
// both states.
void CVst2Plugin::LoadSchematic(platform::Archive& ar)
{
    // Lives to the end of the method, also when a read throws. While the flag is set,
    // CWindowsTimer::TimerProc drops its ticks, so no timer target runs on a half-built schematic.
    LoadingFlagScope loadingFlag;
    IPluginGraphSeam& graph = GetPluginGraphSeam();

    // The instance reads its own copy of the header only to pass it.
    CSchematicHeader passed;
    ReadSchematicHeader(ar, passed);

    // The settings come from m_header, which nothing in this method fills, so it must hold the
    // header's values before the call.
    SetCodeBufferSize(m_header.m_codeBufferSize);
    GetPreferences().m_rubyTimeout = m_header.m_scriptTimeout;
    // The stored setting says that the cache is on, the process flag that it is off, hence the
    // negation. The flag is shared by the process, so the latest load decides.
    platform::GetProcessState().waveTableCacheOff.store(!m_header.m_waveTableCache);
    if (m_header.m_isSynth != 0)
    {
        isSynth(true);
        m_category = kPlugCategSynth;
    }
    else
    {
        m_category = kPlugCategEffect;
    }
    // Without a usable code in the header the instance keeps the id it had.
    int32_t uniqueId = 0;
    if (m_header.GetUniqueIdCode(uniqueId))
        setUniqueID(uniqueId);

    m_synth = new CSynth();
    m_synth->m_plugin = this;
    // The renderer is built on a reference to the engine, so the engine has to exist first and
    // must outlive it.
    m_pendingMidi = std::make_unique<CHostBlockRenderer>(*m_synth);
    m_pendingMidi->SetSendQueuedMidi([this]() { SendQueuedMidiToHost(); });
    CInstCustom* container = m_synth->m_rootContainer;
    // The container may be null; the zoom is then skipped, and further down the root is not added
    // to any content.
    if (container)
        container->m_zoom = LimitStoredZoom(m_header.m_zoom);

    // Compiling is suspended before any component is read, so the graph is not compiled while it
    // grows. RunAfterLoadSteps lifts this and recompiles the finished graph.
    m_synth->m_compileSuspended = true;
    m_synth->RaiseBatchCount();
    m_synth->m_ready = false;

    m_synth->m_imagePool.Load(ar);
    // Before the root module: its track endpoints' clips find their media by index.
    ReadSequencerMedia(ar, m_synth, GetCurrentFileVersion());
    // Without a schematic file the plug-in binary's own path stands in, and no extraction folder
    // is looked up.
    m_synth->m_schematicPath = m_file ? m_file->GetPath() : GetDllPath();
    if (m_file)
        m_synth->m_extractionFolder = m_file->FindExtractionFolder();
    m_synth->m_settings->SetTriggerMode(m_header.m_triggerLimitMode);

    // These three flags cover the reading of the root. Two are cleared right after it, while
    // m_loading stays set until the after-load updates have run.
    m_synth->m_loading = true;
    m_synth->m_readingSchematic = true;
    m_synth->m_settings->m_loading = true;
    CInst* root = graph.ReadComponent(ar, GetCurrentFileVersion(), container);
    m_rootModule = graph.AsModule(root);
    // The root joins the container before its kind is checked, so the container already holds it
    // if the check below throws.
    if (root && container && container->m_content)
        container->m_content->AddComponent(root);
    m_synth->m_settings->m_loading = false;
    m_synth->m_readingSchematic = false;
    // A root that is no module cannot serve as the plug-in's schematic.
    if (!m_rootModule)
        platform::ThrowFileCorrupted();

    // Indices run from the innermost level outwards: a stored count of 2 followed by 5 and 1 names
    // child 5 of the root's child 1. A path that resolves to nothing passes silently, and a
    // component of another type brings up a message; the load goes on in both cases.
    std::vector<int32_t> path = ReadChildIndexPath(ar);
    if (CInst* component = graph.ResolveChildIndexPath(m_rootModule, path))
    {
        if (graph.GetTypeId(component) == kTypeIdPresetManager)
            m_presetManager = graph.AsHostPresetManager(component);
        else
            platform::MessageBox("Could not find preset manager", "", platform::kMbOk);
    }

    // This path is read whatever became of the first one, as it follows directly in the archive.
    path = ReadChildIndexPath(ar);
    if (CInst* component = graph.ResolveChildIndexPath(m_rootModule, path))
    {
        if (graph.GetTypeId(component) == kTypeIdDelayCompensation)
            m_latency = graph.GetDelayCompensationLatency(component);
        else
            platform::MessageBox("Could not find delay compensation", "", platform::kMbOk);
    }

    // Comes last, when the whole tree under the root has been read and a wireless out can find
    // partners anywhere in it.
    m_synth->ResolveWirelessOuts();
}

// Needs the root module and the engine from LoadSchematic. Host channels are numbered by the order
// of the audio pins, not by module index: inputs of types Midi, Stream and Mono give host inputs 0
// and 1 from pins 1 and 2. Pins of other types are passed over.
void CVst2Plugin::ConnectPins()
{
    IPluginGraphSeam& graph = GetPluginGraphSeam();
    std::vector<CConnectorIn*>& inputs = m_rootModule->GetInputs();
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        // A Stream pin becomes Mono first and its type is then read again, so it counts as an
        // audio pin below.
        if (inputs[i]->GetType() == kCtStream)
            m_rootModule->SetInputType(int(i), kCtMono);
        int type = inputs[i]->GetType();
        if (type == kCtMono)
        {
            // Pins and names are pushed together, so one index serves both lists.
            m_inputPins.push_back(inputs[i]);
            m_inputPinNames.push_back(graph.GetPinName(m_rootModule, true, int(i)));
            m_synth->AddVstAudioInputPin(inputs[i], m_inputPinNames.back());
        }
        else if (type == kCtMidi)
        {
            // MIDI pins go to the engine but not into m_inputPins, so they do not raise the host's
            // input count.
            m_synth->AddVstMidiInputPin(inputs[i], graph.GetPinName(m_rootModule, true, int(i)));
        }
    }
    std::vector<CConnectorOut*>& outputs = m_rootModule->GetOutputs();
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        // Outputs get the same treatment as inputs, including the change from Stream to Mono
        // before the type is tested.
        if (outputs[i]->GetType() == kCtStream)
            m_rootModule->SetOutputType(int(i), kCtMono);
        int type = outputs[i]->GetType();
        if (type == kCtMono)
        {
            m_outputPins.push_back(outputs[i]);
            m_outputPinNames.push_back(graph.GetPinName(m_rootModule, false, int(i)));
            m_synth->AddVstAudioOutputPin(outputs[i], m_outputPinNames.back());
        }
        else if (type == kCtMidi)
        {
            m_synth->AddVstMidiOutputPin(outputs[i], graph.GetPinName(m_rootModule, false, int(i)));
        }
    }
}

// Call after ConnectPins, since the channel counts are the sizes of the pin lists it fills.
void CVst2Plugin::RunAfterLoadSteps()
{
    setNumInputs(int32_t(m_inputPins.size()));
    setNumOutputs(int32_t(m_outputPins.size()));
    m_pendingMidi->PrepareCatchUp(int32_t(m_inputPins.size()), int32_t(m_outputPins.size()));
    m_synth->m_hostOutputCount.store(int32_t(m_outputPins.size()), std::memory_order_relaxed);
    // The host gives one buffer per pin found here, and no more.
    GetPluginGraphSeam().SetHostInputChannels(m_synth, int32_t(m_inputPins.size()));
    // The updates still run in the loading state; the engine is declared ready after they are
    // done.
    m_synth->RunAfterLoadUpdates();
    m_synth->m_loading = false;
    m_synth->m_ready = true;
    m_synth->m_imagePool.RemoveUnused(true);
    if (m_presetManager)
    {
        // The table is built before its size is asked for. A negative count is raised to 0,
        // because the cast to size_t would otherwise request an enormous array.
        m_presetManager->BuildParameterTable();
        m_pendingParameterCount = std::max(m_presetManager->GetParameterCount(), 0);
        m_pendingParameters = std::make_unique<PendingParameter[]>(size_t(m_pendingParameterCount));
    }
    // The suspension has to end before the recompile that it held back.
    m_synth->m_compileSuspended = false;
    m_synth->RecompileStreams();
    m_synth->NotifyAfterLoadListeners();
    canProcessReplacing();
    // Program 0 is selected last, once the streams are compiled and the listeners told. A header
    // with no programs leaves the values as loaded.
    if (m_presetManager && m_header.m_programCount > 0)
        m_presetManager->SelectProgram(0, true, false);
}
