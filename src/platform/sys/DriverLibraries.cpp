#include "platform/sys/DriverLibraries.h"

#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/sys/CompanionVersion.h"
#include "platform/sys/ModulePath.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unistd.h>

namespace platform
{

// Where an installation puts the plug-in and its companions (the build's install prefix).
extern const char* const kInstalledLibraryFolder;

namespace
{

// Where Debian installs libraries; plug-ins of a library are named relative to it.
constexpr const char* kSystemLibraryFolder = "/usr/lib/x86_64-linux-gnu/";

using enum DriverLibrarySet;
using enum DriverLibraryAvailability;

const DriverLibrarySetInfo kSets[] = {
    {Dmx, Loadable, {"libftd2xx.so"}},
    {LabJack, Loadable, {"liblabjackud.so", "liblabjackusb.so"}},
    {Netvox, NotOnLinux, {}},
    // The image library comes with the vision components' companion.
    {OpenCv, Companion, {"VelmorantVision.so"}},
    {Owl, NotOnLinux, {}},
    {Phidgets, Loadable, {"libphidget21.so.0"}},
    {VlcAudio,
     Loadable,
     {"libvlc.so.5", "libvlccore.so.9", "vlc/plugins/demux/libau_plugin.so",
      "vlc/plugins/access/libfilesystem_plugin.so",
      "vlc/plugins/stream_out/libstream_out_transcode_plugin.so",
      "vlc/plugins/stream_out/libstream_out_smem_plugin.so"}},
    // The video output wrapper is part of the core library on Linux.
    {VlcVideo,
     Loadable,
     {"libvlc.so.5", "libvlccore.so.9", "vlc/plugins/demux/libau_plugin.so",
      "vlc/plugins/codec/libavcodec_plugin.so", "vlc/plugins/access/libfilesystem_plugin.so",
      "vlc/plugins/video_chroma/libswscale_plugin.so",
      "vlc/plugins/video_output/libvmem_plugin.so"}},
    {GameController, Loadable, {"libSDL2-2.0.so.0"}},
    {Wiimote, Loadable, {"libxwiimote.so.2"}},
    {Ximea, Loadable, {"libm3api.so.2"}},
    {MeasurementComputing, Loadable, {"libcbw.so"}},
    {Curl, Loadable, {"libcurl.so.4"}},
    {Hidapi, Loadable, {"libhidapi-hidraw.so.0"}},
};

std::atomic<bool> g_systemHidden{false};

// The last answer for each set, with the search it answered (the override folder and whether
// the system's libraries were hidden) in the bits above the answer. A set that loaded stays
// loaded, so it answers at once while the search is the same; one that failed is searched for
// again only after a pause, so that a component triggered for an absent device does not
// search the disk at every trigger. The audio thread never searches: it reads the answer, and
// a search it finds due is left to the GUI thread, after its next pass.
constexpr uint64_t kAnswerBits = 3;
constexpr uint64_t kLoaded = 1;
constexpr uint64_t kFailed = 2;
constexpr int64_t kFailedSearchPause = 1'000'000'000;

struct SetAnswer
{
    std::atomic<uint64_t> answer{0};
    std::atomic<int64_t> failedAt{0};
    // The set's first library, from the search that loaded it; it stays loaded.
    std::atomic<LibraryHandle> first{nullptr};
    // A search the audio thread found due.
    std::atomic<bool> wanted{false};
};

SetAnswer g_setAnswers[static_cast<size_t>(DriverLibrarySet::Hidapi) + 1];
std::atomic<uint64_t> g_setSearches{0};
std::atomic<bool> g_searchWanted{false};

SetAnswer& AnswerOf(DriverLibrarySet set)
{
    return g_setAnswers[static_cast<size_t>(set) % std::size(g_setAnswers)];
}

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The search as it stands, without allocating: a hash of the override folder and the hidden
// flag, clear of the answer's bits.
uint64_t CurrentSearch()
{
    const char* folder = std::getenv(kDriverLibraryPathVariable);
    const uint64_t hash = std::hash<std::string_view>{}(folder != nullptr ? folder : "");
    return ((hash << 1) | (g_systemHidden.load(std::memory_order_relaxed) ? 1 : 0)) << 2;
}

bool IsPluginPath(const std::string& name)
{
    return name.find('/') != std::string::npos;
}

bool IsSafeName(const std::string& name)
{
    return !name.empty() && name.find("..") == std::string::npos;
}

// The folder named by the override variable; empty without one.
std::string OverrideFolder()
{
    const char* folder = std::getenv(kDriverLibraryPathVariable);
    return folder != nullptr ? folder : "";
}

// The companions loaded, by name; they stay for the process.
struct LoadedCompanions
{
    std::mutex mutex;
    std::map<std::string, LibraryHandle> handles;
    std::set<std::string> failuresLogged;
};

LoadedCompanions& Companions()
{
    static LoadedCompanions& companions = *new LoadedCompanions;
    return companions;
}

// Opens the companion file; null with the reason added to why when it is missing, does not load
// or is of another build.
LibraryHandle OpenCompanion(const std::string& path, std::string& why)
{
    if (access(path.c_str(), F_OK) != 0)
        return nullptr;
    LibraryHandle library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* reason = dlerror();
        why += "; " + path + " cannot be loaded: " + (reason ? reason : "unknown error");
        return nullptr;
    }
    auto version = reinterpret_cast<uint32_t (*)()>(dlsym(library, kCompanionVersionSymbol));
    if (version == nullptr || version() != kCompanionVersion)
    {
        why += "; " + path + " is of another build";
        dlclose(library);
        return nullptr;
    }
    // Ours: it stays, since components of every instance and the objects it made use its code.
    dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD | RTLD_NODELETE);
    return library;
}

} // namespace

const DriverLibrarySetInfo& GetDriverLibrarySet(DriverLibrarySet set)
{
    for (const DriverLibrarySetInfo& info : kSets)
        if (info.set == set)
            return info;
    // Every enumerator has its row.
    return kSets[0];
}

LibraryHandle LoadDriverLibrary(const std::string& name)
{
    if (!IsSafeName(name))
        return nullptr;
    if (const std::string folder = OverrideFolder(); !folder.empty())
    {
        std::string path = folder + "/" + name;
        if (LibraryHandle library = LoadSharedLibrary(path))
            return library;
    }
    if (g_systemHidden.load(std::memory_order_relaxed))
        return nullptr;
    return LoadSharedLibrary(IsPluginPath(name) ? kSystemLibraryFolder + name : name);
}

std::vector<std::string> GetCompanionFolders()
{
    std::vector<std::string> folders;
    const std::string own = GetOwnModulePath();
    if (const size_t slash = own.rfind('/'); slash != std::string::npos)
        folders.push_back(own.substr(0, slash));
    if (folders.empty() || folders.front() != kInstalledLibraryFolder)
        folders.push_back(kInstalledLibraryFolder);
    return folders;
}

LibraryHandle LoadCompanionLibrary(const std::string& name)
{
    if (!IsSafeName(name) || IsPluginPath(name))
        return nullptr;
    const bool hidden = g_systemHidden.load(std::memory_order_relaxed);
    LoadedCompanions& companions = Companions();
    std::lock_guard lock(companions.mutex);
    if (auto known = companions.handles.find(name); known != companions.handles.end() && !hidden)
        return known->second;
    std::vector<std::string> folders;
    if (const std::string folder = OverrideFolder(); !folder.empty())
        folders.push_back(folder);
    if (!hidden)
        for (std::string& folder : GetCompanionFolders())
            folders.push_back(std::move(folder));
    std::string why;
    for (const std::string& folder : folders)
        if (LibraryHandle library = OpenCompanion(folder + "/" + name, why))
        {
            if (!hidden)
                companions.handles[name] = library;
            return library;
        }
    if (companions.failuresLogged.insert(name).second)
    {
        std::string searched;
        for (const std::string& folder : folders)
            searched += (searched.empty() ? "" : ", ") + folder;
        Log(name + " is not available (searched " + searched + ")" + why);
    }
    return nullptr;
}

namespace
{

// The answer that holds for the search: kLoaded, kFailed, or 0 when a search is due.
uint64_t HeldAnswer(SetAnswer& answer, uint64_t search)
{
    const uint64_t last = answer.answer.load(std::memory_order_acquire);
    if ((last & ~kAnswerBits) != search)
        return 0;
    if ((last & kAnswerBits) == kLoaded)
        return kLoaded;
    if ((last & kAnswerBits) == kFailed &&
        SteadyNanoseconds() - answer.failedAt.load(std::memory_order_relaxed) < kFailedSearchPause)
        return kFailed;
    return 0;
}

} // namespace

bool IsDriverLibrarySetAnswered(DriverLibrarySet set)
{
    return GetDriverLibrarySet(set).availability == NotOnLinux ||
           HeldAnswer(AnswerOf(set), CurrentSearch()) != 0;
}

bool LoadDriverLibrarySet(DriverLibrarySet set)
{
    const DriverLibrarySetInfo& info = GetDriverLibrarySet(set);
    if (info.availability == NotOnLinux)
        return false;
    SetAnswer& answer = AnswerOf(set);
    const uint64_t search = CurrentSearch();
    if (const uint64_t held = HeldAnswer(answer, search); held != 0)
        return held == kLoaded;
    if (IsAudioThread())
    {
        // Nothing that waits for the disk or the loader's lock: not yet, as far as it knows.
        answer.wanted.store(true, std::memory_order_relaxed);
        g_searchWanted.store(true, std::memory_order_release);
        return false;
    }
    g_setSearches.fetch_add(1, std::memory_order_relaxed);
    bool loaded = true;
    for (const char* name : info.names)
    {
        const LibraryHandle library =
            info.availability == Companion ? LoadCompanionLibrary(name) : LoadDriverLibrary(name);
        if (library == nullptr)
        {
            loaded = false;
            break;
        }
        if (name == info.names.front())
            answer.first.store(library, std::memory_order_release);
    }
    if (!loaded)
        answer.failedAt.store(SteadyNanoseconds(), std::memory_order_relaxed);
    answer.answer.store(search | (loaded ? kLoaded : kFailed), std::memory_order_release);
    return loaded;
}

LibraryHandle GetDriverLibrarySetLibrary(DriverLibrarySet set)
{
    return LoadDriverLibrarySet(set) ? AnswerOf(set).first.load(std::memory_order_acquire)
                                     : nullptr;
}

void RunWantedDriverLibrarySearches()
{
    if (!g_searchWanted.exchange(false, std::memory_order_acquire))
        return;
    for (const DriverLibrarySetInfo& info : kSets)
        if (AnswerOf(info.set).wanted.exchange(false, std::memory_order_relaxed))
            LoadDriverLibrarySet(info.set);
}

uint64_t CountDriverLibrarySetSearches()
{
    return g_setSearches.load(std::memory_order_relaxed);
}

void HideSystemDriverLibraries(bool hide)
{
    g_systemHidden.store(hide, std::memory_order_relaxed);
}

} // namespace platform
