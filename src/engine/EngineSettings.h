#pragma once
// What is engine-wide but not part of the schematic. Each engine owns one settings object; the
// trigger-nesting limits that links apply follow from this engine's own trigger-limit mode, so
// instances in one host process keep their own limits. It also keeps the host's playing state
// with the components that show it, and the DLLs that external-DLL components loaded.

#include "platform/sys/LockOrder.h"
#include "platform/sys/SharedLibrary.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CConnectorOut;
class CInstCustom;
class CSynth;

// The nesting limits of links: at `limit` nested passes a link is marked as a loop; triggers
// still pass until the count reaches limit + grace.
struct TriggerLimits
{
    int32_t limit;
    int32_t grace;
};

// Mode 1 selects the high limits; every other value the normal ones.
constexpr int32_t kHighTriggerLimitMode = 1;
// The default of the "Trigger Limit" preference, which seeds a new engine's mode.
constexpr int32_t kDefaultTriggerLimitMode = 1000;

TriggerLimits GetTriggerLimitsForMode(int32_t mode);

// A component that shows the host's playing state (the is-playing component).
class IIsPlayingComponent
{
public:
    virtual ~IIsPlayingComponent() = default;
    // Null for a component outside any engine.
    virtual CSynth* GetPlayingEngine() = 0;
    // Marks the value as changed.
    virtual void SetPlayingChanged() = 0;
    // The Value output (the second) that carries the state.
    virtual CConnectorOut* GetPlayingValueOutput() = 0;
    virtual void FireTrigger() = 0;
};

class CEngineSettings
{
public:
    // The mode comes from the "Trigger Limit" preference; the creation time is now.
    explicit CEngineSettings(int32_t triggerMode = kDefaultTriggerLimitMode);
    // Loaded DLLs stay loaded: only FreeDll unloads one.
    ~CEngineSettings() = default;
    CEngineSettings(const CEngineSettings&) = delete;
    CEngineSettings& operator=(const CEngineSettings&) = delete;

    // Set from the preference when the engine is made, from the schematic header when it
    // loads, and by the trigger-limit dialog; only this engine's limits change.
    void SetTriggerMode(int32_t mode);
    int32_t GetTriggerMode() const { return m_triggerMode.load(std::memory_order_relaxed); }
    // Read by links on whichever thread triggers them.
    TriggerLimits GetTriggerLimits() const { return GetTriggerLimitsForMode(GetTriggerMode()); }

    // The host's transport: on a change, under the audio mutex, clears the sound-off mark and
    // queues a value event (true or false) on each playing component's Value output.
    void SetPlaying(bool playing);
    bool IsPlaying() const { return m_playing; }
    // Under the audio mutex, every playing component fires its trigger output.
    void TriggerPlayingComponents();
    void AddPlayingComponent(IIsPlayingComponent* component);
    void RemovePlayingComponent(IIsPlayingComponent* component);

    // The function of a DLL that external-DLL components use; each path is loaded once and
    // shared; the exported run times also look in the plug-in file's folder. loaded tells
    // whether the DLL is known. Null when it or the function is missing.
    // The cache belongs to the GUI thread and the holders of the GUI lock (a load): the
    // components look their functions up there and keep the answer for the other threads.
    void* GetDllFunction(const std::string& path, const std::string& name,
                         const std::string& pluginFolder, bool& loaded);
    // Loads the DLL of the path as GetDllFunction does, without the cache: on any thread,
    // outside every pass. Null when it cannot be loaded.
    static platform::LibraryHandle LoadDllAside(const std::string& path,
                                                const std::string& pluginFolder);
    // Takes a DLL loaded aside into the cache, unless it holds one of the path already; answers
    // whether it took it (the caller then no longer frees it).
    bool AdoptDll(const std::string& path, platform::LibraryHandle library);
    // In the editing environment: unloads the DLL of the path and tells every external-DLL
    // component below root that names it. Nothing in run modes 1 to 3. The cache lets go of it
    // at once; the library is unloaded after the engine's pass (FreeOutsidePass), at once
    // without an engine.
    void FreeDll(const std::string& path, CInstCustom* root, const CSynth* engine = nullptr);
    bool IsDllLoaded(const std::string& path) const { return m_loadedDlls.count(path) != 0; }

private:
    std::atomic<int32_t> m_triggerMode;

public:
    // Set by the preset manager while it switches programs.
    bool m_programChanging = false;
    // Guards the engine's pending redraw requests; held for short steps that take no other lock.
    RankedMutex m_mutex{lockorder::kLeafRank, "redraw-queue mutex"};
    // Set while the root module of a schematic is read: registrations then skip their
    // duplicate checks, and goal updates wait for the end of the load.
    bool m_loading = false;
    std::vector<IIsPlayingComponent*> m_playingComponents;
    // Set once the engine has handled a MIDI All Sound Off (CSynth::PrepareForMidi), so that
    // the next one does not wake the sound again; cleared when the playing state changes and by
    // CSynth::ResetMidiWakeFlag.
    bool m_soundOffHandled = false;
    // Set while a module refreshes its property components; saving and loading then leave
    // the serialization progress alone.
    bool m_refreshingProperties = false;
    // By path, compared byte for byte.
    std::map<std::string, platform::LibraryHandle> m_loadedDlls;
    // Calendar time in seconds.
    int64_t m_createdAt = 0;

private:
    bool m_playing = false;
};

// True when the file exists; in run modes 1 to 3 also when its file name alone names an
// existing file in the current folder.
bool FileExistsOrBareName(const std::string& path);
// Whether the DLL exports the function; the DLL is loaded for the question and freed again.
// In run modes 1 to 3 a DLL not found by path is looked for by its file name alone.
bool DllHasFunction(const std::string& path, const std::string& name);
