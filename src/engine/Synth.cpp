#include "engine/Synth.h"

#include "engine/AudioDeviceState.h"
#include "engine/AudioEngineLock.h"
#include "engine/CloseWait.h"
#include "engine/GraphSeam.h"
#include "engine/Helpers.h"
#include "engine/OutsidePass.h"
#include "engine/Paths.h"
#include "engine/SchematicArchive.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "engine/VstPlugin.h"
#include "graph/EngineListeners.h"
#include "graph/TeachingGoal.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/MessagePump.h"
#include "platform/ProcessState.h"
#include "script/ScriptComponent.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/DirectSoundHost.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{

// Room reserved in each listener list, so that registrations during a load do not reallocate.
constexpr size_t kListReserve = 1024;

// The script component's type id.
constexpr int32_t kScriptComponentTypeId = 1110;
// Messages handled per pass while a close waits for busy listeners.
constexpr int kCloseMessagesPerPass = 10;
// Key flags that listeners see.
constexpr uint32_t kKeyFlagsMask = 0x7fff;

template <typename T> void AddUnique(std::vector<T*>& list, T* entry)
{
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}

template <typename T> bool RemoveFirst(std::vector<T*>& list, T* entry)
{
    auto found = std::find(list.begin(), list.end(), entry);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// Walks by index: a listener may register or unregister others (or itself) while it is told,
// which would leave an iterator dangling.
template <typename T, typename Call> void ForEachListener(std::vector<T*>& list, Call call)
{
    for (size_t i = 0; i < list.size(); ++i)
        call(list[i]);
}

} // namespace

CSynth::CSynth() : CSynth(platform::GetSystemClock(), platform::MakeThreadTimer()) {}

CSynth::CSynth(platform::IClock& clock, std::unique_ptr<platform::IPeriodicTimer> timer)
    : m_clock(&clock)
{
    m_afterLoadUpdates.reserve(kListReserve);
    m_wirelessOuts.reserve(kListReserve);
    m_bufferedInputs.reserve(kListReserve);
    m_preCompileListeners.reserve(kListReserve);
    m_aboutToCloseListeners.reserve(kListReserve);
    m_afterLoadListeners.reserve(kListReserve);
    m_keyboardListeners.reserve(kListReserve);
    m_audioDeviceListeners.reserve(kListReserve);
    m_sampleRateListeners.reserve(kListReserve);
    m_mainSoundProcessListeners.reserve(kListReserve);
    m_streamEndPoints.reserve(kListReserve);
    m_midiInputListeners.reserve(kListReserve);
    m_midiOutputListeners.reserve(kListReserve);
    m_mouseCaptures.reserve(kListReserve);
    m_guiJobs.reserve(kListReserve);
    m_sequencer = std::make_unique<CSequencer>(this);
    m_scheduler = std::make_unique<CTimedEventScheduler>(this, clock, std::move(timer));
    // The redraw requests go to the window after the GUI events of every GUI pass.
    m_scheduler->SetAfterGuiPass([this]() { FlushRedrawRequests(); });
    m_settings = std::make_unique<CEngineSettings>(GetPreferences().m_triggerLimit);
    m_sequencer->SetSampleRate(m_sampleRate);
    InitMidiInputs();
    InitMidiOutputs();
    m_rootContainer = GetEngineGraphSeam().CreateRootContainer(this);
    m_currentModule = m_rootContainer;
    m_rebuildAfterHold = std::make_unique<COutsidePassWork<bool, bool>>(
        [](bool& request) { return request; }, [this](bool&) { RebuildIfOwed(); },
        COutsidePassWork<bool, bool>::kGuiLock);
}

CSynth::~CSynth()
{
    // An owed rebuild that the GUI thread delivers before the schematic goes builds nothing.
    m_tearingDown.store(true);
    // No MIDI input device delivers to this engine any more; the devices stay open.
    DetachMidiInReceiver(this);
    // The device threads render through this engine: its devices close first.
    CloseAsioForEngine(this);
    CloseDirectSoundForEngine(this);
    ForgetAudioDevicesOf(this);
    // No pass runs from here on, and the timer thread has ended before anything is freed.
    m_scheduler->Stop();
    m_scheduler->StopTimer();
    StopScriptThreadsBeforeClose();
    // No tick of the GUI thread runs while the schematic goes. Taken after the timer thread
    // has ended, which may wait for it; the GUI lock comes before the audio mutex.
    std::lock_guard<RankedMutex> guiLock(platform::GuiThread::Get().GetGuiMutex());
    // Components that unregister while the schematic goes find the engine marked.
    m_closing = true;
    m_deleting = true;
    m_rebuildAfterHold.reset();
    // No queued event runs again, and each names components and connectors that the
    // schematic's deletion frees: they go while everything they name still exists.
    m_scheduler->DeleteAllEvents(false);
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    for (size_t i = 0; i < m_wirelessOuts.size(); ++i)
        graph.UnlinkAll(m_wirelessOuts[i]);
    {
        AudioEngineGuard lock;
        ++m_audioPause;
        // Copied: a component may unregister while it frees its voices.
        std::vector<CInstVoicesToPoly*> voicesToPoly(m_voicesToPoly.begin(), m_voicesToPoly.end());
        for (CInstVoicesToPoly* component : voicesToPoly)
            graph.FreeVoices(component);
        if (m_rootContainer)
        {
            CInstCustom* root = m_rootContainer;
            m_rootContainer = nullptr;
            m_currentModule = nullptr;
            graph.DeleteRootContainer(root);
        }
        m_sequencer.reset();
    }
    m_settings.reset();
    m_scheduler.reset();
}

void CSynth::StopScriptThreadsBeforeClose()
{
    // The stops wait for the interpreter (the calls before them run first, each up to its
    // script's time-out), which nothing may do under the GUI lock or the audio mutex: they run
    // before either is taken, and the schematic's deletion under them stops no thread again.
    // The list is made under the GUI lock, which the schematic's edits hold.
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    std::vector<CInst*> scripts;
    {
        std::lock_guard<RankedMutex> guiLock(platform::GuiThread::Get().GetGuiMutex());
        if (m_rootContainer)
            graph.CollectComponentsOfType(m_rootContainer, kScriptComponentTypeId, scripts);
    }
    for (CInst* component : scripts)
        if (IScriptComponent* script = graph.AsScriptComponent(component))
            script->StopScriptThreadsBeforeClose();
}

double CSynth::GetTime() const
{
    return m_scheduler->GetTime();
}

void CSynth::ScheduleEvent(CTimedEventBase* event)
{
    m_scheduler->ScheduleEvent(event);
}

void CSynth::ScheduleGuiEvent(CTimedEventBase* event)
{
    m_scheduler->ScheduleGuiEvent(event);
}

void CSynth::CancelTimedEvents(CInst* component, bool deleteHere,
                               const std::vector<int32_t>& keptKinds)
{
    // While the schematic goes, components are freed without cancelling their events, so an
    // event queued since may name a freed connector: none runs again, and all go unread.
    if (m_closing)
    {
        m_scheduler->DeleteAllEvents(deleteHere);
        return;
    }
    m_scheduler->CancelEvents(component, deleteHere, keptKinds);
}

void CSynth::RetireFinishedVoices()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    for (CInstVoicesToPoly* component : m_voicesToPoly)
        graph.RetireFinishedVoices(component);
}

std::string CSynth::GetSchematicFolder() const
{
    if (IsExportedRunMode() && m_schematicPath.empty())
        return GetDllFolder();
    if (!m_schematicPath.empty())
        return GetPathFolder(m_schematicPath);
    return GetAppFolder();
}

void CSynth::SendMidiToHost(const CMidiMessage& message)
{
    if (m_plugin)
        m_plugin->SendMidiToHost(message);
}

void CSynth::SetLatency(int32_t samples)
{
    if (m_plugin)
        m_plugin->SetLatency(samples);
}

void CSynth::EditParameter(int32_t index, bool begin)
{
    if (m_plugin)
        m_plugin->EditParameter(index, begin);
}

void CSynth::SetParameterAutomated(int32_t index, float value)
{
    if (m_plugin)
        m_plugin->SetParameterAutomated(index, value);
}

void CSynth::UpdateBackgroundColour()
{
    uint32_t colour = kDefaultBackgroundColour;
    if (!m_rootContainer || !GetEngineGraphSeam().FindBackgroundColour(m_rootContainer, colour))
        colour = kDefaultBackgroundColour;
    m_backgroundColour = colour;
}

void CSynth::SetHostInputChannelLimit(int32_t count)
{
    if (m_vstAudioInput)
        GetEngineGraphSeam().SetHostInputChannelLimit(m_vstAudioInput, count);
}

void CSynth::SetVstAudioInput(CInstStreamVstInput* input)
{
    AudioEngineGuard lock;
    m_vstAudioInput = input;
}

void CSynth::ClearVstAudioInput(CInstStreamVstInput* input)
{
    AudioEngineGuard lock;
    if (m_vstAudioInput == input)
        m_vstAudioInput = nullptr;
}

void CSynth::SetVstAudioOutput(CInstStreamVstOutput* output)
{
    AudioEngineGuard lock;
    m_vstAudioOutput = output;
}

void CSynth::ClearVstAudioOutput(CInstStreamVstOutput* output)
{
    AudioEngineGuard lock;
    if (m_vstAudioOutput == output)
        m_vstAudioOutput = nullptr;
}

void CSynth::DetachVstMidiInput(CInstMidiVstInput* input)
{
    if (m_vstMidiInput == input)
        m_vstMidiInput = nullptr;
}

void CSynth::DetachVstMidiOutput(CInstMidiVstOutput* output)
{
    if (m_vstMidiOutput == output)
        m_vstMidiOutput = nullptr;
}

bool CSynth::AddPresetManager(CInstPresetManager* manager)
{
    if (!manager)
        return false;
    m_presetManagers.push_back(manager);
    return true;
}

void CSynth::RemovePresetManager(CInstPresetManager* manager)
{
    RemoveFirst(m_presetManagers, manager);
}

ModuleExeExportSettings* CSynth::FindModuleExportSettings(CInstCustom* module)
{
    auto found = m_exeExportSettings.find(module);
    return found == m_exeExportSettings.end() ? nullptr : &found->second;
}

void CSynth::SetModuleExeExportSettings(CInstCustom* module,
                                        const ModuleExeExportSettings& settings)
{
    m_exeExportSettings[module] = settings;
}

ModuleVstExportSettings* CSynth::FindModuleVstExportSettings(CInstCustom* module)
{
    auto found = m_pluginExportSettings.find(module);
    return found == m_pluginExportSettings.end() ? nullptr : &found->second;
}

void CSynth::SetModuleVstExportSettings(CInstCustom* module,
                                        const ModuleVstExportSettings& settings)
{
    m_pluginExportSettings[module] = settings;
}

void CSynth::RemoveModuleExportSettings(CInstCustom* module)
{
    m_exeExportSettings.erase(module);
    m_pluginExportSettings.erase(module);
}

int16_t CSynth::NewModuleSyncId()
{
    if (m_nextModuleSyncId == kModuleSyncIdEnd || m_moduleSyncIdsWrapped)
    {
        if (m_nextModuleSyncId == kModuleSyncIdEnd)
            m_nextModuleSyncId = 1;
        m_moduleSyncIdsWrapped = true;
        IEngineGraphSeam& graph = GetEngineGraphSeam();
        auto isFree = [&](int16_t id)
        { return !graph.IsModuleSyncIdUsed(id, m_rootContainer, nullptr); };
        int16_t start = m_nextModuleSyncId;
        int16_t chosen = 0;
        for (int32_t id = start; id < kModuleSyncIdEnd && chosen == 0; ++id)
            if (isFree(static_cast<int16_t>(id)))
                chosen = static_cast<int16_t>(id);
        for (int32_t id = 1; id < start && chosen == 0; ++id)
            if (isFree(static_cast<int16_t>(id)))
                chosen = static_cast<int16_t>(id);
        m_nextModuleSyncId = chosen;
    }
    int16_t result = m_nextModuleSyncId;
    ++m_nextModuleSyncId;
    return result;
}

void CSynth::ClearModuleSyncIds()
{
    if (m_rootContainer)
        GetEngineGraphSeam().ClearSharedIds(m_rootContainer);
}

void CSynth::SetSampleRate(float rate, bool force)
{
    if (rate == m_sampleRate && !force)
        return;
    const float previous = m_sampleRate;
    m_sampleRate = rate;
    const AudioDeviceState& devices = GetAudioDeviceState();
    if (devices.engine.load() == this)
        switch (devices.running.load())
        {
        case kAsioRunning:
            // A driver that refuses the rate runs on at the old one.
            if (!SetAsioSampleRate(static_cast<int32_t>(rate)))
            {
                StopAsio(false);
                m_sampleRate = previous;
                StartAsio(true);
            }
            break;
        case kDirectSoundRunning:
            // Stopped without reset, the stream starts again at the engine's rate.
            StopDirectSound(false);
            break;
        default:
            break;
        }
    if (m_sequencer)
        m_sequencer->SetSampleRate(m_sampleRate);
    ForEachListener(m_sampleRateListeners,
                    [](ISampleRateListener* listener) { listener->OnSampleRateChanged(); });
}

void CSynth::AddAboutToCloseListener(IAboutToCloseListener* listener)
{
    AddUnique(m_aboutToCloseListeners, listener);
}

void CSynth::RemoveAboutToCloseListener(IAboutToCloseListener* listener)
{
    RemoveFirst(m_aboutToCloseListeners, listener);
}

namespace
{

struct CloseWake
{
    std::mutex mutex;
    std::condition_variable woken;
    uint64_t wakes = 0;
};

CloseWake& TheCloseWake()
{
    static CloseWake& wake = *new CloseWake;
    return wake;
}

// The longest sleep of a waiting close between two looks at its thread's messages.
constexpr std::chrono::milliseconds kCloseNap{10};

} // namespace

uint64_t CountCloseWakes()
{
    std::lock_guard lock(TheCloseWake().mutex);
    return TheCloseWake().wakes;
}

void WakeCloseWaits()
{
    CloseWake& wake = TheCloseWake();
    {
        std::lock_guard lock(wake.mutex);
        ++wake.wakes;
    }
    wake.woken.notify_all();
}

void WaitForCloseWake(uint64_t seen, std::chrono::milliseconds most)
{
    CloseWake& wake = TheCloseWake();
    std::unique_lock lock(wake.mutex);
    wake.woken.wait_for(lock, most, [&] { return wake.wakes != seen; });
}

void CSynth::NotifyAboutToClose()
{
    if (m_aboutToCloseListeners.empty())
        return;
    ForEachListener(m_aboutToCloseListeners,
                    [](IAboutToCloseListener* listener) { listener->OnAboutToClose(); });
    const uint32_t start = m_clock->GetMilliseconds();
    for (;;)
    {
        const uint64_t wakes = CountCloseWakes();
        bool busy = false;
        ForEachListener(m_aboutToCloseListeners, [&busy](IAboutToCloseListener* listener)
                        { busy = busy || listener->IsBusy(); });
        if (!busy)
            return;
        if (m_clock->GetMilliseconds() - start >= kCloseWaitLimitMs)
        {
            platform::Log("The schematic was still busy when the plug-in closed; closing anyway.");
            return;
        }
        int handled = 0;
        while (handled < kCloseMessagesPerPass && platform::PumpOneMessage(platform::kWmTimer))
            ++handled;
        // With nothing to handle here, the work the listeners wait for runs on other threads:
        // asleep until a listener is done, or until a timer of this thread may be due.
        if (handled == 0)
            WaitForCloseWake(wakes, kCloseNap);
    }
}

void CSynth::AddAfterLoadListener(IAfterLoadListener* listener)
{
    // A load registers every component once: looking for duplicates would make it quadratic.
    if (m_settings->m_loading)
        m_afterLoadListeners.push_back(listener);
    else
        AddUnique(m_afterLoadListeners, listener);
}

void CSynth::RemoveAfterLoadListener(IAfterLoadListener* listener)
{
    RemoveFirst(m_afterLoadListeners, listener);
}

void CSynth::NotifyAfterLoadListeners()
{
    // The loading thread holds no engine lock here. Under the GUI lock it runs apart from the
    // GUI thread, so what the after-load components trigger runs there and then, as the GUI
    // thread would run it, instead of waiting for the GUI thread's next tick.
    std::lock_guard<RankedMutex> guiLock(platform::GuiThread::Get().GetGuiMutex());
    const CAfterLoadFiring firing(this);
    ForEachListener(m_afterLoadListeners,
                    [](IAfterLoadListener* listener) { listener->OnAfterLoad(); });
}

void CSynth::AddAudioDeviceListener(IAudioDeviceListener* listener)
{
    AddUnique(m_audioDeviceListeners, listener);
}

void CSynth::RemoveAudioDeviceListener(IAudioDeviceListener* listener)
{
    RemoveFirst(m_audioDeviceListeners, listener);
}

void CSynth::NotifyAudioDeviceListeners()
{
    ForEachListener(m_audioDeviceListeners,
                    [](IAudioDeviceListener* listener) { listener->OnAudioDevicesChanged(); });
}

void CSynth::NotifyAudioChannelListeners()
{
    ForEachListener(m_audioDeviceListeners,
                    [](IAudioDeviceListener* listener) { listener->OnAudioChannelsChanged(); });
}

void CSynth::AddBufferedInput(IBufferedInput* input)
{
    AudioEngineGuard lock;
    AddUnique(m_bufferedInputs, input);
}

void CSynth::RemoveBufferedInput(IBufferedInput* input)
{
    AudioEngineGuard lock;
    RemoveFirst(m_bufferedInputs, input);
}

void CSynth::FillBufferedInputs(int32_t sampleCount)
{
    AudioEngineGuard lock;
    ForEachListener(m_bufferedInputs,
                    [sampleCount](IBufferedInput* input) { input->OnBufferedInput(sampleCount); });
}

void CSynth::AddKeyboardListener(IKeyboardListener* listener)
{
    AddUnique(m_keyboardListeners, listener);
}

void CSynth::RemoveKeyboardListener(IKeyboardListener* listener)
{
    RemoveFirst(m_keyboardListeners, listener);
}

bool CSynth::DispatchKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags)
{
    return DispatchKeyDown(virtualKey, repeatCount, keyFlags,
                           platform::TranslateVirtualKey(virtualKey));
}

bool CSynth::DispatchKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags,
                             int character)
{
    bool taken = false;
    ForEachListener(
        m_keyboardListeners,
        [&](IKeyboardListener* listener)
        {
            // Every listener hears the key, also after one has taken it.
            if (listener->OnKeyDown(character, virtualKey, repeatCount, keyFlags & kKeyFlagsMask))
                taken = true;
        });
    return taken;
}

bool CSynth::DispatchKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags)
{
    return DispatchKeyUp(virtualKey, repeatCount, keyFlags,
                         platform::TranslateVirtualKey(virtualKey));
}

bool CSynth::DispatchKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags,
                           int character)
{
    bool taken = false;
    ForEachListener(
        m_keyboardListeners,
        [&](IKeyboardListener* listener)
        {
            if (listener->OnKeyUp(character, virtualKey, repeatCount, keyFlags & kKeyFlagsMask))
                taken = true;
        });
    return taken;
}

void CSynth::AddMainSoundProcessListener(IMainSoundProcessListener* listener)
{
    AddUnique(m_mainSoundProcessListeners, listener);
}

void CSynth::RemoveMainSoundProcessListener(IMainSoundProcessListener* listener)
{
    RemoveFirst(m_mainSoundProcessListeners, listener);
}

void CSynth::NotifyMainSoundProcessListeners()
{
    ForEachListener(m_mainSoundProcessListeners,
                    [](IMainSoundProcessListener* listener) { listener->OnMainSoundProcess(); });
}

void CSynth::AddMidiInputListener(IMidiInputListener* listener)
{
    AddUnique(m_midiInputListeners, listener);
}

void CSynth::RemoveMidiInputListener(IMidiInputListener* listener)
{
    RemoveFirst(m_midiInputListeners, listener);
}

void CSynth::NotifyMidiInputListeners()
{
    ForEachListener(m_midiInputListeners,
                    [](IMidiInputListener* listener) { listener->OnMidiInputsChanged(); });
}

void CSynth::AddMidiOutputListener(IMidiOutputListener* listener)
{
    AddUnique(m_midiOutputListeners, listener);
}

void CSynth::RemoveMidiOutputListener(IMidiOutputListener* listener)
{
    RemoveFirst(m_midiOutputListeners, listener);
}

void CSynth::NotifyMidiOutputListeners()
{
    ForEachListener(m_midiOutputListeners,
                    [](IMidiOutputListener* listener) { listener->OnMidiOutputsChanged(); });
}

void CSynth::AddPreCompileListener(IPreCompileListener* listener)
{
    AddUnique(m_preCompileListeners, listener);
}

void CSynth::RemovePreCompileListener(IPreCompileListener* listener)
{
    RemoveFirst(m_preCompileListeners, listener);
}

void CSynth::NotifyPreCompileListeners()
{
    ForEachListener(m_preCompileListeners,
                    [](IPreCompileListener* listener) { listener->OnPreCompile(); });
}

void CSynth::AddSampleRateListener(ISampleRateListener* listener)
{
    AddUnique(m_sampleRateListeners, listener);
}

void CSynth::RemoveSampleRateListener(ISampleRateListener* listener)
{
    RemoveFirst(m_sampleRateListeners, listener);
}

void CSynth::AddStreamEndPoint(IStreamEndPoint* endPoint)
{
    AudioEngineGuard lock;
    AddUnique(m_streamEndPoints, endPoint);
}

void CSynth::RemoveStreamEndPoint(IStreamEndPoint* endPoint)
{
    AudioEngineGuard lock;
    RemoveFirst(m_streamEndPoints, endPoint);
}

void CSynth::AllocateStreamEndPointOffsets(int32_t passId, int32_t& runningOffset)
{
    AudioEngineGuard lock;
    ForEachListener(m_streamEndPoints, [&](IStreamEndPoint* endPoint)
                    { endPoint->R2L_AllocateOffsets(passId, runningOffset); });
}

void CSynth::CompileStreamEndPoints(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                                    int32_t& codePosition)
{
    AudioEngineGuard lock;
    ForEachListener(m_streamEndPoints, [&](IStreamEndPoint* endPoint)
                    { endPoint->R2L_Compile(passId, compilePass, codeBuffer, codePosition); });
}

void CSynth::InitStreamEndPoints(int32_t passId, CMonoSoundProcess* soundProcess)
{
    AudioEngineGuard lock;
    ForEachListener(m_streamEndPoints, [&](IStreamEndPoint* endPoint)
                    { endPoint->R2L_InitData(passId, soundProcess); });
}

void CSynth::NotifyStreamEndPointsBlockEnd(int32_t sampleCount)
{
    // The render paths call this still holding the audio mutex they tried for: a block that
    // waited for it here could wait on a thread that is stopping the device.
    ForEachListener(m_streamEndPoints, [sampleCount](IStreamEndPoint* endPoint)
                    { endPoint->OnBlockEnd(sampleCount); });
}

void CSynth::AddWirelessOut(CInstWirelessOut* wirelessOut)
{
    if (m_settings->m_loading)
        m_wirelessOuts.push_back(wirelessOut);
    else
        AddUnique(m_wirelessOuts, wirelessOut);
}

void CSynth::RemoveWirelessOut(CInstWirelessOut* wirelessOut)
{
    RemoveFirst(m_wirelessOuts, wirelessOut);
}

void CSynth::ResolveWirelessOuts()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    // Copied: a search may register or unregister outs.
    const std::vector<CInstWirelessOut*> outputs = m_wirelessOuts;
    for (CInstWirelessOut* output : outputs)
        graph.ResolveSavedLinks(output);
}

void CSynth::AddVoicesToPoly(CInstVoicesToPoly* voicesToPoly)
{
    m_voicesToPoly.insert(voicesToPoly);
}

void CSynth::RemoveVoicesToPoly(CInstVoicesToPoly* voicesToPoly)
{
    m_voicesToPoly.erase(voicesToPoly);
}

bool CSynth::HasVoicesToPoly(CInstVoicesToPoly* voicesToPoly) const
{
    return m_voicesToPoly.count(voicesToPoly) != 0;
}

void CSynth::AddModuleSyncRef(int16_t id)
{
    ++m_moduleSyncCounts[id];
}

bool CSynth::ReleaseModuleSyncRef(int16_t id)
{
    auto found = m_moduleSyncCounts.find(id);
    // An id nobody counted stays absent rather than going negative.
    if (found == m_moduleSyncCounts.end())
        return false;
    if (--found->second > 0)
        return true;
    m_moduleSyncCounts.erase(found);
    return false;
}

int32_t CSynth::GetModuleSyncCount(int16_t id) const
{
    auto found = m_moduleSyncCounts.find(id);
    return found == m_moduleSyncCounts.end() ? 0 : found->second;
}

void CSynth::SetGoalProgress(IGoalProgress* goalProgress)
{
    m_goalProgress = goalProgress;
}

IGoalProgress* CSynth::DetachGoalProgress(IGoalProgress* goalProgress)
{
    IGoalProgress* previous = m_goalProgress;
    if (m_goalProgress == goalProgress)
        m_goalProgress = nullptr;
    return previous;
}

void CSynth::UpdateGoalProgress()
{
    if (!m_settings->m_loading && m_goalProgress)
        m_goalProgress->Update();
}

void CSynth::AddTeachingGoal(ITeachingGoal* goal)
{
    if (std::find(m_teachingGoals.begin(), m_teachingGoals.end(), goal) != m_teachingGoals.end())
        return;
    m_teachingGoals.push_back(goal);
    UpdateGoalProgress();
}

void CSynth::RemoveTeachingGoal(ITeachingGoal* goal)
{
    if (RemoveFirst(m_teachingGoals, goal))
        UpdateGoalProgress();
}

int32_t CSynth::CountAchievedTeachingGoals() const
{
    return static_cast<int32_t>(std::count_if(m_teachingGoals.begin(), m_teachingGoals.end(),
                                              [](ITeachingGoal* goal)
                                              { return goal->IsGoalAchieved(); }));
}

void CSynth::ResetTeachingGoals()
{
    for (ITeachingGoal* goal : m_teachingGoals)
        goal->ResetGoalAchieved();
}

void CSynth::GetGoalProgressText(std::vector<std::string>& result) const
{
    result.clear();
    for (size_t i = 0; i < m_teachingGoals.size(); ++i)
    {
        const ITeachingGoal* goal = m_teachingGoals[i];
        std::string text = goal->GetGoalLabel();
        if (text.empty())
            text = platform::Format("Goal%d", static_cast<int>(i + 1));
        if (goal->IsGoalAchieved())
        {
            int32_t seconds = goal->GetGoalSeconds();
            text += platform::Format(", Completed in %02d:%02d:%02d", seconds / 3600,
                                     seconds / 60 % 60, seconds % 60);
        }
        result.push_back(std::move(text));
    }
}

void CSynth::SyncSampleRateWithDevice(bool force)
{
    float rate = m_sampleRate;
    switch (GetAudioDeviceState().running.load())
    {
    case kAsioRunning:
        rate = GetAsioSampleRate();
        break;
    case kDirectSoundRunning:
        rate = static_cast<float>(GetDirectSoundSampleRate());
        break;
    default:
        break;
    }
    if (rate == 0.0f)
        rate = 44100.0f;
    SetSampleRate(rate, force);
}

std::vector<std::string> ReadModuleFileInfo(const std::string& path)
{
    std::vector<std::string> result;
    if (!FileExists(path))
        return result;
    auto readEntries = [&result](platform::Archive& archive)
    {
        int32_t version = archive.Get<uint16_t>();
        if (version > 5000)
            version -= 5000;
        constexpr int32_t kFirstVersionWithInfo = 136;
        if (version < kFirstVersionWithInfo)
            return;
        int32_t count = archive.Get<int32_t>();
        // Each entry holds at least an empty string and a number.
        archive.CheckCount(count < 0 ? UINT64_MAX : static_cast<uint64_t>(count), 5);
        for (int32_t i = 0; i < count; ++i)
        {
            std::string text = archive.ReadString();
            int32_t number = archive.Get<int32_t>();
            text = FormatString("%s,%d", text.c_str(), number);
            // An entry whose number is 1 carries one more number in the same text.
            if (number == 1)
                text += FormatString(",%d", archive.Get<int32_t>());
            result.push_back(std::move(text));
        }
    };
    try
    {
        if (IsZipFile(path))
        {
            CSchematicArchive zipped(path);
            readEntries(zipped.GetArchive());
        }
        else
        {
            platform::DiskFile file(NativePath(path), platform::DiskFile::kRead);
            platform::Archive archive(file, platform::Archive::kLoad);
            readEntries(archive);
        }
    }
    catch (const std::exception& error)
    {
        platform::LogF("Module file info: %s: %s", path.c_str(), error.what());
        result.clear();
    }
    return result;
}
