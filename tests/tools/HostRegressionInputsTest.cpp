// Damaged schematics that once made the plug-in fail, each appended to a copy of the plug-in
// and loaded by the command-line host: the load fails with the archive's error and takes no
// more memory than a plug-in without any schematic.

#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainerTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kPlugin = VELMORANT_PLUGIN;
const std::filesystem::path kInputs = VELMORANT_SOURCE_DIR "/tests/fixtures/regressions/schematic";
constexpr long kMaxExtraKilobytes = 50 * 1024;
// The host's status when the entry makes no effect.
constexpr int kNoEffect = 3;

ProgramRun LoadInHost(const std::string& plugin)
{
    return RunProgram(kHost, {plugin, "--info"}, {.withStandardError = true, .pluginLog = true});
}

} // namespace

TEST(HostRegressionInputs, EachFailsToLoadWithinBoundedMemory)
{
    struct Case
    {
        const char* file;
        const char* message;
    };
    // A count or length beyond what the stream holds, or a size that is no number, is damage;
    // a finite size beyond any schematic's extent is clamped, and these streams then end early.
    const Case cases[] = {
        {"schematic-float-array-length-oom.vqx", "File corrupted!"},
        {"schematic-float-array-length-slow.vqx", "File corrupted!"},
        {"schematic-code-size-cast.vqx", "File corrupted!"},
        {"schematic-module-size-cast.vqx", "Unexpected end of file"},
        {"schematic-module-size-overflow.vqx", "Unexpected end of file"},
    };
    // The same host and library with no schematic at all: start-up fails before any load.
    ProgramRun baseline = LoadInHost(kPlugin);
    ASSERT_EQ(baseline.status, kNoEffect) << baseline.output;

    TempFolder temp;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string plugin = temp / (std::string(c.file) + ".so");
        ProgramRun made = RunProgram(kContainerTool, {"append", kPlugin, plugin, "--schematic",
                                                      (kInputs / c.file).string()});
        ASSERT_EQ(made.status, 0) << made.output;
        ProgramRun loaded = LoadInHost(plugin);
        EXPECT_EQ(loaded.status, kNoEffect) << loaded.output;
        EXPECT_NE(loaded.output.find(std::string("VSTPluginMain: ") + c.message), std::string::npos)
            << loaded.output;
        EXPECT_LT(loaded.maxResidentKilobytes - baseline.maxResidentKilobytes, kMaxExtraKilobytes);
    }
}
