#pragma once
// Points the driver library table at a folder for one test: the folder of fake vendor
// libraries that the build makes, or an empty one where no library is found.

#include "platform/sys/DriverLibraries.h"
#include "support/EnvironmentVariable.h"

#include <filesystem>
#include <string>

class ScopedDriverLibraryFolder
{
public:
    // The fakes' folder.
    ScopedDriverLibraryFolder() : ScopedDriverLibraryFolder(VELMORANT_FAKE_DRIVER_FOLDER) {}
    explicit ScopedDriverLibraryFolder(const std::string& folder)
        : m_variable(platform::kDriverLibraryPathVariable, folder)
    {
    }

    // A folder with no library in it.
    static std::string EmptyFolder()
    {
        std::string folder = std::filesystem::temp_directory_path() / "velmorant-no-drivers";
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    ScopedEnvironmentVariable m_variable;
};

// Hides the libraries installed on the machine for one test: only the override folder counts.
class ScopedHiddenSystemDriverLibraries
{
public:
    ScopedHiddenSystemDriverLibraries() { platform::HideSystemDriverLibraries(true); }
    ~ScopedHiddenSystemDriverLibraries() { platform::HideSystemDriverLibraries(false); }
    ScopedHiddenSystemDriverLibraries(const ScopedHiddenSystemDriverLibraries&) = delete;
    ScopedHiddenSystemDriverLibraries& operator=(const ScopedHiddenSystemDriverLibraries&) = delete;
};
