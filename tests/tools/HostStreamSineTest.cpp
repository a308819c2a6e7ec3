// A sine oscillator in a schematic appended to the plug-in, rendered by the command-line host at
// two sample rates: the written tone has the set frequency (in cycles per two samples, so the
// tone in Hz follows the rate) and no spectral line within 80 dB of it.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorOut.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;
constexpr int kSineOscillator = 33;
// Cycles per two samples: 1102.5 Hz at 44100 Hz, 1200 Hz at 48000 Hz.
constexpr double kFrequency = 0.05;
const char* const kFrequencyCode = "streamout frequency;\nfrequency = 0.05;\n";

// A code component gives the frequency, the oscillator feeds both outputs.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 2, 2));
    CMultiLineStateData state;
    state.text = kFrequencyCode;
    code->SetData(&state);
    CInst* sine = schematic.Add(kSineOscillator, 12, 2);
    // Output 0 of the code component carries its compiled text; the declared outputs follow.
    schematic.Link(code->GetOutput(1), sine->GetInput(0));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 30, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        schematic.Link(sine->GetOutput(0), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmSn";
    schematic.header.m_effectName = "Sine";
    return schematic.Save();
}

} // namespace

TEST(HostStreamSine, RendersItsFrequencyWithSpursBelowMinus80Decibels)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "Sine.so");
    for (int rate : {44100, 48000})
    {
        const std::string output = temp / ("sine" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "16384", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        uint32_t writtenRate = 0;
        auto channels = ReadFloatWav(output, &writtenRate);
        EXPECT_EQ(writtenRate, uint32_t(rate));
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 16384u);
        const std::vector<float>& tone = channels[0];
        const double expected = kFrequency * rate / 2.0;
        EXPECT_NEAR(MeasureFrequency(tone, rate), expected, expected * 1e-5) << rate;
        EXPECT_NEAR(MeasurePeak(tone), 1.0, 1e-4) << rate;
        const double spur = MeasureWorstSpurDb(tone);
        EXPECT_LT(spur, -80.0) << rate;
        RecordProperty("WorstSpurDbAt" + std::to_string(rate), std::to_string(spur));
        EXPECT_EQ(channels[1], tone) << rate;
    }
}
