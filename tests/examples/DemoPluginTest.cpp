// The demo plug-ins as the README's first command makes them: the examples program writes the
// plug-ins and the test signal, the command-line host loads and renders them.

#include "DemoSchematics.h"
#include "DemoSignals.h"
#include "DemoSong.h"
#include "SynthPanel.h"
#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "dsp/DspTranslator.h"
#include "host/WavFile.h"
#include "support/EditorPictures.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{

// Adjacent string literals join at compile time here, so the directory macros must expand to
// string literals, not to variables.
const std::string kExamples = VELMORANT_BINARY_DIR "/examples/velmorant-examples";
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPlugin = VELMORANT_PLUGIN;
const std::string kRenderDemos = VELMORANT_SOURCE_DIR "/scripts/render-demos.sh";

// One render of the demos, as the README's first command makes it, shared by the tests that
// measure the files.
class RenderedDemos : public testing::Test
{
protected:
    // Runs once before the first test of the fixture, so the script runs once however many tests
    // read its files. The folder comes first because its path is an argument of the script.
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        s_render = new ProgramRun(
            RunProgram("/bin/bash", {kRenderDemos, VELMORANT_BINARY_DIR, *s_folder / "demo"},
                       {.withStandardError = true}));
    }
    static void TearDownTestSuite()
    {
        delete s_render;
        delete s_folder;
    }
    // A fatal failure in SetUp keeps the test body from running, so a failed render shows the
    // script's output instead of a row of missing files.
    void SetUp() override { ASSERT_EQ(s_render->status, 0) << s_render->output; }

    static WavData Read(const std::string& name)
    {
        WavData data;
        std::string error;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is
        // recorded and the test goes on. Callers therefore assert the channel count before they
        // index a channel.
        EXPECT_TRUE(ReadWavFile(*s_folder / ("demo/" + name), data, error)) << error;
        return data;
    }

    // Static because googletest builds a new fixture object for each test, while the render has to
    // outlive them all.
    static TempFolder* s_folder;
    static ProgramRun* s_render;
};

// The rates the synthesizer's song is rendered at.
constexpr int kSongRates[] = {44100, 48000, 96000};

// The samples from start to end seconds.
std::vector<float> Seconds(const std::vector<float>& samples, int rate, double start, double end)
{
    // Rounding keeps a product that falls just under a whole number from losing a frame: 0.53 s at
    // 44100 is frame 23373. The times must not be negative, since the cast to size_t would turn
    // them into huge indices.
    return Slice(samples, size_t(std::lround(start * rate)), size_t(std::lround(end * rate)));
}

// The song's notes in groups that start together: the chord, each note of the run, the held
// notes.
std::vector<std::vector<DemoNote>> NotesByStart()
{
    std::vector<std::vector<DemoNote>> groups;
    for (const DemoNote& note : GetDemoSongNotes())
    {
        // Only the last group is compared, so the song must list its notes in order of start, and
        // notes of one chord need exactly equal start values. Starts of 0, 0, 0, 1, 2 give groups
        // of three, one and one. The empty test must come first, as back() on an empty vector is
        // undefined.
        if (groups.empty() || groups.back().front().start != note.start)
            groups.emplace_back();
        groups.back().push_back(note);
    }
    return groups;
}

TempFolder* RenderedDemos::s_folder = nullptr;
ProgramRun* RenderedDemos::s_render = nullptr;

} // namespace

TEST(DemoPlugins, DspCodeOfEveryDemoTranslatesAndAssembles)
{
    for (const DemoDescription& demo : GetDemoDescriptions())
        for (const char* text : GetDemoDspCodes(demo.kind))
        {
            DspTranslationResult result;
            std::string assembly = TranslateDspCode(text, &result);
            EXPECT_TRUE(result.parsed) << demo.effectName << " stops at " << result.errorPosition;
            EXPECT_EQ(result.internalError, "") << demo.effectName;
            // The assembler reports failure through m_hasError on the object it returns, which the
            // unique_ptr owns. The assembly text is printed with a failure so that the bad line
            // can be found.
            std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(assembly.c_str(), 2));
            EXPECT_FALSE(code->m_hasError) << demo.effectName << "\n" << assembly;
        }
}

TEST(DemoPlugins, ExamplesProgramWritesPluginsStreamsAndTestSignal)
{
    TempFolder temp;
    ProgramRun run = RunProgram(kExamples, {kPlugin, temp / "demo"}, {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const DemoDescription& demo : GetDemoDescriptions())
    {
        std::filesystem::path plugin = std::filesystem::path(temp / "demo") / demo.fileName;
        EXPECT_TRUE(std::filesystem::exists(plugin)) << plugin;
        // Strictly greater, so a mere copy of the input plug-in fails.
        EXPECT_GT(std::filesystem::file_size(plugin), std::filesystem::file_size(kPlugin));
        // replace_extension changes the path in place, hence the temporary copy: the next check
        // still needs the plug-in's own name.
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::path(plugin).replace_extension(".vqx")));
        // The newline makes the path end its output line, so a longer name that begins the same
        // way does not match.
        EXPECT_NE(run.output.find(plugin.string() + "\n"), std::string::npos) << run.output;
    }
    WavData signal;
    std::string error;
    ASSERT_TRUE(ReadWavFile(temp / "demo/test-signal.wav", signal, error)) << error;
    EXPECT_EQ(signal.sampleRate, 44100);
    ASSERT_EQ(signal.channels.size(), 1u);
    // The expected signal takes its length from the file, so this compares sample values only.
    // They must match exactly, without a tolerance.
    std::vector<float> expected = MakeTestSignal(44100.0, signal.GetFrameCount());
    EXPECT_EQ(signal.channels[0], expected);
    // Measured apart from MakeTestSignal, because a wrong frequency there would appear on both
    // sides of the comparison above.
    EXPECT_NEAR(MeasureFrequency(signal.channels[0], 44100.0), kTestSignalFrequency, 0.01);
    // The synthesizer's song, a standard MIDI file.
    const std::string song = temp / "demo/demo-song.mid";
    EXPECT_NE(run.output.find(song + "\n"), std::string::npos) << run.output;
    std::ifstream file(song, std::ios::binary);
    // If the file cannot be opened, the read leaves these four zero bytes and the comparison fails
    // cleanly.
    std::string header(4, '\0');
    file.read(header.data(), 4);
    EXPECT_EQ(header, "MThd");
}

TEST(DemoPlugins, ExamplesProgramReportsUsageAndUnwritableFolders)
{
    // One argument is a usage error, with status 2; below, two arguments with a plug-in that does
    // not exist give status 1.
    EXPECT_EQ(RunProgram(kExamples, {kPlugin}).status, 2);
    TempFolder temp;
    EXPECT_EQ(RunProgram(kExamples, {temp / "missing.so", temp / "demo"}).status, 1);
}

TEST(DemoPlugins, HostLoadsEveryDemoAndRendersItsLength)
{
    TempFolder temp;
    ASSERT_EQ(RunProgram(kExamples, {kPlugin, temp / "demo"}).status, 0);
    struct Case
    {
        const char* file;
        // Every case must fill all eight entries: a missing one would be a null pointer, which
        // find() must not be given.
        const char* lines[8];
    } cases[] = {
        {"VelmorantTone.so",
         {"effect name: Velmorant Tone\n", "unique id: VmTn", "synth: yes\n", "inputs: 0\n",
          "outputs: 2\n", "parameters: 2\n", "editor: no\n",
          "parameter 1: name \"Level\" label \"\" display \"\" value 0.5 automatable 1\n"}},
        {"VelmorantSoftClip.so",
         {"effect name: Velmorant Soft Clip\n", "unique id: VmSc", "synth: no\n", "inputs: 1\n",
          "outputs: 2\n", "parameters: 1\n", "editor: no\n",
          "parameter 0: name \"Gain\" label \"\" display \"\" value 0.25 automatable 1\n"}},
        {"VelmorantSynth.so",
         {"effect name: Velmorant Synth\n", "unique id: VmSy", "synth: yes\n", "inputs: 0\n",
          "outputs: 2\n", "parameters: 5\n", "editor: yes\n",
          "parameter 4: name \"Volume\" label \"\" display \"\" value 0.8 automatable 1\n"}}};
    for (const Case& c : cases)
    {
        std::string plugin = temp / ("demo/" + std::string(c.file));
        std::string output = temp / (std::string(c.file) + ".wav");
        // Parameter 0 is set to 0.25 in every run. The soft clip case expects that value back,
        // while the other two cases look at a parameter left alone, 1 at 0.5 and 4 at 0.8.
        ProgramRun run =
            RunProgram(kHost, {plugin, "--info", "--parameters", "--parameter", "0=0.25", "--input",
                               temp / "demo/test-signal.wav", "--output", output});
        ASSERT_EQ(run.status, 0) << run.output;
        for (const char* line : c.lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
        WavData rendered;
        std::string error;
        ASSERT_TRUE(ReadWavFile(output, rendered, error)) << error;
        EXPECT_EQ(rendered.channels.size(), 2u);
        // The same input goes to all three plug-ins, even the two without inputs, and each must
        // give 132300 frames.
        EXPECT_EQ(rendered.GetFrameCount(), size_t(3 * 44100));
    }
}

// The picture of the synthesizer's opened front panel lies beside the WAV files, at the
// panel's size.
TEST_F(RenderedDemos, SynthPanelPictureLiesBesideTheWavFiles)
{
    std::unique_ptr<platform::Bitmap> picture = ReadPng(*s_folder / "demo/synth-panel.png");
    ASSERT_NE(picture, nullptr);
    // The size follows the number of parameters, so adding one to kSynthParameters changes the
    // expected picture too.
    const platform::RectF panel = SynthPanelLayout::PanelArea(std::size(kSynthParameters));
    EXPECT_EQ(picture->GetWidth(), int32_t(panel.Width * SynthPanelLayout::kZoom));
    EXPECT_EQ(picture->GetHeight(), int32_t(panel.Height * SynthPanelLayout::kZoom));
    // Setting the top byte takes alpha out of the comparison: 0x00112233 and 0xFF112233 both
    // become 0xFF112233.
    EXPECT_EQ(picture->GetPixel(2, 2) | 0xFF000000u, SynthPanelLayout::kBackground);
}

TEST_F(RenderedDemos, ToneFollowsItsPitchAndLevelParameters)
{
    struct Case
    {
        const char* file;
        double pitch;
        double level;
    } cases[] = {
        {"tone-110Hz.wav", 0.0, 1.0}, {"tone-440Hz.wav", 0.5, 0.5}, {"tone-1760Hz.wav", 1.0, 0.25}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WavData tone = Read(c.file);
        ASSERT_EQ(tone.channels.size(), 2u);
        ASSERT_EQ(tone.GetFrameCount(), size_t(2 * 44100));
        EXPECT_EQ(tone.channels[0], tone.channels[1]);
        // A whole number of seconds holds whole periods of every tone.
        const std::vector<float>& left = tone.channels[0];
        // The expected pitch is computed from the parameter value, not read from the file name.
        // The tolerance is relative: 0.44 Hz for a tone of 440 Hz.
        const double frequency = ToneFrequency(c.pitch);
        EXPECT_NEAR(MeasureFrequency(left, 44100.0), frequency, frequency * 0.001);
        EXPECT_NEAR(MeasureSineAmplitude(left), ToneLevel(c.level), ToneLevel(c.level) * 0.01);
        // A pure sine peaks at its amplitude, so a click or overtone that raises the peak fails
        // here even if the amplitude above is right.
        EXPECT_NEAR(MeasurePeak(left), ToneLevel(c.level), ToneLevel(c.level) * 0.01);
    }
}

TEST_F(RenderedDemos, SoftClipIsItsFunctionOfTheTestSignal)
{
    WavData input = Read("test-signal.wav");
    WavData output = Read("soft-clip.wav");
    ASSERT_EQ(input.channels.size(), 1u);
    ASSERT_EQ(output.channels.size(), 2u);
    ASSERT_EQ(output.GetFrameCount(), input.GetFrameCount());
    // Fixes the gain at 0.5, leaving a function of the sample alone; the script has to render the
    // file with that same gain.
    auto expected = [](double x) { return EffectOutput(x, 0.5); };
    for (const std::vector<float>& channel : output.channels)
    {
        // Receives the frame of the largest deviation for the failure message, which is built only
        // after the call has returned.
        size_t where = 0;
        EXPECT_LT(MaxDeviation(channel, input.channels[0], expected, &where), 1e-5)
            << "at frame " << where;
    }
    // The signal reaches the clipped part of the curve: the output holds at full scale.
    EXPECT_NEAR(MeasurePeak(output.channels[0]), 1.0, 1e-5);
}

TEST_F(RenderedDemos, SynthPlaysEveryNoteOfTheSongAtItsPitchAtEveryRate)
{
    for (int rate : kSongRates)
    {
        SCOPED_TRACE(rate);
        WavData song = Read("synth-" + std::to_string(rate) + ".wav");
        ASSERT_EQ(song.sampleRate, rate);
        ASSERT_EQ(song.channels.size(), 2u);
        EXPECT_EQ(song.channels[0], song.channels[1]);
        for (const std::vector<DemoNote>& group : NotesByStart())
        {
            // From after the attack to the end of the shortest note (held notes: half a second).
            const double start = group.front().start + 0.03;
            // A note from 0 to 0.25 s is measured from 0.03 to 0.24, one from 0 to 4 s from 0.03
            // to 0.53. Only the first note's end is read, so no other note of the group may end
            // earlier, and notes must last more than 0.04 s to leave anything to measure.
            const double end = std::min(group.front().end - 0.01, start + 0.5);
            const std::vector<float> part = Seconds(song.channels[0], rate, start, end);
            std::vector<double> found;
            for (const DemoNote& note : group)
            {
                const double frequency = NoteFrequency(note.note);
                const double peak =
                    MeasurePeakFrequency(part, rate, frequency * 0.99, frequency * 1.01);
                // The search spans 1% either side but only 0.1% is accepted. For 440 Hz that is
                // 435.6 to 444.4 searched and 439.56 to 440.44 accepted; the next semitone, near
                // 466.2, lies outside both.
                EXPECT_NEAR(peak, frequency, frequency * 0.001) << "note " << note.note;
                // The frequency alone could come from near silence, so the tone must also have a
                // audible share of the mix.
                EXPECT_GT(MeasureToneAmplitude(part, rate, peak), 0.005) << "note " << note.note;
                found.push_back(peak);
            }
            // The held notes are sixteen lines, each apart from its neighbours.
            std::sort(found.begin(), found.end());
            // Sorting first makes adjacent pairs the closest ones. A semitone is about 5.9%, so
            // after 440 the next note at 466.2 clears the 462 limit, while a repeated 440 fails. A
            // single note has no pair and passes.
            EXPECT_EQ(std::adjacent_find(found.begin(), found.end(),
                                         [](double a, double b) { return b < a * 1.05; }),
                      found.end());
        }
        // Every note ends after its release: silence between the parts and after the song.
        for (double silent : {kDemoRunStart - 0.1, kDemoHeldStart - 0.1, kDemoSongEnd + 0.2})
            EXPECT_EQ(MeasurePeak(Seconds(song.channels[0], rate, silent, silent + 0.1)), 0.0)
                << silent;
    }
}
