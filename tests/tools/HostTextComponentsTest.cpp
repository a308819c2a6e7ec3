// Text components in a schematic appended to the plug-in, rendered by the command-line host: a
// string preset holds a state machine's text; after loading, the machine's valid flag and the
// code of the text's first byte drive a code component's streams.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/system/InstStateMachine.h"
#include "primitives/system/InstStringToHex.h"
#include "registry/ConnectorTypes.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Checks that a text stored in a preset reaches the components linked to it once the plug-in has
// loaded. BuildTextSchematic links one preset string to both a state machine and a converter to
// character codes, and the code component turns their results into the two channels. The test
// builds a new plug-in for each text and renders it at two sample rates.
const std::string kTextHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";

// Left: the machine's valid flag; right: the first byte of the text, times 0.01.
std::vector<uint8_t> BuildTextSchematic(const std::string& machineText)
{
    SchematicBuilder schematic;
    auto* manager = schematic.Add<CInstPresetManager>(2, 2, "Presets");
    auto* text = schematic.Add<CInstPresetString>(10, 2, "Machine");
    schematic.Link(manager->GetOutput(0), text->GetInput(0));
    // One value for the one program declared in the header below.
    text->m_values = {machineText};

    auto* machine = schematic.Add<CInstStateMachine>(20, 2);
    schematic.Link(text->GetOutput(0), machine->GetInput(1));
    auto* ascii = schematic.Add<CInstStringToAscii>(20, 8);
    schematic.Link(text->GetOutput(0), ascii->GetInput(0));

    // Output 1 of the machine is the valid flag, output 0 of the converter the code of the first
    // character.
    AddTwoChannelCode(schematic, machine->GetOutput(1), ascii->GetOutput(0),
                      "streamin valid; streamin first; streamout left; streamout right;\n"
                      "left = valid;\n"
                      "right = first*0.01;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmTx";
    schematic.header.m_effectName = "Text Components";
    schematic.header.m_programCount = 1;
    return schematic.Save({manager->GetIndex()});
}

TEST(HostTextComponents, StateMachineTextIsReadAfterLoadingAtEitherRate)
{
    TempFolder temp;
    struct Case
    {
        const char* text;
        float valid;
        float first;
    };
    // The letter s has the code 115, hence 1.15; a space has 32, hence 0.32. The second text
    // breaks off inside a transition, so its flag must be 0, and its leading space must arrive
    // untrimmed.
    for (Case c : {Case{"s0; 1->1; s1; 0->0;", 1.0f, 1.15f}, Case{" s0; 1->", 0.0f, 0.32f}})
    {
        const std::string plugin = MakePluginFile(temp, BuildTextSchematic(c.text), "Text.so");
        for (int rate : {44100, 96000})
        {
            // The runs for one text and the next share this file name, so the exit status has to
            // be checked before the file is read; otherwise a failed run could be judged by the
            // samples of the run before.
            const std::string output = temp / "out.wav";
            ProgramRun run = RunProgram(
                kTextHost,
                {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
                {.withStandardError = true});
            ASSERT_EQ(run.status, 0) << run.output;
            auto channels = ReadFloatWav(output);
            ASSERT_EQ(channels.size(), 2u);
            ASSERT_EQ(channels[0].size(), 1024u);
            // Only the second half is compared, which leaves the first 512 samples free for the
            // values to settle.
            for (size_t i = 512; i < 1024; ++i)
            {
                ASSERT_EQ(channels[0][i], c.valid) << c.text << " " << rate << " " << i;
                ASSERT_NEAR(channels[1][i], c.first, 1e-6f) << c.text << " " << rate << " " << i;
            }
        }
    }
}

} // namespace
