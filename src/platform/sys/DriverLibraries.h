#pragma once
// The vendor device libraries that hardware, camera and media components load on demand, by
// their Linux names, from one table. The folder named by the environment variable
// VELMORANT_DRIVER_LIBRARY_PATH is searched first (tests put fake libraries there), then the
// dynamic loader's own search. A set whose vendor ships no Linux library never loads; a set
// that the plug-in links counts as loaded.

#include "platform/sys/SharedLibrary.h"

#include <string>
#include <vector>

namespace platform
{

constexpr const char* kDriverLibraryPathVariable = "VELMORANT_DRIVER_LIBRARY_PATH";

enum class DriverLibrarySet
{
    Dmx,
    LabJack,
    Netvox,
    OpenCv,
    Owl,
    Phidgets,
    VlcAudio,
    VlcVideo,
    GameController,
    Wiimote,
    Ximea,
    MeasurementComputing,
};

enum class DriverLibraryAvailability
{
    // The names below are loaded.
    Loadable,
    // Linked into the plug-in: always there.
    Linked,
    // No library of the vendor exists for Linux: never there.
    NotOnLinux,
};

struct DriverLibrarySetInfo
{
    DriverLibrarySet set;
    DriverLibraryAvailability availability;
    // Sonames, or paths below the system's library folder for plug-ins of a library.
    std::vector<const char*> names;
};

const DriverLibrarySetInfo& GetDriverLibrarySet(DriverLibrarySet set);

// Loads one library of the table by its name: from the override folder when it is there,
// else from the system. It stays loaded until freed; null when it cannot be loaded.
LibraryHandle LoadDriverLibrary(const std::string& name);
// Loads the set's libraries in table order and stops at the first that fails; those that
// loaded stay loaded. True when every one loaded (always for a linked set, never for one
// that has no Linux library).
bool LoadDriverLibrarySet(DriverLibrarySet set);
// For tests: while set, only the override folder is searched, as on a machine where no
// vendor library is installed.
void HideSystemDriverLibraries(bool hide);

} // namespace platform
