// The synthesizer and tone demos played by the command-line host at three sample rates, with
// their parameters changed through the host: what each parameter's name says it does, measured
// from the samples.

#include "DemoSchematics.h"
#include "DemoSignals.h"
#include "host/MidiFileWriter.h"
#include "host/WavFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kRates[] = {44100, 48000, 96000};
// The host's default block.
constexpr int kBlock = 512;

// The demo plug-ins, made once for the suite.
class SynthDemo : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        std::string error;
        ASSERT_TRUE(MakeDemoPlugins(kPlugin, s_folder->Path(), error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static std::string Synth() { return *s_folder / "VelmorantSynth.so"; }
    static std::string Tone() { return *s_folder / "VelmorantTone.so"; }

    // Notes as (start, end) in seconds with their velocity, written as a MIDI file.
    struct Note
    {
        double start;
        double end;
        int note;
        int velocity;
    };
    static std::string WriteNotes(const std::string& name, const std::vector<Note>& notes)
    {
        std::vector<MidiFileEvent> events;
        auto tick = [](double seconds)
        { return int(std::lround(seconds * kMidiFileTicksPerSecond)); };
        for (const Note& note : notes)
        {
            events.push_back({tick(note.start), 0x90, uint8_t(note.note), uint8_t(note.velocity)});
            events.push_back({tick(note.end), 0x80, uint8_t(note.note), 0});
        }
        const std::string path = *s_folder / name;
        EXPECT_TRUE(WriteMidiFile(path, events));
        return path;
    }

    // The left channel of the plug-in rendered by the host with the options; empty when the
    // host fails.
    static std::vector<float> Render(const std::string& plugin, int rate,
                                     std::vector<std::string> options)
    {
        const std::string output = *s_folder / "render.wav";
        options.insert(options.begin(),
                       {plugin, "--rate", std::to_string(rate), "--output", output});
        ProgramRun run = RunProgram(kHost, options, {.withStandardError = true});
        EXPECT_EQ(run.status, 0) << run.output;
        WavData data;
        std::string error;
        if (run.status != 0 || !ReadWavFile(output, data, error) || data.channels.size() != 2)
            return {};
        EXPECT_EQ(data.sampleRate, rate);
        EXPECT_EQ(data.channels[0], data.channels[1]);
        return data.channels[0];
    }

    static TempFolder* s_folder;
};

TempFolder* SynthDemo::s_folder = nullptr;

std::vector<float> Seconds(const std::vector<float>& samples, int rate, double start, double end)
{
    return Slice(samples, size_t(std::lround(start * rate)), size_t(std::lround(end * rate)));
}

std::string Parameter(int index, double value)
{
    return std::to_string(index) + "=" + std::to_string(value);
}

} // namespace

TEST_F(SynthDemo, HostListsEveryParameterByItsName)
{
    ProgramRun run = RunProgram(kHost, {Synth(), "--parameters"}, {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    int index = 0;
    for (const DemoParameter& parameter : kSynthParameters)
    {
        const std::string line = "parameter " + std::to_string(index++) + ": name \"" +
                                 parameter.name + "\" label \"\" display \"\" value " +
                                 std::to_string(parameter.value).substr(0, 3) + " automatable 1\n";
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    }
}

TEST_F(SynthDemo, ToneDemoPlaysItsPitchAtEveryRate)
{
    for (int rate : kRates)
        for (double pitch : {0.0, 0.5, 0.8})
        {
            const std::vector<float> tone = Render(
                Tone(), rate,
                {"--seconds", "0.5", "--parameter", Parameter(0, pitch), "--parameter", "1=0.5"});
            const double frequency = ToneFrequency(pitch);
            EXPECT_NEAR(MeasureFrequency(tone, rate), frequency, frequency * 0.001)
                << rate << " Hz, pitch " << pitch;
            EXPECT_NEAR(MeasurePeak(tone), ToneLevel(0.5), 0.01) << rate << " Hz, pitch " << pitch;
        }
}

TEST_F(SynthDemo, LevelsFollowVelocityAndVolumeAtEveryRate)
{
    // A3 three times, softer each time.
    const int velocities[] = {127, 64, 32};
    std::vector<Note> notes;
    for (int i = 0; i < 3; ++i)
        notes.push_back({0.4 * i, 0.4 * i + 0.3, 57, velocities[i]});
    const std::string midi = WriteNotes("velocities.mid", notes);
    for (int rate : kRates)
    {
        SCOPED_TRACE(rate);
        std::vector<double> levels[2];
        const double volumes[] = {0.8, 0.4};
        for (int v = 0; v < 2; ++v)
        {
            const std::vector<float> samples = Render(
                Synth(), rate,
                {"--midi", midi, "--seconds", "1.2", "--parameter", Parameter(4, volumes[v])});
            ASSERT_FALSE(samples.empty());
            // The same part of each note's envelope.
            for (const Note& note : notes)
                levels[v].push_back(
                    MeasureRms(Seconds(samples, rate, note.start + 0.1, note.start + 0.25)));
        }
        ASSERT_GT(levels[0][0], 0.01);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(levels[0][i] / levels[0][0], velocities[i] / 127.0, 0.005) << i;
            EXPECT_NEAR(levels[1][i] / levels[0][i],
                        SynthOutputGain(volumes[1]) / SynthOutputGain(volumes[0]), 0.005)
                << i;
        }
    }
}

TEST_F(SynthDemo, NotesEndAfterTheirReleaseAtEveryRate)
{
    const double off = 0.3;
    const std::string midi = WriteNotes("release.mid", {{0.0, off, 57, 100}});
    for (int rate : kRates)
        for (double release : {0.3, 0.6})
        {
            SCOPED_TRACE(std::to_string(rate) + " Hz, release " + std::to_string(release));
            const std::vector<float> samples =
                Render(Synth(), rate,
                       {"--midi", midi, "--seconds", "1.2", "--parameter", Parameter(3, release)});
            ASSERT_FALSE(samples.empty());
            const double seconds = SynthReleaseSeconds(release);
            const double held = MeasureRms(Seconds(samples, rate, off - 0.05, off));
            // Half the release time after the note: 30 dB down, and still sounding.
            const double half = MeasureRms(
                Seconds(samples, rate, off + 0.5 * seconds - 0.002, off + 0.5 * seconds + 0.002));
            EXPECT_NEAR(20.0 * std::log10(half / held), -30.0, 3.0);
            // Once the level is 80 dB down the voice ends, at the end of its block: silence.
            const double end = off + seconds * 80.0 / 60.0 + double(kBlock) / rate + 0.01;
            EXPECT_GT(MeasurePeak(Seconds(samples, rate, off + seconds, off + seconds + 0.01)),
                      0.0);
            EXPECT_EQ(MeasurePeak(Seconds(samples, rate, end, double(samples.size()) / rate)), 0.0);
        }
}

TEST_F(SynthDemo, LowerCutoffLowersTheEnergyAboveItAtEveryRate)
{
    // A2 held for a second, the cutoff at 10.5 kHz; half way through the host lowers it to
    // 584 Hz (above the filter's lowest cutoff, a hundredth of half the rate, at every rate).
    const std::string midi = WriteNotes("cutoff.mid", {{0.0, 1.0, 45, 100}});
    const double lower = 0.45;
    for (int rate : kRates)
    {
        SCOPED_TRACE(rate);
        const std::vector<float> samples =
            Render(Synth(), rate,
                   {"--midi", midi, "--seconds", "1", "--parameter", Parameter(0, 0.9),
                    "--parameter-at", std::to_string(rate / 2), Parameter(0, lower)});
        ASSERT_FALSE(samples.empty());
        // The energy of the saw's harmonics from four times the lower cutoff up to 5 kHz.
        const double cutoff = NoteFrequency(SynthCutoffNote(lower));
        auto energyAbove = [&](double start)
        {
            const std::vector<float> part = Seconds(samples, rate, start, start + 0.25);
            double energy = 0.0;
            for (double harmonic = NoteFrequency(45); harmonic < 5000.0;
                 harmonic += NoteFrequency(45))
                if (harmonic > 4.0 * cutoff)
                    energy += std::pow(MeasureToneAmplitude(part, rate, harmonic), 2.0);
            return energy;
        };
        const double before = energyAbove(0.2);
        const double after = energyAbove(0.7);
        EXPECT_GT(before, 2e-5);
        // Two octaves and more above a 12 dB-per-octave low-pass: at least 20 dB less.
        EXPECT_LT(after, before * 0.01);
        // The fundamental, below both cutoffs, stays.
        EXPECT_GT(
            MeasureToneAmplitude(Seconds(samples, rate, 0.7, 0.95), rate, NoteFrequency(45)),
            0.5 * MeasureToneAmplitude(Seconds(samples, rate, 0.2, 0.45), rate, NoteFrequency(45)));
    }
}

TEST_F(SynthDemo, ChunkSavedAfterParameterChangesRendersTheSameInAFreshInstance)
{
    const std::string midi = WriteNotes("chunk.mid", {{0.0, 0.4, 60, 100}, {0.1, 0.5, 67, 90}});
    const std::string chunk = *s_folder / "synth.chunk";
    const std::vector<std::string> play = {"--midi", midi, "--seconds", "0.7"};
    for (int rate : {48000})
    {
        std::vector<std::string> changed = play;
        for (const std::string& parameter :
             {Parameter(0, 0.35), Parameter(1, 0.7), Parameter(2, 0.5), Parameter(3, 0.45),
              Parameter(4, 0.6)})
            changed.insert(changed.end(), {"--parameter", parameter});
        changed.insert(changed.end(), {"--save-chunk", chunk});
        const std::vector<float> saved = Render(Synth(), rate, changed);
        std::vector<std::string> loading = play;
        loading.insert(loading.end(), {"--load-chunk", chunk});
        const std::vector<float> loaded = Render(Synth(), rate, loading);
        ASSERT_FALSE(saved.empty());
        EXPECT_GT(MeasurePeak(saved), 0.01);
        EXPECT_EQ(loaded, saved);
        // The chunk carried the changes: the synthesizer as loaded sounds otherwise.
        EXPECT_NE(Render(Synth(), rate, play), saved);
    }
}
