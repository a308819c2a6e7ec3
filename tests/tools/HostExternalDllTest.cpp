// The external-DLL component inside the built plug-in: saved in memory mode, it carries the
// user library in the schematic, and the plug-in calls it with no file on disk. The value the
// library returns drives a code component's stream.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/InstExternalDll.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// Renders a plug-in whose schematic embeds a shared library's bytes, and checks the sound at two
// sample rates. The test copies the fixture, reads the copy into an image and passes path and
// image to BuildExternalDllSchematic, which loads ExternalDllData's bytes into the component,
// wires it up and saves. MakePluginFile then makes the plug-in from those bytes. The copy has to
// exist until its image is read and be gone before the first render.
const std::string kExternalDllHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kExternalDllAfterLoad = 258;
constexpr int kExternalDllMonoOut = 9;

// The component's data: the library's path, its function, one Float row and the image.
std::vector<uint8_t> ExternalDllData(const std::string& path, const std::vector<uint8_t>& image)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // Fields are written in a fixed order, and the casts set how many bytes each number takes. The
    // image's length goes in as 32 bits just ahead of its bytes.
    archive << path << std::string("Quarter") << int32_t(1) << int16_t(kCtFloat)
            << std::string("level") << uint8_t(1) << uint32_t(image.size());
    archive.Write(image.data(), image.size());
    return file.Detach();
}

std::vector<uint8_t> BuildExternalDllSchematic(const std::string& path,
                                               const std::vector<uint8_t>& image)
{
    SchematicBuilder schematic;
    CInst* afterLoad = schematic.Add(kExternalDllAfterLoad, 2, 2);
    auto* dll = schematic.Add<CInstExternalDll>(10, 2, "Library");
    platform::MemFile file(ExternalDllData(path, image));
    platform::Archive archive(file, platform::Archive::kLoad);
    // The stored data declares the row, so it is loaded before the link below takes the output at
    // kFirstRow.
    dll->Load(archive, 170);
    schematic.Link(afterLoad->GetOutput(0), dll->GetInput(CInstExternalDll::kRunInput));
    CInstStreamCode* code =
        schematic.AddCode(30, 2, "Level", "streamin level; streamout out;\nout = level;\n");
    schematic.Link(dll->GetOutput(CInstExternalDll::kFirstRow), code->GetInput(0));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kExternalDllMonoOut, 50, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        // Output 0 of a code component carries its compiled text, so the single streamout is
        // output 1. Both channels take that same output.
        schematic.Link(code->GetOutput(1), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmXd";
    schematic.header.m_effectName = "External DLL";
    return schematic.Save();
}

} // namespace

TEST(HostExternalDll, ThePlugInCallsTheLibraryItCarries)
{
    TempFolder temp;
    const std::string library = temp / "libuser.so";
    std::filesystem::copy_file(VELMORANT_EXTERNAL_DLL_FIXTURE, library);
    std::ifstream in(library, std::ios::binary);
    // Braces keep this a variable; with parentheses the line could be parsed as a function
    // declaration.
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    in.close();
    std::string plugin =
        MakePluginFile(temp, BuildExternalDllSchematic(library, image), "ExternalDll.so");
    // The stored path now leads nowhere, so a render that gives the right value must have used the
    // embedded image.
    std::filesystem::remove(library);
    for (int rate : {44100, 48000})
    {
        std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            kExternalDllHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "2048", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 2048u);
        // Only the second half is compared, which leaves 1024 samples, about 23 ms at 44100 Hz,
        // for the value to arrive.
        for (size_t i = 1024; i < 2048; ++i)
            ASSERT_NEAR(channels[0][i], 0.25f, 1e-6f) << rate << " " << i;
    }
}
