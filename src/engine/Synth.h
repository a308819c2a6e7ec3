#pragma once
// The engine of one plug-in instance: it owns the running schematic and keeps the registries
// through which components find each other and the host. Components reach it through
// CInst::GetSynth and read and write its state directly, so the members are public.
// A CSynth can be made without a host, a timer thread or a window.

#include "engine/CpuLoadMeter.h"
#include "engine/EngineSettings.h"
#include "engine/ImagePool.h"
#include "engine/MidiDevices.h"
#include "engine/OutsidePass.h"
#include "engine/Preferences.h"
#include "platform/draw/Geometry.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockOrder.h"
#include "platform/sys/Timer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CConnectorIn;
class CConnectorOut;
class CInst;
class CInstMidiVstInput;
class CInstMidiVstOutput;
class CInstPresetManager;
class CInstStreamVstInput;
class CInstStreamVstOutput;
class CMidiMessage;
class CSequencer;
class CTimedEventBase;
class CTimedEventScheduler;
class IVstPlugin;
class CInstCustom;
class CInstVoicesToPoly;
class CInstWirelessOut;
class CMonoSoundProcess;
class CSchematicWnd;
class CUndoList;
class CSerializeProgress;
class IAboutToCloseListener;
class IAfterLoadListener;
class IAsioInputComponent;
class IAsioOutputComponent;
class IAudioOutputProcessing;
class IDirectSoundInputComponent;
class IDirectSoundOutputComponent;
class IGuiJob;
class IAudioDeviceListener;
class IBufferedInput;
class IGoalProgress;
class IKeyboardListener;
class IMainSoundProcessListener;
class IMidiInputListener;
class IMidiOutputListener;
class IPreCompileListener;
class ISampleRateListener;
class IStreamEndPoint;
class ITeachingGoal;

// Export settings that the editing environment keeps per module.
using ModuleExeExportSettings = std::pair<CExportExeSettings, CExportExeSettings>;
struct ModuleVstExportSettings
{
    CExportVstSettings vst[2];
    CExportVst3Settings vst3[2];
};

// One entry of a MIDI device table: the device's name, the component that claimed it and
// whether the device is there (its name is not empty).
template <class Listener> struct MidiDeviceEntry
{
    std::string name;
    Listener* listener = nullptr;
    bool available = false;
};

// Entries of each MIDI device table.
constexpr int32_t kMidiDeviceTableSize = 101;
// Keys of the PC keyboard that play MIDI notes.
constexpr int32_t kPcKeyboardNoteCount = 25;
// Module sync ids run from 1 up to below this value.
constexpr int16_t kModuleSyncIdEnd = 32767;
constexpr uint32_t kDefaultBackgroundColour = 0xFFFFFFFF;
// The longest a close waits for busy about-to-close listeners.
constexpr uint32_t kCloseWaitLimitMs = 5000;

class CSynth : public IMIDIInReceiver
{
public:
    // Reads the system clock; the scheduler's timer thread starts at once. Every engine is a
    // user of the process's GUI thread, which the first engine starts and the last one stops.
    CSynth();
    // The scheduler reads the given clock (which must outlive the engine) and is driven by the
    // given timer; without a timer no idle pass runs.
    CSynth(platform::IClock& clock, std::unique_ptr<platform::IPeriodicTimer> timer);
    // Under the GUI lock: stops the scheduler and its timer first, then takes the schematic
    // down under the audio mutex, then frees the settings and the scheduler. Leaves the GUI
    // thread last.
    ~CSynth() override;
    CSynth(const CSynth&) = delete;
    CSynth& operator=(const CSynth&) = delete;

    // Sample rate -----------------------------------------------------------------------
    float GetSampleRate() const { return m_sampleRate; }
    // Nothing when the rate is the current one and force is clear; otherwise stores it. A
    // running ASIO driver of this engine is asked to switch to it; when the driver refuses,
    // ASIO stops, the old rate comes back and ASIO starts again. A running DirectSound stream
    // of this engine starts again at the rate. Then the sequencer core is told the rate, and
    // the sample-rate listeners.
    void SetSampleRate(float rate, bool force);

    // Takes the rate of the running ASIO or DirectSound device, else keeps the engine's (0
    // becomes 44100).
    void SyncSampleRateWithDevice(bool force);
    void SetBeatsPerSample(double value) { m_beatsPerSample = value; }
    double GetBeatsPerSample() const { return m_beatsPerSample; }
    // Moves the process-wide playback position on by the quarter notes of one sample (audio
    // thread).
    void AdvancePlaybackPosition();

    // Timed events -------------------------------------------------------------------------
    // The scheduler's clock in seconds.
    double GetTime() const;
    // Queue the event on the audio-time or the GUI queue, which owns it from then on.
    void ScheduleEvent(CTimedEventBase* event);
    void ScheduleGuiEvent(CTimedEventBase* event);
    // Deletes the component's queued events except those of the kept kinds; while the engine
    // closes, every queued event.
    void CancelTimedEvents(CInst* component, bool deleteHere,
                           const std::vector<int32_t>& keptKinds);

    // After each render pass: the voices-to-poly components drop their finished voices.
    void RetireFinishedVoices();
    // At the close, before the GUI lock and the audio mutex are taken: stops the script
    // components' own threads, which waits for the interpreter.
    void StopScriptThreadsBeforeClose();
    // The host audio output renders count samples from offset into the host's buffers.
    void RenderHostSamples(float** outputs, int32_t offset, int32_t count, bool replace);

    // The folder for file components: the plug-in's folder in run modes 1 to 3, else the
    // schematic file's folder, else the application folder.
    std::string GetSchematicFolder() const;
    // The schematic file's path; the plug-in's own file in the plug-in, empty before a save.
    const std::string& GetSchematicPath() const { return m_schematicPath; }

    // Forwarded to the plug-in instance when there is one.
    void SendMidiToHost(const CMidiMessage& message);
    void SetLatency(int32_t samples);
    void EditParameter(int32_t index, bool begin);
    void SetParameterAutomated(int32_t index, float value);

    // The colour of the root module's background-colour component, else white.
    void UpdateBackgroundColour();

    // Host audio and MIDI components; under the audio mutex for the audio ones. A clear
    // takes effect only for the registered component.
    void SetVstAudioInput(CInstStreamVstInput* input);
    // The most channels the host audio input copies, from the host's speaker arrangement.
    void SetHostInputChannelLimit(int32_t count);
    void ClearVstAudioInput(CInstStreamVstInput* input);
    void SetVstAudioOutput(CInstStreamVstOutput* output);
    void ClearVstAudioOutput(CInstStreamVstOutput* output);
    void DetachVstMidiInput(CInstMidiVstInput* input);
    void DetachVstMidiOutput(CInstMidiVstOutput* output);

    // No duplicate check; a null manager is refused.
    bool AddPresetManager(CInstPresetManager* manager);
    void RemovePresetManager(CInstPresetManager* manager);

    // Export settings kept per module; null when the module has none.
    ModuleExeExportSettings* FindModuleExportSettings(CInstCustom* module);
    void SetModuleExeExportSettings(CInstCustom* module, const ModuleExeExportSettings& settings);
    ModuleVstExportSettings* FindModuleVstExportSettings(CInstCustom* module);
    void SetModuleVstExportSettings(CInstCustom* module, const ModuleVstExportSettings& settings);
    void RemoveModuleExportSettings(CInstCustom* module);

    // Trigger nesting limits of this engine's links.
    TriggerLimits GetTriggerLimits() const { return m_settings->GetTriggerLimits(); }

    // Registration lists -------------------------------------------------------------------
    // An add appends unless the entry is listed already (the after-load and wireless lists do
    // not look while the settings are loading); a remove takes out the first equal entry and
    // keeps the order of the rest. Notifications go in list order.
    void AddAboutToCloseListener(IAboutToCloseListener* listener);
    void RemoveAboutToCloseListener(IAboutToCloseListener* listener);
    // Tells every listener, then lets the thread handle its messages for as long as one of
    // them is busy, at most kCloseWaitLimitMs by the engine's clock: a schematic that never
    // reports done must not hang the host.
    void NotifyAboutToClose();

    void AddAfterLoadListener(IAfterLoadListener* listener);
    void RemoveAfterLoadListener(IAfterLoadListener* listener);
    void NotifyAfterLoadListeners();

    void AddAudioDeviceListener(IAudioDeviceListener* listener);
    void RemoveAudioDeviceListener(IAudioDeviceListener* listener);
    void NotifyAudioDeviceListeners();

    // GUI thread, polled by the schematic window: once a fault inside generated code is
    // recorded, stops the engine's own audio devices and builds the crash report (a title and,
    // where the fault lies in the code that was called, the machine code before it and from
    // it on); the first outputs of the device output components fire so that the schematic
    // shows it. Does nothing while a report stands; the report stays until the engine starts
    // its own audio devices. Does nothing either while another thread holds the audio mutex
    // (the next poll asks again), so that the GUI thread never keeps a block waiting.
    void ReportStreamCodeCrash();
    const std::string& GetCrashMessage() const { return m_crashMessage; }
    // When a device starts or stops streaming.
    void NotifyAudioChannelListeners();

    // Under the audio mutex: the audio thread walks this list.
    void AddBufferedInput(IBufferedInput* input);
    void RemoveBufferedInput(IBufferedInput* input);
    void FillBufferedInputs(int32_t sampleCount);

    void AddKeyboardListener(IKeyboardListener* listener);
    void RemoveKeyboardListener(IKeyboardListener* listener);
    // Every listener is called; true when any of them took the key. The character is the one
    // the key types with the window layer's keyboard state, unless the caller gives it.
    bool DispatchKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags);
    bool DispatchKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags,
                         int character);
    bool DispatchKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags);
    bool DispatchKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags, int character);

    void AddMainSoundProcessListener(IMainSoundProcessListener* listener);
    void RemoveMainSoundProcessListener(IMainSoundProcessListener* listener);
    void NotifyMainSoundProcessListeners();

    // MIDI devices -----------------------------------------------------------------------------
    // Build the tables from the devices of the process. Inputs: outside run modes 2 and 3
    // entry 0 is "PC Keyboard" and device n is entry n + 1; in them device n is entry n.
    // Outputs: device n is entry n. At most kMidiDeviceTableSize entries each.
    void InitMidiInputs();
    void InitMidiOutputs();
    int32_t GetMidiInputCount() const { return m_midiInputCount; }
    int32_t GetMidiOutputCount() const { return m_midiOutputCount; }
    // True when the listener holds the entry afterwards: an entry it holds already, or a free
    // and available one whose device opens (the PC keyboard opens none); every listener is
    // told after a new claim.
    bool ClaimMidiInput(int32_t entry, IMidiInputListener* listener);
    bool ClaimMidiOutput(int32_t entry, IMidiOutputListener* listener);
    // True when the entry was held by the listener; the device stays open and every listener
    // is told.
    bool ReleaseMidiInput(int32_t entry, IMidiInputListener* listener);
    bool ReleaseMidiOutput(int32_t entry, IMidiOutputListener* listener);
    // Releases every entry the listener holds; true when there was one.
    bool ReleaseMidiInputsOf(IMidiInputListener* listener);
    bool ReleaseMidiOutputsOf(IMidiOutputListener* listener);
    // In use, available and unclaimed.
    bool IsMidiInputFree(int32_t entry) const;
    bool IsMidiOutputFree(int32_t entry) const;
    // The names of the entries in use, "<not available>" for an unavailable one.
    std::vector<std::string> GetMidiInputNames() const;
    std::vector<std::string> GetMidiOutputNames() const;
    // To the output device of the entry; false for an entry outside those in use. Any thread.
    bool SendMidiOutput(int32_t entry, const CMidiMessage& message);
    // After a load: the device of every claimed entry is opened for this engine; a claimant
    // whose device fails is told it lost the entry.
    void ReopenClaimedMidiDevices();
    // A message of an input device, on its device thread: a Control Change 120 wakes the
    // sound first, then the entry's claimant gets it, with the host-event flag set.
    void OnMidiInMessage(int32_t device, const CMidiMessage& message) override;
    bool HasVstMidiInput() const { return m_vstMidiInput != nullptr; }
    bool HasVstMidiOutput() const { return m_vstMidiOutput != nullptr; }
    // Outside run modes 2 and 3, while entry 0 (the PC keyboard) has a claimant.
    bool IsPcKeyboardMidiActive() const;
    // While active, a key of the keyboard's two note rows sends a note-on (down) or note-off to
    // entry 0's claimant when its held state changes; true when it did.
    bool PlayPcKeyboardNote(uint32_t virtualKey, bool down);

    void AddMidiInputListener(IMidiInputListener* listener);
    void RemoveMidiInputListener(IMidiInputListener* listener);
    void NotifyMidiInputListeners();
    void AddMidiOutputListener(IMidiOutputListener* listener);
    void RemoveMidiOutputListener(IMidiOutputListener* listener);
    void NotifyMidiOutputListeners();

    void AddPreCompileListener(IPreCompileListener* listener);
    void RemovePreCompileListener(IPreCompileListener* listener);
    // Before the stream code is rebuilt.
    void NotifyPreCompileListeners();

    void AddSampleRateListener(ISampleRateListener* listener);
    void RemoveSampleRateListener(ISampleRateListener* listener);

    // Under the audio mutex: the audio thread walks this list.
    void AddStreamEndPoint(IStreamEndPoint* endPoint);
    void RemoveStreamEndPoint(IStreamEndPoint* endPoint);
    void AllocateStreamEndPointOffsets(int32_t passId, int32_t& runningOffset);
    void CompileStreamEndPoints(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                                int32_t& codePosition);
    void InitStreamEndPoints(int32_t passId, CMonoSoundProcess* soundProcess);
    // The caller holds the audio mutex.
    void NotifyStreamEndPointsBlockEnd(int32_t sampleCount);

    void AddWirelessOut(CInstWirelessOut* wirelessOut);
    void RemoveWirelessOut(CInstWirelessOut* wirelessOut);
    // Once the schematic's modules are in place after a load: every registered wireless out
    // links the ins that its saved paths name (or searches for them).
    void ResolveWirelessOuts();

    void AddVoicesToPoly(CInstVoicesToPoly* voicesToPoly);
    void RemoveVoicesToPoly(CInstVoicesToPoly* voicesToPoly);
    bool HasVoicesToPoly(CInstVoicesToPoly* voicesToPoly) const;

    // A module sync id for a new shared module. Once the ids have reached the end, the first
    // id that no module carries is taken, counted from the current position and then from 1;
    // 0 when every id is in use.
    int16_t NewModuleSyncId();
    // Every module below the root drops its sync id.
    void ClearModuleSyncIds();
    // Module sync ids: how many modules carry each shared id.
    void AddModuleSyncRef(int16_t id);
    // Counts one fewer (the entry goes at zero); true while other modules still carry it.
    bool ReleaseModuleSyncRef(int16_t id);
    int32_t GetModuleSyncCount(int16_t id) const;

    // Teaching goals ------------------------------------------------------------------------
    // The one goal progress component, replacing any earlier one.
    void SetGoalProgress(IGoalProgress* goalProgress);
    // Clears the stored component when it is the given one; returns the one stored before.
    IGoalProgress* DetachGoalProgress(IGoalProgress* goalProgress);
    // Refreshes the goal progress component unless the settings are loading.
    void UpdateGoalProgress();
    void AddTeachingGoal(ITeachingGoal* goal);
    void RemoveTeachingGoal(ITeachingGoal* goal);
    int32_t CountAchievedTeachingGoals() const;
    void ResetTeachingGoals();
    // One line per goal: its label, or "Goal<n>" when unnamed, then ", Completed in hh:mm:ss"
    // when achieved.
    void GetGoalProgressText(std::vector<std::string>& result) const;

    // Block rendering ------------------------------------------------------------------------
    // One piece of a host block: renders through the host audio output while audio is not
    // paused and its code is ready, else fills its channels with silence. Nothing without a
    // host audio output. It never waits for the audio mutex: a piece for which another thread
    // holds it is rendered as silence (m_hostOutputCount channels) and counted.
    void ProcessHostBlock(float** inputs, float** outputs, int32_t offset, int32_t count,
                          bool replace);
    // The engine's clock passes count host samples without rendering them: the audio-time
    // events due meanwhile run at their time and the output's sample position moves on. The
    // caller holds the audio mutex.
    void PassHostSamples(int32_t count);
    // The pieces rendered as silence because the audio mutex was busy.
    uint64_t GetBusyBlockCount() const { return m_busyBlocks.load(std::memory_order_relaxed); }
    // The silence of a piece for which the audio mutex was busy; counts the piece.
    void RenderBusySilence(float** outputs, int32_t offset, int32_t count, bool replace);
    // The host audio output's processing, else the ASIO output's while ASIO runs and that
    // output has a device selected, else the DirectSound output's while DirectSound runs; none
    // otherwise.
    IAudioOutputProcessing* GetActiveAudioOutput();
    // Rebuilds the stream code of the active output; nothing while compiling is suspended.
    void RecompileStreams();
    // Whether a rebuild is between silencing the output and putting its new code in place
    // (the audio mutex is free during parts of it, and a block rendered then is silence).
    bool IsRebuildUnderWay() const
    {
        return m_rebuildsUnderWay.load(std::memory_order_acquire) > 0;
    }
    // Waits, without the audio mutex, until no rebuild is under way or the deadline
    // (time_point::max(): none); true when none is.
    bool WaitForRebuilds(std::chrono::steady_clock::time_point deadline =
                             std::chrono::steady_clock::time_point::max()) const;
    // Whether a batch change holds the audio paused (m_audioPause), and the wait, without the
    // audio mutex, until it ends or the deadline passes; true when it ended.
    bool IsAudioPaused() const { return m_audioPause.load(std::memory_order_relaxed) > 0; }
    bool WaitForAudioResumed(std::chrono::steady_clock::time_point deadline) const;
    // The pre-compile listeners, then RecompileStreams.
    void RebuildAudio();
    // RebuildAudio, except for a holder of the audio mutex other than the audio thread (a pass,
    // the engine's timer): making the code executable takes far longer than a hold may last,
    // so the rebuild runs after the hold, on the GUI thread under the GUI lock alone, where the
    // engine holds the mutex only to lay the code out and to put it in place. Until then the
    // blocks play the code they had. Requests made before it runs make one rebuild; one owed
    // when a batch change ends makes that batch's rebuild a full one.
    void RebuildAudioOutsideHold();
    // The rebuild RebuildAudioOutsideHold left to the GUI thread, unless a rebuild since made it.
    void RebuildIfOwed();
    // Wakes the sound for MIDI once: false while the MIDI-wake flag is set.
    bool PrepareForMidi();
    void ResetMidiWakeFlag();
    // L2R_ReLink on the active output once the streams have been built: the host audio
    // output, else the output component of the running ASIO or DirectSound device.
    void RelinkAudioOutput(int32_t passId);
    int64_t GetOutputSamplePosition();
    CMonoSoundProcess* GetMainSoundProcess();
    // MIDI from the host, on the audio thread, with the process-wide host-event flag set: a
    // Control Change 120 wakes the sound first; the host MIDI input component receives it.
    void OnHostMidi(const CMidiMessage& message);

    // Audio devices of the editing environment and the exported run times ----------------------
    // Nothing happens in run modes 2 and 3 (the plug-in's): there the devices are only listed.
    // Start and stop run on the GUI thread. Starting one kind stops the other; a device that
    // fails to open leaves no device running.
    // Opens the ASIO driver that the input component (when preferred and present) or the
    // output component selected, publishes both components and makes this engine the owner.
    void StartAsio(bool preferInput);
    // With reset the components' selections are cleared.
    void StopAsio(bool reset);
    // Opens DirectSound with the components' devices at the engine's rate.
    void StartDirectSound();
    // Without reset DirectSound is started again.
    void StopDirectSound(bool reset);
    // Whether the output component has a device selected, else whether the input component
    // has one.
    bool HasAsioDevice();
    bool HasDirectSoundDevice();
    // The output component's selected driver, else the input component's; -1 when none.
    int32_t GetAsioDeviceIndex();
    // The component's selected device; -1 without component or selection.
    int32_t GetDirectSoundInIndex();
    int32_t GetDirectSoundOutIndex();
    // True while ASIO runs with a device on its output component, while DirectSound runs with
    // an output component, and always in run modes 1 to 3.
    bool IsAudioRunning();
    // Driver thread: the sequencer prepares the block and the buffered inputs fill; the input
    // block goes to the ASIO input component, the block renders through the ASIO output
    // component, which copies it into the outputs; the stream end points end the block, the
    // sequencer finishes it and the load meter takes its time. Without an output component
    // the block is silence and nothing else. A thread that waits for the audio mutex takes it
    // first, and the block waits for it as long as a live host's may: a busy block is silence.
    void RenderAsioBlock(float** inputs, float** outputs, int32_t frames, int32_t inputCount,
                         int32_t outputCount);
    // Timer thread: interleaved 16-bit stereo frames in and out. The same steps as an ASIO
    // block; paused or without an output device the block is silence and nothing else.
    void OnDirectSoundInput(const int16_t* samples, int32_t frames);
    void RenderDirectSoundBlock(int16_t* samples, int32_t frames);

    // Schematic load ---------------------------------------------------------------------------
    // One pin of the root module joined to the host: the first audio input pin makes the host
    // audio input component (type id 207) in the root container, which gets one Mono output
    // per pin, linked to the pin; outputs likewise with type id 332. The first Midi pin of a
    // direction makes the host MIDI component (type id 6 or 331), labelled with its name;
    // each Midi pin adds a link. Nothing when the registry cannot make the component.
    void AddVstAudioInputPin(CConnectorIn* input, const std::string& name);
    void AddVstAudioOutputPin(CConnectorOut* output, const std::string& name);
    void AddVstMidiInputPin(CConnectorIn* input, const std::string& name);
    void AddVstMidiOutputPin(CConnectorOut* output, const std::string& name);
    // UpdateOutputs on every component registered for an update after the load, in
    // registration order; the list is empty afterwards.
    void RunAfterLoadUpdates();

    // Redraw requests, GUI jobs and batch changes --------------------------------------------
    // Queues a redraw of a module (an empty rectangle) or of a rectangle of it, in the module's
    // grid units; with merge, overlapping queued rectangles of the module grow into unions.
    // Taken only while the window is visible and the settings are not loading. Any thread;
    // it never waits for the queue: while another thread holds it, the next flush redraws the
    // whole window instead. Past kMostAreaRedraws rectangles of a module waiting (requests
    // that come while no flush takes them: a held mouse, a batch), the module redraws whole.
    void InvalidateModuleRect(CInstCustom* module, const platform::RectF& rect, bool merge);
    static constexpr size_t kMostAreaRedraws = 64;
    // Drops the queued requests of a module that is going away.
    void RemoveRedrawRequests(CInstCustom* module);
    // GUI thread, after the GUI events of each timer tick: hands the queued requests to the
    // window, unless a batch change is open or the window is in an interaction or on hold
    // (then they wait). Without window they are dropped. The side panels asked for since the
    // last flush then draw, once.
    void FlushRedrawRequests();
    // A paint found the audio mutex busy and drew what an earlier paint had copied (nothing, at
    // a first paint): any thread. The whole window, with the pictures its modules' panels keep,
    // is drawn again at a later flush, at most once
    // in kFlushesBetweenBusyPaintRedraws flushes, so that a paint that keeps meeting busy blocks
    // does not keep the window redrawing at every tick.
    void RepaintAfterBusyRead()
    {
        m_busyPaintReads.fetch_add(1, std::memory_order_relaxed);
        m_busyPaintRedraw.store(true, std::memory_order_relaxed);
    }
    // How many reads of paints met the audio mutex busy: a picture kept past its paint (a view
    // cache's) is drawn again when its drawing met one.
    uint64_t BusyPaintReads() const { return m_busyPaintReads.load(std::memory_order_relaxed); }
    static constexpr int32_t kFlushesBetweenBusyPaintRedraws = 10;
    // Redraws a rectangle of a module (in grid units) in window pixels; an empty rectangle
    // redraws the module whole and no module the whole window. The side panels that follow a
    // module's redraw are only asked for: the flush draws them.
    void RedrawComponentArea(CInstCustom* module, const platform::RectF& rect);
    // An immediate redraw under the drawing mutex: a rectangle of a component (grid units from
    // the component's top-left corner; nothing for a component outside the module shown), a
    // component whole, or (without component) the whole window, given the item flag; a thread
    // that holds the audio mutex leaves the whole window to the next flush, which draws the
    // panels' pictures again when a component or the item flag asked for it.
    void RequestRedraw(CInst* component, const platform::RectF* rect, bool itemFlag);
    // Paints a component at once; with panels, the navigator and bookmarks follow.
    void RedrawComponentNow(CInst* component, bool flag, bool panels);
    // GUI jobs, under the GUI-job mutex. A job is not owned: one that is finished leaves the
    // list and is not deleted.
    void AddGuiJob(IGuiJob* job);
    void RemoveGuiJob(IGuiJob* job);
    void RunGuiJobs();
    void CaptureMouse();
    // On the left button's release: every capturing component clears its view.
    void ReleaseMouseCaptures();
    // The component lets go of the mouse or goes: out of the capture list, and no longer the
    // capturing component.
    void RemoveMouseCapture(CInst* component);
    void SetCurrentModule(CInstCustom* module);
    // A module panel changed size: the plug-in's editor follows when it shows the root.
    void OnModuleGuiResized(CInst* moduleGui);
    // Bracket a batch change (program switches, chunk loads, larger edits). Batches nest: the
    // redraw waits for the outermost end; every end lets compiling and refreshing go on.
    void BeginBatchUpdate(bool rebuild, bool pauseAudio, bool freeVoices);
    // The batch count alone, raised and lowered by hand around steps that no component should
    // repaint half done (a load, a chunk, a re-insertion); the outermost raise records its
    // thread (m_batchThread). A lowering without a raise leaves the count at 0.
    void RaiseBatchCount()
    {
        if (m_batchNesting++ == 0)
            m_batchThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void LowerBatchCount()
    {
        int32_t count = m_batchNesting.load();
        while (count > 0 && !m_batchNesting.compare_exchange_weak(count, count - 1))
        {
        }
        if (count == 1)
            m_batchThread.store(std::thread::id(), std::memory_order_relaxed);
    }
    void EndBatchUpdate(bool rebuild, bool resumeAudio, bool redraw, bool fullRebuild);
    // After an edit; nothing while refreshing is suspended.
    void RefreshSchematic(bool rebuildAudio, bool relinkWireless, bool reparse);
    void RelinkAllWireless();
    void RefreshPresetManagers();

    // Members, in the engine's order ---------------------------------------------------------
    // Declared first, so that the engine leaves the GUI thread after everything else is gone.
    platform::GuiThreadUser m_guiThreadUser;
    // Set from the start of a schematic load until the after-load updates are done.
    bool m_loading = false;
    // Cleared during the load, set again after it; also tells view areas whether to notify.
    bool m_ready = true;
    // Components that get UpdateOutputs once after the load.
    std::vector<CInst*> m_afterLoadUpdates;
    // Device start, stop, pause and resume; taken before the audio mutex.
    RankedMutex m_deviceMutex{lockorder::kDeviceRank, "device mutex"};
    // The drawing mutex: painting and the GUI thread's view requests (immediate redraws among
    // them). It comes after the audio mutex and the value lock: whoever holds it takes neither.
    RankedMutex m_redrawMutex{lockorder::kDrawingRank, "drawing mutex"};
    // The value lock: held, after the audio mutex, while an input combines the arrays of
    // several links.
    RankedMutex m_valueMutex{lockorder::kValueRank, "value lock"};
    // Holds the root module; not made yet while the component graph is not there.
    CInstCustom* m_rootContainer = nullptr;
    // The module the schematic window shows; the root container at first.
    CInstCustom* m_currentModule = nullptr;
    std::map<int16_t, int32_t> m_moduleSyncCounts;
    std::vector<CInstWirelessOut*> m_wirelessOuts;
    std::unique_ptr<CEngineSettings> m_settings;
    // Set while the root module is read and while the export writes a module: purgeable
    // modules are then written as empty slots, and code components drop their source text.
    bool m_readingSchematic = false;
    // Set first thing by the destructor: components that go with the engine leave its lists
    // alone (IsEngineClosing).
    bool m_closing = false;
    // Set at the destructor's start, before it waits for the engine's threads: any thread.
    std::atomic<bool> m_tearingDown{false};
    // Set by the destructor too, and while the editor deletes a component it has already
    // taken out of its module: wireless components, unlinked then, skip their unlinking.
    bool m_deleting = false;
    float m_sampleRate = 44100.0f;
    CSchematicWnd* m_schematicWnd = nullptr;
    // The editing environment's undo list, not owned; none in the plug-in.
    CUndoList* m_undoList = nullptr;
    // Pass-id counter, raised by one for every new propagation (no limit check).
    // Pass ids: atomic so that wrap-around is defined when several threads take ids.
    std::atomic<int32_t> m_passId{0};
    std::vector<IBufferedInput*> m_bufferedInputs;
    std::vector<IPreCompileListener*> m_preCompileListeners;
    IGoalProgress* m_goalProgress = nullptr;
    std::vector<ITeachingGoal*> m_teachingGoals;
    std::vector<IAboutToCloseListener*> m_aboutToCloseListeners;
    std::vector<IAfterLoadListener*> m_afterLoadListeners;
    // Guards the GUI job list.
    RankedMutex m_guiJobMutex{lockorder::kLeafRank, "GUI-job mutex"};
    std::vector<IGuiJob*> m_guiJobs;
    std::vector<IKeyboardListener*> m_keyboardListeners;
    std::vector<IAudioDeviceListener*> m_audioDeviceListeners;
    std::vector<ISampleRateListener*> m_sampleRateListeners;
    std::vector<IMainSoundProcessListener*> m_mainSoundProcessListeners;
    std::vector<IStreamEndPoint*> m_streamEndPoints;
    std::set<CInstVoicesToPoly*> m_voicesToPoly;
    // A copy of the set: a component may unregister while it is called.
    std::vector<CInstVoicesToPoly*> CopyVoicesToPoly() const;
    std::vector<IMidiInputListener*> m_midiInputListeners;
    std::vector<IMidiOutputListener*> m_midiOutputListeners;

    // State of the component graph -------------------------------------------------------------
    // Triggers being fanned out by outputs with more than one link; CInst::IsInTrigger reads it.
    int32_t m_triggerNesting = 0;
    // Raised around UpdateAll-style re-announcements.
    int32_t m_updateNesting = 0;
    // The save or load under way, null when none.
    CSerializeProgress* m_serializeProgress = nullptr;
    // The module panel or view window component that last handled the mouse; window-area
    // answers owned by it win.
    CInst* m_activePanelGui = nullptr;
    // A module the engine remembers; a module that detaches clears it when it is that module.
    CInstCustom* m_rememberedModule = nullptr;
    // Set while data offsets are allocated for poly voices.
    bool m_polyAllocation = false;

    // Engine object ------------------------------------------------------------------------------
    // The schematic's path; the plug-in file in the plug-in, and the folder its container's
    // files went to (empty without one).
    std::string m_schematicPath;
    std::string m_extractionFolder;
    std::map<CInstCustom*, ModuleExeExportSettings> m_exeExportSettings;
    std::map<CInstCustom*, ModuleVstExportSettings> m_pluginExportSettings;
    uint32_t m_backgroundColour = kDefaultBackgroundColour;
    IVstPlugin* m_plugin = nullptr;
    int16_t m_nextModuleSyncId = 1;
    bool m_moduleSyncIdsWrapped = false;
    CCpuLoadMeter m_cpuLoad;
    std::unique_ptr<CTimedEventScheduler> m_scheduler;
    // Whether the plug-in's editor shows the front panel.
    bool m_editorOpen = true;
    // Components whose output 0 fires when m_editorOpen changes.
    std::vector<CInst*> m_editorOpenComponents;
    std::vector<CInst*> m_mouseCaptures;
    // The component that took the mouse last (a capture or drag component, a script); null
    // when none, and again when it lets go, goes, or the left button is released.
    CInst* m_capturingComponent = nullptr;
    // Host tempo / (sample rate x 60).
    double m_beatsPerSample = 0.0;
    std::vector<CInstPresetManager*> m_presetManagers;
    // While above 0 every render path outputs silence.
    std::atomic<int32_t> m_audioPause{0};
    // The host's output buffers, which a piece rendered while the audio mutex is busy fills
    // with silence (set by the plug-in).
    std::atomic<int32_t> m_hostOutputCount{0};
    // Blocks left silent because the audio mutex was busy, counted by every render path.
    std::atomic<uint64_t> m_busyBlocks{0};
    // Rebuilds between silencing the output and putting the new code in place.
    std::atomic<int32_t> m_rebuildsUnderWay{0};
    // A rebuild RebuildAudioOutsideHold left to the GUI thread; settled by any full rebuild
    // (RebuildAudio) that begins after it was asked for. The work is let go under the GUI lock in
    // the destructor, which its delivery holds, so that no delivery reaches an engine being taken
    // down.
    std::atomic<bool> m_rebuildOwed{false};
    std::unique_ptr<COutsidePassWork<bool, bool>> m_rebuildAfterHold;
    // The device components of the schematic, one of each kind; they set and clear these.
    IAsioInputComponent* m_asioInput = nullptr;
    IAsioOutputComponent* m_asioOutput = nullptr;
    IDirectSoundOutputComponent* m_directSoundOutput = nullptr;
    IDirectSoundInputComponent* m_directSoundInput = nullptr;
    // Under the audio mutex: the DirectSound stream this engine started plays into the device
    // of its output component.
    bool m_directSoundOutputDevice = false;
    int32_t m_hostSamplePosition = 0;
    bool m_compileSuspended = false;
    bool m_refreshSuspended = false;
    // Depth of batch changes; while above 0 no redraw request is taken. Changed under the audio
    // mutex; the GUI thread's redraws read it without taking the mutex.
    std::atomic<int32_t> m_batchNesting{0};
    // The thread that opened the outermost batch: its own redraw requests wait for the batch's
    // end, which redraws when asked; another thread's become a redraw at the flush after it.
    std::atomic<std::thread::id> m_batchThread{};
    // Open batch changes begun without the rebuild flag: presets then do not fire on a
    // program switch.
    int32_t m_suppressPresetTriggers = 0;
    // Pending redraw requests, guarded by the engine settings' mutex.
    std::set<CInstCustom*> m_moduleRedraws;
    std::map<CInstCustom*, std::vector<platform::RectF>> m_areaRedraws;
    // A request came while the queue was busy: the next flush redraws everything, and with
    // the second flag (a component's or a module's request, or the item flag) draws the
    // pictures the modules' panels keep again too.
    std::atomic<bool> m_redrawAllQueued{false};
    std::atomic<bool> m_redrawAllItemsQueued{false};
    // A paint met the audio mutex busy; the flushes since the last redraw that followed one.
    std::atomic<bool> m_busyPaintRedraw{false};
    std::atomic<uint64_t> m_busyPaintReads{0};
    std::atomic<int32_t> m_flushesSinceBusyPaintRedraw{kFlushesBetweenBusyPaintRedraws};
    bool m_streamsBuilt = false;
    CInstStreamVstInput* m_vstAudioInput = nullptr;
    CInstStreamVstOutput* m_vstAudioOutput = nullptr;
    std::array<MidiDeviceEntry<IMidiInputListener>, kMidiDeviceTableSize> m_midiInputs;
    std::array<MidiDeviceEntry<IMidiOutputListener>, kMidiDeviceTableSize> m_midiOutputs;
    // Held while a claimant's listener is changed and while a device message is handed to it,
    // so that a released listener is called no more.
    RankedMutex m_midiRouteMutex{lockorder::kLeafRank, "MIDI route mutex"};
    int32_t m_midiInputCount = 0;
    int32_t m_midiOutputCount = 0;
    // Live hardware components and serial port components; only their bases change them.
    int32_t m_hardwareComponentCount = 0;
    int32_t m_serialPortCount = 0;
    bool m_pcKeyboardNotes[kPcKeyboardNoteCount] = {};
    CInstMidiVstInput* m_vstMidiInput = nullptr;
    CInstMidiVstOutput* m_vstMidiOutput = nullptr;
    // Text of the last fault inside generated stream code.
    std::string m_crashMessage;
    std::unique_ptr<CSequencer> m_sequencer;
    // The schematic's images.
    CImagePool m_imagePool;
    // The components made for the root module's pins (AddVstAudioInputPin and its kin).
    CInst* m_hostAudioInputComponent = nullptr;
    CInst* m_hostAudioOutputComponent = nullptr;
    CInst* m_hostMidiInputComponent = nullptr;
    CInst* m_hostMidiOutputComponent = nullptr;
    // The clock the engine was made with; it times the wait of a close for busy listeners.
    platform::IClock* m_clock = nullptr;
};

// The information list of a module file, zipped or not: "name,number" per entry, and
// "name,1,number" for an entry whose number is 1, in file order. Empty for a missing or damaged
// file or a version below 136 (versions above 5000 count from 5000).
std::vector<std::string> ReadModuleFileInfo(const std::string& path);
