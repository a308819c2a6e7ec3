// The transport and MIDI streams in a schematic appended to the plug-in, rendered by the
// command-line host: the tempo, position, bar start, playing and sample-position streams equal
// the host's values sample by sample, and each MIDI stream takes the scaled value of a MIDI
// file's events from the event's sample on.

#include "SchematicBuilder.h"
#include "TestMidiFile.h"
#include "TestWav.h"
#include "graph/ConnectorOut.h"
#include "streams/InstMidiVst.h"
#include "streams/primitives/InstStreamMidi.h"
#include "streams/primitives/InstStreamSamplePos.h"
#include "streams/primitives/InstStreamToDouble.h"
#include "streams/primitives/InstStreamTransport.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// Renders two schematics, one of transport streams and one of MIDI streams, with an output pin for
// each stream, and compares the written channels with values computed in the tests. An enum for
// each schematic numbers its streams; the builder's type table and the tests' channel indices both
// follow that numbering. Render runs the host for all the tests. The transport is tested playing
// and stopped, the MIDI streams with a small file of events written on the spot.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;
// Passed to the host as its block size and used again in the stopped test to find where a block
// starts, so both must come from this constant.
constexpr int kBlock = 512;

// The output channels of the transport schematic. The playing flag's mask reaches its Mono
// output pin as 1.0 or 0.
enum TransportChannel
{
    kTempo,
    kPosition,
    kBarStart,
    kPlaying,
    kSamplePosition,
    // The double streams stand together from here to the end, because the builder picks the
    // channels that need a conversion by comparing with this value.
    kTempoDouble,
    kPositionDouble,
    kSamplePositionDouble,
    kTransportChannels
};

std::vector<uint8_t> BuildTransportSchematic()
{
    SchematicBuilder schematic;
    // Indexed by TransportChannel, so the entries must keep the order of the enum; a swapped pair
    // would be compared with each other's values.
    const int16_t streams[] = {
        CInstStreamTempo::kTypeId,        CInstStreamPPQPos::kTypeId,
        CInstStreamBarStartPos::kTypeId,  CInstStreamIsPlaying::kTypeId,
        CInstStreamSamplePos::kTypeId,    CInstStreamTempoDouble::kTypeId,
        CInstStreamPPQPosDouble::kTypeId, CInstStreamSamplePosDouble::kTypeId};
    for (int channel = 0; channel < kTransportChannels; ++channel)
    {
        const float y = 2.0f + 4.0f * float(channel);
        CInst* stream = schematic.Add(streams[channel], 2, y);
        CInst* out = schematic.Add(kMonoOutputPin, 30, y, "Out" + std::to_string(channel));
        CConnectorOut* value = stream->GetOutput(0);
        // A double stream passes through a converter before its output pin, so the file holds its
        // value rounded to float.
        if (channel >= kTempoDouble)
        {
            CInst* toFloat = schematic.Add(CInstStreamDoubleToStream::kTypeId, 16, y);
            schematic.Link(value, toFloat->GetInput(0));
            value = toFloat->GetOutput(0);
        }
        schematic.Link(value, out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmTr";
    schematic.header.m_effectName = "Transport";
    return schematic.Save();
}

enum MidiChannel
{
    // These numbers index the type table in BuildMidiSchematic as well as the channels of the
    // rendered file.
    kAftertouch,
    kPitchBend,
    kController,
    kMidiChannels
};

std::vector<uint8_t> BuildMidiSchematic()
{
    SchematicBuilder schematic;
    CInst* midiIn = schematic.Add(CInstMidiVstInput::kTypeId, 2, 2);
    const int16_t streams[] = {CInstStreamMidiAftertouch::kTypeId,
                               CInstStreamMidiPitchBend::kTypeId, CInstStreamMidiCC::kTypeId};
    for (int channel = 0; channel < kMidiChannels; ++channel)
    {
        const float y = 2.0f + 6.0f * float(channel);
        CInst* stream = schematic.Add(streams[channel], 12, y);
        CInst* out = schematic.Add(kMonoOutputPin, 30, y, "Out" + std::to_string(channel));
        // Only input 0 of each stream is linked. With its other inputs left alone, the controller
        // stream is expected to follow controller 0.
        schematic.Link(midiIn->GetOutput(0), stream->GetInput(0));
        schematic.Link(stream->GetOutput(0), out->GetInput(0));
    }
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmMs";
    schematic.header.m_effectName = "Midi Streams";
    return schematic.Save();
}

// Runs the host with the common arguments followed by the test's own and returns the written
// channels. A failed run is reported with EXPECT, since ASSERT cannot be used in a function that
// returns a value; the read is still tried, so callers check the channel count before they index.
std::vector<std::vector<float>> Render(const std::string& plugin, const std::string& output,
                                       int rate, std::vector<std::string> extra)
{
    std::vector<std::string> arguments = {
        plugin,     "--rate", std::to_string(rate), "--block", std::to_string(kBlock),
        "--output", output};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ProgramRun run = RunProgram(kHost, arguments, {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    return ReadFloatWav(output);
}

} // namespace

TEST(HostTransportStreams, EqualTheHostsValuesSampleBySample)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildTransportSchematic(), "Transport.so");
    // At 97 quarter notes a minute no bar line falls on a sample.
    const double tempo = 97.0;
    for (int rate : {44100, 48000})
    {
        // Three seconds at 97 quarter notes a minute are 4.85 quarter notes, just enough to pass
        // the first bar line at 4.
        const int samples = 3 * rate;
        auto channels = Render(plugin, temp / ("playing" + std::to_string(rate) + ".wav"), rate,
                               {"--tempo", "97", "--samples", std::to_string(samples)});
        ASSERT_EQ(channels.size(), size_t(kTransportChannels)) << rate;
        // The first sample where a stream differs, per stream; -1 when none does.
        std::vector<int> firstDifference(kTransportChannels, -1);
        // Keeps only the first mismatch of each stream, so a stream that is wrong throughout gives
        // one sample number instead of a failure for each sample.
        auto check = [&](int channel, int n, bool same)
        {
            if (!same && firstDifference[size_t(channel)] < 0)
                firstDifference[size_t(channel)] = n;
        };
        for (int n = 0; n < samples; ++n)
        {
            auto at = [&](int channel) { return channels[size_t(channel)][size_t(n)]; };
            // The engine advances the position per sample; the host computes each anew, so the
            // two may part in the last bit of the float.
            auto near = [](float value, double expected)
            { return std::fabs(double(value) - expected) <= 2e-7 * std::max(1.0, expected); };
            // Quarter notes since the start: seconds played times quarter notes per second.
            const double position = double(n) / rate * tempo / 60.0;
            check(kTempo, n, at(kTempo) == float(tempo));
            check(kTempoDouble, n, at(kTempoDouble) == float(tempo));
            check(kPlaying, n, at(kPlaying) == 1.0f);
            // An exact comparison is possible because the largest n, 143999, is below 2^24 and so
            // has an exact float value.
            check(kSamplePosition, n, at(kSamplePosition) == float(n));
            check(kSamplePositionDouble, n, at(kSamplePositionDouble) == float(n));
            check(kPosition, n, near(at(kPosition), position));
            check(kPositionDouble, n, near(at(kPositionDouble), position));
            // Bars are four quarter notes long, so position 4.85 gives 4. The exact comparison
            // relies on the chosen tempo: the bar line falls at sample 109113.4 at 44100 Hz,
            // whereas at 120 it would fall right on sample 88200, where a rounding error could
            // decide the bar.
            check(kBarStart, n, at(kBarStart) == float(std::floor(position / 4.0) * 4.0));
        }
        // Comparing the whole vector shows in one message which streams differ and from which
        // sample on.
        EXPECT_EQ(firstDifference, std::vector<int>(kTransportChannels, -1)) << rate;
        // The render crossed a bar line.
        EXPECT_EQ(channels[kBarStart].back(), 4.0f) << rate;
    }
}

TEST(HostTransportStreams, StandStillWhileTheTransportIsStopped)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildTransportSchematic(), "Transport.so");
    const int rate = 48000;
    // Several blocks, so that the test also sees the reported position move from one block to the
    // next.
    const int samples = 4 * kBlock;
    auto channels = Render(plugin, temp / "stopped.wav", rate,
                           {"--tempo", "140", "--stopped", "--samples", std::to_string(samples)});
    ASSERT_EQ(channels.size(), size_t(kTransportChannels));
    for (int n = 0; n < samples; ++n)
    {
        // Each block the host reports where it stands; nothing moves within the block.
        const int blockStart = n - n % kBlock;
        EXPECT_EQ(channels[kTempo][size_t(n)], 140.0f);
        EXPECT_EQ(channels[kPlaying][size_t(n)], 0.0f) << n;
        // Sample 700 lies in the block that starts at 512, so 512 is expected there and the
        // position is 512 / 48000 * 140 / 60, about 0.0249.
        EXPECT_EQ(channels[kSamplePosition][size_t(n)], float(blockStart)) << n;
        EXPECT_FLOAT_EQ(channels[kPosition][size_t(n)],
                        float(double(blockStart) / rate * 140.0 / 60.0))
            << n;
    }
}

TEST(HostMidiStreams, EachStreamTakesItsScaledValueFromTheEventsSampleOn)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildMidiSchematic(), "MidiStreams.so");
    const std::string midi = temp / "streams.mid";
    const int tick = kMidiFileTicksPerSecond / 8; // an eighth of a second
    // Each event is a time in ticks, a status byte and two data bytes. The bend's data bytes, low
    // seven bits first, make 0x60 * 128 = 12288, which is 4096 above the centre of 8192 and so
    // half of the upward range. The last event is on another MIDI channel than the first, and the
    // aftertouch stream must take it too.
    WriteMidiFile(midi, {{2 * tick, 0xD0, 64, 0},
                         {4 * tick, 0xE0, 0x00, 0x60},
                         {5 * tick, 0xB0, 7, 127}, // another controller number
                         {6 * tick, 0xB0, 0, 64},
                         {7 * tick, 0xD3, 127, 0}});
    for (int rate : {44100, 48000})
    {
        auto channels = Render(plugin, temp / ("midi" + std::to_string(rate) + ".wav"), rate,
                               {"--midi", midi, "--seconds", "1"});
        ASSERT_EQ(channels.size(), size_t(kMidiChannels)) << rate;
        // Turns eighths of a second into the sample where an event takes effect. Halves round up:
        // 7 eighths at 44100 Hz are 38587.5, so sample 38588.
        auto sampleOf = [rate](int eighths) { return long(std::llround(eighths / 8.0 * rate)); };
        for (long n = 0; n < long(channels[0].size()); ++n)
        {
            // The latest event is tested first, so each value holds until the next one replaces
            // it.
            const float aftertouch = n >= sampleOf(7)   ? 1.0f
                                     : n >= sampleOf(2) ? 64.0f / 127.0f
                                                        : 0.0f;
            const float bend = n >= sampleOf(4) ? 0.5f : 0.0f;
            // The controller's initial value (0, unlinked) until its own number arrives.
            const float controller = n >= sampleOf(6) ? 64.0f / 127.0f : 0.0f;
            ASSERT_EQ(channels[kAftertouch][size_t(n)], aftertouch) << rate << " sample " << n;
            ASSERT_EQ(channels[kPitchBend][size_t(n)], bend) << rate << " sample " << n;
            ASSERT_EQ(channels[kController][size_t(n)], controller) << rate << " sample " << n;
        }
    }
}
