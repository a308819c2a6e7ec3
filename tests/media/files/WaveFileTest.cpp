// The WAV writer and reader: byte layouts, conversions of every sample format, chunks the
// reader skips or refuses, and files exchanged with sox.

#include "WavBytes.h"
#include "media/files/MediaFileTypes.h"
#include "media/files/OpenAudioFile.h"
#include "media/files/WaveFileReader.h"
#include "media/files/WaveFileWriter.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using AudioFile::CWaveFileReader;

namespace
{

const std::string kSox = "/usr/bin/sox";
const std::string kSoxi = "/usr/bin/soxi";

// A function that returns a value cannot use ASSERT, so a failed open is only recorded as a
// failure and the code goes on; the reader then answers with no channels and 44100 Hz.
std::vector<float> ReadAllSamples(const std::string& path, int32_t* channels = nullptr,
                                  int32_t* rate = nullptr)
{
    CWaveFileReader reader;
    EXPECT_TRUE(reader.Open(path)) << path;
    if (channels)
        *channels = reader.GetChannels();
    if (rate)
        *rate = reader.GetSampleRate();
    SampleBuffer buffer;
    // UINT32_MAX sets no practical limit, so everything left in the file comes in one call. When
    // there is nothing to read the buffer is null, which the return below turns into an empty
    // vector.
    uint32_t count = reader.ReadAll(buffer, UINT32_MAX);
    return buffer ? std::vector<float>(buffer.get(), buffer.get() + count) : std::vector<float>();
}

std::vector<float> ReadBytesAsWav(const TempFolder& temp, const std::vector<uint8_t>& bytes)
{
    std::string path = temp / "in.wav";
    WriteBytes(path, bytes);
    return ReadAllSamples(path);
}

// Built from single bytes, so the result does not depend on the byte order of the host. The casts
// come before the shifts because a top byte of 0x80 shifted by 24 would not fit a signed int. The
// caller makes sure that four bytes exist at the offset.
uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// ASSERT leaves only this function, not the test that called it, which goes on with whatever is on
// disk. The count given to the writer is of samples over all channels, not of frames.
void WriteWav(const std::string& path, int32_t format, int32_t channels,
              const std::vector<float>& samples, int32_t rate = 44100)
{
    CWaveFileWriter writer;
    ASSERT_TRUE(writer.Open(path, format, rate, channels));
    ASSERT_TRUE(writer.Write(samples.data(), uint32_t(samples.size())));
    writer.Close();
}

// Values every format stores exactly: multiples of 1/128 in [-1, 1).
std::vector<float> ExactValues()
{
    // The loop gives 37 values, from -128/128 to 124/128, and the two ends added below make 39.
    // The odd count matters: 39 samples of 8 bits are 39 data bytes, which brings in the pad byte.
    std::vector<float> values;
    for (int i = -128; i < 128; i += 7)
        values.push_back(float(i) / 128.0f);
    values.push_back(-1.0f);
    values.push_back(127.0f / 128.0f);
    return values;
}

} // namespace

struct FormatCase
{
    int32_t format;
    uint16_t tag;
    uint16_t bits;
    const char* soxEncoding;
};

class WaveFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(WaveFormats, WrittenFilesReadBackExactlyAndPassSoxi)
{
    const FormatCase& c = GetParam();
    TempFolder temp;
    std::string path = temp / "out.wav";
    std::vector<float> samples = ExactValues();
    // -32767/32768 needs 16 bits, so the 8-bit file goes without it and keeps 39 samples while the
    // other formats get 40.
    if (c.format != kWaveUnsigned8)
        samples.push_back(-1.0f + 1.0f / 32768.0f);
    WriteWav(path, c.format, 2, samples, 48000);

    std::vector<uint8_t> bytes = ReadBytes(path);
    uint32_t formatSize = c.format == kWaveFloat32 ? 18 : 16;
    uint32_t dataSize = uint32_t(samples.size()) * c.bits / 8;
    // RIFF header, format chunk with its header, data chunk with its header, and the pad: 12 + 8 +
    // 16 + 8 + 39 + 1 = 84 for 8 bits, 12 + 8 + 18 + 8 + 160 = 206 for floats. An ASSERT, because
    // the checks below index into these bytes.
    ASSERT_EQ(bytes.size(), 12 + 8 + formatSize + 8 + dataSize + (dataSize & 1));
    // The RIFF size leaves out its own four bytes and the four of the tag before it, but counts
    // the pad: 84 - 8 = 76 for the 8-bit file.
    EXPECT_EQ(Little32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Little32(bytes, 16), formatSize);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, c.tag);
    EXPECT_EQ(bytes[34] | bytes[35] << 8, c.bits);
    if (c.format == kWaveFloat32)
    {
        // The float format chunk is two bytes longer than the integer one; they hold the size of
        // an extension, and there is none.
        EXPECT_EQ(bytes[36] | bytes[37] << 8, 0);
    }
    // The data size follows the four letters of the chunk name, at offset 40 after a 16-byte
    // format chunk and 42 after one of 18. It does not count the pad, so the 8-bit file says 39
    // here.
    EXPECT_EQ(Little32(bytes, 20 + formatSize + 4), dataSize);

    int32_t channels = 0;
    int32_t rate = 0;
    // Exact comparison of floats works only because each value chosen above fits the format
    // without rounding.
    EXPECT_EQ(ReadAllSamples(path, &channels, &rate), samples);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000);

    ProgramRun info = RunProgram(kSoxi, {path}, {.withStandardError = true});
    ASSERT_EQ(info.status, 0) << info.output;
    // The spaces before the colon are part of soxi's column layout and have to match its output
    // exactly.
    EXPECT_NE(info.output.find("Channels       : 2"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Sample Rate    : 48000"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find(c.soxEncoding), std::string::npos) << info.output;
}

INSTANTIATE_TEST_SUITE_P(
    AllFormats, WaveFormats,
    ::testing::Values(FormatCase{kWaveUnsigned8, 1, 8, "8-bit Unsigned Integer PCM"},
                      FormatCase{kWaveSigned16, 1, 16, "16-bit Signed Integer PCM"},
                      FormatCase{kWaveSigned24, 1, 24, "24-bit Signed Integer PCM"},
                      FormatCase{kWaveSigned32, 1, 32, "32-bit Signed Integer PCM"},
                      FormatCase{kWaveFloat32, 3, 32, "32-bit Floating Point PCM"}));

struct SoxCase
{
    // These go right before the output path on the sox command line, so they describe the file
    // being written and not the null input.
    std::vector<std::string> options;
    // One quantization step for 8 and 16 bits. For 24 bits 1e-6 is about eight steps of 1/8388608,
    // and 0 asks for identical floats.
    float tolerance;
};

class SoxFiles : public ::testing::TestWithParam<SoxCase>
{
};

// sox writes a stereo sine of amplitude 0.5 (1000 Hz left, 500 Hz right) in the format; every
// sample read matches sox's own float conversion of the file within the format's step.
TEST_P(SoxFiles, ReadAsSoxWroteThem)
{
    TempFolder temp;
    std::string path = temp / "sox.wav";
    // -D turns off dithering, whose noise would blur the comparison of samples; -n stands for the
    // input, as the signal comes from the synth effect.
    std::vector<std::string> args = {"-D", "-n", "-r", "8000", "-c", "2"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.insert(args.end(), {path, "synth", "0.01", "sine", "1000", "sine", "500", "vol", "0.5"});
    ProgramRun made = RunProgram(kSox, args, {.withStandardError = true});
    ASSERT_EQ(made.status, 0) << made.output;
    // The same signal as 32-bit floats, written by sox as well.
    std::string reference = temp / "reference.wav";
    // The reference goes through the same reader, so this comparison leans on its float path;
    // FloatFilesKeepTheirValues checks that path with bytes made by hand. The wavpcm type keeps
    // sox from writing the extensible header.
    ProgramRun converted =
        RunProgram(kSox, {path, "-e", "floating-point", "-b", "32", "-t", "wavpcm", reference},
                   {.withStandardError = true});
    ASSERT_EQ(converted.status, 0) << converted.output;

    int32_t channels = 0;
    int32_t rate = 0;
    std::vector<float> samples = ReadAllSamples(path, &channels, &rate);
    std::vector<float> expected = ReadAllSamples(reference);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 8000);
    // 0.01 seconds at 8000 Hz are 80 frames, and two channels make 160 samples.
    ASSERT_EQ(samples.size(), 160u);
    ASSERT_EQ(expected.size(), samples.size());
    float peak = 0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        EXPECT_NEAR(samples[i], expected[i], GetParam().tolerance) << i;
        // Even indices are the left channel. At 1000 Hz and 8000 Hz a cycle has eight samples and
        // one falls on the crest, so the peak comes out at 0.5. Without this check two silent or
        // equally misscaled reads would agree with each other and pass.
        if (i % 2 == 0)
            peak = std::max(peak, std::fabs(samples[i]));
    }
    EXPECT_NEAR(peak, 0.5f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoxFiles,
    ::testing::Values(SoxCase{{"-e", "unsigned-integer", "-b", "8", "-t", "wavpcm"}, 1.0f / 128},
                      SoxCase{{"-e", "signed-integer", "-b", "16", "-t", "wavpcm"}, 1.0f / 32768},
                      SoxCase{{"-e", "signed-integer", "-b", "24", "-t", "wavpcm"}, 1e-6f},
                      SoxCase{{"-e", "signed-integer", "-b", "32", "-t", "wavpcm"}, 1e-6f},
                      SoxCase{{"-e", "floating-point", "-b", "32", "-t", "wavpcm"}, 0},
                      // Extensible form: sox writes it for more than 16 bits by default.
                      SoxCase{{"-e", "signed-integer", "-b", "24", "-t", "wav"}, 1e-6f}));

TEST(WaveReader, SoxExtensibleFileHasTheExtensibleTag)
{
    TempFolder temp;
    std::string path = temp / "ext.wav";
    // No -t option here: sox takes the type from the .wav ending, and 24 bits make it choose the
    // extensible header. This shows that the last case of SoxFiles really exercises that form.
    ProgramRun made = RunProgram(
        kSox, {"-n", "-r", "8000", "-c", "2", "-b", "24", path, "synth", "0.01", "sine", "440"},
        {.withStandardError = true});
    ASSERT_EQ(made.status, 0) << made.output;
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.GetFormatTag(), CWaveFileReader::kFormatExtensible);
}

struct ExtremeCase
{
    uint16_t bits;
    // Little-endian sample bytes as they lie in the data chunk, for one channel.
    std::vector<uint8_t> data;
    std::vector<float> expected;
};

class WaveExtremes : public ::testing::TestWithParam<ExtremeCase>
{
};

TEST_P(WaveExtremes, ExtremeSampleValues)
{
    TempFolder temp;
    const ExtremeCase& c = GetParam();
    EXPECT_EQ(ReadBytesAsWav(temp, SimpleWav(1, 1, 44100, c.bits, c.data)), c.expected);
}

// 8-bit samples are unsigned around 128, so 0 gives (0 - 128) / 128 = -1. The wider ones are
// signed: 00 80 is -32768, and the 24-bit ff ff ff must be sign-extended to -1 instead of reading
// as 16777215. The largest 32-bit value rounds to 1.0f, since a float has only 24 bits of
// precision.
INSTANTIATE_TEST_SUITE_P(
    Values, WaveExtremes,
    ::testing::Values(ExtremeCase{8, {0, 128, 255}, {-1.0f, 0.0f, 127.0f / 128}},
                      ExtremeCase{16, {0x00, 0x80, 0xff, 0x7f, 0, 0}, {-1.0f, 32767.0f / 32768, 0}},
                      ExtremeCase{24,
                                  {0, 0, 0x80, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff},
                                  {-1.0f, 8388607.0f / 8388608, -1.0f / 8388608}},
                      ExtremeCase{32,
                                  {0, 0, 0, 0x80, 0xff, 0xff, 0xff, 0x7f},
                                  {-1.0f, float(2147483647.0 / 2147483648.0)}}));

TEST(WaveReader, SixteenBitStereoReadAllCountsSamples)
{
    TempFolder temp;
    std::vector<uint8_t> data;
    // The largest value is 1999 * 7 = 13993, which stays below 32768, so no sample wraps to a
    // negative one.
    for (int i = 0; i < 2000; ++i)
        PutLittle(data, uint16_t(i * 7), 2);
    std::string path = temp / "in.wav";
    WriteBytes(path, SimpleWav(1, 2, 44100, 16, data));
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    SampleBuffer buffer;
    // The file has 1000 stereo frames; 2000 shows that samples are counted. A limit above what is
    // left is allowed and the true count comes back.
    EXPECT_EQ(reader.ReadAll(buffer, 10000), 2000u);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.get()) % 16, 0u);
    EXPECT_EQ(buffer[1], 7.0f / 32768);
    // Everything has been read: nothing more comes.
    EXPECT_EQ(reader.ReadAll(buffer, 10), 0u);
    // The buffer held the samples of the first call; a read that finds nothing resets it, so a
    // caller cannot mistake old samples for new ones.
    EXPECT_EQ(buffer, nullptr);
}

TEST(WaveReader, ReadsInBlocksUntilTheDataEnds)
{
    TempFolder temp;
    std::string path = temp / "in.wav";
    WriteBytes(path, SimpleWav(1, 1, 44100, 8, {128, 129, 130, 131, 132}));
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    float buffer[4] = {};
    // The five bytes stand for 0 to 4 in steps of 1/128. The first call takes 0, 1, 2 and the
    // second 3, 4, so the short count of 2 marks the end and later calls return 0.
    EXPECT_EQ(reader.Read(buffer, 3), 3u);
    EXPECT_EQ(buffer[2], 2.0f / 128);
    EXPECT_EQ(reader.Read(buffer, 3), 2u);
    EXPECT_EQ(buffer[1], 4.0f / 128);
    EXPECT_EQ(reader.Read(buffer, 3), 0u);
    EXPECT_EQ(reader.Read(nullptr, 3), 0u);
}

TEST(WaveReader, SkipsListAndOddChunksBeforeTheData)
{
    TempFolder temp;
    // The LIST chunk has 15 bytes and junk has 3. RIFF puts a pad byte after a chunk of odd size
    // that its size field leaves out, so a reader that went by the size alone would look for the
    // next chunk one byte early. The data is 0x4000, 16384/32768 = 0.5.
    std::vector<uint8_t> wav =
        RiffWave({{"fmt ", FormatChunk(1, 1, 22050, 16)},
                  {"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0}},
                  {"junk", {1, 2, 3}},
                  {"data", {0x00, 0x40}}});
    EXPECT_EQ(ReadBytesAsWav(temp, wav), std::vector<float>{0.5f});
}

TEST(WaveReader, ExtensibleFormatChunkOfFortyBytesIsAccepted)
{
    TempFolder temp;
    std::vector<uint8_t> wav =
        RiffWave({{"fmt ", FormatChunk(0xFFFE, 1, 44100, 16, 40)}, {"data", {0x00, 0xc0}}});
    EXPECT_EQ(ReadBytesAsWav(temp, wav), std::vector<float>{-0.5f});
}

TEST(WaveReader, FloatFilesKeepTheirValues)
{
    TempFolder temp;
    std::vector<uint8_t> data(8);
    // 1.5 lies beyond full scale and has to come back as it is: reading floats does not clamp
    // them.
    const float values[2] = {1.5f, -0.125f};
    std::memcpy(data.data(), values, 8);
    EXPECT_EQ(ReadBytesAsWav(temp, SimpleWav(3, 2, 44100, 32, data)),
              (std::vector<float>{1.5f, -0.125f}));
}

TEST(WaveReader, SixtyFourBitFloatFilesOpenButReadNothing)
{
    TempFolder temp;
    std::string path = temp / "in.wav";
    // 64 bytes would be eight samples of 64 bits, so the zero counts below come from the width and
    // not from missing data.
    WriteBytes(path, SimpleWav(3, 1, 44100, 64, std::vector<uint8_t>(64, 0)));
    CWaveFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    float buffer[8];
    EXPECT_EQ(reader.Read(buffer, 8), 0u);
    SampleBuffer all;
    EXPECT_EQ(reader.ReadAll(all, 8), 0u);
    EXPECT_EQ(all, nullptr);
}

TEST(WaveReader, OddWidthsAndNoChannelsOpenAsWave)
{
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t channels;
        std::vector<float> samples;
    } cases[] = {
        // Samples of no bytes or wider than 4 bytes read as none.
        {"zero bits", SimpleWav(1, 1, 44100, 0, {0, 0}), 1, {}},
        {"zero bits float", SimpleWav(3, 1, 44100, 0, {0, 0}), 1, {}},
        {"40 bits", SimpleWav(1, 2, 44100, 40, std::vector<uint8_t>(10)), 2, {}},
        {"extensible 64 bits", SimpleWav(0xFFFE, 1, 44100, 64, std::vector<uint8_t>(8)), 1, {}},
        // No channels: the samples are there, the frames are for the caller to count.
        {"no channels", SimpleWav(1, 0, 44100, 16, {0x00, 0x40, 0x00, 0x20}), 0, {0.5f, 0.25f}},
    };
    TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string path = temp / "in.wav";
        WriteBytes(path, c.bytes);
        std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader =
            AudioFile::OpenAudioFile(path);
        // OpenAudioFile falls back to an MP3 reader for files the WAV reader refuses, so the type
        // has to be checked to know that the WAV reader took this one.
        ASSERT_NE(dynamic_cast<CWaveFileReader*>(reader.get()), nullptr);
        EXPECT_EQ(reader->GetChannels(), c.channels);
        float buffer[8];
        const uint32_t read = reader->Read(buffer, 8);
        EXPECT_EQ(std::vector<float>(buffer, buffer + read), c.samples);
        // The Read above used up the samples; opening the same path again starts from the
        // beginning, so ReadAll must find the same count.
        ASSERT_TRUE(reader->Open(path));
        SampleBuffer all;
        EXPECT_EQ(reader->ReadAll(all, 8), c.samples.size());
    }
}

TEST(WaveReader, DataChunkLongerThanTheFileReadsWhatIsThere)
{
    TempFolder temp;
    std::vector<uint8_t> wav = SimpleWav(1, 1, 44100, 16, {0x00, 0x40, 0x00, 0x20});
    // The data chunk claims a gigabyte.
    wav[wav.size() - 8] = 0;
    wav[wav.size() - 7] = 0;
    wav[wav.size() - 6] = 0;
    wav[wav.size() - 5] = 0x40;
    EXPECT_EQ(ReadBytesAsWav(temp, wav), (std::vector<float>{0.5f, 0.25f}));
}

struct RefusedCase
{
    // Also becomes the name of the test, so it has to stay unique within the suite.
    const char* what;
    std::vector<uint8_t> bytes;
};

class WaveRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(WaveRefused, OpenFailsAndLeavesTheReaderClosed)
{
    TempFolder temp;
    std::string path = temp / "in.wav";
    WriteBytes(path, GetParam().bytes);
    CWaveFileReader reader;
    EXPECT_FALSE(reader.Open(path));
    EXPECT_FALSE(reader.IsOpen());
    // These are the values of a closed reader; nothing from the refused header may show through.
    EXPECT_EQ(reader.GetChannels(), 0);
    EXPECT_EQ(reader.GetSampleRate(), 44100);
    // Any file of more than 4 bytes that the WAV reader refuses opens as an MP3 stream
    // without frames: 2 channels at 44100 Hz and no samples. Shorter files open with no reader.
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> fallback = AudioFile::OpenAudioFile(path);
    if (GetParam().bytes.size() <= 4)
    {
        EXPECT_EQ(fallback, nullptr);
        return;
    }
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(dynamic_cast<CWaveFileReader*>(fallback.get()), nullptr);
    EXPECT_EQ(fallback->GetChannels(), 2);
    EXPECT_EQ(fallback->GetSampleRate(), 44100);
    float samples[16];
    EXPECT_EQ(fallback->Read(samples, 16), 0u);
}

std::vector<uint8_t> WithoutData()
{
    return RiffWave({{"fmt ", FormatChunk(1, 1, 44100, 16)}});
}

std::vector<uint8_t> ShortFormat()
{
    std::vector<uint8_t> fmt = FormatChunk(1, 1, 44100, 16);
    // A PCM format chunk needs 16 bytes; cut to 14 it ends right before the field with the bits
    // per sample.
    fmt.resize(14);
    return RiffWave({{"fmt ", fmt}, {"data", {0, 0}}});
}

std::vector<uint8_t> NotWave()
{
    std::vector<uint8_t> wav = SimpleWav(1, 1, 44100, 16, {0, 0});
    // Offset 8, after the RIFF tag and size, holds the form type that must be WAVE.
    std::memcpy(&wav[8], "AVI ", 4);
    return wav;
}

std::vector<uint8_t> HugeChunkBeforeFormat()
{
    std::vector<uint8_t> wav =
        RiffWave({{"junk", {1, 2}}, {"fmt ", FormatChunk(1, 1, 44100, 16)}, {"data", {0, 0}}});
    // Offset 16 is the size field of the junk chunk, after the 12-byte header and the chunk name.
    // It becomes 0x7fffffff, so skipping the chunk leads past the end of the file and the format
    // behind it is never reached.
    wav[16] = 0xff;
    wav[17] = 0xff;
    wav[18] = 0xff;
    wav[19] = 0x7f;
    return wav;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WaveRefused,
    ::testing::Values(RefusedCase{"ADPCM", SimpleWav(2, 1, 44100, 4, {0, 0})},
                      RefusedCase{"no data", WithoutData()},
                      RefusedCase{"short format", ShortFormat()},
                      RefusedCase{"not WAVE", NotWave()},
                      RefusedCase{"chunk beyond the end", HugeChunkBeforeFormat()},
                      RefusedCase{"four bytes", {'R', 'I', 'F', 'F'}}, RefusedCase{"empty", {}}),
    [](const auto& info)
    {
        std::string name = info.param.what;
        // Test names cannot hold spaces, so "no data" becomes "no_data". The cast keeps the
        // argument of isalnum from being negative.
        for (char& c : name)
            c = std::isalnum(uint8_t(c)) ? c : '_';
        return name;
    });

TEST(WaveReader, MissingAndEmptyNamesDoNotOpen)
{
    TempFolder temp;
    CWaveFileReader reader;
    EXPECT_FALSE(reader.Open(temp / "missing.wav"));
    // A name of blanks only is treated like a missing file.
    EXPECT_FALSE(reader.Open("   "));
    EXPECT_EQ(AudioFile::OpenAudioFile(temp / "missing.wav"), nullptr);
}

TEST(WaveReader, OpenAudioFileOpensWavFilesWithTrimmedNames)
{
    TempFolder temp;
    std::string path = temp / "in.wav";
    // 32000 Hz differs from the 44100 of a closed reader, so the rate checked below must come from
    // this header.
    WriteBytes(path, SimpleWav(1, 1, 32000, 8, {128}));
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader =
        AudioFile::OpenAudioFile("  " + path + "\t");
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->IsOpen());
    EXPECT_EQ(reader->GetSampleRate(), 32000);
    EXPECT_EQ(reader->GetChannels(), 1);
    reader->Close();
    EXPECT_FALSE(reader->IsOpen());
}

TEST(WaveWriter, ThreeEightBitSamplesArePadded)
{
    TempFolder temp;
    std::string path = temp / "out.wav";
    WriteWav(path, kWaveUnsigned8, 1, {0.0f, -1.0f, 0.5f});
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 3 + 1);
    EXPECT_EQ(Little32(bytes, 40), 3u);
    // 36 bytes of headers count toward the RIFF size, then three data bytes and the pad. The
    // samples become 128 + 0, 128 - 128 and 128 + 64.
    EXPECT_EQ(Little32(bytes, 4), 36u + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()),
              (std::vector<uint8_t>{128, 0, 192, 0}));
    EXPECT_EQ(ReadAllSamples(path), (std::vector<float>{0.0f, -1.0f, 0.5f}));
}

struct SaturationCase
{
    float sample;
    int expected8;
    int expected16;
    int64_t expected32;
};

class WaveSaturation : public ::testing::TestWithParam<SaturationCase>
{
};

TEST_P(WaveSaturation, SamplesBeyondFullScaleStopAtTheFormatsRange)
{
    const SaturationCase& c = GetParam();
    EXPECT_EQ(CWaveFileWriter::ToUnsigned8(c.sample), c.expected8);
    EXPECT_EQ(CWaveFileWriter::ToSigned16(c.sample), c.expected16);
    EXPECT_EQ(CWaveFileWriter::ToSigned32(c.sample), c.expected32);
}

// 1.0 would scale to 32768, one above the 16-bit range, so it stops at 32767. NaN becomes silence,
// which is 128 in the unsigned format. -0.00001 gives 127.9987 for 8 bits and is cut to 127, while
// for 16 bits -0.33 is cut to 0. The last 32-bit value is 2147462144 because the float nearest
// 0.99999 is a multiple of 1/16777216.
INSTANTIATE_TEST_SUITE_P(
    Values, WaveSaturation,
    ::testing::Values(SaturationCase{1.0f, 255, 32767, INT32_MAX},
                      SaturationCase{1.5f, 255, 32767, INT32_MAX},
                      SaturationCase{-1.0f, 0, -32768, INT32_MIN},
                      SaturationCase{-3.0f, 0, -32768, INT32_MIN},
                      SaturationCase{1e30f, 255, 32767, INT32_MAX},
                      SaturationCase{-std::numeric_limits<float>::infinity(), 0, -32768, INT32_MIN},
                      SaturationCase{std::numeric_limits<float>::quiet_NaN(), 128, 0, 0},
                      // In range: truncation toward zero.
                      SaturationCase{-0.00001f, 127, 0, -21474},
                      SaturationCase{0.99999f, 255, 32767, 2147462144}));

TEST(WaveWriter, TwentyFourBitFilesStoreTheTopBytes)
{
    TempFolder temp;
    std::string path = temp / "out.wav";
    WriteWav(path, kWaveSigned24, 1, {-1.0f, 2.0f, 0.5f});
    std::vector<uint8_t> bytes = ReadBytes(path);
    // -1 is 0x80000000 as 32 bits and its upper three bytes are stored low byte first; 2.0 stops
    // at 0x7fffffff and 0.5 is 0x40000000. Nine bytes are compared, which leaves out the pad.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 53),
              (std::vector<uint8_t>{0, 0, 0x80, 0xff, 0xff, 0x7f, 0, 0, 0x40}));
}

TEST(WaveWriter, FailuresAreReported)
{
    TempFolder temp;
    CWaveFileWriter writer;
    float sample = 0;
    // A writer that is not open refuses samples instead of dropping them silently.
    EXPECT_FALSE(writer.Write(&sample, 1));
    EXPECT_FALSE(writer.Open(temp / "missing/out.wav", kWaveSigned16, 44100, 2));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Open(temp / "out.wav", 5, 44100, 2));
    EXPECT_FALSE(writer.Open(temp / "out.wav", kWaveSigned16, 44100, 0));
    ASSERT_TRUE(writer.Open(temp / "out.wav", kWaveSigned16, 44100, 2));
    // Writing no samples counts as a failure too, even on an open file.
    EXPECT_FALSE(writer.Write(&sample, 0));
    writer.Close();
    writer.Close();
}

TEST(WaveWriter, OpeningAgainClosesTheFirstFile)
{
    TempFolder temp;
    CWaveFileWriter writer;
    float samples[2] = {0.25f, -0.25f};
    ASSERT_TRUE(writer.Open(temp / "a.wav", kWaveSigned16, 44100, 1));
    ASSERT_TRUE(writer.Write(samples, 2));
    // Opened without a Close in between: a.wav must be finished at this point to read back below,
    // and b.wav must take its own format instead of keeping 16 bits.
    ASSERT_TRUE(writer.Open(temp / "b.wav", kWaveFloat32, 44100, 1));
    ASSERT_TRUE(writer.Write(samples, 1));
    writer.Close();
    EXPECT_EQ(ReadAllSamples(temp / "a.wav"), (std::vector<float>{0.25f, -0.25f}));
    EXPECT_EQ(ReadAllSamples(temp / "b.wav"), std::vector<float>{0.25f});
}

TEST(MediaFileTypes, ListsTheFourTypesInOrder)
{
    auto types = MediaFileTypes();
    // An ASSERT, because the checks below index up to types[3]; they fix the order as well as the
    // contents.
    ASSERT_EQ(types.size(), 4u);
    EXPECT_STREQ(types[0].extension, ".wav");
    EXPECT_STREQ(types[0].title, "Wave file (*.wav)");
    EXPECT_EQ(types[1].kind, kMediaAudio);
    EXPECT_EQ(types[1].secondFlag, 0);
    EXPECT_STREQ(types[2].title, "Midi file (*.mid)");
    EXPECT_EQ(types[3].kind, kMediaAutomation);
    EXPECT_STREQ(types[3].title, "Velmorant Automation (*.vqa)");
    for (const MediaFileType& type : types)
        EXPECT_EQ(type.firstFlag, 1);
}
