// Text file and shell components in a schematic appended to the plug-in, run by the
// command-line host: after the load a text is saved beside the plug-in, a program started
// from it gets a parameter full of shell characters as one argument, and what the program
// wrote is loaded and saved again.

#include "SchematicBuilder.h"
#include "TextConstant.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "primitives/system/InstShellExecute.h"
#include "primitives/system/InstTextFile.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{

const std::string kFilesHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPinId = 9;

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// After the load: save the text as "saved.txt", run the program with the parameters, load
// "args.txt" and save it as "loaded.txt". All names are bare: the plug-in's folder holds them.
std::vector<uint8_t> BuildFilesSchematic(const std::string& text, const std::string& program,
                                         const std::string& parameters)
{
    SchematicBuilder schematic;
    CInstCustom* root = schematic.Root();
    CInst* afterLoad = schematic.Add(kTypeIdAfterLoad, 2, 2);
    auto* save = schematic.Add<CInstTextSave>(20, 2);
    auto* shell = schematic.Add<CInstShellExecute>(30, 2);
    auto* load = schematic.Add<CInstTextLoad>(40, 2);
    auto* saveAgain = schematic.Add<CInstTextSave>(50, 2);
    root->AddLink(AddTextConstant(schematic, text, 10, 2)->GetOutput(0), save->GetInput(0));
    root->AddLink(AddTextConstant(schematic, "saved.txt", 10, 6)->GetOutput(0), save->GetInput(1));
    root->AddLink(afterLoad->GetOutput(0), save->GetInput(2));
    root->AddLink(AddTextConstant(schematic, program, 10, 10)->GetOutput(0), shell->GetInput(0));
    root->AddLink(AddTextConstant(schematic, parameters, 10, 14)->GetOutput(0), shell->GetInput(1));
    root->AddLink(save->GetOutput(0), shell->GetInput(2));
    root->AddLink(AddTextConstant(schematic, "args.txt", 10, 18)->GetOutput(0), load->GetInput(0));
    root->AddLink(shell->GetOutput(0), load->GetInput(1));
    root->AddLink(load->GetOutput(0), saveAgain->GetInput(0));
    root->AddLink(AddTextConstant(schematic, "loaded.txt", 10, 22)->GetOutput(0),
                  saveAgain->GetInput(1));
    root->AddLink(load->GetOutput(1), saveAgain->GetInput(2));
    for (int channel = 0; channel < 2; ++channel)
        schematic.Add(kMonoOutputPinId, 60, 2 + 4.0f * float(channel),
                      channel == 0 ? "Left" : "Right");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmFd";
    schematic.header.m_effectName = "FilesDesktop";
    return schematic.Save();
}

TEST(HostFilesDesktop, TextIsSavedAProgramRunsAndItsOutputIsLoadedBesideThePlugin)
{
    TempFolder temp;
    // Writes each argument on a line of its own into args.txt in its working folder.
    const std::string program = temp / "show-arguments";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\r\\n' \"$a\"; done "
                              "> args.txt\n";
    chmod(program.c_str(), 0700);
    const std::string text = "first line\r\nsecond line\r\n\xe9\xff";
    const std::string dangerous = "a;b|c&&$(touch${IFS}escaped)`id`>d";

    const std::string plugin = MakePluginFile(
        temp, BuildFilesSchematic(text, program, dangerous + " \"two words\""), "Files.so");
    ProgramRun run =
        RunProgram(kFilesHost, {plugin, "--samples", "512", "--output", temp / "out.wav"},
                   {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_EQ(ReadFileBytes(temp / "saved.txt"), text);
    EXPECT_EQ(ReadFileBytes(temp / "args.txt"), dangerous + "\r\ntwo words\r\n");
    EXPECT_EQ(ReadFileBytes(temp / "loaded.txt"), dangerous + "\r\ntwo words\r\n");
    EXPECT_FALSE(std::filesystem::exists(temp / "escaped"));
    EXPECT_FALSE(std::filesystem::exists(temp / "d"));
}

} // namespace
