// The synthesizer demo in the command-line host, answering 0 to the process-level question as
// some hosts do also while they export: the demo song rendered fifty times while another
// thread of the host opens and closes the editor, reads the parameters' texts and saves
// chunks renders every time exactly as the offline render does.

#include "DemoSchematics.h"
#include "DemoSong.h"
#include "support/EnvironmentVariable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kRenders = 50;

// The hashes of the renders in the host's output, in order.
std::vector<std::string> OutputHashes(const std::string& output)
{
    std::vector<std::string> hashes;
    const std::regex line("output hash: ([0-9a-f]+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it)
        hashes.push_back((*it)[1]);
    return hashes;
}

// The sum over the renders of the count that the host's second thread printed for what.
int UiThreadCount(const std::string& output, const std::string& what)
{
    int sum = 0;
    const std::regex line("ui thread: (\\d+) editor openings, (\\d+) parameter text reads, "
                          "(\\d+) chunks saved");
    const int group = what == "openings" ? 1 : what == "texts" ? 2 : 3;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it)
        sum += std::stoi((*it)[group]);
    return sum;
}

} // namespace

TEST(SynthUnderLoad, RendersWithAnUnstatedProcessLevelEqualTheOfflineRenderUnderEditorAndChunks)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    TempFolder folder;
    std::string error;
    const DemoDescription& synth = GetDemoDescriptions()[2];
    ASSERT_TRUE(MakeDemoPlugin(BuildDemoSchematic(synth), kPlugin, folder / synth.fileName,
                               folder.Path(), error))
        << error;
    const std::string song = folder / "demo-song.mid";
    ASSERT_TRUE(WriteDemoSong(song));
    const std::vector<std::string> render = {
        folder / synth.fileName, "--midi", song, "--rate", "48000", "--block", "1024"};

    ProgramRun offline = RunProgram(kHost, render, {.withStandardError = true});
    ASSERT_EQ(offline.status, 0) << offline.output;
    const std::vector<std::string> reference = OutputHashes(offline.output);
    ASSERT_EQ(reference.size(), 1u) << offline.output;

    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
    std::vector<std::string> loaded = render;
    loaded.insert(loaded.end(), {"--process-level", "0", "--renders", std::to_string(kRenders),
                                 "--ui-thread", "--hold-times"});
    ProgramRun run = RunProgram(kHost, loaded, {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> hashes = OutputHashes(run.output);
    ASSERT_EQ(hashes.size(), size_t(kRenders)) << run.output;
    for (size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(hashes[i], reference[0]) << "render " << i + 1 << "\n" << run.output;
    EXPECT_GT(UiThreadCount(run.output, "openings"), 0) << run.output;
    EXPECT_GT(UiThreadCount(run.output, "texts"), 0) << run.output;
    EXPECT_GT(UiThreadCount(run.output, "chunks"), 0) << run.output;
}
