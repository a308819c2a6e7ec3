// MIDI components in a schematic appended to the plug-in, rendered by the command-line host
// from a MIDI file: the host's MIDI is filtered by channel, split and rebuilt on another
// channel and sent back to the host, and the held notes drive a sound, at either rate.

#include "SchematicBuilder.h"
#include "TestMidiFile.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "primitives/gui/InstAllEdit.h"
#include "streams/InstMidiVst.h"
#include "streams/PolySoundProcess.h"
#include "streams/midi/InstMidiBuilders.h"
#include "streams/midi/InstMidiFilters.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kBlock = 64;
constexpr int kFilteredChannel = 2;
constexpr int kRebuiltChannel = 10;
constexpr int kNote = 60;

CInstAllEdit* AddInt(SchematicBuilder& schematic, float y, int value)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kIntTypeId, 2, y));
    edit->SetDisplayText(std::to_string(value));
    return edit;
}

// Host MIDI -> channel filter -> split -> event on another channel -> host MIDI; the filtered
// MIDI also reaches a note reader whose held count and frequency are the two channels.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    auto* hostIn = schematic.Add<CInstMidiVstInput>(2, 2);
    auto* filter = schematic.Add<CInstMidiChannelFilter>(8, 2);
    auto* split = schematic.Add<CInstMidiSplit>(14, 2);
    auto* event = schematic.Add<CInstMidiEvent>(20, 2);
    auto* hostOut = schematic.Add<CInstMidiVstOutput>(26, 2);
    auto* note = schematic.Add<CInstMidiNote>(14, 10);
    schematic.Link(hostIn->GetOutput(0), filter->GetInput(0));
    schematic.Link(AddInt(schematic, 6, kFilteredChannel)->GetOutput(0), filter->GetInput(1));
    schematic.Link(filter->GetOutput(0), split->GetInput(0));
    schematic.Link(filter->GetOutput(0), note->GetInput(0));
    schematic.Link(split->GetOutput(0), event->GetInput(0));
    schematic.Link(AddInt(schematic, 12, kRebuiltChannel)->GetOutput(0), event->GetInput(1));
    schematic.Link(split->GetOutput(2), event->GetInput(2));
    schematic.Link(split->GetOutput(3), event->GetInput(3));
    schematic.Link(split->GetOutput(4), event->GetInput(4));
    schematic.Link(event->GetOutput(0), hostOut->GetInput(0));
    AddTwoChannelCode(schematic, note->GetOutput(1), note->GetOutput(2),
                      "streamin held; streamin frequency; streamout left; streamout right;\n"
                      "left = held*0.25;\n"
                      "right = frequency;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmMc";
    schematic.header.m_effectName = "Midi Components";
    return schematic.Save();
}

// Ticks of the MIDI file, 960 a second.
const std::vector<MidiFileEvent> kEvents = {
    {480, 0x91, kNote, 100}, // channel 2: passes
    {500, 0x90, 62, 100},    // channel 1: dropped
    {600, 0xB1, 7, 90},      // channel 2 controller: passes
    {720, 0xE0, 0, 64},      // channel 1: dropped
    {960, 0x81, kNote, 0},   // channel 2: passes
};

int64_t SampleOf(int tick, int rate)
{
    return std::llround(double(tick) / kMidiFileTicksPerSecond * rate);
}

} // namespace

TEST(HostMidiComponents, HostMidiIsFilteredRebuiltAndSentBackAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "MidiComponents.so");
    const std::string midiFile = temp / "in.mid";
    ASSERT_TRUE(WriteMidiFile(midiFile, kEvents));
    for (int rate : {44100, 48000})
    {
        const std::string midiOut = temp / ("out" + std::to_string(rate) + ".txt");
        const std::string wav = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run =
            RunProgram(kHost,
                       {plugin, "--midi", midiFile, "--midi-out", midiOut, "--output", wav,
                        "--rate", std::to_string(rate), "--block", std::to_string(kBlock)},
                       {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        // The plug-in hands the host its MIDI at the start of the block in which it arose.
        std::ostringstream expected;
        for (const MidiFileEvent& event : kEvents)
        {
            if ((event.status & 0x0F) != kFilteredChannel - 1)
                continue;
            const int64_t block = SampleOf(event.tick, rate) / kBlock * kBlock;
            expected << block << ' ' << ((event.status & 0xF0) | (kRebuiltChannel - 1)) << ' '
                     << int(event.data1) << ' ' << int(event.data2) << '\n';
        }
        std::ifstream file(midiOut);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), expected.str()) << rate;

        auto channels = ReadFloatWav(wav);
        ASSERT_EQ(channels.size(), 2u);
        const int64_t on = SampleOf(480, rate);
        const int64_t off = SampleOf(960, rate);
        ASSERT_GT(channels[0].size(), size_t(off + kBlock));
        const float frequency = GetPitchFrequencyTable()[kNote] / (0.5f * float(rate));
        EXPECT_EQ(channels[0][size_t(on - 1)], 0.0f) << rate;
        EXPECT_EQ(channels[0][size_t(on + 1)], 0.25f) << rate;
        EXPECT_FLOAT_EQ(channels[1][size_t(on + 1)], frequency) << rate;
        EXPECT_EQ(channels[0][size_t(off + 1)], 0.0f) << rate;
        // The released note stays the current one.
        EXPECT_FLOAT_EQ(channels[1][size_t(off + 1)], frequency) << rate;
    }
}
