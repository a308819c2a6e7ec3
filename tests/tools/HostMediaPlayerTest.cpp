// The media audio input in a schematic appended to the plug-in, run by the command-line host at
// the pace of real time: after the load it plays a sine file made by sox, and wherever sound
// comes the two outputs carry its two channels at their frequencies and level, at two host
// rates.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "engine/InstPresetString.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "media/player/InstVlcAudioStreamIn.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;

std::vector<uint8_t> BuildSchematic(const std::string& mediaPath)
{
    SchematicBuilder schematic;
    CInstCustom* root = schematic.Root();
    CInst* afterLoad = schematic.Add(kTypeIdAfterLoad, 2, 2);
    auto* location = schematic.Add<CInstPresetString>(2, 8);
    location->m_value = mediaPath;
    location->m_values = {mediaPath};
    CInst* player = schematic.Add(CInstVlcAudioStreamIn::kTypeId, 12, 2, "Media");
    root->AddLink(location->GetOutput(0), player->GetInput(0));
    root->AddLink(afterLoad->GetOutput(0), player->GetInput(1));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = schematic.Add(kMonoOutputPin, 24, 2 + 4.0f * float(channel),
                                   channel == 0 ? "Left" : "Right");
        root->AddLink(player->GetOutput(channel), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmMa";
    schematic.header.m_effectName = "MediaAudio";
    return schematic.Save();
}

} // namespace

TEST(HostMediaPlayer, ASineFilePlaysOnBothOutputsAtItsFrequenciesAndLevel)
{
    TempFolder temp;
    const std::string media = temp / "sine.wav";
    ProgramRun made = RunProgram("/usr/bin/sox",
                                 {"-n", "-r", "44100", "-c", "2", "-b", "16", media, "synth", "8",
                                  "sine", "440", "sine", "660", "vol", "0.5"},
                                 {.withStandardError = true});
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(media), "MediaAudio.so");
    for (int rate : {44100, 96000})
    {
        SCOPED_TRACE(rate);
        const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--rate", std::to_string(rate), "--seconds", "6",
                                     "--block", "512", "--paced", "--output", output},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        // The library delivers at the pace of real time, and on a loaded machine it starts late
        // and falls behind now and then: the ring runs dry and plays silence until the sound
        // comes again. Every stretch of steady sound between such gaps carries the two tones at
        // their frequencies and level, and together they make at least a second of the six.
        const auto stretches =
            SteadyToneStretches(channels[0], channels[1], rate, 440.0, 660.0, size_t(0.05 * rate));
        size_t steady = 0;
        for (const auto& [begin, end] : stretches)
        {
            SCOPED_TRACE(testing::Message() << "frames " << begin << " to " << end);
            const std::vector<float> left = Slice(channels[0], begin, end);
            const std::vector<float> right = Slice(channels[1], begin, end);
            EXPECT_NEAR(MeasureFrequency(left, rate), 440.0, 1.0);
            EXPECT_NEAR(MeasureFrequency(right, rate), 660.0, 1.0);
            EXPECT_NEAR(MeasureToneAmplitude(left, rate, 440.0), 0.5, 0.03);
            EXPECT_NEAR(MeasureToneAmplitude(right, rate, 660.0), 0.5, 0.03);
            steady += end - begin;
        }
        EXPECT_GE(steady, size_t(rate)) << stretches.size() << " stretches";
    }
}
