// The MPEG audio decoder benchmark: seconds of audio per CPU second for both paths of a file
// made with lame, and its refusals.

#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace
{

// These tests run the benchmark as a separate program and judge it by its exit status and its
// tab-separated lines. The first makes a short MP3 file and checks the figures of each line and
// the order of the paths; the second checks that an unusable file and a wrong call end with
// different statuses.
const std::string kMp3Benchmark = VELMORANT_BINARY_DIR "/tools/velmorant-mp3-benchmark";

TEST(Mp3Benchmark, ReportsAudioSecondsPerCpuSecondForBothPaths)
{
    for (const char* tool : {"/usr/bin/sox", "/usr/bin/lame"})
        if (access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    TempFolder temp;
    std::string wav = temp / "signal.wav";
    ASSERT_EQ(RunProgram("/usr/bin/sox",
                         {"-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2",
                          "sine", "100-9000", "sine", "440"},
                         {.withStandardError = true})
                  .status,
              0);
    std::string mp3 = temp / "signal.mp3";
    ASSERT_EQ(
        RunProgram("/usr/bin/lame", {"--quiet", "-b", "128", wav, mp3}, {.withStandardError = true})
            .status,
        0);

    ProgramRun run = RunProgram(kMp3Benchmark, {mp3, "--rounds", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    std::vector<std::string> paths;
    while (std::getline(lines, line))
    {
        // FILE, path, audio seconds, CPU seconds, the ratio.
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 5u) << line;
        paths.push_back(fields[1]);
        // 2 s of audio plus the encoder's padding, in whole frames.
        double audio = std::strtod(fields[2].c_str(), nullptr);
        // The upper limit leaves 0.2 s for padding, about seven frames of 1152 samples at 44100
        // Hz.
        EXPECT_GE(audio, 2.0) << line;
        EXPECT_LT(audio, 2.2) << line;
        // Decoding must be faster than real time; text that is no number reads as 0 and fails too.
        EXPECT_GT(std::strtod(fields[4].c_str(), nullptr), 1.0) << line;
    }
    // This also catches empty output, for which the loop above checks nothing, and shows that two
    // rounds still give one line per path.
    EXPECT_EQ(paths, (std::vector<std::string>{"sse2", "scalar"}));
}

TEST(Mp3Benchmark, RefusesFilesWithoutAudioAndBadCalls)
{
    TempFolder temp;
    std::string text = temp / "text.mp3";
    WriteBytes(text, Bytes("no frames here"));
    EXPECT_EQ(RunProgram(kMp3Benchmark, {text}, {.withStandardError = true}).status, 1);
    EXPECT_EQ(RunProgram(kMp3Benchmark, {}, {.withStandardError = true}).status, 2);
    // The file is unusable here as well, so status 2 instead of 1 shows that the bad round count
    // takes precedence.
    EXPECT_EQ(
        RunProgram(kMp3Benchmark, {text, "--rounds", "0"}, {.withStandardError = true}).status, 2);
}

} // namespace
