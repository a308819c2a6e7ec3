// A modulation matrix between two constant streams and the host outputs, its routing text from a
// stored string, rendered by the command-line host at two rates: each output carries the sum of
// the inputs routed to it.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "streams/InstModMatrix.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Builds a schematic in which two code components feed constants to a matrix, renders 2048 frames
// of it with the host program and compares samples with the routed sums. The schematic is built
// and appended once, and the same plug-in file is rendered at both rates. kLevels supplies both
// the generated code and the expected sums, so the two stay in step.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;
constexpr float kLevels[] = {0.25f, -0.5f};

// Left: inputs 0 and 1; right: input 1.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* manager = schematic.Add<CInstPresetManager>(2, 2, "Presets");
    auto* routing = schematic.Add<CInstPresetString>(10, 2, "Routing");
    schematic.Link(manager->GetOutput(0), routing->GetInput(0));
    // Pairs of input and output, counted from 0: 0 to 0, 1 to 0 and 1 to 1.
    routing->m_values = {"0,0, 1,0, 1,1"};

    auto* matrix = schematic.Add<CInstModMatrix>(30, 2);
    schematic.Link(routing->GetOutput(0), matrix->GetInput(0));
    // Linking the matrix's last input adds a new one behind it, so back() has to be read afresh on
    // each pass; the outputs below grow the same way.
    for (float level : kLevels)
    {
        auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 20, 2));
        CMultiLineStateData state;
        state.text = "streamout level;\nlevel = " + std::to_string(level) + ";\n";
        code->SetData(&state);
        // Output 0 carries the compiled text; the declared output follows it.
        schematic.Link(code->GetOutput(1), matrix->m_inputs.back());
    }
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        schematic.Link(matrix->m_outputs.back(), out->GetInput(0));
    }
    // The routing, two linked inputs and a free one make 4; two linked outputs and a free one make
    // 3.
    EXPECT_EQ(matrix->m_inputs.size(), 4u);
    EXPECT_EQ(matrix->m_outputs.size(), 3u);
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmMx";
    schematic.header.m_effectName = "Mod Matrix";
    schematic.header.m_programCount = 1;
    return schematic.Save({manager->GetIndex()});
}

} // namespace

TEST(HostModMatrix, OutputsCarryTheSumsOfTheirRoutedInputsAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "Matrix.so");
    for (int rate : {44100, 48000})
    {
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "2048", "--output", output},
            {.withStandardError = true});
        // Both rates write to the same out.wav, so a failed run must stop here, before an earlier
        // result is read.
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 2048u);
        for (size_t i = 0; i < 2048; i += 97)
        {
            // 0.25 - 0.5 gives -0.25 on the left; the right holds -0.5.
            EXPECT_FLOAT_EQ(channels[0][i], kLevels[0] + kLevels[1]) << rate << " " << i;
            EXPECT_FLOAT_EQ(channels[1][i], kLevels[1]) << rate << " " << i;
        }
    }
}
