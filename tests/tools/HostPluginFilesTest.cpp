// Several plug-in files made from the plug-in's library in one process of the command-line
// host, as a host scans and plays the plug-ins a user exported: the demos scan one after the
// other in every order (also after every instance of the first has closed), play together as
// each plays alone, one closes while the other plays, an editor shows beside another file that
// plays, loaded before it or after, and the scripts of two files run; a file of another build of
// the library keeps its scripts off and plays beside the others. And instances of one file that
// share the process's audio mutex: a live one beside others rendered ahead of the clock, beside
// others live at its pace, or while another file's instance is made, loses no block.

#include "DemoSchematics.h"
#include "ScriptGainSchematic.h"
#include "TestWav.h"
#include "engine/ContainerEntry.h"
#include "engine/ContainerWriter.h"
#include "platform/Archive.h"
#include "support/EnvironmentVariable.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kExamples = VELMORANT_BINARY_DIR "/examples/velmorant-examples";

// The first match of the pattern's group in the text; empty when none.
std::string Find(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

std::string MainHash(const std::string& output)
{
    return Find(output, "output hash: ([0-9a-f]+)");
}

// "rendered S samples, output hash H" of the instance beside the main one.
std::string BesideRender(const std::string& output, int number = 1)
{
    return Find(output, "beside " + std::to_string(number) +
                            ": (rendered \\d+ samples, output hash [0-9a-f]+)");
}

// The plug-in multiplies its input by what its script sends when it starts.
std::vector<uint8_t> BuildScriptGain(const std::string& gain, const char* uniqueId)
{
    SchematicBuilder schematic;
    AddScriptGain(schematic)->SetCode("def init\n  output 0, " + gain + "\nend\n");
    schematic.header.m_uniqueId = uniqueId;
    schematic.header.m_effectName = std::string("Script ") + uniqueId;
    return schematic.Save();
}

// What the gain plug-in's script sends when it starts, by default: 0.25 when its working folder
// holds "marker.txt", else 0.5.
constexpr const char* kMarkerGain =
    "def init\n  output 0, (File.exist?('marker.txt') ? 0.25 : 0.5)\nend\n";

// The gain plug-in with the script's code; with withMarker its container brings "marker.txt".
std::string MakeMarkerPlugin(const TempFolder& temp, const std::string& fileName,
                             const char* uniqueId, bool withMarker,
                             const std::string& code = kMarkerGain)
{
    SchematicBuilder schematic;
    AddScriptGain(schematic)->SetCode(code);
    schematic.header.m_uniqueId = uniqueId;
    schematic.header.m_effectName = std::string("Script ") + uniqueId;
    const std::vector<uint8_t> bytes = schematic.Save();
    platform::MemFile stream;
    stream.Write(bytes.data(), bytes.size());
    stream.Seek(0);
    const std::string marker = temp / "marker.txt";
    std::ofstream(marker) << "here\n";
    CContainerWriter writer(VELMORANT_PLUGIN, temp.Path());
    writer.AddStream("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, &stream);
    if (withMarker)
        writer.AddFile("marker.txt", kContainerTypeFile, kContainerKindFile, marker);
    const std::string path = temp / fileName;
    EXPECT_EQ(writer.Write(path), kContainerWriteDone);
    return path;
}

// A copy of the built library that stands for another build of it: its build id differs.
std::string MakeOtherBuild(const TempFolder& temp)
{
    std::ifstream file(VELMORANT_PLUGIN, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The note: name size 4, the id's size, type NT_GNU_BUILD_ID (3), "GNU".
    const std::string note("\x04\0\0\0", 4);
    const std::string type("\x03\0\0\0GNU\0", 8);
    size_t at = bytes.find(type);
    while (at != std::string::npos && (at < 8 || bytes.compare(at - 8, 4, note) != 0))
        at = bytes.find(type, at + 1);
    EXPECT_NE(at, std::string::npos) << "no build id in the plug-in";
    if (at != std::string::npos)
        bytes[at + type.size()] ^= 0x5a;
    const std::string path = temp / "OtherBuild.so";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

class PluginFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        ProgramRun run = RunProgram(kExamples, {VELMORANT_PLUGIN, *s_folder / "demo"},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static std::string Folder() { return *s_folder / "demo"; }
    static std::string Demo(const DemoDescription& demo)
    {
        return Folder() + "/" + demo.fileName;
    }
    static std::string Song() { return Folder() + "/demo-song.mid"; }
    static std::string Signal() { return Folder() + "/test-signal.wav"; }
    // What every demo plays: the synthesizer the song, the effect the test signal.
    static std::vector<std::string> Render(const DemoDescription& demo, const char* samples)
    {
        return {Demo(demo),  "--midi", Song(),    "--input", Signal(),
                "--samples", samples,  "--block", "256"};
    }

    static TempFolder* s_folder;
};

TempFolder* PluginFiles::s_folder = nullptr;

} // namespace

TEST_F(PluginFiles, ScanOneAfterAnotherInEveryOrder)
{
    for (const DemoDescription& first : GetDemoDescriptions())
        for (const DemoDescription& second : GetDemoDescriptions())
        {
            if (&first == &second)
                continue;
            SCOPED_TRACE(std::string(first.fileName) + " then " + second.fileName);
            // The first file is loaded, asked and closed; then the second and the first again
            // are scanned, after every instance of the first has closed.
            ProgramRun run = RunProgram(
                kHost, {Demo(first), "--info", "--scan", Demo(second), "--scan", Demo(first)},
                {.withStandardError = true});
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find(std::string("effect name: ") + first.effectName + "\n"),
                      std::string::npos)
                << run.output;
            for (const DemoDescription* scanned : {&second, &first})
                EXPECT_NE(run.output.find("scan: " + Demo(*scanned) + ": " + scanned->effectName +
                                          " (" + scanned->uniqueId + ")\n"),
                          std::string::npos)
                    << run.output;
        }
}

TEST_F(PluginFiles, PlayTogetherAsEachPlaysAloneAndOneClosesWhileTheOtherPlays)
{
    constexpr const char* kSamples = "44100";
    constexpr const char* kBesideSamples = "11025";
    std::vector<std::string> alone;
    std::vector<std::string> aloneShort;
    for (const DemoDescription& demo : GetDemoDescriptions())
    {
        ProgramRun run = RunProgram(kHost, Render(demo, kSamples));
        ASSERT_EQ(run.status, 0) << run.output;
        alone.push_back(MainHash(run.output));
        run = RunProgram(kHost, Render(demo, kBesideSamples));
        ASSERT_EQ(run.status, 0) << run.output;
        aloneShort.push_back("rendered 11025 samples, output hash " + MainHash(run.output));
    }
    const std::vector<DemoDescription>& demos = GetDemoDescriptions();
    for (size_t main = 0; main < demos.size(); ++main)
        for (size_t other = 0; other < demos.size(); ++other)
        {
            if (main == other)
                continue;
            SCOPED_TRACE(std::string(demos[main].fileName) + " beside " + demos[other].fileName);
            std::vector<std::string> together = Render(demos[main], kSamples);
            together.insert(together.end(), {"--beside", Demo(demos[other])});
            ProgramRun run = RunProgram(kHost, together, {.withStandardError = true});
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(MainHash(run.output), alone[main]) << run.output;
            EXPECT_EQ(BesideRender(run.output),
                      "rendered 44100 samples, output hash " + alone[other])
                << run.output;

            // The other file's instance renders a second, then is closed and its file unloaded
            // while this one plays on.
            together.insert(together.end(),
                            {"--beside-samples", kBesideSamples, "--beside-close-at", "44100"});
            run = RunProgram(kHost, together, {.withStandardError = true});
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(MainHash(run.output), alone[main]) << run.output;
            EXPECT_EQ(BesideRender(run.output), aloneShort[other]) << run.output;
        }
}

TEST_F(PluginFiles, TheEditorShowsWhileAnotherFilePlaysLoadedBeforeOrAfterIt)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
    // The synthesizer has the demos' one editor; loaded second, it shows through the runtime
    // that the other file started.
    const std::vector<DemoDescription>& demos = GetDemoDescriptions();
    const DemoDescription& synth = demos[2];
    for (const DemoDescription* other : {&demos[0], &demos[1]})
        for (bool otherFirst : {false, true})
        {
            SCOPED_TRACE(std::string(other->fileName) + (otherFirst ? " first" : " second"));
            std::vector<std::string> args = {Demo(synth),  "--editor",         "0.2",  "--beside",
                                             Demo(*other), "--beside-samples", "44100"};
            if (otherFirst)
                args.push_back("--beside-first");
            ProgramRun run = RunProgram(kHost, args, {.withStandardError = true});
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("editor window: 500x110 shown\n"), std::string::npos)
                << run.output;
            EXPECT_NE(BesideRender(run.output).find("rendered 44100 samples"), std::string::npos)
                << run.output;
        }
}

// The blocks the main instance skipped, and those of the instances beside it, in order.
std::vector<int> SkippedBlocks(const std::string& output)
{
    std::vector<int> skipped;
    const std::regex line("(?:^|\n)(?:beside \\d+: .*)?blocks skipped:? (\\d+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it)
        skipped.push_back(std::stoi((*it)[1]));
    return skipped;
}

TEST_F(PluginFiles, ALiveInstanceBesideOthersRenderedAheadLiveOrMadeWhileItPlaysLosesNoBlock)
{
    // The live instance plays at the clock's pace in blocks of a quarter second, so it may wait
    // 64 ms for the mutex: far more than any block of the others holds it, also on a loaded
    // machine. The others' blocks take the mutex back to back without a pause.
    const DemoDescription& tone = GetDemoDescriptions()[0];
    const std::vector<std::string> live = {Demo(tone), "--rate", "16000", "--block", "4096",
                                           "--seconds", "4", "--paced", "--process-level", "2",
                                           "--hold-times"};
    struct Case
    {
        const char* name;
        std::vector<std::string> beside;
        size_t instances;
        bool othersLive; // at the live one's pace: they lose none either
    } cases[] = {
        {"offline, blocks of 512",
         {"--beside", Demo(tone), "--beside-process-level", "4", "--beside-block", "512",
          "--beside-samples", "0"},
         2,
         false},
        {"two ahead of the clock answering real time, blocks of 64",
         {"--beside", Demo(tone), "--beside", Demo(tone), "--beside-process-level", "2",
          "--beside-block", "64", "--beside-samples", "0"},
         3,
         false},
        {"three more live at its pace",
         {"--beside", Demo(tone), "--beside", Demo(tone), "--beside", Demo(tone), "--beside-block",
          "4096", "--beside-paced"},
         4,
         true},
        // The first instance of a file assembles the code of its stream components, which
        // takes the synthesizer tens of milliseconds.
        {"another file's first instance made while it plays",
         {"--beside", Demo(GetDemoDescriptions()[2]), "--beside-open-at", "16000", "--beside-paced",
          "--beside-samples", "0"},
         2,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = live;
        args.insert(args.end(), c.beside.begin(), c.beside.end());
        ProgramRun run = RunProgram(kHost, args, {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<int> skipped = SkippedBlocks(run.output);
        ASSERT_EQ(skipped.size(), c.instances) << run.output;
        // Those ahead of the clock wait as long as they may.
        for (size_t i = 0; i < (c.othersLive ? skipped.size() : 1); ++i)
            EXPECT_EQ(skipped[i], 0) << "instance " << i << "\n" << run.output;
    }
}

TEST(PluginFileScripts, TheScriptsOfTwoFilesRunInOneProcess)
{
    TempFolder temp;
    const std::string input = temp / "in.wav";
    constexpr uint32_t kFrames = 6000;
    WriteStereo16Wav(input, kFrames, 44100,
                     [](uint32_t i, int) { return int16_t((int32_t(i % 100) - 50) * 256); });
    const std::string quarter = MakePluginFile(temp, BuildScriptGain("0.25", "VmQa"), "Quarter.so");
    const std::string eighth = MakePluginFile(temp, BuildScriptGain("0.125", "VmEi"), "Eighth.so");
    const std::vector<std::string> render = {"--input", input, "--block", "64"};
    auto with = [&](const std::string& plugin, std::vector<std::string> more)
    {
        std::vector<std::string> args = {plugin};
        args.insert(args.end(), render.begin(), render.end());
        args.insert(args.end(), more.begin(), more.end());
        return RunProgram(kHost, args, {.withStandardError = true});
    };
    ProgramRun eighthAlone = with(eighth, {});
    ASSERT_EQ(eighthAlone.status, 0) << eighthAlone.output;

    const std::string output = temp / "out.wav";
    ProgramRun run = with(quarter, {"--output", output, "--beside", eighth});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(BesideRender(run.output),
              "rendered 6000 samples, output hash " + MainHash(eighthAlone.output))
        << run.output;
    auto channels = ReadFloatWav(output);
    ASSERT_FALSE(channels.empty());
    ASSERT_EQ(channels[0].size(), kFrames);
    // Once the script's value has come, every sample is the input times the script's gain.
    for (size_t i = 2000; i < kFrames; ++i)
        ASSERT_FLOAT_EQ(channels[0][i], float((int32_t(i % 100) - 50) * 256) / 32768.0f * 0.25f)
            << i;
    // The second file starts after every instance of the first has closed.
    run = with(quarter, {"--scan", eighth, "--scan", quarter});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("scan: " + eighth + ": Script VmEi (VmEi)\n"), std::string::npos)
        << run.output;
}

TEST(PluginFileScripts, EachScriptWorksInTheFolderOfItsOwnFile)
{
    TempFolder temp;
    const std::string input = temp / "in.wav";
    constexpr uint32_t kFrames = 6000;
    WriteStereo16Wav(input, kFrames, 44100, [](uint32_t, int) { return int16_t(8192); });
    const std::string marked = MakeMarkerPlugin(temp, "Marked.so", "VmMk", true);
    const std::string plain = MakeMarkerPlugin(temp, "Plain.so", "VmPl", false);
    // The plain file alone, and beside the marked one, started after it.
    ProgramRun alone = RunProgram(kHost, {plain, "--input", input, "--block", "64"});
    ASSERT_EQ(alone.status, 0) << alone.output;
    const std::string output = temp / "out.wav";
    ProgramRun run = RunProgram(kHost,
                                {marked, "--input", input, "--output", output, "--block", "64",
                                 "--beside", plain},
                                {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(BesideRender(run.output),
              "rendered 6000 samples, output hash " + MainHash(alone.output))
        << run.output;
    auto channels = ReadFloatWav(output);
    ASSERT_FALSE(channels.empty());
    ASSERT_EQ(channels[0].size(), kFrames);
    EXPECT_FLOAT_EQ(channels[0][kFrames - 1], 0.25f * 0.25f);
}

// The marked file's script starts a thread that looks for the marker only once the plain file's
// script has begun: the interpreter then works in the plain file's folder, and the thread still
// in its own file's. The thread writes what it found where the test reads it.
TEST(PluginFileScripts, AScriptsOwnThreadWorksInTheFolderOfItsOwnFile)
{
    TempFolder temp;
    const std::string seen = temp / "seen.txt";
    const std::string marked =
        MakeMarkerPlugin(temp, "Marked.so", "VmMk", true,
                         "def init\n  Thread.new do\n    sleep 0.001 until $plain_began\n"
                         "    File.write('" +
                             seen +
                             "', [Dir.pwd, File.exist?('marker.txt')].join(' '))\n"
                             "    $marked_seen = true\n  end\nend\n");
    // Its script ends once the thread has looked.
    const std::string plain = MakeMarkerPlugin(
        temp, "Plain.so", "VmPl", false,
        "def init\n  $plain_began = true\n  sleep 0.001 until $marked_seen\nend\n");
    ProgramRun run =
        RunProgram(kHost, {marked, "--info", "--beside", plain}, {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(seen);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" true"), std::string::npos) << text;
}

TEST(PluginFileScripts, AFileOfAnotherBuildKeepsItsScriptsOffAndPlays)
{
    TempFolder temp;
    const std::string input = temp / "in.wav";
    constexpr uint32_t kFrames = 6000;
    WriteStereo16Wav(input, kFrames, 44100, [](uint32_t, int) { return int16_t(8192); });
    const std::string quarter = MakePluginFile(temp, BuildScriptGain("0.25", "VmQa"), "Quarter.so");
    const std::string other = MakePluginFile(temp, BuildScriptGain("0.125", "VmOb"),
                                             "OtherBuild-Eighth.so", MakeOtherBuild(temp));
    const std::string output = temp / "out.wav";
    ProgramRun run = RunProgram(kHost,
                                {quarter, "--input", input, "--output", output, "--block", "64",
                                 "--beside", other, "--scan", other},
                                {.withStandardError = true, .pluginLog = true});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("another build of the plug-in runs the process's interpreter"),
              std::string::npos)
        << run.output;
    EXPECT_NE(BesideRender(run.output).find("rendered 6000 samples"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("scan: " + other + ": Script VmOb (VmOb)\n"), std::string::npos)
        << run.output;
    // The first build's script still runs.
    auto channels = ReadFloatWav(output);
    ASSERT_FALSE(channels.empty());
    ASSERT_EQ(channels[0].size(), kFrames);
    EXPECT_FLOAT_EQ(channels[0][kFrames - 1], 0.25f * 0.25f);
}
