// Audio track components in the plug-in, loaded by the command-line host: the host's process
// call does not advance the sequencer, so the tracks' generated code passes their input through
// unchanged, at every sample rate.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "graph/SchematicHeader.h"
#include "media/sequencer/InstSeqStream.h"
#include "media/sequencer/SeqClip.h"
#include "media/sequencer/SeqTrack.h"
#include "media/sequencer/SequencerMediaStream.h"
#include "media/sequencer/SharedMediaPool.h"
#include "media/sequencer/SharedMidi.h"
#include "media/sequencer/SharedWave.h"
#include "platform/Archive.h"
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

// Each host input pin reaches its output pin through an audio track; with clips, the first
// track holds a clip with a wave medium.
std::vector<uint8_t> BuildTrackSchematic(bool withClips = false)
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
        if (withClips && channel == 0)
        {
            CSeqTrack& clips = *static_cast<CInstSeqStream*>(track)->GetTrack();
            clips.AddClip(clips.CreateClip(kSeqMediaWave));
            auto* wave = static_cast<CSeqSharedWave*>(
                clips.GetClips().front()->MediaOfKind(kSeqMediaWave));
            wave->m_channels = 1;
            wave->m_sampleRate = 44100;
            const std::vector<float> frames(100, 0.25f);
            wave->AppendFrames(frames.data(), uint32_t(frames.size()), 1);
        }
    }
    schematic.header.m_uniqueId = "VmSt";
    schematic.header.m_effectName = "Seq Track";
    return schematic.Save();
}

// The stream with the sequencer's media (a MIDI and a wave medium) where a schematic stream
// carries them: after the header and the (empty) image pool, before the root module.
std::vector<uint8_t> WithSequencerMedia(const std::vector<uint8_t>& stream)
{
    platform::MemFile head;
    {
        platform::Archive archive(head, platform::Archive::kStore);
        CSchematicHeader header;
        platform::MemFile in(stream);
        platform::Archive reading(in, platform::Archive::kLoad);
        ReadSchematicHeader(reading, header);
        WriteSchematicHeader(archive, header);
        archive << int32_t(0);
    }
    const size_t rootStart = head.GetBytes().size();
    platform::MemFile media;
    {
        platform::Archive archive(media, platform::Archive::kStore);
        CSeqSharedMediaPool pool(nullptr);
        auto midi = pool.CreateMedia(kSeqMediaMidi);
        static_cast<CSeqSharedMidi&>(*midi).AddEvent(
            0.5, CMidiMessage::FromShortMessage(0x90, 60, 100));
        auto wave = pool.CreateMedia(kSeqMediaWave);
        static_cast<CSeqSharedWave&>(*wave).m_channels = 1;
        const std::vector<float> frames(70000, 0.5f);
        static_cast<CSeqSharedWave&>(*wave).AppendFrames(frames.data(), 70000, 1);
        pool.Enter(midi.release());
        pool.Enter(wave.release());
        archive << kSequencerMediaMark;
        pool.Save(archive);
    }
    std::vector<uint8_t> bytes(stream.begin(), stream.begin() + std::ptrdiff_t(rootStart));
    bytes.insert(bytes.end(), media.GetBytes().begin(), media.GetBytes().end());
    bytes.insert(bytes.end(), stream.begin() + std::ptrdiff_t(rootStart), stream.end());
    return bytes;
}

// The host renders the plug-in at the rate; its output is its input, channel by channel.
void ExpectPassThrough(TempFolder& temp, const std::string& plugin, uint32_t rate)
{
    const std::string input = temp / "in.wav";
    WriteStereo16Wav(input, 1000, rate, [](uint32_t i, int channel) { return Sample(i, channel); });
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

} // namespace

TEST(HostSeqTrack, AudioTracksPassTheirInputThroughAtEveryRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildTrackSchematic(), "SeqTrack.so");
    for (uint32_t rate : {44100u, 96000u})
        ExpectPassThrough(temp, plugin, rate);
}

TEST(HostSeqTrack, AStreamCarryingSequencerMediaLoadsThemBeforeTheTracks)
{
    // The export of tracks with clips carries neither the clips nor their media.
    const std::vector<uint8_t> plain = BuildTrackSchematic();
    EXPECT_EQ(BuildTrackSchematic(true), plain);
    // A stream that carries media is read past them to its root module, and runs as before.
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, WithSequencerMedia(plain), "SeqMedia.so");
    ExpectPassThrough(temp, plugin, 44100);
}
