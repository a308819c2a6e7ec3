// Tempo and time-signature components in a schematic appended to the plug-in: the command-line
// host changes its tempo and time signature mid-render, and counters of the components'
// triggers drive a code component's streams.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "primitives/flow/InstCounter.h"
#include "primitives/system/InstTempo.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// Builds a schematic in memory, makes a plug-in of it and lets the host render it at two sample
// rates. BuildSchematic sends each component output into a counter of its own, and the code
// component folds the three counts into one level, so a single sample tells how often each output
// has triggered up to then. The test scripts the changes on the host's command line and probes the
// left channel between them. The weights in the code text, the scripted changes and the table of
// expected levels depend on each other and have to be changed together.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoPin = 9;

// Left: tempo triggers + 10 x numerator triggers + 100 x denominator triggers, times 0.001.
// Right: the tempo times 0.001.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* tempo = schematic.Add(CInstTempo::kTypeId, 2, 2);
    CInst* signature = schematic.Add(CInstTimeSignature::kTypeId, 2, 8);
    CInst* counters[3];
    for (int i = 0; i < 3; ++i)
        counters[i] = schematic.Add(CInstCounter::kTypeId, 12, 2 + 6.0f * float(i));
    // The same tempo output goes two ways: here its triggers are counted, and further down its
    // value feeds the fourth stream of the code.
    schematic.Link(tempo->GetOutput(0), counters[0]->GetInput(0));
    schematic.Link(signature->GetOutput(0), counters[1]->GetInput(0));
    schematic.Link(signature->GetOutput(1), counters[2]->GetInput(0));

    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 30, 2));
    CMultiLineStateData state;
    // The weights give each counter its own decimal digit: counts of 1, 2 and 1 make (1 + 20 +
    // 100) * 0.001 = 0.121. A count of 10 would run into the next digit, so the script must keep
    // each count below that.
    state.text = "streamin t; streamin n; streamin d; streamin bpm;\n"
                 "streamout left; streamout right;\n"
                 "left = (t + n*10 + d*100)*0.001;\n"
                 "right = bpm*0.001;\n";
    code->SetData(&state);
    for (int i = 0; i < 3; ++i)
        schematic.Link(counters[i]->GetOutput(0), code->GetInput(i));
    schematic.Link(tempo->GetOutput(0), code->GetInput(3));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out =
            schematic.Add(kMonoPin, 40, 2 + 4.0f * float(channel), channel == 0 ? "Left" : "Right");
        // Output 0 of a code component is its compiled text, so left is output 1 and right is
        // output 2.
        schematic.Link(code->GetOutput(1 + channel), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmTp";
    schematic.header.m_effectName = "Tempo";
    return schematic.Save();
}

} // namespace

TEST(HostTempo, ChangesTriggerExactlyTheOutputsWhoseValuesChanged)
{
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildSchematic(), "Tempo.so");
    // The changes are placed by sample number, not by time, so the same probes hold at both rates.
    for (int rate : {44100, 48000})
    {
        std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        // 120 to 140 at 4096 (once), the same 140 again at 6144 (nothing), 4/4 to 6/8 at 8192
        // (both), 6/8 to 3/8 at 12288 (the numerator only).
        ProgramRun run = RunProgram(kHost,
                                    {plugin,
                                     "--rate",
                                     std::to_string(rate),
                                     "--block",
                                     "512",
                                     "--samples",
                                     "16384",
                                     "--tempo-at",
                                     "4096",
                                     "140",
                                     "--tempo-at",
                                     "6144",
                                     "140",
                                     "--signature-at",
                                     "8192",
                                     "6/8",
                                     "--signature-at",
                                     "12288",
                                     "3/8",
                                     "--output",
                                     output},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 16384u);
        // Each probe lies between two changes. The 0 at 2048 shows that the values present at the
        // start count as no trigger, and 0.111 at 9000 is one trigger of each output.
        const std::pair<size_t, float> expected[] = {
            {2048, 0.000f}, {5000, 0.001f}, {7000, 0.001f}, {9000, 0.111f}, {16000, 0.121f}};
        for (auto [sample, level] : expected)
            EXPECT_NEAR(channels[0][sample], level, 1e-6f) << rate << " " << sample;
        // No starting tempo is passed, so the render is expected to begin at 120.
        EXPECT_NEAR(channels[1][2048], 0.120f, 1e-6f) << rate;
        EXPECT_NEAR(channels[1][16000], 0.140f, 1e-6f) << rate;
    }
}
