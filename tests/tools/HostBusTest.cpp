// Buses in a schematic appended to the plug-in, rendered by the command-line host: two code
// components' streams go onto a bus under the names "a" and "b", an extract takes them off in
// the order "b, a" and hands them to the code component in front of the outputs.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/flow/InstBusCreate.h"
#include "primitives/flow/InstBusExtract.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Two constant streams travel over a named bus and come out swapped, which shows that the extract
// matches them by name and not by position. The names reach both bus components as preset strings,
// and each component must update its pins from its string before streams are linked to it. The
// test renders the saved schematic at two rates and compares each channel with the level of the
// opposite element.
const std::string kBusHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
// The levels differ, so an unswapped pair would fail, and both are exact in binary, so the test
// can compare for equality.
constexpr float kBusLevels[] = {0.25f, -0.5f};

std::vector<uint8_t> BuildBusSchematic()
{
    SchematicBuilder schematic;
    auto* manager = schematic.Add<CInstPresetManager>(2, 2, "Presets");
    // Makes a string preset under the shared manager with the given text as both its only stored
    // value and its current one, so the text is there when UpdateOutputs runs during the build.
    auto names = [&](const std::string& text, float y)
    {
        auto* preset = schematic.Add<CInstPresetString>(10, y, "Names");
        schematic.Link(manager->GetOutput(0), preset->GetInput(0));
        preset->m_values = {text};
        preset->m_value = text;
        return preset;
    };
    auto* create = schematic.Add<CInstBusCreate>(30, 2);
    schematic.Link(names("a, b", 2)->GetOutput(0), create->GetInput(0));
    // For "a, b" this must leave three inputs, the names at 0 and the streams at 1 and 2, which
    // the loop below links to.
    create->UpdateOutputs();
    EXPECT_EQ(create->m_inputs.size(), 3u);
    for (size_t element = 0; element < 2; ++element)
    {
        auto* code = static_cast<CInstStreamCode*>(
            schematic.Add(kTypeIdDspCode, 20, 10 + 4.0f * float(element)));
        CMultiLineStateData state;
        // std::to_string writes six decimals, so the code reads 0.250000 and -0.500000 and loses
        // nothing.
        state.text = "streamout level;\nlevel = " + std::to_string(kBusLevels[element]) + ";\n";
        code->SetData(&state);
        schematic.Link(code->GetOutput(1), create->GetInput(int(element) + 1));
    }
    auto* extract = schematic.Add<CInstBusExtract>(40, 2);
    schematic.Link(names("b, a", 6)->GetOutput(0), extract->GetInput(0));
    extract->UpdateOutputs();
    EXPECT_EQ(extract->m_outputs.size(), 2u);
    // Input 0 already takes the names, so the bus itself goes to input 1.
    schematic.Link(create->GetOutput(0), extract->GetInput(1));
    AddTwoChannelCode(schematic, extract->GetOutput(0), extract->GetOutput(1),
                      "streamin first; streamin second; streamout left; streamout right;\n"
                      "left = first;\nright = second;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmBu";
    schematic.header.m_effectName = "Bus";
    schematic.header.m_programCount = 1;
    return schematic.Save({manager->GetIndex()});
}

TEST(HostBus, StreamsCrossTheBusByNameAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildBusSchematic(), "Bus.so");
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(
            kBusHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 0; i < 1024; ++i)
        {
            // The extract's first name is "b", so the left channel carries element 1, which is
            // -0.5, and the right one carries "a" at 0.25. The check starts at sample 0, so the
            // levels must be there from the first sample on.
            ASSERT_EQ(channels[0][i], kBusLevels[1]) << rate << " " << i;
            ASSERT_EQ(channels[1][i], kBusLevels[0]) << rate << " " << i;
        }
    }
}

} // namespace
