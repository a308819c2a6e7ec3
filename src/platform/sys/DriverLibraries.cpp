#include "platform/sys/DriverLibraries.h"

#include <atomic>
#include <cstdlib>

namespace platform
{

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
    {OpenCv, Linked, {}},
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
};

std::atomic<bool> g_systemHidden{false};

bool IsPluginPath(const std::string& name)
{
    return name.find('/') != std::string::npos;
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
    if (name.empty() || name.find("..") != std::string::npos)
        return nullptr;
    if (const char* folder = std::getenv(kDriverLibraryPathVariable); folder && *folder)
    {
        std::string path = std::string(folder) + "/" + name;
        if (LibraryHandle library = LoadSharedLibrary(path))
            return library;
    }
    if (g_systemHidden.load(std::memory_order_relaxed))
        return nullptr;
    return LoadSharedLibrary(IsPluginPath(name) ? kSystemLibraryFolder + name : name);
}

bool LoadDriverLibrarySet(DriverLibrarySet set)
{
    const DriverLibrarySetInfo& info = GetDriverLibrarySet(set);
    switch (info.availability)
    {
    case Linked:
        return true;
    case NotOnLinux:
        return false;
    case Loadable:
        break;
    }
    for (const char* name : info.names)
        if (LoadDriverLibrary(name) == nullptr)
            return false;
    return true;
}

void HideSystemDriverLibraries(bool hide)
{
    g_systemHidden.store(hide, std::memory_order_relaxed);
}

} // namespace platform
