// A selector choosing between two code components in front of the host outputs, rendered by
// the command-line host: a host parameter that changes the index while audio runs switches the
// sound from the next block on, at either rate.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetManager.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/system/InstSelector.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;
// Both values are exact in binary and survive the six decimals of std::to_string, so the test can
// compare samples with ==. Neither is zero, so silence matches neither stream.
constexpr float kLevels[] = {0.25f, -0.5f};

// The host parameter "Index" chooses between two constant streams.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* manager = schematic.Add<CInstPresetManager>(2, 2, "Presets");
    auto* index = schematic.Add<CInstPresetFloat>(10, 2, "Index");
    schematic.Link(manager->GetOutput(0), index->GetInput(0));
    // The index starts at 0, so the blocks before the parameter change are expected to carry
    // kLevels[0].
    index->SetFromHost(0, 0.0f);

    auto* selector = schematic.Add<CInstSelector>(30, 2);
    schematic.Link(index->GetOutput(0), selector->GetInput(0));
    // Link order fixes the numbering: the first level takes the selector's first stream input,
    // index 0, and the second takes index 1.
    for (float level : kLevels)
    {
        auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 20, 2));
        CMultiLineStateData state;
        state.text = "streamout level;\nlevel = " + std::to_string(level) + ";\n";
        code->SetData(&state);
        // Output 0 carries the compiled text; the declared output follows it.
        schematic.Link(code->GetOutput(1), selector->m_inputs.back());
    }
    // Linking to the last input relies on the selector growing a free one after each link: the
    // index, two streams and one spare make 4.
    EXPECT_EQ(selector->m_inputs.size(), 4u);
    // Both pins take the same selector output, so left and right must match sample for sample.
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        schematic.Link(selector->GetOutput(0), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmSl";
    schematic.header.m_effectName = "Selector";
    schematic.header.m_programCount = 1;
    schematic.header.m_parameterCount = 1;
    return schematic.Save({manager->GetIndex()});
}

} // namespace

TEST(HostSelector, ANewIndexSwitchesTheSoundFromTheNextBlockWhileAudioRuns)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "Selector.so");
    // 2048 is four blocks of 512, so the change falls exactly on a block boundary and the expected
    // switch sample is the same at both rates.
    constexpr size_t kSwitch = 2048;
    for (int rate : {44100, 48000})
    {
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--rate", std::to_string(rate), "--samples", "4096",
                                     "--block", "512", "--parameter-at", std::to_string(kSwitch),
                                     "0=1", "--output", output},
                                    {.withStandardError = true});
        // A failed run stops the test here with the host's output, before the wave file is read.
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 4096u);
        // Sample 2047 must still be 0.25 and sample 2048 already -0.5, with no fade between them.
        for (const std::vector<float>& channel : channels)
            for (size_t i = 0; i < channel.size(); ++i)
                ASSERT_EQ(channel[i], kLevels[i < kSwitch ? 0 : 1]) << rate << " " << i;
    }
}
