// Maths components in a schematic appended to the plug-in, rendered by the command-line host:
// their values drive a code component's streams, and the members that depend on the sample
// rate follow the rate the host sets.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllBase.h"
#include "registry/ConnectorTypes.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;
constexpr int kPitchToHz = 671;
constexpr int kHzToFreq = 674;
constexpr int kAdd = 1042;
constexpr int kCos = 652;

// The left output: the frequency of pitch 0 (an unlinked Float input) relative to half the
// sample rate, times 100. The right output: cos(0) + that pitch's frequency in Hz, times 0.01.
const char* const kCode = "streamin freq; streamin sum; streamout left; streamout right;\n"
                          "left = freq*100;\n"
                          "right = sum*0.01;\n";

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* pitchToHz = static_cast<CInstAllBase*>(schematic.Add(kPitchToHz, 2, 2));
    pitchToHz->SetInputType(0, kCtFloat);
    CInst* hzToFreq = schematic.Add(kHzToFreq, 10, 2);
    schematic.Link(pitchToHz->GetOutput(0), hzToFreq->GetInput(0));
    auto* cosine = static_cast<CInstAllBase*>(schematic.Add(kCos, 2, 8));
    cosine->SetInputType(0, kCtFloat);
    CInst* sum = schematic.Add(kAdd, 10, 8);
    schematic.Link(cosine->GetOutput(0), sum->GetInput(0));
    schematic.Link(pitchToHz->GetOutput(0), sum->GetInput(1));

    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 20, 2));
    CMultiLineStateData state;
    state.text = kCode;
    code->SetData(&state);
    schematic.Link(hzToFreq->GetOutput(0), code->GetInput(0));
    schematic.Link(sum->GetOutput(0), code->GetInput(1));
    // The types as the plug-in will load them.
    EXPECT_EQ(sum->GetOutput(0)->GetType(), kCtFloat);
    EXPECT_EQ(hzToFreq->GetOutput(0)->GetType(), kCtFloat);
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        // Output 0 carries the compiled text; the declared outputs follow it.
        schematic.Link(code->GetOutput(1 + channel), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmMa";
    schematic.header.m_effectName = "Maths";
    return schematic.Save();
}

} // namespace

TEST(HostMaths, ValuesReachTheStreamsAndFollowTheSampleRate)
{
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildSchematic(), "Maths.so");
    // Pitch 0 in Hz, as the members compute it: the power in double, rounded to float.
    const float hz = static_cast<float>(std::pow(2.0, double(-69.0f / 12.0f))) * 440.0f;
    for (int rate : {44100, 48000})
    {
        std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "2048", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        uint32_t writtenRate = 0;
        auto channels = ReadFloatWav(output, &writtenRate);
        EXPECT_EQ(writtenRate, uint32_t(rate));
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 2048u);
        const float left = 2.0f * hz / float(rate) * 100.0f;
        const float right = (1.0f + hz) * 0.01f;
        for (size_t i = 1024; i < 2048; ++i)
        {
            ASSERT_NEAR(channels[0][i], left, 1e-6f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], right, 1e-6f) << rate << " " << i;
        }
    }
}
