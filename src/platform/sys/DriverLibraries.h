#pragma once
// The libraries that hardware, camera, media and network components load on demand, by their
// Linux names, from one table: the vendor device libraries, the system libraries that only some
// components need, and the plug-in's companions. The folder named by the environment variable
// VELMORANT_DRIVER_LIBRARY_PATH is searched first (tests put fake libraries there), then the
// dynamic loader's own search, or for a companion the plug-in's own folder and the installed
// library folder. A set whose vendor ships no Linux library never loads.

#include "platform/sys/SharedLibrary.h"

#include <cstdint>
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
    Curl,
    Hidapi,
};

enum class DriverLibraryAvailability
{
    // The names below are loaded.
    Loadable,
    // The names below are companions of the plug-in (LoadCompanionLibrary).
    Companion,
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
// Loads a companion of the plug-in by its file name: from the override folder when it is there,
// else from the folder of the file that holds this code (the plug-in, or a program that links
// the system), else from the installed library folder. A companion stays loaded for the
// process; one of another build (its VelmorantCompanionVersion answers another number) is not
// used. Null when none loads; the first failure of each name is logged with its reasons.
LibraryHandle LoadCompanionLibrary(const std::string& name);
// The folders LoadCompanionLibrary searches after the override folder, in order.
std::vector<std::string> GetCompanionFolders();

// Loads the set's libraries in table order and stops at the first that fails; those that
// loaded stay loaded. True when every one loaded (never for a set that has no Linux library).
// A set that loaded answers at once until the override folder or the hidden flag changes; one
// that failed answers so without a search for a second after it. The audio thread searches
// nothing: while no answer of the current search holds, it is answered false and the search
// is left to the GUI thread (RunWantedDriverLibrarySearches).
bool LoadDriverLibrarySet(DriverLibrarySet set);
// Whether an answer of the current search holds for the set, so that LoadDriverLibrarySet
// answers at once; it searches nothing. A caller in a pass that finds none leaves the search to
// work outside the pass.
bool IsDriverLibrarySetAnswered(DriverLibrarySet set);
// The set's first library when the set loaded (LoadDriverLibrarySet), else null; it stays
// loaded for the process.
LibraryHandle GetDriverLibrarySetLibrary(DriverLibrarySet set);
// Runs the searches that the audio thread found due; the GUI thread calls it after each pass,
// holding no lock.
void RunWantedDriverLibrarySearches();
// How many times the sets' libraries were searched for, since the process started.
uint64_t CountDriverLibrarySetSearches();
// For tests: while set, only the override folder is searched, as on a machine where no
// vendor library is installed and no companion lies beside the plug-in.
void HideSystemDriverLibraries(bool hide);

} // namespace platform
