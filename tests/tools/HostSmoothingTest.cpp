// The smoothing streams in a schematic appended to the plug-in, rendered by the command-line
// host at two rates: the schematic loads at the engine's first rate and the host's comes after,
// so their times in milliseconds hold only when they follow the rate the host sets.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "dsp/InstStreamCode.h"
#include "primitives/system/InstTempo.h"
#include "streams/primitives/InstStreamDezip.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kSamples = 16384;
// The sample at which the step reaches the Dezip, a whole number of its 128-sample hops.
constexpr int kStepAt = 1024;
// The host's tempo goes from 120 to 140 at this sample.
constexpr int kTempoChangeAt = 4096;

// Left: a Dezip with its default 40 ms following a step from 0 to 1 at kStepAt.
// Right: a FloatDezip with its default 40 ms per 1.0 following the host's tempo, less 120.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* step = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 2, 2));
    CMultiLineStateData state;
    state.text = "streamout step; float n = 0;\n"
                 "n = n + 1;\n"
                 "step = (n > " +
                 std::to_string(kStepAt) + ") & 1;\n";
    step->SetData(&state);
    CInst* dezip = schematic.Add(CInstStreamDezip::kTypeId, 12, 2);
    schematic.Link(step->GetOutput(1), dezip->GetInput(0));

    CInst* tempo = schematic.Add(CInstTempo::kTypeId, 2, 10);
    CInst* floatDezip = schematic.Add(CInstStreamFloatDezip::kTypeId, 12, 10);
    schematic.Link(tempo->GetOutput(0), floatDezip->GetInput(0));

    AddTwoChannelCode(schematic, dezip->GetOutput(0), floatDezip->GetOutput(0),
                      "streamin glide; streamin slew; streamout left; streamout right;\n"
                      "left = glide;\n"
                      "right = slew - 120;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmSm";
    schematic.header.m_effectName = "Smoothing";
    return schematic.Save();
}

TEST(HostSmoothing, FortyMillisecondsLastFortyMillisecondsAtTheHostsRate)
{
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildSchematic(), "Smoothing.so");
    for (int rate : {44100, 96000})
    {
        SCOPED_TRACE(rate);
        std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--rate", std::to_string(rate), "--block", "512",
                                     "--samples", std::to_string(kSamples), "--tempo-at",
                                     std::to_string(kTempoChangeAt), "140", "--output", output},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), size_t(kSamples));
        const std::vector<float>& glide = channels[0];
        const std::vector<float>& slew = channels[1];
        const int time = rate * 40 / 1000;

        // The Dezip glides in a straight line over 40 ms and lands on the step within the hop
        // after.
        EXPECT_EQ(glide[kStepAt - 1], 0.0f);
        EXPECT_NEAR(glide[kStepAt + time / 2], 0.5f, 0.01f);
        EXPECT_NEAR(glide[kStepAt + time * 9 / 10], 0.9f, 0.01f);
        for (int i = kStepAt + time + 256; i < kSamples; ++i)
            ASSERT_EQ(glide[size_t(i)], 1.0f) << i;

        // The FloatDezip starts on the tempo and rises toward the new one by 1.0 in 40 ms.
        EXPECT_EQ(slew[kTempoChangeAt / 2], 0.0f);
        const int from = 2 * kTempoChangeAt, to = kSamples - 1;
        EXPECT_NEAR(slew[size_t(to)] - slew[size_t(from)], float(to - from) / float(time), 0.02f);
        EXPECT_LT(slew[size_t(to)], 20.0f);
    }
}

} // namespace
