// The stress tool on a demo plug-in: a short run of every kind of change from the second
// thread while the first renders, as CI can afford; scripts/test.sh documents the long run.

#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{

const std::string kStress = VELMORANT_BINARY_DIR "/tools/velmorant-stress";
const std::string kExamples = VELMORANT_BINARY_DIR "/examples/velmorant-examples";
const std::string kPlugin = VELMORANT_PLUGIN;

} // namespace

TEST(PluginStress, RendersWhileTheOtherThreadChangesParametersProgramsAndChunks)
{
    TempFolder temp;
    ProgramRun made = RunProgram(kExamples, {kPlugin, temp.Path()});
    ASSERT_EQ(made.status, 0) << made.output;
    ProgramRun run = RunProgram(
        kStress, {temp / "VelmorantTone.so", "--cycles", "20", "--blocks", "64", "--block", "256"},
        {.captureStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output << run.error;
    EXPECT_NE(run.output.find("switch from the other thread: sample-exact\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("cycles: 20\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("blocks: 1280 of 256 samples at 44100 Hz\n"), std::string::npos)
        << run.output;
    std::smatch changes;
    ASSERT_TRUE(std::regex_search(
        run.output, changes,
        std::regex("changes: (\\d+) parameters, (\\d+) programs, (\\d+) chunks\n")))
        << run.output;
    // Over the run the second thread makes changes of every kind.
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_GT(std::stoll(changes[kind]), 0) << run.output;
    EXPECT_TRUE(
        std::regex_search(run.output, std::regex("slowest block: \\d+\\.\\d{3} ms\n"
                                                 "its thread's CPU time: \\d+\\.\\d{3} ms\n")))
        << run.output;
    EXPECT_TRUE(run.error.empty()) << run.error;
}
