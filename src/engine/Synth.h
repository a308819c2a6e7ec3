#pragma once
// The engine of one plug-in instance: it owns the running schematic and keeps the registries
// through which components find each other and the host. Components reach it through
// CInst::GetSynth and read and write its state directly, so the members are public.
// A CSynth can be made without a host, a timer thread or a window.

#include "engine/EngineSettings.h"
#include "platform/draw/Geometry.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CInst;
class CInstCustom;
class CInstVoicesToPoly;
class CInstWirelessOut;
class CMonoSoundProcess;
class CSchematicWnd;
class CSerializeProgress;
class CTimedEventBase;
class IAboutToCloseListener;
class IAfterLoadListener;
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

class CSynth
{
public:
    CSynth();
    ~CSynth();
    CSynth(const CSynth&) = delete;
    CSynth& operator=(const CSynth&) = delete;

    // Sample rate -----------------------------------------------------------------------
    float GetSampleRate() const { return m_sampleRate; }
    // Nothing when the rate is the current one and force is clear; otherwise stores it and
    // tells the sample-rate listeners.
    void SetSampleRate(float rate, bool force);

    // Trigger nesting limits of this engine's links.
    TriggerLimits GetTriggerLimits() const { return m_settings->GetTriggerLimits(); }

    // Timed events ------------------------------------------------------------------------------
    // The scheduler's clock in seconds: the time of events queued for now.
    double GetTime() const { return m_time; }
    // Queues a heap-allocated event on the GUI queue, which owns it from now on.
    void ScheduleGuiEvent(CTimedEventBase* event);
    // Hands the GUI queue's events to the caller, oldest first; the caller owns them.
    std::vector<CTimedEventBase*> TakeGuiEvents();

    // Redraws ----------------------------------------------------------------------------------
    // Asks the schematic window to redraw a rectangle of a component; nothing while no window
    // shows the schematic.
    void RequestRedraw(CInst* component, const platform::RectF& rect, int32_t flags);
    // Drops the component's pending redraw rectangles.
    void RemoveRedrawRequests(CInst* component);

    // The main sound process of the active audio output; null when there is none.
    CMonoSoundProcess* GetMainSoundProcess() const { return m_mainSoundProcess; }

    // Registration lists -------------------------------------------------------------------
    // An add appends unless the entry is listed already (the after-load and wireless lists do
    // not look while the settings are loading); a remove takes out the first equal entry and
    // keeps the order of the rest. Notifications go in list order.
    void AddAboutToCloseListener(IAboutToCloseListener* listener);
    void RemoveAboutToCloseListener(IAboutToCloseListener* listener);
    // Tells every listener, then lets the thread handle its messages for as long as one of
    // them is busy. No time limit.
    void NotifyAboutToClose();

    void AddAfterLoadListener(IAfterLoadListener* listener);
    void RemoveAfterLoadListener(IAfterLoadListener* listener);
    void NotifyAfterLoadListeners();

    void AddAudioDeviceListener(IAudioDeviceListener* listener);
    void RemoveAudioDeviceListener(IAudioDeviceListener* listener);
    void NotifyAudioDeviceListeners();
    // When a device starts or stops streaming.
    void NotifyAudioChannelListeners();

    // Under the audio mutex: the audio thread walks this list.
    void AddBufferedInput(IBufferedInput* input);
    void RemoveBufferedInput(IBufferedInput* input);
    void FillBufferedInputs(int32_t sampleCount);

    void AddKeyboardListener(IKeyboardListener* listener);
    void RemoveKeyboardListener(IKeyboardListener* listener);
    // Every listener is called; true when any of them took the key.
    bool DispatchKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags);
    bool DispatchKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t keyFlags);

    void AddMainSoundProcessListener(IMainSoundProcessListener* listener);
    void RemoveMainSoundProcessListener(IMainSoundProcessListener* listener);
    void NotifyMainSoundProcessListeners();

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
    void NotifyStreamEndPointsBlockEnd(int32_t sampleCount);

    void AddWirelessOut(CInstWirelessOut* wirelessOut);
    void RemoveWirelessOut(CInstWirelessOut* wirelessOut);

    void AddVoicesToPoly(CInstVoicesToPoly* voicesToPoly);
    void RemoveVoicesToPoly(CInstVoicesToPoly* voicesToPoly);
    bool HasVoicesToPoly(CInstVoicesToPoly* voicesToPoly) const;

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

    // Members, in the engine's order ---------------------------------------------------------
    // Set from the start of a schematic load until the after-load updates are done.
    bool m_loading = false;
    // Cleared during the load, set again after it; also tells view areas whether to notify.
    bool m_ready = true;
    // Components that get UpdateOutputs once after the load.
    std::vector<CInst*> m_afterLoadUpdates;
    // Device start, stop, pause and resume.
    std::recursive_mutex m_deviceMutex;
    // Immediate redraws and painting; held while a module's content is drawn.
    std::recursive_mutex m_redrawMutex;
    // The value lock: held while an input combines the arrays of several links.
    std::recursive_mutex m_valueMutex;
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
    // Set first thing by the destructor, and while the editor deletes a component.
    bool m_destroying = false;
    float m_sampleRate = 44100.0f;
    CSchematicWnd* m_schematicWnd = nullptr;
    // Pass-id counter, raised by one for every new propagation on whichever thread starts it;
    // it wraps from the largest to the smallest value (guards compare for equality only).
    std::atomic<int32_t> m_passId{0};
    std::vector<IBufferedInput*> m_bufferedInputs;
    std::vector<IPreCompileListener*> m_preCompileListeners;
    IGoalProgress* m_goalProgress = nullptr;
    std::vector<ITeachingGoal*> m_teachingGoals;
    std::vector<IAboutToCloseListener*> m_aboutToCloseListeners;
    std::vector<IAfterLoadListener*> m_afterLoadListeners;
    // Guards the GUI job list.
    std::recursive_mutex m_guiJobMutex;
    std::vector<IKeyboardListener*> m_keyboardListeners;
    std::vector<IAudioDeviceListener*> m_audioDeviceListeners;
    std::vector<ISampleRateListener*> m_sampleRateListeners;
    std::vector<IMainSoundProcessListener*> m_mainSoundProcessListeners;
    std::vector<IStreamEndPoint*> m_streamEndPoints;
    std::set<CInstVoicesToPoly*> m_voicesToPoly;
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
    CMonoSoundProcess* m_mainSoundProcess = nullptr;
    double m_time = 0.0;

private:
    struct RedrawRequest
    {
        CInst* component;
        platform::RectF rect;
        int32_t flags;
    };
    std::vector<RedrawRequest> m_redrawRequests;
    std::vector<CTimedEventBase*> m_guiEvents;
};
