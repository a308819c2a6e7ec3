#pragma once
// Points the user's folders (home, XDG data, config and documents, temp) at a fresh
// temporary folder for one test and puts everything back afterwards.

#include "engine/Paths.h"
#include "platform/ProcessState.h"
#include "support/EnvironmentVariable.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScopedUserFolders
{
public:
    ScopedUserFolders() : m_root(MakeRoot()), m_environment(Variables(m_root))
    {
        std::filesystem::create_directories(m_root + "/home");
        platform::ResetProcessState();
        ResetUserDataFolder();
    }
    ~ScopedUserFolders()
    {
        m_environment.reset();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
        platform::ResetProcessState();
        ResetUserDataFolder();
    }
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    const std::string& Root() const { return m_root; }

private:
    static std::string MakeRoot()
    {
        char pattern[] = "/tmp/velmorant-test-XXXXXX";
        return mkdtemp(pattern);
    }
    // All five change together: a thread that reads them meanwhile sees the old folders or the
    // new ones, never some of each.
    static EnvironmentChanges Variables(const std::string& root)
    {
        return {{"HOME", root + "/home"},
                {"XDG_DATA_HOME", root + "/data"},
                {"XDG_CONFIG_HOME", root + "/config"},
                {"XDG_DOCUMENTS_DIR", root + "/documents"},
                {"TMPDIR", root + "/temp"}};
    }

    std::string m_root;
    std::optional<ScopedEnvironment> m_environment;
};
