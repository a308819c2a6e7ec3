// The wave file components in a schematic appended to the plug-in, run by the command-line
// host: after the load, a wave load component reads a WAV or MP3 file that lies beside the
// plug-in and a wave save component writes what it loaded to a new file.

#include "SchematicBuilder.h"
#include "TextConstant.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstCustom.h"
#include "media/files/InstWaveLoad.h"
#include "media/files/InstWaveSave.h"
#include "media/files/MP3FileReader.h"
#include "media/files/WaveFileReader.h"
#include "media/files/WaveFileWriter.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace
{

// Each test puts a source file beside a plug-in copy, runs the host once and then opens the file
// that the schematic saved. Inside the schematic one trigger after the load drives both
// components: the loader reads the named source, and the saver takes two of the loader's outputs
// together with a path and a format text. The WAV test compares the copy with known samples, the
// MP3 test with what the decoder gives in the test's own process.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;

CInst* AddText(SchematicBuilder& schematic, const std::string& text, float y)
{
    return AddTextConstant(schematic, text, 2, y);
}

// The links are made without telling their ends, so that nothing loads or saves while the
// schematic is built.
std::vector<uint8_t> BuildSchematic(const std::string& savePath,
                                    const std::string& source = "source.wav")
{
    SchematicBuilder schematic;
    CInstCustom* root = schematic.Root();
    CInst* afterLoad = schematic.Add(kTypeIdAfterLoad, 2, 2);
    CInst* load = schematic.Add(CInstWaveLoad::kTypeId, 12, 2);
    CInst* save = schematic.Add(CInstWaveSave::kTypeId, 22, 2);
    // A bare name: the plug-in's folder holds the file.
    root->AddLink(AddText(schematic, source, 8)->GetOutput(0), load->GetInput(0));
    root->AddLink(AddText(schematic, savePath, 12)->GetOutput(0), save->GetInput(2));
    // The WAV test's source has 16 bits, so the 24 bits found in its copy show that this text
    // reached the saver.
    root->AddLink(AddText(schematic, "int24", 16)->GetOutput(0), save->GetInput(4));
    // Load first, then save.
    root->AddLink(afterLoad->GetOutput(0), load->GetInput(1));
    // Both triggers leave the same output, so the order in which these two links are made is what
    // puts the load ahead of the save.
    root->AddLink(afterLoad->GetOutput(0), save->GetInput(1));
    root->AddLink(load->GetOutput(0), save->GetInput(0));
    root->AddLink(load->GetOutput(1), save->GetInput(3));
    // The host wants outputs to render.
    for (int channel = 0; channel < 2; ++channel)
        schematic.Add(kMonoOutputPin, 40, 2 + 4.0f * float(channel),
                      channel == 0 ? "Left" : "Right");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmWf";
    schematic.header.m_effectName = "WaveFiles";
    return schematic.Save();
}

} // namespace

TEST(HostWaveFiles, AWaveLoadedBesideThePluginIsSavedAgain)
{
    TempFolder temp;
    // Three stereo frames. Each value is a multiple of 1/8 and none is 1.0, which signed samples
    // cannot quite reach, so 16 and 24 bits hold them exactly (0.125 is 4096/32768) and the copy
    // can be compared without a tolerance.
    const std::vector<float> samples = {0.5f, -0.5f, 0.25f, -1.0f, 0.125f, 0.75f};
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Open(temp / "source.wav", kWaveSigned16, 48000, 2));
    ASSERT_TRUE(writer.Write(samples.data(), uint32_t(samples.size())));
    // The host reads this file from another process, so it must be finished first.
    writer.Close();

    // The test does not create the copies folder and asks for .aiff, yet it later opens
    // copies/copy.wav: the saver has to make the folder and replace the extension.
    std::string plugin =
        MakePluginFile(temp, BuildSchematic(temp / "copies/copy.aiff"), "WaveFiles.so");

    // The outputs have no links, so out.wav is not examined; the render just gives the host a
    // reason to run the schematic.
    ProgramRun run = RunProgram(kHost, {plugin, "--samples", "512", "--output", temp / "out.wav"},
                                {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;

    AudioFile::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(temp / "copies/copy.wav"));
    EXPECT_EQ(reader.GetChannels(), 2);
    EXPECT_EQ(reader.GetSampleRate(), 48000);
    EXPECT_EQ(reader.GetBitsPerSample(), 24);
    SampleBuffer copy;
    ASSERT_EQ(reader.ReadAll(copy, 100), samples.size());
    EXPECT_EQ(std::vector<float>(copy.get(), copy.get() + samples.size()), samples);
}

struct Mp3Case
{
    // Becomes the last part of the test's name, so it must be unique and hold no spaces or
    // punctuation.
    const char* name;
    std::vector<std::string> lameArguments;
    // The channels and rate expected after lame has converted the signal, not those of the 44100
    // Hz stereo source.
    int32_t channels;
    int32_t rate;
};

class HostMp3Files : public ::testing::TestWithParam<Mp3Case>
{
};

TEST_P(HostMp3Files, AnMp3LoadedBesideThePluginIsSavedAsDecoded)
{
    const Mp3Case& c = GetParam();
    for (const char* tool : {"/usr/bin/sox", "/usr/bin/lame"})
        if (access(tool, X_OK) != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    TempFolder temp;
    std::string wav = temp / "signal.wav";
    ProgramRun made = RunProgram("/usr/bin/sox",
                                 {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.5",
                                  "sine", "440", "sine", "550"},
                                 {.withStandardError = true});
    ASSERT_EQ(made.status, 0) << made.output;
    std::vector<std::string> lame = {"--quiet"};
    lame.insert(lame.end(), c.lameArguments.begin(), c.lameArguments.end());
    lame.insert(lame.end(), {wav, temp / "source.mp3"});
    ProgramRun encoded = RunProgram("/usr/bin/lame", lame, {.withStandardError = true});
    ASSERT_EQ(encoded.status, 0) << encoded.output;

    std::string plugin =
        MakePluginFile(temp, BuildSchematic(temp / "copy.wav", "source.mp3"), "Mp3Files.so");
    ProgramRun run = RunProgram(kHost, {plugin, "--samples", "512", "--output", temp / "out.wav"},
                                {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;

    AudioFile::CMP3FileReader decoder;
    ASSERT_TRUE(decoder.Open(temp / "source.mp3"));
    SampleBuffer decoded;
    uint32_t count = decoder.ReadAll(decoded, 0);
    // With a count of zero the comparison at the end would succeed on two empty ranges.
    ASSERT_GT(count, 0u);

    AudioFile::CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(temp / "copy.wav"));
    EXPECT_EQ(reader.GetChannels(), c.channels);
    EXPECT_EQ(reader.GetSampleRate(), c.rate);
    SampleBuffer copy;
    ASSERT_EQ(reader.ReadAll(copy, UINT32_MAX), count);
    // The copy went through 24-bit samples, so equality also requires that those hold the decoded
    // values without loss. The count was asserted first, which keeps both reads inside their
    // buffers.
    EXPECT_TRUE(std::equal(copy.get(), copy.get() + count, decoded.get()));
}

// The second case mixes the stereo signal down to one channel and halves its rate, 44100 to 22050,
// so the saver must follow the decoded format.
const Mp3Case kMp3Cases[] = {
    {"Stereo44100", {"-b", "128"}, 2, 44100},
    {"Mono22050", {"-m", "m", "-b", "32", "--resample", "22.05"}, 1, 22050},
};

INSTANTIATE_TEST_SUITE_P(Files, HostMp3Files, ::testing::ValuesIn(kMp3Cases),
                         [](const auto& info) { return std::string(info.param.name); });
