// Preset files through the plug-in in the command-line host: one plug-in saves its programs as
// a bank file beside itself after loading, another loads that bank after loading and plays
// the loaded value and the version read, at two sample rates.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "primitives/system/InstPresetFiles.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Two host processes pass a value through a file on disk. The saving schematic starts at 0.25 and
// writes a bank, whose header bytes are then checked; the loading one starts at 0.0, so 0.25 on
// its left channel comes from the file. Both plug-ins sit in one temporary folder, which lets the
// relative bank name lead to the same file, so the save must finish before a load starts.
const std::string kPresetHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kAfterLoadComponent = 258;
constexpr int kMonoOutputPin = 9;

// A string preset kept out of programs: a constant of the schematic.
CConnectorOut* Constant(SchematicBuilder& schematic, const std::string& text, float y)
{
    auto* preset = schematic.Add<CInstPresetString>(2, y);
    preset->m_value = text;
    preset->m_values = {text};
    return preset->GetOutput(0);
}

// A manager and one float preset "Level" of one program holding level, and a storage component
// of the preset that fires after loading; wire adds the rest.
template <typename Storage>
std::vector<uint8_t>
BuildSchematic(float level,
               const std::function<void(SchematicBuilder&, Storage*, CInstPresetFloat*)>& wire)
{
    SchematicBuilder schematic;
    CInstCustom* root = schematic.Root();
    auto* manager = schematic.Add<CInstPresetManager>(2, 2, "Presets");
    auto* preset = schematic.Add<CInstPresetFloat>(10, 2, "Level");
    root->AddLink(manager->GetOutput(0), preset->GetInput(0));
    preset->m_value = level;
    preset->m_values = {level};
    auto* storage = schematic.Add<Storage>(20, 10);
    root->AddLink(storage->GetOutput(0), preset->GetInput(0));
    CInst* afterLoad = schematic.Add(kAfterLoadComponent, 20, 2);
    // The trigger is expected to be the last input, found from the count so that one line serves
    // both storage types; an input added after it would take this link instead.
    root->AddLink(afterLoad->GetOutput(0), storage->GetInput(int(storage->m_inputs.size()) - 1));
    wire(schematic, storage, preset);
    schematic.header.m_isSynth = 1;
    // Differs from the id "VmPr" given to the bank, so the header check shows that the file's id
    // comes from the component's input, not from the plug-in.
    schematic.header.m_uniqueId = "VmPf";
    schematic.header.m_effectName = "Preset Files";
    schematic.header.m_programCount = 1;
    return schematic.Save({manager->GetIndex()});
}

TEST(HostPresetFiles, ABankSavedBesideThePluginLoadsIntoAnotherAtEitherRate)
{
    TempFolder temp;
    auto saver = BuildSchematic<CInstPresetSave>(
        0.25f,
        [](SchematicBuilder& schematic, CInstPresetSave* save, CInstPresetFloat*)
        {
            CInstCustom* root = schematic.Root();
            // A bare name: the plug-in's folder.
            root->AddLink(Constant(schematic, "banks\\level.fxb", 20), save->GetInput(0));
            root->AddLink(Constant(schematic, "VmPr", 24), save->GetInput(3));
            root->AddLink(Constant(schematic, "9", 28), save->GetInput(4));
            // The host wants outputs to render.
            for (int channel = 0; channel < 2; ++channel)
                schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                              channel == 0 ? "Left" : "Right");
        });
    std::string plugin = MakePluginFile(temp, saver, "Saver.so");
    ProgramRun run =
        RunProgram(kPresetHost, {plugin, "--samples", "256", "--output", temp / "a.wav"},
                   {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    // The schematic spells the path with a backslash and the test never makes the folder, so the
    // run has to translate the separator and create "banks".
    const std::vector<uint8_t> bank = ReadBytes(temp / "banks/level.fxb");
    // An fxb header before a chunk takes 156 bytes and the chunk's length 4 more, so a size above
    // 160 means a chunk with content; it also keeps the offsets below in range.
    ASSERT_GT(bank.size(), 160u);
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 4), "CcnK");
    EXPECT_EQ(std::string(bank.begin() + 8, bank.begin() + 12), "FBCh");
    EXPECT_EQ(std::string(bank.begin() + 16, bank.begin() + 20), "VmPr");
    // The version is a big-endian 32-bit number in bytes 20 to 23, so 9 sits in the last one.
    EXPECT_EQ(bank[23], 9);

    auto loader = BuildSchematic<CInstPresetLoad>(
        0.0f,
        [](SchematicBuilder& schematic, CInstPresetLoad* load, CInstPresetFloat* level)
        {
            CInstCustom* root = schematic.Root();
            root->AddLink(Constant(schematic, "banks/level.fxb", 20), load->GetInput(0));
            root->AddLink(Constant(schematic, "VmPr", 24), load->GetInput(3));
            AddTwoChannelCode(schematic, level->GetOutput(0), load->GetOutput(4),
                              "streamin level; streamin version; streamout left; streamout right;\n"
                              "left = level;\n"
                              "right = version*0.01;\n");
        });
    plugin = MakePluginFile(temp, loader, "Loader.so");
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / "b.wav";
        run = RunProgram(
            kPresetHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        // The first half is left unchecked, so the test doesn't pin down when the loaded value
        // arrives. 0.25 is exact in binary; 9 * 0.01 is rounded and needs a tolerance.
        for (size_t i = 512; i < 1024; ++i)
        {
            ASSERT_EQ(channels[0][i], 0.25f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], 0.09f, 1e-6f) << rate << " " << i;
        }
    }
}

} // namespace
