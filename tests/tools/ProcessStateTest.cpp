// What loading a plug-in does to its host's process, watched through the built plug-in file
// in a host of the test's own and in the command-line host: the working folder, umask, locale,
// environment and signal dispositions stay the host's, a script still works in the folder its
// container was extracted to, and the host's crash handler keeps the faults of its threads.

#include "DemoSchematics.h"
#include "SchematicBuilder.h"
#include "TestWav.h"
#include "script/component/InstRubyEdit.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainerTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kStateHost = VELMORANT_PROCESS_STATE_HOST;
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;

// Where the script's report goes, and the contents of the file its container carries.
constexpr const char* kReportVariable = "VELMORANT_SCRIPT_REPORT";
constexpr const char* kDataText = "carried by the container";

// Writes its working folder, what it reads of data.txt by that relative name and the working
// folder of a thread it starts, one a line, to the file the variable names. (A loaded script
// runs its code when it defines a method.)
constexpr const char* kScript = R"(
def report_folders(path)
  File.write(path, [Dir.pwd, File.read('data.txt'), Thread.new { Dir.pwd }.value].join("\n"))
end
report = ENV['VELMORANT_SCRIPT_REPORT']
report_folders(report) if report
)";

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A plug-in whose schematic passes its input through and holds a script component, with
// data.txt in its container.
std::string MakeScriptPlugin(const TempFolder& temp)
{
    SchematicBuilder schematic;
    CInst* in = schematic.Add(kMonoInputPin, 2.0f, 2.0f, "In");
    CInst* out = schematic.Add(kMonoOutputPin, 60.0f, 2.0f, "Out");
    auto* script = schematic.Add<CInstRubyEdit>(10.0f, 10.0f, "Script");
    script->SetCode(kScript);
    schematic.Link(in->GetOutput(0), out->GetInput(0));
    schematic.header.m_uniqueId = "VmPs";
    schematic.header.m_effectName = "Process State";
    std::vector<uint8_t> bytes = schematic.Save();
    const std::string stream = temp / "mod.vqx";
    std::ofstream(stream, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(temp / "data-source.txt") << kDataText;
    const std::string plugin = temp / "ScriptPlugin.so";
    ProgramRun made =
        RunProgram(kContainerTool, {"append", VELMORANT_PLUGIN, plugin, "--schematic", stream,
                                    "--file", "data.txt", temp / "data-source.txt"});
    EXPECT_EQ(made.status, 0) << made.output;
    return plugin;
}

} // namespace

TEST(ProcessState, LoadingRunningAndClosingLeaveTheHostsProcessAsItWas)
{
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(MakeDemoPlugins(VELMORANT_PLUGIN, temp.Path(), error)) << error;
    const std::string plugins[] = {temp / "VelmorantTone.so", temp / "VelmorantSoftClip.so",
                                   temp / "VelmorantSynth.so", MakeScriptPlugin(temp)};
    for (const std::string& plugin : plugins)
    {
        SCOPED_TRACE(plugin);
        ProgramRun run = RunProgram(kStateHost, {"state", plugin}, {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        for (const char* line :
             {"interpreter: waits for work\n", "working folder: same\n", "umask: same\n",
              "locale: same\n", "environment: same\n", "signals: same\n", ", changed: 0\n"})
            EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    }
}

TEST(ProcessState, AScriptWorksInItsExtractionFolderAndTheHostInItsOwn)
{
    TempFolder temp;
    const std::string plugin = MakeScriptPlugin(temp);
    // The extraction folder is made in TMPDIR: a folder of the test's own shows which it is.
    const std::string extractionParent = temp / "tmp";
    std::filesystem::create_directory(extractionParent);
    const std::string report = temp / "report.txt";
    ProgramRun run = RunProgram("/usr/bin/env",
                                {"-C", temp.Path(), "TMPDIR=" + extractionParent,
                                 std::string(kReportVariable) + "=" + report, kHost, plugin,
                                 "--samples", "1000", "--output", "out.wav"},
                                {.withStandardError = true, .pluginLog = true});
    ASSERT_EQ(run.status, 0) << run.output;
    // The host's relative output is in the folder it started in.
    EXPECT_EQ(ReadFloatWav(temp / "out.wav").size(), 1u);
    const std::string text = ReadText(report);
    const size_t first = text.find('\n');
    const size_t second = text.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << text << run.output;
    const std::string scriptFolder = text.substr(0, first);
    EXPECT_EQ(std::filesystem::path(scriptFolder).parent_path(), extractionParent) << text;
    EXPECT_EQ(text.substr(first + 1, second - first - 1), kDataText);
    EXPECT_EQ(text.substr(second + 1), scriptFolder);
}

TEST(ProcessState, TheHostsCrashHandlerKeepsTheFaultsOfItsOwnThreads)
{
    TempFolder temp;
    const std::string plugin = MakeScriptPlugin(temp);
    const std::pair<const char*, int> cases[] = {{"SEGV", SIGSEGV}, {"BUS", SIGBUS},
                                                 {"ILL", SIGILL},   {"FPE", SIGFPE},
                                                 {"ABRT", SIGABRT}, {"SEGV-fault", SIGSEGV}};
    for (const auto& [name, signal] : cases)
    {
        SCOPED_TRACE(name);
        ProgramRun run =
            RunProgram(kStateHost, {"crash", name, plugin}, {.withStandardError = true});
        EXPECT_EQ(run.status, 3) << run.output;
        // Nobody else reported it first (the interpreter's crash report starts so).
        EXPECT_EQ(run.output.find("[BUG]"), std::string::npos) << run.output;
        EXPECT_NE(
            run.output.find("host handler: " + std::to_string(signal) + " on the raising thread\n"),
            std::string::npos)
            << run.output;
    }
}
