// Audio track components in the plug-in, loaded by the command-line host: the host's process
// call does not advance the sequencer, so the tracks' generated code passes their input through
// unchanged, at every sample rate.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "media/sequencer/InstSeqStream.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;

// A ramp on the left, half its negation on the right.
int16_t Sample(uint32_t i, int channel)
{
    const auto sample = int16_t((int32_t(i % 300) - 150) * 200);
    return channel == 0 ? sample : int16_t(-sample / 2);
}

// Each host input pin reaches its output pin through an audio track.
std::vector<uint8_t> BuildTrackSchematic()
{
    SchematicBuilder schematic;
    for (int channel = 0; channel < 2; ++channel)
    {
        const float y = 2.0f + 4.0f * float(channel);
        CInst* in = schematic.Add(kMonoInputPin, 2.0f, y, channel == 0 ? "In L" : "In R");
        CInst* track = schematic.Add(CInstSeqStream::kTypeId, 10.0f, y);
        CInst* out = schematic.Add(kMonoOutputPin, 24.0f, y, channel == 0 ? "Out L" : "Out R");
        schematic.Link(in->GetOutput(0), track->GetInput(0));
        schematic.Link(track->GetOutput(0), out->GetInput(0));
    }
    schematic.header.m_uniqueId = "VmSt";
    schematic.header.m_effectName = "Seq Track";
    return schematic.Save();
}

} // namespace

TEST(HostSeqTrack, AudioTracksPassTheirInputThroughAtEveryRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildTrackSchematic(), "SeqTrack.so");
    for (uint32_t rate : {44100u, 96000u})
    {
        const std::string input = temp / "in.wav";
        WriteStereo16Wav(input, 1000, rate,
                         [](uint32_t i, int channel) { return Sample(i, channel); });
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--rate", std::to_string(rate), "--input", input,
                                     "--output", output, "--block", "256"},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        const auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        for (int channel = 0; channel < 2; ++channel)
        {
            ASSERT_EQ(channels[size_t(channel)].size(), 1000u);
            for (uint32_t i = 0; i < 1000; ++i)
                ASSERT_EQ(channels[size_t(channel)][i], float(Sample(i, channel)) / 32768.0f)
                    << rate << " " << channel << " " << i;
        }
    }
}
