#include "AsmTestSupport.h"

#include "asm/WaveTables.h"
#include "platform/ProcessState.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

std::string g_dataFolder;

// Every test process gets its own application-data folder, removed at the end, and starts
// in the plug-in's run mode with the wave-table cache switched off; tests of the cache and
// of the editing environment switch them back.
class AsmEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmorant-asm-XXXXXX";
        const char* folder = mkdtemp(pattern);
        ASSERT_NE(folder, nullptr);
        g_dataFolder = folder;
        ChangeEnvironment({{"XDG_DATA_HOME", folder}});
        SetRunMode(2);
        platform::GetProcessState().waveTableCacheOff = true;
    }
    void TearDown() override
    {
        FreeWaveTables();
        std::error_code error;
        std::filesystem::remove_all(g_dataFolder, error);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AsmEnvironment);

} // namespace

std::string TestDataFolder()
{
    return g_dataFolder;
}
