// The wave save component: the file it writes, its path rules and its format texts.

#include "MediaFixture.h"
#include "media/files/InstWaveLoad.h"
#include "media/files/InstWaveSave.h"
#include "media/files/WaveFileReader.h"
#include "platform/sys/GuiPass.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"

#include <filesystem>

namespace
{

// The GUI thread runs when the test pumps it.
class WaveSaveTest : protected ManualGuiLoop, public MediaFixture
{
protected:
    // The trigger in a pass; a file is read or written after it and its outputs fire in the
    // next pass.
    static void Trigger(CInst* target, int input)
    {
        {
            // The inner scope closes the pass before the pumping starts, because the file work is
            // queued to run after the pass and not within it.
            platform::GuiPassScope pass;
            target->L2R_TriggerId(target->NewPassId(), input);
        }
        // One save takes more than one round: the first pump writes the file and a later one fires
        // the outputs. Pumping therefore goes on until a round reports 0, so callers see the
        // finished outcome.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    // The sources and the watcher attach to load and component, so those two members must stay
    // declared before them: members are initialised in declaration order.
    WaveSaveTest()
        : load(Add<CInstWaveLoad>()), loadPath(Source(load, 0, kCtString)),
          component(Add<CInstWaveSave>()), path(Source(component, 2, kCtString)),
          rate(Source(component, 3, kCtInt)), format(Source(component, 4, kCtString)),
          watcher(Watch(component))
    {
        // The link is there even before anything is loaded, so a test without LoadWave triggers a
        // save whose wave input is connected but has no wave.
        schematic.Link(load, 0, component, 0);
        rate->intValue = 22050;
    }
    void LoadWave(const std::vector<float>& samples, int32_t channels)
    {
        loadPath->stringValue = WriteFloatWav("source.wav", channels, samples);
        Trigger(load, 1);
    }
    // Saves to the path; the output that fired (0 saved, 1 failed).
    int Save(const std::string& target)
    {
        path->stringValue = target;
        // A test may save several times; clearing first makes the count below cover this save
        // only.
        watcher->triggers.clear();
        Trigger(component, 1);
        EXPECT_EQ(watcher->triggers.size(), 1u);
        // -1 matches neither output, so a save that fired nothing also fails the caller's
        // comparison, and back() is never called on an empty list.
        return watcher->triggers.empty() ? -1 : watcher->triggers.back().index;
    }

    CInstWaveLoad* load;
    RecordingInst* loadPath;
    CInstWaveSave* component;
    RecordingInst* path;
    RecordingInst* rate;
    RecordingInst* format;
    RecordingInst* watcher;
};

} // namespace

TEST_F(WaveSaveTest, WritesTheWaveWithItsChannelsAndTheRate)
{
    LoadWave({0.5f, -0.5f, 0.25f, 0.0f}, 2);
    format->stringValue = "float32";
    // The path has no extension and its folder does not exist yet: the save adds .wav and makes
    // the folder.
    ASSERT_EQ(Save(temp / "out/take"), 0);
    AudioFile::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(temp / "out/take.wav"));
    EXPECT_EQ(reader.GetChannels(), 2);
    EXPECT_EQ(reader.GetSampleRate(), 22050);
    SampleBuffer samples;
    // ReadAll counts single samples, not frames: two frames of two channels give 4.
    ASSERT_EQ(reader.ReadAll(samples, 100), 4u);
    EXPECT_EQ(std::vector<float>(samples.get(), samples.get() + 4),
              (std::vector<float>{0.5f, -0.5f, 0.25f, 0.0f}));
}

TEST_F(WaveSaveTest, PathRules)
{
    LoadWave({0.5f}, 1);
    // Another extension is replaced by .wav, not kept or added to.
    EXPECT_EQ(Save(temp / "take.aiff"), 0);
    EXPECT_TRUE(std::filesystem::exists(temp / "take.wav"));
    EXPECT_FALSE(std::filesystem::exists(temp / "take.aiff"));
    // Missing folders are made, every level of them.
    EXPECT_EQ(Save(temp / "a/b/c/deep.wav"), 0);
    EXPECT_TRUE(std::filesystem::exists(temp / "a/b/c/deep.wav"));
    // A backslash separates folders as a slash does, so the file lands in the temp folder as
    // back.wav.
    EXPECT_EQ(Save(temp.Path() + "\\back.wav"), 0);
    EXPECT_TRUE(std::filesystem::exists(temp / "back.wav"));
    // No file name, or nothing before the extension.
    EXPECT_EQ(Save(temp.Path() + "/"), 1);
    EXPECT_EQ(Save(temp.Path() + "\\"), 1);
    EXPECT_EQ(Save(temp / ".wav"), 1);
    // A file name alone, with no folder before it, fails too.
    EXPECT_EQ(Save("bare.wav"), 1);
}

TEST_F(WaveSaveTest, FailsWithoutAWave)
{
    EXPECT_EQ(Save(temp / "take.wav"), 1);
    EXPECT_FALSE(std::filesystem::exists(temp / "take.wav"));
}

TEST_F(WaveSaveTest, FailsWhereTheFolderCannotBeMade)
{
    LoadWave({0.5f}, 1);
    // A plain file takes the name that the path needs for a folder, so the folder cannot be made.
    WriteBytes(temp / "file", {1});
    EXPECT_EQ(Save(temp / "file/take.wav"), 1);
}

// A format text and the WAV header fields expected for it: tag 1 is integer PCM, tag 3 is IEEE
// float.
struct FormatTextCase
{
    const char* text;
    uint16_t tag;
    uint16_t bits;
};

class WaveSaveFormats : public WaveSaveTest, public ::testing::WithParamInterface<FormatTextCase>
{
};

// Case matters: "Float32" and "INT8" match no format and give 16-bit integers, yet the save still
// succeeds. The samples are fractions that even 8 bits can hold exactly: at a full scale of 128,
// 0.5 is 64 and -0.25 is -32, so equality holds at every width.
TEST_P(WaveSaveFormats, FormatTextsAreComparedExactly)
{
    LoadWave({0.5f, -0.25f}, 1);
    format->stringValue = GetParam().text;
    ASSERT_EQ(Save(temp / "take.wav"), 0);
    AudioFile::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(temp / "take.wav"));
    EXPECT_EQ(reader.GetFormatTag(), GetParam().tag);
    EXPECT_EQ(reader.GetBitsPerSample(), GetParam().bits);
    SampleBuffer samples;
    ASSERT_EQ(reader.ReadAll(samples, 2), 2u);
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(samples[1], -0.25f);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WaveSaveFormats,
    ::testing::Values(FormatTextCase{"float32", 3, 32}, FormatTextCase{"Float32", 1, 16},
                      FormatTextCase{"int8", 1, 8}, FormatTextCase{"int24", 1, 24},
                      FormatTextCase{"int32", 1, 32}, FormatTextCase{"int16", 1, 16},
                      FormatTextCase{"", 1, 16}, FormatTextCase{"INT8", 1, 16}));

// The pass copies the wave; the file is written after it, with the audio mutex free, and the
// outcome fires in a later pass.
TEST_F(WaveSaveTest, TheFileIsWrittenOutsideThePass)
{
    LoadWave({0.5f, -0.5f}, 1);
    path->stringValue = temp / "take.wav";
    watcher->triggers.clear();
    // Set up after the load has been pumped through, so that it sees the steps of the save alone.
    ScopedSlowStepProbe probe;
    {
        // The helper Trigger would pump to the end; here each stage is stepped by hand so the
        // state between them can be checked.
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), 1);
    }
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "take.wav"));
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("wave save"));
    EXPECT_TRUE(std::filesystem::exists(temp / "take.wav"));
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{0});
}
