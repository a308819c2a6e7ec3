// The plug-in as a host sees it: a small schematic built through the component classes, saved,
// appended to a copy of the plug-in and loaded by the command-line host.

#include "SchematicBuilder.h"
#include "graph/Inst.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/ThreadReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPlugin = VELMORANT_PLUGIN;

// Pin type ids: input Mono 75 and Midi 73, output Mono 9.
constexpr int kMonoInputPin = 75;
constexpr int kMidiInputPin = 73;
constexpr int kMonoOutputPin = 9;
constexpr int kFloatPreset = 189;
constexpr int kScriptComponent = 1110;

// A schematic stream: header, empty image pool, a root module with a Mono and a Midi input
// and two Mono outputs, no preset manager and no delay compensation; with wrong paths, both
// paths lead to a float preset inside the root module. With a script, a script component
// sits in the root module too.
std::vector<uint8_t> BuildSchematic(bool wrongPaths = false, bool withScript = false)
{
    SchematicBuilder schematic("Root");
    schematic.Add(kMonoInputPin, 2.0f, 2.0f, "Left In");
    schematic.Add(kMidiInputPin, 2.0f, 6.0f, "Notes");
    schematic.Add(kMonoOutputPin, 2.0f, 2.0f, "Left Out");
    schematic.Add(kMonoOutputPin, 2.0f, 6.0f, "Right Out");
    CInst* preset = schematic.Add(kFloatPreset, 20.0f, 4.0f);
    if (withScript)
        schematic.Add(kScriptComponent, 30.0f, 4.0f);

    CSchematicHeader& header = schematic.header;
    header.m_isSynth = 1;
    header.m_uniqueId = "VmE2";
    header.m_effectName = "End To End";
    header.m_vendor = "Velmorant Tests";
    header.m_vendorVersion = 3;
    if (wrongPaths)
        return schematic.Save({preset->GetIndex()}, {preset->GetIndex()});
    return schematic.Save();
}

std::string MakePlugin(const TempFolder& temp, const std::string& name, bool wrongPaths = false,
                       bool withScript = false)
{
    return MakePluginFile(temp, BuildSchematic(wrongPaths, withScript), name);
}

} // namespace

TEST(PluginEndToEnd, HostSeesTheSchematicsPinsAndHeader)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp, "EndToEnd.so");
    ProgramRun run = RunProgram(kHost, {plugin, "--info", "--programs", "--parameters"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line : {"magic: VstP\n",
                             "programs: 1\n",
                             "parameters: 1\n",
                             "inputs: 1\n",
                             "outputs: 2\n",
                             "synth: yes\n",
                             "editor: no\n",
                             "replacing: yes\n",
                             "chunks: yes\n",
                             "unique id: VmE2",
                             "vst version: 2400\n",
                             "category: 2\n",
                             "effect name: End To End\n",
                             "vendor: Velmorant Tests\n",
                             "product: End To End\n",
                             "vendor version: 3\n",
                             "input 0: Left In flags 1\n",
                             "output 0: Left Out flags 3\n",
                             "output 1: Right Out flags 3\n",
                             "program 0: <no programs>\n",
                             "can do bypass: -1\n",
                             "parameter 0: name \"<no parameters>\" label \"<no parameters>\" "
                             "display \"0.0\" value 0 automatable 0\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// While the instances are open, every thread the plug-in started bears a name of its own (the
// GUI thread's and each engine's timer's among them): none carries the host's. After the last
// instance none of them is left, only the host's thread and the parked script interpreter
// (its thread and, once it has waited for work, the interpreter's timer thread, which takes
// its name).
TEST(PluginEndToEnd, RendersAndUnloadsLeavingOnlyTheParkedInterpreter)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp, "EndToEnd.so");
    ProgramRun run = RunProgram(kHost, {plugin, "--instances", "2", "--info", "--samples", "2048",
                                        "--output", temp / "out.wav", "--report-threads"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("instances: 2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("rendered 2048 samples"), std::string::npos) << run.output;
    ThreadReport loaded = ReadLoadedThreadReport(run.output);
    EXPECT_EQ(loaded.host, 1) << run.output;
    EXPECT_EQ(loaded.other, 0) << run.output;
    for (const char* name : {"vlm-gui\n", "vlm-timer\n"})
        EXPECT_NE(loaded.pluginNames.find(name), std::string::npos) << name << run.output;
    EXPECT_EQ(ReadThreadReport(run.output).pluginNames, "") << run.output;
    EXPECT_TRUE(OnlyTheHostAndTheInterpreterAreLeft(run.output)) << run.output;
}

// The script component is made by the plug-in's own factory while the schematic loads, runs
// its (empty) code on the interpreter of the instance, and is given up with its module; no
// thread of the plug-in but the interpreter's is left after unload.
TEST(PluginEndToEnd, AScriptComponentLoadsRunsAndUnloadsWithThePlugin)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp, "Script.so", false, true);
    for (const char* rate : {"44100", "96000"})
    {
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--instances", "2", "--rate", rate, "--samples",
                                     "4096", "--output", temp / "out.wav", "--report-threads"},
                                    {.withStandardError = true, .pluginLog = true});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("rendered 4096 samples"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Script event"), std::string::npos) << run.output;
        EXPECT_EQ(ReadThreadReport(run.output).pluginNames, "") << run.output;
    }
}

TEST(PluginEndToEnd, HostVersionZeroGetsNoEffect)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp, "EndToEnd.so");
    ProgramRun run = RunProgram(kHost, {plugin, "--info", "--host-version", "0"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "effect: none\n");
}

TEST(PluginEndToEnd, MissingOrDamagedContainerGivesNoEffectAndLogsFileCorrupted)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp, "EndToEnd.so");
    std::string damaged = temp / "Damaged.so";
    std::filesystem::copy_file(plugin, damaged);
    // The directory's record count now claims more records than the file holds.
    std::uintmax_t size = std::filesystem::file_size(damaged);
    {
        std::fstream file(damaged, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(std::streamoff(size - 8));
        const char count[4] = {char(0xFF), char(0xFF), 0, 0};
        file.write(count, 4);
    }
    for (const std::string& path : {kPlugin, damaged})
    {
        ProgramRun run =
            RunProgram(kHost, {path, "--info"}, {.withStandardError = true, .pluginLog = true});
        EXPECT_EQ(run.status, 3) << path;
        EXPECT_NE(run.output.find("effect: none\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("File corrupted!"), std::string::npos) << run.output;
    }
}

TEST(PluginEndToEnd, PathsToComponentsOfTheWrongTypeGiveTheirMessages)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp, "WrongPaths.so", true);
    ProgramRun run =
        RunProgram(kHost, {plugin, "--info"}, {.withStandardError = true, .pluginLog = true});
    ASSERT_EQ(run.status, 0) << run.output;
    size_t presets = run.output.find("Could not find preset manager");
    size_t delay = run.output.find("Could not find delay compensation");
    EXPECT_NE(presets, std::string::npos) << run.output;
    EXPECT_NE(delay, std::string::npos) << run.output;
    EXPECT_LT(presets, delay);
    EXPECT_NE(run.output.find("initial delay: 0\n"), std::string::npos);
}
