#pragma once
// Points the driver library table at a folder for one test: the folder of fake vendor
// libraries that the build makes, or an empty one where no library is found.

#include "platform/sys/DriverLibraries.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScopedDriverLibraryFolder
{
public:
    // The fakes' folder.
    ScopedDriverLibraryFolder() : ScopedDriverLibraryFolder(VELMORANT_FAKE_DRIVER_FOLDER) {}
    explicit ScopedDriverLibraryFolder(const std::string& folder)
    {
        if (const char* value = std::getenv(platform::kDriverLibraryPathVariable))
            m_saved = value;
        setenv(platform::kDriverLibraryPathVariable, folder.c_str(), 1);
    }
    ~ScopedDriverLibraryFolder()
    {
        if (m_saved)
            setenv(platform::kDriverLibraryPathVariable, m_saved->c_str(), 1);
        else
            unsetenv(platform::kDriverLibraryPathVariable);
    }
    ScopedDriverLibraryFolder(const ScopedDriverLibraryFolder&) = delete;
    ScopedDriverLibraryFolder& operator=(const ScopedDriverLibraryFolder&) = delete;

    // A folder with no library in it.
    static std::string EmptyFolder()
    {
        std::string folder = std::filesystem::temp_directory_path() / "velmorant-no-drivers";
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    std::optional<std::string> m_saved;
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
