/*
 * Runs the built command-line tools as separate programs and holds them to one contract: help and
 * version go to standard output with status 0, a wrong call goes to standard error with status 2,
 * and a file that cannot be used gives status 1. Two tables carry the cases for help, version and
 * wrong calls, so a new tool or message is mostly a new row. The later tests render and measure
 * through real plug-ins and compare what a terminal sees with what a pipe receives. Each test
 * starts its own programs and shares nothing with the others but the constant paths and tables.
 */
#include "TestWav.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace
{

// The tables below copy these strings while the program starts up. Initialization follows the
// order of definition within one source file, so the paths have to stay above kTools and
// kWrongCalls; below them, the rows would copy strings not yet constructed.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainer = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kBenchmark = VELMORANT_BINARY_DIR "/tools/velmorant-benchmark";
const std::string kStress = VELMORANT_BINARY_DIR "/tools/velmorant-stress";
const std::string kProbe = VELMORANT_BINARY_DIR "/tools/plugin-probe";
const std::string kAsmBenchmark = VELMORANT_BINARY_DIR "/tools/asm-benchmark";
const std::string kHighlightBenchmark = VELMORANT_BINARY_DIR "/tools/highlight-benchmark";
const std::string kExamples = VELMORANT_BINARY_DIR "/examples/velmorant-examples";
// The plug-in argument of the host and benchmark calls. kPlugin serves only as the input from
// which the examples tool makes the demo plug-ins.
const std::string kTestPlugin = VELMORANT_HOST_TEST_PLUGIN;
const std::string kPlugin = VELMORANT_PLUGIN;

struct Tool
{
    std::string path;
    // Expected at the start of the usage line and of the version line. It goes unescaped into a
    // regular expression in the version test, so a name with characters such as '+' or '.' would
    // need escaping there.
    std::string name;
    // What every tool's help says beyond the usage line, the options and the shared statuses.
    std::vector<std::string> helpTexts;
};

// Every row goes through both the help and the version test, so a tool listed here must also print
// the shared options and statuses 0 to 2. The texts are matched literally, including the two
// spaces before and after a status number.
const Tool kTools[] = {
    {kHost, "velmorant-host", {"--rate HZ", "--parameter I=V", "  3  the plug-in made no effect"}},
    {kContainer, "velmorant-container", {"extract FILE FOLDER [NAME]", "--file NAME PATH"}},
    {kBenchmark, "velmorant-benchmark", {"--seconds S", "  3  the plug-in made no effect"}},
    {kStress, "velmorant-stress", {"--cycles N", "  4  a program switch from the other thread"}},
    {kProbe, "plugin-probe", {"PLUGIN.so"}},
    {kAsmBenchmark, "asm-benchmark", {"--benchmark_filter"}},
    {kHighlightBenchmark, "highlight-benchmark", {"--benchmark_filter"}},
    {kExamples, "velmorant-examples", {"PLUGIN.so OUTPUT_FOLDER"}},
};

// A wrong call: the tool, its arguments and the message it must give on standard error.
struct WrongCall
{
    std::string path;
    std::vector<std::string> args;
    // Without the leading "name: " and the line's end, which the test adds: "missing FILE" is
    // looked up as "velmorant-container: missing FILE" followed by a newline.
    std::string message;
};

// Rows that look alike cover different paths. "--rate abc" and "--rate=abc" must give one message;
// a 20-digit number is beyond 64 bits, yet must be reported as out of range and not as malformed;
// "-1" after an option is its value, while "-x" standing alone is an unknown option. Names such as
// in.so and a.so are not created by the test, so expecting status 2 and not 1 means that the
// arguments are judged before a file is opened.
const WrongCall kWrongCalls[] = {
    {kHost, {}, "missing PLUGIN.so"},
    {kHost, {kTestPlugin, "--rate", "abc"}, "--rate: 'abc' is not a number"},
    {kHost, {kTestPlugin, "--rate=abc"}, "--rate: 'abc' is not a number"},
    {kHost, {kTestPlugin, "--rate", "999"}, "--rate: must be at least 1000"},
    {kHost, {kTestPlugin, "--rate", "inf"}, "--rate: 'inf' is not a number"},
    {kHost, {kTestPlugin, "--block", "0"}, "--block: must be at least 1"},
    {kHost, {kTestPlugin, "--block", "70000"}, "--block: must be at most 65536"},
    {kHost, {kTestPlugin, "--block", "1.5"}, "--block: '1.5' is not a whole number"},
    {kHost, {kTestPlugin, "--block", ""}, "--block: '' is not a number"},
    {kHost, {kTestPlugin, "--block", "99999999999999999999"}, "--block: must be at most 65536"},
    {kHost, {kTestPlugin, "--block", "-99999999999999999999"}, "--block: must be at least 1"},
    {kHost, {kTestPlugin, "--process-level", "5"}, "--process-level: must be at most 4"},
    {kHost, {kTestPlugin, "--renders", "0"}, "--renders: must be at least 1"},
    {kHost,
     {kTestPlugin, "--busy-at", "0", "nap"},
     "--busy-at: not program, chunk or hold:MS: nap"},
    {kHost, {kTestPlugin, "--busy-at", "0", "hold:0"}, "--busy-at: must be at least 1"},
    {kHost, {kTestPlugin, "--busy-at", "-1", "program"}, "--busy-at: must be at least 0"},
    {kHost, {kTestPlugin, "--seconds", "-5"}, "--seconds: must be at least 0"},
    {kHost, {kTestPlugin, "--seconds", "5s"}, "--seconds: '5s' is not a number"},
    {kHost, {kTestPlugin, "--samples", "-1"}, "--samples: must be at least 0"},
    {kHost, {kTestPlugin, "--tempo", "0"}, "--tempo: must be more than 0"},
    {kHost, {kTestPlugin, "--tempo-at", "0", "0"}, "--tempo-at: must be more than 0"},
    {kHost, {kTestPlugin, "--signature-at", "0", "6"}, "--signature-at: '6' is no NUM/DEN"},
    {kHost, {kTestPlugin, "--signature-at", "0", "6/0"}, "--signature-at: must be at least 1"},
    {kHost, {kTestPlugin, "--program", "-1"}, "--program: must be at least 0"},
    {kHost, {kTestPlugin, "--instances", "65"}, "--instances: must be at most 64"},
    {kHost, {kTestPlugin, "--host-version", "v2"}, "--host-version: 'v2' is not a number"},
    {kHost, {kTestPlugin, "--parameter", "0.5"}, "--parameter: '0.5' is not INDEX=VALUE"},
    {kHost, {kTestPlugin, "--parameter", "a=0.5"}, "--parameter: 'a' is not a number"},
    {kHost, {kTestPlugin, "--parameter", "-1=0.5"}, "--parameter: must be at least 0"},
    {kHost, {kTestPlugin, "--parameter", "0=loud"}, "--parameter: 'loud' is not a number"},
    {kHost, {kTestPlugin, "--parameter-at", "-1", "0=1"}, "--parameter-at: must be at least 0"},
    {kHost, {kTestPlugin, "--parameter-at", "0", "0"}, "--parameter-at: '0' is not INDEX=VALUE"},
    {kHost, {kTestPlugin, "--output"}, "--output: needs FILE.wav"},
    {kHost, {kTestPlugin, "--unknown"}, "--unknown: unknown option"},
    {kHost, {kTestPlugin, "-x"}, "-x: unknown option"},
    {kHost, {kTestPlugin, "--info=yes"}, "--info: takes no value"},
    {kHost, {kTestPlugin, "second.so"}, "'second.so': unexpected argument"},
    {kContainer, {}, "missing COMMAND"},
    {kContainer, {"frobnicate"}, "'frobnicate': unknown command"},
    {kContainer, {"list"}, "missing FILE"},
    {kContainer, {"list", "a.so", "b.so"}, "'b.so': unexpected argument"},
    {kContainer, {"extract", "a.so"}, "missing FOLDER"},
    {kContainer, {"append", "in.so", "out.so"}, "append: needs at least one ENTRY"},
    {kContainer, {"append", "in.so", "out.so", "--bogus"}, "--bogus: unknown option"},
    {kContainer, {"append", "in.so", "out.so", "--file", "name"}, "--file: needs NAME PATH"},
    {kContainer,
     {"append", "in.so", "out.so", "--entry", "name", "x", "0", "path"},
     "--entry TYPE: 'x' is not a number"},
    {kContainer,
     {"list", "a.so", "--schematic", "mod.vqx"},
     "--schematic: only append takes entries"},
    {kBenchmark, {}, "missing PLUGIN.so"},
    {kBenchmark, {kTestPlugin, "--seconds", "abc"}, "--seconds: 'abc' is not a number"},
    {kBenchmark, {kTestPlugin, "--seconds", "0"}, "--seconds: must be more than 0"},
    {kBenchmark, {kTestPlugin, "--seconds", "2e6"}, "--seconds: must be at most 1000000"},
    {kBenchmark, {kTestPlugin, "--parameter", "1"}, "--parameter: '1' is not INDEX=VALUE"},
    {kBenchmark, {kTestPlugin, "--block", "64"}, "--block: unknown option"},
    {kProbe, {}, "missing PLUGIN.so"},
    {kProbe, {"a.so", "b.so"}, "'b.so': unexpected argument"},
    {kExamples, {}, "missing PLUGIN.so"},
    {kExamples, {kTestPlugin}, "missing OUTPUT_FOLDER"},
    {kExamples, {kTestPlugin, "out", "more"}, "'more': unexpected argument"},
    {kAsmBenchmark, {"--bogus"}, "unrecognized command-line flag: --bogus"},
    {kHighlightBenchmark, {"--bogus"}, "unrecognized command-line flag: --bogus"},
};

std::string ToolName(const std::string& path)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
    return path.substr(path.rfind('/') + 1);
}

// The call as a trace label for failure messages. The quotes keep an empty argument visible: the
// row with an empty block size ends in '--block' ''.
std::string Describe(const std::string& path, const std::vector<std::string>& args)
{
    std::string text = ToolName(path);
    for (const std::string& arg : args)
        text += " '" + arg + "'";
    return text;
}

// A literal search, so option texts with brackets, dots or plus signs need no escaping, unlike in
// the regular expressions below.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ToolCommandLine, HelpGoesToStandardOutputWithOptionsAndExitStatuses)
{
    for (const Tool& tool : kTools)
        for (const char* help : {"--help", "-h"})
        {
            SCOPED_TRACE(Describe(tool.path, {help}));
            // Standard error is captured apart from the output, so help printed to the wrong
            // stream fails both the empty-error check and the usage check.
            ProgramRun run = RunProgram(tool.path, {help}, {.captureStandardError = true});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.error, "");
            // With 0 as its start position rfind can match only at the very beginning, which makes
            // this a prefix test: a line printed before the usage fails it.
            EXPECT_EQ(run.output.rfind("usage: " + tool.name + " ", 0), 0u) << run.output;
            for (const std::string& text :
                 {std::string("--help"), std::string("--version"), std::string("exit status:"),
                  std::string("  0  done"), std::string("  1  the plug-in or a file failed"),
                  std::string("  2  a wrong call")})
                EXPECT_TRUE(Contains(run.output, text)) << text << "\n" << run.output;
            for (const std::string& text : tool.helpTexts)
                EXPECT_TRUE(Contains(run.output, text)) << text << "\n" << run.output;
        }
}

TEST(ToolCommandLine, VersionNamesTheToolAndItsVersion)
{
    for (const Tool& tool : kTools)
    {
        SCOPED_TRACE(tool.name);
        ProgramRun run = RunProgram(tool.path, {"--version"}, {.captureStandardError = true});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, "");
        // regex_match has to cover the whole output, so "velmorant-host 1.2.3" and its newline
        // pass, while a second line or a two-part version fails.
        EXPECT_TRUE(
            std::regex_match(run.output, std::regex(tool.name + " [0-9]+\\.[0-9]+\\.[0-9]+\n")))
            << run.output;
    }
}

TEST(ToolCommandLine, HelpWinsOverAnyFaultOfTheLine)
{
    // In the first two lines the fault stands before --help, so parsing may not stop at the first
    // error. The third has no --help: --version takes the same precedence, here over a --block
    // that lacks its value.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus", "--help"},
                                                 {kTestPlugin, "--rate", "abc", "--help"},
                                                 {"--version", "--block"}})
    {
        SCOPED_TRACE(Describe(kHost, args));
        ProgramRun run = RunProgram(kHost, args, {.captureStandardError = true});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, "");
        // Either help or version text may be the answer, depending on the row, so only its
        // presence is checked.
        EXPECT_FALSE(run.output.empty());
    }
}

TEST(ToolCommandLine, WrongCallsNameTheArgumentAndTheReasonAndShowTheUsage)
{
    for (const WrongCall& call : kWrongCalls)
    {
        SCOPED_TRACE(Describe(call.path, call.args));
        const std::string name = ToolName(call.path);
        ProgramRun run = RunProgram(call.path, call.args, {.captureStandardError = true});
        EXPECT_EQ(run.status, 2);
        // The usage shown after a mistake must not reach standard output, where a script would
        // take it for a result.
        EXPECT_EQ(run.output, "");
        // The newline makes the message end its line, so extra words after it fail the check. The
        // two tools that take --benchmark_filter are excused from the prefix and the line's end,
        // but not from the usage line below.
        EXPECT_TRUE(Contains(run.error, name + ": " + call.message + "\n") ||
                    ((name == "asm-benchmark" || name == "highlight-benchmark") &&
                     Contains(run.error, call.message)))
            << run.error;
        EXPECT_TRUE(Contains(run.error, "usage: " + name + " ")) << run.error;
    }
}

TEST(ToolCommandLine, FailedFilesExitWithOne)
{
    TempFolder temp;
    // Nothing creates this file in the fresh folder. The calls below are well formed, so the
    // missing file alone has to turn the status into 1 and not 2.
    const std::string missing = temp / "missing.so";
    for (const auto& [path, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {kHost, {missing, "--info"}},
             {kProbe, {missing}},
             {kBenchmark, {missing, "--seconds", "0.1"}},
             {kContainer, {"list", missing}},
             {kExamples, {missing, temp / "demo"}}})
    {
        SCOPED_TRACE(Describe(path, args));
        ProgramRun run = RunProgram(path, args, {.captureStandardError = true});
        EXPECT_EQ(run.status, 1);
        // Only the tool's name is required before the reason; the wording of the reason is left
        // open.
        EXPECT_TRUE(Contains(run.error, ToolName(path) + ": ")) << run.error;
    }
}

// A render long enough to show its progress, once at a terminal and once into a pipe: only
// the terminal sees the progress, and both write the same file.
TEST(ToolCommandLine, RenderShowsProgressOnATerminalOnlyAndWritesTheSameFile)
{
    TempFolder temp;
    const std::string input = temp / "in.wav";
    constexpr uint32_t kRate = 48000;
    // 6 * 48000 = 288000 frames. The sample count and the "6.0 s" expected below, and the "48000"
    // passed as --rate, repeat these values as text and must change with them.
    constexpr uint32_t kFrames = 6 * kRate;
    // The peak of 8000 stays well inside the 16-bit range, so the cast loses nothing. Adding the
    // channel number shifts the second channel by one radian, so the two sides differ.
    WriteStereo16Wav(input, kFrames, kRate,
                     [](uint32_t frame, int channel)
                     { return int16_t(std::lround(8000.0 * std::sin(frame * 0.01 + channel))); });
    // Both runs get their arguments from here and differ only in the output path, which is what
    // allows the files to be compared byte for byte.
    auto render = [&](const std::string& output)
    {
        return std::vector<std::string>{kTestPlugin, "--input", input,     "--output", output,
                                        "--rate",    "48000",   "--block", "256"};
    };

    ProgramRun terminal = RunProgramInTerminal(kHost, render(temp / "terminal.wav"));
    ASSERT_EQ(terminal.status, 0) << terminal.output;
    EXPECT_TRUE(Contains(terminal.output, "rendered 288000 samples")) << terminal.output;
    // Each line replaces the one before; the last one reports the whole render.
    EXPECT_TRUE(std::regex_search(terminal.output,
                                  std::regex("\r\x1b\\[K100% of 6\\.0 s, [0-9.]+x real time")))
        << terminal.output;

    ProgramRun pipe = RunProgram(kHost, render(temp / "pipe.wav"), {.captureStandardError = true});
    ASSERT_EQ(pipe.status, 0) << pipe.error;
    EXPECT_EQ(pipe.error, "");
    // "real time" is part of the progress line, so its absence here, with the empty standard error
    // above, shows that neither stream carried progress.
    EXPECT_FALSE(Contains(pipe.output, "real time")) << pipe.output;

    std::vector<std::vector<float>> channels = ReadFloatWav(temp / "terminal.wav");
    // ReadFloatWav returns no channels for a file shorter than its 44-byte header; stopping here
    // keeps channels[0] from reading past an empty vector.
    ASSERT_FALSE(channels.empty());
    EXPECT_EQ(channels[0].size(), kFrames);
    EXPECT_EQ(ReadBytes(temp / "terminal.wav"), ReadBytes(temp / "pipe.wav"));
}

TEST(ToolCommandLine, ShortRenderShowsNoProgressEvenOnATerminal)
{
    ProgramRun run = RunProgramInTerminal(kHost, {kTestPlugin, "--seconds", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    // No --rate is given, so one second at the host's default rate makes 44100 samples.
    EXPECT_TRUE(Contains(run.output, "rendered 44100 samples")) << run.output;
    EXPECT_FALSE(Contains(run.output, "real time")) << run.output;
}

TEST(ToolCommandLine, BenchmarkShowsTheProgressOfEachBlockSizeAndTransportOnATerminalOnly)
{
    const std::vector<std::string> args = {kTestPlugin, "--seconds", "5"};
    ProgramRun terminal = RunProgramInTerminal(kBenchmark, args);
    ASSERT_EQ(terminal.status, 0) << terminal.output;
    // "\r" returns to the start of the line and "\x1b[K" erases it, which is how one progress line
    // replaces another. The expression needs a name because the iterators keep a pointer to it.
    const std::regex finalLine("\r\x1b\\[K100% of 5\\.0 s, [0-9.]+x real time");
    auto lines = std::distance(
        std::sregex_iterator(terminal.output.begin(), terminal.output.end(), finalLine),
        std::sregex_iterator());
    // Two transport states times two block sizes, 64 and 512, make four measurements, and each
    // must finish its progress line exactly once.
    EXPECT_EQ(lines, 4) << terminal.output;

    ProgramRun pipe = RunProgram(kBenchmark, args, {.captureStandardError = true});
    ASSERT_EQ(pipe.status, 0) << pipe.error;
    EXPECT_EQ(pipe.error, "");
    // The size is padded to three places, hence the two spaces before 64.
    for (const char* line : {"stopped, block  64: ", "stopped, block 512: ", "playing, block  64: ",
                             "playing, block 512: "})
        EXPECT_TRUE(Contains(pipe.output, line)) << line << pipe.output;
    EXPECT_FALSE(Contains(pipe.output, "real time")) << pipe.output;
}

TEST(ToolCommandLine, BenchmarkTimesTheSynthesizerBesideItsCppReference)
{
    TempFolder temp;
    // The synthesizer demo loaded next is made by this call, so a failure has to end the test
    // here.
    ASSERT_EQ(RunProgram(kExamples, {kPlugin, temp / "demo"}).status, 0);
    ProgramRun run =
        RunProgram(kBenchmark, {temp / "demo/VelmorantSynth.so", "--synth", "--seconds", "0.5"},
                   {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    // Only the form of the line is checked, since timings vary from machine to machine. A match
    // takes in the newline on both sides, so two such lines in direct succession would count as
    // one; the four expected need other output between them.
    const std::regex perSample(
        "\n  per output sample: plug-in [0-9.]+ us, C\\+\\+ reference [0-9.]+ us, ratio [0-9.]+\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), perSample),
                            std::sregex_iterator()),
              4)
        << run.output;
}
