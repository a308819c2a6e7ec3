// Poly schematics in the plug-in, rendered by the command-line host from a MIDI file: host MIDI
// in, a MIDI-to-voices component, the voices-to-poly component, a voice per note and an end
// point that mixes the voices into the output. One has a sawtooth per voice in DSP code and the
// test poly end point (a component of the test plug-in); the other is made of the plug-in's own
// components: pitch to frequency, a sine oscillator and the packed poly-to-mono sum.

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
#include "streams/primitives/InstStreamOscSine.h"
#include "streams/primitives/InstStreamPitchToFreq.h"
#include "streams/primitives/InstStreamPolyToMono.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPolyPlugin = VELMORANT_POLY_TEST_PLUGIN;
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kMonoOutputPin = 9;
constexpr int kVoicesToPoly = 610;
constexpr int kFrequencyOutput = 0;
constexpr int kPitchOutput = 1;
constexpr int kVelocityOutput = 2;

// Host MIDI into a MIDI-to-voices component into the voices-to-poly component, which it
// returns.
CInst* AddVoices(SchematicBuilder& schematic)
{
    CInst* midiIn = schematic.Add(CInstMidiVstInput::kTypeId, 2, 2);
    CInst* allocator = schematic.Add(CInstMidiToVoices::kTypeId, 10, 2);
    CInst* voices = schematic.Add(kVoicesToPoly, 18, 2);
    schematic.Link(midiIn->GetOutput(0), allocator->GetInput(0));
    schematic.Link(allocator->GetOutput(0), voices->GetInput(0));
    return voices;
}

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* voices = AddVoices(schematic);
    auto* saw = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 26, 2));
    CMultiLineStateData state;
    state.text = kSawVoiceCode;
    saw->SetData(&state);
    auto* endPoint = new CTestPolyEndPoint(kTestPolyEndPointTypeId, schematic.Root(), {36, 2});
    schematic.Root()->m_content->AddComponent(endPoint);
    CInst* out = schematic.Add(kMonoOutputPin, 44, 2, "Out");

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

// A sine per voice at the voice's pitch, summed by the packed poly-to-mono end point.
std::vector<uint8_t> BuildSineSchematic()
{
    SchematicBuilder schematic;
    CInst* voices = AddVoices(schematic);
    CInst* toFrequency = schematic.Add(CInstStreamPitchToFreq::kTypeId, 26, 2);
    CInst* sine = schematic.Add(CInstStreamOscSine::kTypeId, 34, 2);
    // The packed sum: every voice of every process in each lane of the output. (The unpacked sum
    // keeps voice k of each process in lane k, and the output plays lane 0.)
    CInst* sum = schematic.Add(CInstStreamPolyToMono::kPackedTypeId, 42, 2);
    CInst* out = schematic.Add(kMonoOutputPin, 50, 2, "Out");

    schematic.Link(voices->GetOutput(kPitchOutput), toFrequency->GetInput(0));
    schematic.Link(toFrequency->GetOutput(0), sine->GetInput(0));
    schematic.Link(sine->GetOutput(0), sum->GetInput(0));
    schematic.Root()->AddLink(sum->GetOutput(0), out->GetInput(0));
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmPs";
    schematic.header.m_effectName = "Poly Sines";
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

// The seconds of the plug-in played from the MIDI file at the rate, channel by channel; none
// when the host fails.
std::vector<std::vector<float>> RenderMidi(const TempFolder& temp, const std::string& plugin,
                                           const std::string& midi, int rate,
                                           const std::string& seconds = "1")
{
    const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
    ProgramRun run = RunProgram(kHost,
                                {plugin, "--rate", std::to_string(rate), "--midi", midi,
                                 "--seconds", seconds, "--output", output},
                                {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    return run.status == 0 ? ReadFloatWav(output) : std::vector<std::vector<float>>{};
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
        const auto channels = RenderMidi(temp, plugin, midi, rate);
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

TEST(HostPolyVoices, ChordOfSinesHasEachNoteInItsSpectrum)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSineSchematic(), "PolySines.so", kPlugin);
    const std::string midi = temp / "chord.mid";
    // C4, E4 and G4 together for three quarters of a second.
    const int notes[] = {60, 64, 67};
    WriteNotes(midi, {{0, 720, notes[0], 100}, {0, 720, notes[1], 100}, {0, 720, notes[2], 100}});
    for (int rate : {44100, 96000})
    {
        const auto channels = RenderMidi(temp, plugin, midi, rate);
        ASSERT_FALSE(channels.empty());
        auto at = [rate](double seconds) { return size_t(std::lround(seconds * rate)); };
        const std::vector<float> chord = Slice(channels[0], at(0.05), at(0.7));
        // Each voice is a sine of amplitude 1 at its note's frequency.
        for (int note : notes)
        {
            const double frequency = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            EXPECT_NEAR(MeasureToneAmplitude(chord, rate, frequency), 1.0, 0.05)
                << rate << " Hz, note " << note;
        }
        // Between the notes, and a semitone off the lowest one, nothing sounds.
        for (double frequency : {300.0, 247.0, 500.0})
            EXPECT_LT(MeasureToneAmplitude(chord, rate, frequency), 0.02)
                << rate << " Hz, at " << frequency;
        EXPECT_NEAR(MeasureRms(chord), std::sqrt(3.0 / 2.0), 0.05) << rate;
        // The voices end with their notes.
        EXPECT_EQ(MeasurePeak(Slice(channels[0], at(0.8), channels[0].size())), 0.0) << rate;
    }
}

TEST(HostPolyVoices, NotesOfAFileWithLongEventsAndRunningStatusSoundAtTheirTime)
{
    const std::string csvmidi = "/usr/bin/csvmidi";
    if (access(csvmidi.c_str(), X_OK) != 0)
        GTEST_SKIP() << csvmidi << " is not installed (scripts/install-deps.sh)";
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSineSchematic(), "PolySines.so", kPlugin);
    // At 60 beats a minute and 480 ticks a beat, after a system exclusive event and a name of
    // more than 127 bytes each: A4 from 0.5 s to 1 s, then E5 from 1 s to 1.25 s. csvmidi
    // writes the note events with running status.
    std::string sysex;
    for (int i = 0; i < 150; ++i)
        sysex += ", " + std::to_string(i & 0x7F);
    std::ofstream(temp / "notes.csv") << "0, 0, Header, 0, 1, 480\n"
                                         "1, 0, Start_track\n"
                                         "1, 0, Title_t, \""
                                      << std::string(200, 'n')
                                      << "\"\n"
                                         "1, 0, System_exclusive, 151"
                                      << sysex
                                      << ", 247\n"
                                         "1, 0, Tempo, 1000000\n"
                                         "1, 240, Note_on_c, 0, 69, 100\n"
                                         "1, 480, Note_on_c, 0, 69, 0\n"
                                         "1, 480, Note_on_c, 0, 76, 100\n"
                                         "1, 600, Note_on_c, 0, 76, 0\n"
                                         "1, 600, End_track\n"
                                         "0, 0, End_of_file\n";
    const std::string midi = temp / "notes.mid";
    ASSERT_EQ(RunProgram(csvmidi, {"-z", temp / "notes.csv", midi}).status, 0);
    for (int rate : {44100, 96000})
    {
        const auto channels = RenderMidi(temp, plugin, midi, rate, "1.5");
        ASSERT_FALSE(channels.empty());
        const std::vector<float>& samples = channels[0];
        auto at = [rate](double seconds) { return size_t(std::lround(seconds * rate)); };
        EXPECT_EQ(MeasurePeak(Slice(samples, 0, at(0.49))), 0.0) << rate;
        const std::vector<float> first = Slice(samples, at(0.55), at(0.95));
        EXPECT_NEAR(MeasureToneAmplitude(first, rate, 440.0), 1.0, 0.05) << rate;
        EXPECT_LT(MeasureToneAmplitude(first, rate, 659.255), 0.02) << rate;
        EXPECT_NEAR(MeasureToneAmplitude(Slice(samples, at(1.05), at(1.2)), rate, 659.255), 1.0,
                    0.05)
            << rate;
        EXPECT_EQ(MeasurePeak(Slice(samples, at(1.26), samples.size())), 0.0) << rate;
    }
}
