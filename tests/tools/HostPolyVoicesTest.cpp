// A poly schematic in the plug-in, rendered by the command-line host from a MIDI file: host
// MIDI in, a MIDI-to-voices component, the voices-to-poly component, a sawtooth per voice in
// DSP code and the test poly end point (a component of the test plug-in) into the output.

#include "SchematicBuilder.h"
#include "TestMidiFile.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "streams/InstMidiVst.h"
#include "streams/PolyEndPointFixture.h"
#include "streams/midi/InstMidiToVoices.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPolyPlugin = VELMORANT_POLY_TEST_PLUGIN;
constexpr int kMonoOutputPin = 9;
constexpr int kVoicesToPoly = 610;
constexpr int kFrequencyOutput = 0;
constexpr int kVelocityOutput = 2;

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* midiIn = schematic.Add(CInstMidiVstInput::kTypeId, 2, 2);
    CInst* allocator = schematic.Add(CInstMidiToVoices::kTypeId, 10, 2);
    CInst* voices = schematic.Add(kVoicesToPoly, 18, 2);
    auto* saw = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 26, 2));
    CMultiLineStateData state;
    state.text = kSawVoiceCode;
    saw->SetData(&state);
    auto* endPoint = new CTestPolyEndPoint(kTestPolyEndPointTypeId, schematic.Root(), {36, 2});
    schematic.Root()->m_content->AddComponent(endPoint);
    CInst* out = schematic.Add(kMonoOutputPin, 44, 2, "Out");

    schematic.Link(midiIn->GetOutput(0), allocator->GetInput(0));
    schematic.Link(allocator->GetOutput(0), voices->GetInput(0));
    schematic.Link(voices->GetOutput(kFrequencyOutput), saw->GetInput(0));
    schematic.Link(voices->GetOutput(kVelocityOutput), saw->GetInput(1));
    // Output 0 of a code component carries its text; the declared outputs follow.
    schematic.Link(saw->GetOutput(1), endPoint->GetInput(0));
    schematic.Root()->AddLink(endPoint->GetOutput(0), out->GetInput(0));
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmPv";
    schematic.header.m_effectName = "Poly Voices";
    return schematic.Save();
}

std::string MakePlugin(const TempFolder& temp)
{
    return MakePluginFile(temp, BuildSchematic(), "PolyVoices.so", kPolyPlugin);
}

struct FileNote
{
    int startTick;
    int endTick;
    int note;
    int velocity;
};

// Each note as a note-on and a note-off.
void WriteNotes(const std::string& path, const std::vector<FileNote>& notes)
{
    std::vector<MidiFileEvent> events;
    for (const FileNote& note : notes)
    {
        events.push_back({note.startTick, 0x90, uint8_t(note.note), uint8_t(note.velocity)});
        events.push_back({note.endTick, 0x80, uint8_t(note.note), 0});
    }
    WriteMidiFile(path, events);
}

} // namespace

TEST(HostPolyVoices, MidiFileNotesSoundAtTheirPitchAndLevel)
{
    TempFolder temp;
    const std::string plugin = MakePlugin(temp);
    const std::string midi = temp / "notes.mid";
    // A4 at full velocity for half a second, E5 at half velocity from 0.25 s to 0.75 s.
    WriteNotes(midi, {{0, 480, 69, 127}, {240, 720, 76, 64}});
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--rate", std::to_string(rate), "--midi", midi,
                                     "--seconds", "1", "--output", output},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_FALSE(channels.empty());
        const std::vector<float>& samples = channels[0];
        auto at = [rate](double seconds) { return size_t(std::lround(seconds * rate)); };

        const std::vector<float> first = Slice(samples, at(0.02), at(0.24));
        EXPECT_NEAR(MeasureFrequency(first, rate), 440.0, 0.5) << rate;
        EXPECT_NEAR(MeasureRms(first) * std::sqrt(3.0), 1.0, 0.02) << rate;
        const std::vector<float> second = Slice(samples, at(0.52), at(0.74));
        EXPECT_NEAR(MeasureFrequency(second, rate), 659.255, 0.5) << rate;
        EXPECT_NEAR(MeasureRms(second) * std::sqrt(3.0), 64.0 / 127.0, 0.02) << rate;
        // Both at once while they overlap: the two voices add up.
        EXPECT_NEAR(MeasureRms(Slice(samples, at(0.27), at(0.48))),
                    std::sqrt((1.0 + (64.0 / 127.0) * (64.0 / 127.0)) / 3.0), 0.03)
            << rate;
        EXPECT_EQ(MeasurePeak(Slice(samples, at(0.76), samples.size())), 0.0) << rate;
    }
}
