/*
 * Keeps one engine's trigger limits, playing state and cache of loaded DLLs. A change of the
 * playing state goes through the registered components and reaches each one's engine as a timed
 * event. DLLs enter the cache through GetDllFunction or AdoptDll and leave it through FreeDll,
 * which first makes the components let go of their functions. The free functions at the end answer
 * questions about files and DLLs without touching the cache.
 */
#include "engine/EngineSettings.h"

#include "engine/AudioEngineLock.h"
#include "engine/GraphSeam.h"
#include "engine/Helpers.h"
#include "engine/OutsidePass.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "hardware/ExternalDllComponent.h"
#include "platform/ProcessState.h"

#include <algorithm>
#include <ctime>

namespace
{

// Limit and grace add up: a link is marked at 20 nested passes and blocked at 21; in the high mode
// at 1000 and 1010.
constexpr TriggerLimits kNormalTriggerLimits{20, 1};
constexpr TriggerLimits kHighTriggerLimits{1000, 10};
// Room reserved for the external-DLL components that FreeDll collects.
constexpr size_t kDllComponentReserve = 256;

} // namespace

TriggerLimits GetTriggerLimitsForMode(int32_t mode)
{
    // Only mode 1 gives the high limits. The default mode, 1000, is a mode number and not a limit,
    // so it gives 20 and 1.
    return mode == kHighTriggerLimitMode ? kHighTriggerLimits : kNormalTriggerLimits;
}

CEngineSettings::CEngineSettings(int32_t triggerMode)
    : m_triggerMode(triggerMode), m_createdAt(static_cast<int64_t>(std::time(nullptr)))
{
}

void CEngineSettings::SetTriggerMode(int32_t mode)
{
    m_triggerMode.store(mode, std::memory_order_relaxed);
}

void CEngineSettings::SetPlaying(bool playing)
{
    AudioEngineGuard lock;
    // A host may report the same state again and again; only a real change may clear the sound-off
    // mark and queue events.
    if (playing == m_playing)
        return;
    m_playing = playing;
    m_soundOffHandled = false;
    for (IIsPlayingComponent* component : m_playingComponents)
    {
        component->SetPlayingChanged();
        CSynth* engine = component->GetPlayingEngine();
        // A component outside any engine is still marked as changed, but has no event queue to
        // receive the value.
        if (!engine)
            continue;
        auto* event = new CTimedEventValue(nullptr);
        event->m_value = playing ? kScriptTrue : kScriptFalse;
        // Stamped with the engine's present time, so the value is due at once and not at a later
        // point.
        event->m_time = engine->GetTime();
        event->m_connector = component->GetPlayingValueOutput();
        engine->ScheduleEvent(event);
    }
}

void CEngineSettings::TriggerPlayingComponents()
{
    AudioEngineGuard lock;
    for (IIsPlayingComponent* component : m_playingComponents)
        component->FireTrigger();
}

void CEngineSettings::AddPlayingComponent(IIsPlayingComponent* component)
{
    // A component added twice is kept once, so it gets one event per change and fires once per
    // trigger.
    if (std::find(m_playingComponents.begin(), m_playingComponents.end(), component) ==
        m_playingComponents.end())
        m_playingComponents.push_back(component);
}

void CEngineSettings::RemovePlayingComponent(IIsPlayingComponent* component)
{
    RemoveFromVector(m_playingComponents, component);
}

void* CEngineSettings::GetDllFunction(const std::string& path, const std::string& name,
                                      const std::string& pluginFolder, bool& loaded)
{
    platform::LibraryHandle library = nullptr;
    auto found = m_loadedDlls.find(path);
    if (found != m_loadedDlls.end())
    {
        library = found->second;
    }
    else
    {
        library = LoadDllAside(path, pluginFolder);
        // Only a successful load is cached; after a failure the next request for the path tries
        // again.
        if (library)
            m_loadedDlls[path] = library;
    }
    loaded = library != nullptr;
    if (!library)
        return nullptr;
    // Null with loaded set to true means that the DLL is there but lacks the function.
    return platform::FindLibrarySymbol(library, name);
}

platform::LibraryHandle CEngineSettings::LoadDllAside(const std::string& path,
                                                      const std::string& pluginFolder)
{
    platform::LibraryHandle library = platform::LoadSharedLibrary(NativePath(path));
    // An exported plug-in may run where the saved path does not exist, so the bare file name is
    // tried in the plug-in's folder: fx.dll from the path, next to the plug-in.
    if (!library && IsExportedRunMode())
        library = platform::LoadSharedLibrary(
            NativePath(AddTrailingBackslash(pluginFolder) + GetPathFileName(path)));
    return library;
}

bool CEngineSettings::AdoptDll(const std::string& path, platform::LibraryHandle library)
{
    // On false the library still belongs to the caller, who has to free it; an entry already
    // cached is never replaced, as components may hold its functions.
    if (library == nullptr || m_loadedDlls.count(path) != 0)
        return false;
    m_loadedDlls[path] = library;
    return true;
}

void CEngineSettings::FreeDll(const std::string& path, CInstCustom* root, const CSynth* engine)
{
    if (IsExportedRunMode())
        return;
    // The components let go of the library's functions first, each once its running call has
    // returned, so that no thread is inside the library when it goes.
    if (root)
    {
        IEngineGraphSeam& graph = GetEngineGraphSeam();
        std::vector<CInst*> components;
        components.reserve(kDllComponentReserve);
        graph.CollectComponentsOfType(root, kTypeIdExternalDll, components);
        for (CInst* component : components)
        {
            IExternalDllComponent* dll = graph.AsExternalDll(component);
            if (dll && dll->GetDllPath() == path)
                dll->OnDllFreed();
        }
    }
    auto found = m_loadedDlls.find(path);
    if (found != m_loadedDlls.end())
    {
        // The library's own clean-up runs as it unloads: after the pass.
        FreeOutsidePass(engine, std::shared_ptr<void>(found->second, [](void* library)
                                                      { platform::FreeSharedLibrary(library); }));
        // The shared pointer above already holds the handle, so erasing the entry drops only the
        // cache's record; the next GetDllFunction for this path loads the DLL anew.
        m_loadedDlls.erase(found);
    }
}

bool FileExistsOrBareName(const std::string& path)
{
    if (FileExists(path))
        return true;
    return IsExportedRunMode() && FileExists(GetPathFileName(path));
}

bool DllHasFunction(const std::string& path, const std::string& name)
{
    platform::LibraryHandle library = platform::LoadSharedLibrary(NativePath(path));
    if (!library && IsExportedRunMode())
        library = platform::LoadSharedLibrary(NativePath(GetPathFileName(path)));
    if (!library)
        return false;
    bool found = platform::FindLibrarySymbol(library, name) != nullptr;
    // Balances the load above; the symbol's address is reduced to a bool first, because it means
    // nothing once the library is freed.
    platform::FreeSharedLibrary(library);
    return found;
}
