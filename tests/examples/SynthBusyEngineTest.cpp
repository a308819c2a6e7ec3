// The synthesizer demo in the command-line host, answering 0 to the process-level question as
// some hosts do also while they export, while a second thread of the host keeps the engine
// busy at moments spread over the song: holds of the plug-in's audio mutex of 50 ms (the
// plug-in's test question) over sounding notes, and a program switch and a chunk load after
// the song's last note has died away (both end the notes that sound, wherever they fall).
//
// Rendering faster than real time, the host is ahead of the clock by far more than any of
// this takes, and every render equals the offline render sample for sample. Rendering in real
// time (--paced), the host may be live: no block waits longer than a quarter of its length,
// a hold costs at most the blocks it covers, and every other block is the offline render's.

#include "DemoSchematics.h"
#include "DemoSong.h"
#include "host/WavFile.h"
#include "support/EnvironmentVariable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr int kHoldMilliseconds = 50;
constexpr int kRenders = 5;

// Blocks (of kBlock samples) where the engine is made busy. The song is silent from block 285
// on, after the held notes' release: the program switch and the chunk load fall there, however
// far the render has gone on when the host's second thread gets to them.
struct BusyStep
{
    int block;
    const char* what;
};
const BusyStep kBusySteps[] = {
    {30, "hold:50"},  {110, "hold:50"}, {200, "hold:50"},
    {250, "hold:50"}, {290, "program"}, {300, "chunk"},
};
constexpr int kHolds = 4;

std::vector<std::string> BusyOptions()
{
    std::vector<std::string> options = {"--process-level", "0", "--hold-times"};
    for (const BusyStep& step : kBusySteps)
        options.insert(options.end(),
                       {"--busy-at", std::to_string(step.block * kBlock), step.what});
    return options;
}

std::vector<std::string> Matches(const std::string& output, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex line(pattern);
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// What the host printed of its busy thread, summed over the renders: program switches, chunk
// loads, holds, holds refused.
std::vector<int> BusyCounts(const std::string& output)
{
    std::vector<int> sums(4, 0);
    const std::regex line("busy thread: (\\d+) program switches, (\\d+) chunk loads, (\\d+) "
                          "holds, (\\d+) holds refused");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it)
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += std::stoi((*it)[i + 1]);
    return sums;
}

class SynthBusyEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        const DemoDescription& synth = GetDemoDescriptions()[2];
        ASSERT_TRUE(MakeDemoPlugin(BuildDemoSchematic(synth), kPlugin, m_folder / synth.fileName,
                                   m_folder.Path(), error))
            << error;
        m_song = m_folder / "demo-song.mid";
        ASSERT_TRUE(WriteDemoSong(m_song));
        m_render = {
            m_folder / synth.fileName, "--midi", m_song, "--rate", std::to_string(kRate), "--block",
            std::to_string(kBlock)};
    }

    // The host's run with the options after the common ones.
    ProgramRun Run(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = m_render;
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunProgram(kHost, arguments, {.withStandardError = true});
    }

    // The left channel of a render written to a file.
    std::vector<float> Render(const std::vector<std::string>& options, const std::string& name)
    {
        std::vector<std::string> written = options;
        written.insert(written.end(), {"--output", m_folder / name});
        ProgramRun run = Run(written);
        EXPECT_EQ(run.status, 0) << run.output;
        m_lastOutput = run.output;
        WavData data;
        std::string error;
        if (run.status != 0 || !ReadWavFile(m_folder / name, data, error) || data.channels.empty())
            return {};
        return data.channels[0];
    }

    TempFolder m_folder;
    std::string m_song;
    std::vector<std::string> m_render;
    std::string m_lastOutput;
    ScopedEnvironmentVariable m_holds{"VELMORANT_TEST_HOLDS", "1"};
};

} // namespace

TEST_F(SynthBusyEngine, RendersFasterThanRealTimeWaitForTheBusyEngineAndEqualTheOfflineRender)
{
    ProgramRun offline = Run({});
    ASSERT_EQ(offline.status, 0) << offline.output;
    const std::vector<std::string> reference = Matches(offline.output, "output hash: ([0-9a-f]+)");
    ASSERT_EQ(reference.size(), 1u) << offline.output;

    std::vector<std::string> options = BusyOptions();
    options.insert(options.end(), {"--renders", std::to_string(kRenders)});
    ProgramRun run = Run(options);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> hashes = Matches(run.output, "output hash: ([0-9a-f]+)");
    ASSERT_EQ(hashes.size(), size_t(kRenders)) << run.output;
    for (size_t i = 0; i < hashes.size(); ++i)
        EXPECT_EQ(hashes[i], reference[0]) << "render " << i + 1 << "\n" << run.output;
    EXPECT_EQ(BusyCounts(run.output), (std::vector<int>{kRenders, kRenders, kHolds * kRenders, 0}))
        << run.output;
    for (const std::string& skipped : Matches(run.output, "blocks skipped: (\\d+)"))
        EXPECT_EQ(skipped, "0") << run.output;
    // The holds were waited out: blocks waited longer than a quarter block.
    const std::vector<std::string> waits =
        Matches(run.output, "waiting for the engine: longest ([0-9.]+) ms");
    ASSERT_EQ(waits.size(), size_t(kRenders)) << run.output;
    for (const std::string& wait : waits)
        EXPECT_GT(std::stod(wait), 1000.0 * kBlock / kRate / 4) << run.output;
}

TEST_F(SynthBusyEngine, RendersInRealTimeLoseAtMostTheBlocksTheHoldsCoverAndStayAligned)
{
    const std::vector<float> reference = Render({}, "offline.wav");
    ASSERT_FALSE(reference.empty());
    std::vector<std::string> options = BusyOptions();
    options.push_back("--paced");
    const std::vector<float> paced = Render(options, "paced.wav");
    ASSERT_EQ(paced.size(), reference.size());
    EXPECT_EQ(BusyCounts(m_lastOutput), (std::vector<int>{1, 1, kHolds, 0})) << m_lastOutput;

    // Each block is the offline render's, or silence where the offline render sounds.
    int lost = 0;
    for (size_t start = 0; start < reference.size(); start += kBlock)
    {
        const size_t end = std::min(reference.size(), start + kBlock);
        const bool same =
            std::equal(paced.begin() + std::ptrdiff_t(start), paced.begin() + std::ptrdiff_t(end),
                       reference.begin() + std::ptrdiff_t(start));
        if (same)
            continue;
        const bool silent =
            std::all_of(paced.begin() + std::ptrdiff_t(start), paced.begin() + std::ptrdiff_t(end),
                        [](float sample) { return sample == 0.0f; });
        EXPECT_TRUE(silent) << "block " << start / kBlock << " differs and sounds";
        ++lost;
    }
    // A hold covers at most so many blocks, one more when it begins inside one: as long as it
    // lasted, which a loaded machine may stretch beyond what was asked by waking its thread late.
    const std::vector<std::string> longest =
        Matches(m_lastOutput, "audio mutex on other threads: [0-9]+ holds, longest ([0-9.]+) ms");
    ASSERT_EQ(longest.size(), 1u) << m_lastOutput;
    const double holdMilliseconds = std::max<double>(kHoldMilliseconds, std::stod(longest[0]));
    const int coveredByAHold = int(std::ceil(holdMilliseconds * 1e-3 * kRate / kBlock)) + 1;
    EXPECT_LE(lost, kHolds * coveredByAHold) << m_lastOutput;
    // No process call may wait longer than a quarter of its block: the host may be live.
    const std::vector<std::string> allowed = Matches(m_lastOutput, "allowed at most ([0-9.]+) ms");
    ASSERT_EQ(allowed.size(), 1u) << m_lastOutput;
    EXPECT_LE(std::stod(allowed[0]), 1000.0 * kBlock / kRate / 4 + 0.001) << m_lastOutput;
}
