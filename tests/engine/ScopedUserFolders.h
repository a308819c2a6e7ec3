#pragma once
// Points the user's folders (home, XDG data, config and documents, temp) at a fresh
// temporary folder for one test and puts everything back afterwards.

#include "engine/Paths.h"
#include "platform/ProcessState.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

class ScopedUserFolders
{
public:
    ScopedUserFolders()
    {
        char pattern[] = "/tmp/velmorant-test-XXXXXX";
        m_root = mkdtemp(pattern);
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR"})
        {
            const char* value = std::getenv(name);
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (m_root + "/documents").c_str(), 1);
        setenv("TMPDIR", (m_root + "/temp").c_str(), 1);
        std::filesystem::create_directories(m_root + "/home");
        platform::ResetProcessState();
        ResetUserDataFolder();
    }
    ~ScopedUserFolders()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
        platform::ResetProcessState();
        ResetUserDataFolder();
    }
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};
