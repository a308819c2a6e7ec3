// The MP3 reader: formats and counts, junk and tags before the frames, frames the decoder
// refuses, saturation, files too short to hold a frame, a single frame, layer I streams built
// here, and the scalar paths against the vector paths.

#include "Mp3Support.h"

#include "media/files/Mp3Decoder.h"
#include "media/files/OpenAudioFile.h"

#include <cmath>

namespace mp3test
{
namespace
{

// Returns the interleaved values of a whole file. A failed open is recorded without ending the
// test. A file that yields no samples leaves the buffer null, so that case gives an empty vector
// instead of building one from a null pointer.
std::vector<float> ReadAllValues(const std::string& path)
{
    AudioFile::CMP3FileReader reader;
    EXPECT_TRUE(reader.Open(path)) << path;
    SampleBuffer buffer;
    uint32_t count = reader.ReadAll(buffer, 0);
    return buffer ? std::vector<float>(buffer.get(), buffer.get() + count) : std::vector<float>();
}

// The offsets of the frames of a file, from its first trusted frame on.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t>& bytes)
{
    // Walks from header to header by each frame's computed length, with the freeFormat value of
    // the search passed on to every length computation. The tests use these offsets to count
    // frames, cut a file between two of them or damage a chosen one.
    std::vector<size_t> offsets;
    int32_t freeFormat = 0;
    int first = AudioFile::Mp3FindFrame(bytes.data(), int(bytes.size()), freeFormat);
    if (first < 0)
        return offsets;
    size_t at = size_t(first);
    // Four bytes must remain before the header check may read them. The walk ends at the first
    // position without a valid header, so anything that follows the last frame is not counted.
    while (at + 4 <= bytes.size() && AudioFile::Mp3HeaderValid(&bytes[at]))
    {
        // A size of zero or less would keep the walk from advancing, and a last frame cut off by
        // the end of the file is not counted as whole.
        int size = AudioFile::Mp3FrameBytes(&bytes[at], freeFormat);
        if (size <= 0 || at + size_t(size) > bytes.size())
            break;
        offsets.push_back(at);
        at += size_t(size);
    }
    return offsets;
}

class Mp3Files : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MP3_REQUIRE_TOOL(kSox);
        MP3_REQUIRE_TOOL(kLame);
    }

    // A file encoded by lame from a signal of the rate and channels.
    std::string MakeMp3(const std::string& name, std::vector<std::string> arguments,
                        int rate = 44100, int channels = 2, Signal signal = Signal::kSweep)
    {
        // The signal's name is the output's name plus .wav, so format.mp3 is made from
        // format.mp3.wav and the two never collide in the folder.
        std::string input = MakeSignal(temp, name + ".wav", rate, channels, 1.5, signal);
        arguments.insert(arguments.begin(), "--quiet");
        return Encode(kLame, arguments, input, temp / name);
    }

    // GoogleTest builds a new fixture object for each test, so tests may reuse a file name; within
    // one test a repeated name replaces the earlier file.
    TempFolder temp;
};

struct FormatCase
{
    // The arguments go to the encoder, while channels and rate are what the reader must report.
    // The rate is the one after any resampling, and samplesPerFrame counts one channel only.
    const char* name;
    std::vector<std::string> arguments;
    int channels;
    int rate;
    int samplesPerFrame;
};

class Mp3Formats : public Mp3Files, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(Mp3Formats, ReportFirstFrameFormatAndWholeFramesOfSamples)
{
    const FormatCase& c = GetParam();
    // The signal is at 44100 Hz in every case; the lower rates come from the encoder's --resample
    // argument.
    std::string mp3 = MakeMp3("format.mp3", c.arguments, 44100, c.channels);
    std::vector<size_t> frames = FrameOffsets(ReadBytes(mp3));
    ASSERT_GT(frames.size(), 10u);

    AudioFile::CMP3FileReader reader;
    ASSERT_TRUE(reader.Open(mp3));
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetChannels(), c.channels);
    EXPECT_EQ(reader.GetSampleRate(), c.rate);
    SampleBuffer all;
    // The count is of values over all channels: a stereo MPEG-1 frame gives 1152 * 2 = 2304, a
    // mono MPEG-2.5 frame 576.
    uint32_t count = reader.ReadAll(all, 0);
    // Every frame of these files has its reservoir data: each yields a whole frame.
    EXPECT_EQ(count, frames.size() * size_t(c.samplesPerFrame * c.channels));
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());

    // Read in pieces of odd sizes hands out the same values.
    ASSERT_TRUE(reader.Open(mp3));
    std::vector<float> pieces;
    // 1001 does not divide a frame's values, so blocks end inside frames and between the two
    // channels of a sample: 2304 values fill two blocks and leave 302 for the third. The reader
    // must carry the rest over to the next call.
    float block[1001];
    for (uint32_t n; (n = reader.Read(block, 1001)) > 0;)
        pieces.insert(pieces.end(), block, block + n);
    // The sizes must match before the comparison, which walks as many values of the other buffer
    // as there are pieces.
    ASSERT_EQ(pieces.size(), count);
    EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), all.get()));
}

// Layer III frames hold 1152 samples a channel in MPEG-1 and 576 at the lower rates of MPEG-2 and
// 2.5, so the cases cover both frame lengths, each with one and two channels across the table.
const FormatCase kFormatCases[] = {
    {"Mpeg1Stereo", {"-b", "128"}, 2, 44100, 1152},
    {"Mpeg1Mono", {"-m", "m", "-b", "64"}, 1, 44100, 1152},
    {"Mpeg2At22050", {"-b", "64", "--resample", "22.05"}, 2, 22050, 576},
    {"Mpeg25At8000", {"-m", "m", "-b", "16", "--resample", "8"}, 1, 8000, 576},
};

INSTANTIATE_TEST_SUITE_P(Layer3, Mp3Formats, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mp3Files, OpenAudioFileReadsMp3AfterTheWaveReaderRefusesIt)
{
    std::string mp3 = MakeMp3("song.mp3", {"-b", "96"});
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader = AudioFile::OpenAudioFile(mp3);
    // The concrete type is checked as well, since another reader that accepted the file would also
    // give a non-null pointer.
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<AudioFile::CMP3FileReader*>(reader.get()), nullptr);
    EXPECT_EQ(reader->GetChannels(), 2);
    float values[4096];
    // 4096 values are more than one stereo frame of 2304, so a single call has to go on into the
    // second frame to fill the block.
    EXPECT_EQ(reader->Read(values, 4096), 4096u);
}

// Junk with fake frame headers, as a large tag may hold, before the first frame.
std::vector<uint8_t> Junk(size_t size)
{
    // These ten bytes do not depend on the requested size, so the length written in the tag does
    // not follow the junk's real length. A size of 10 gives just this header.
    std::vector<uint8_t> junk = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x4E, 0x20};
    // The filler never exceeds 250, so no filler byte is 0xFF and sync patterns occur only where
    // the loop below puts them.
    for (size_t i = junk.size(); i < size; ++i)
        junk.push_back(uint8_t((i * 37) % 251));
    // 4000 bytes of junk get four fakes, at 100, 1097, 2094 and 3091; 10 bytes get none. Filler
    // follows each of them, so a search that trusted a lone header would start too early.
    for (size_t at = 100; at + 4 < size; at += 997)
    {
        const uint8_t fake[4] = {0xFF, 0xFB, 0x90, 0x64};
        std::copy(fake, fake + 4, junk.begin() + long(at));
    }
    return junk;
}

TEST_F(Mp3Files, JunkAndTagsBeforeTheFirstFrameAreSkipped)
{
    std::string mp3 = MakeMp3("clean.mp3", {"-b", "128"});
    std::vector<float> clean = ReadAllValues(mp3);
    for (size_t junkSize : {10u, 4000u, 40000u})
    {
        std::vector<uint8_t> bytes = Junk(junkSize);
        std::vector<uint8_t> frames = ReadBytes(mp3);
        bytes.insert(bytes.end(), frames.begin(), frames.end());
        std::string tagged = temp / "tagged.mp3";
        WriteBytes(tagged, bytes);
        // Equality with the clean output means the junk neither adds values nor costs any of the
        // first real frame.
        EXPECT_EQ(ReadAllValues(tagged), clean) << junkSize << " bytes of junk";
    }
    // A tag longer than the reader's buffer: the format is still the first frame's.
    std::string mono =
        MakeMp3("mono.mp3", {"-m", "m", "-b", "32", "--resample", "22.05"}, 44100, 1);
    std::vector<uint8_t> bytes = Junk(100000);
    std::vector<uint8_t> frames = ReadBytes(mono);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    std::string tagged = temp / "long-tag.mp3";
    WriteBytes(tagged, bytes);
    AudioFile::CMP3FileReader reader;
    ASSERT_TRUE(reader.Open(tagged));
    // Mono at 22050 Hz differs from the stereo at 44100 Hz that a file without frames reports, so
    // falling back to those defaults would show here.
    EXPECT_EQ(reader.GetChannels(), 1);
    EXPECT_EQ(reader.GetSampleRate(), 22050);
    EXPECT_EQ(ReadAllValues(tagged), ReadAllValues(mono));
}

// Sets the big_values field of the first granule's first channel of an MPEG-1 frame without
// CRC: bits 32 to 40 of the side information.
void SetBigValues(std::vector<uint8_t>& bytes, size_t frame, int value)
{
    // The field starts at bit 32 only in a two-channel frame: 9 bits of main_data_begin, 3
    // private, 8 of scfsi and 12 of part2_3_length come before it. In a mono frame it starts at
    // bit 30, so this must not be used on one.
    for (int bit = 0; bit < 9; ++bit)
    {
        // The position counts bits from the start of the file, past the four header bytes. For a
        // frame at 0 the field begins at bit 64; the value 289, binary 100100001, makes byte 8
        // equal 0x90 and sets the top bit of byte 9.
        size_t position = 8 * (frame + 4) + 32 + size_t(bit);
        uint8_t mask = uint8_t(0x80 >> (position % 8));
        if (value >> (8 - bit) & 1)
            bytes[position / 8] |= mask;
        else
            bytes[position / 8] &= uint8_t(~mask);
    }
}

TEST_F(Mp3Files, ARefusedFrameIsSkippedAndTheStreamResynchronises)
{
    std::string mp3 = MakeMp3("clean.mp3", {"-b", "128"});
    std::vector<float> clean = ReadAllValues(mp3);
    std::vector<uint8_t> bytes = ReadBytes(mp3);
    std::vector<size_t> frames = FrameOffsets(bytes);
    ASSERT_GT(frames.size(), 40u);
    // big_values counts pairs of the 576 lines of a granule, so 288 is the largest possible value
    // and 289 has to be refused. The header stays intact, which leaves the frame's length and the
    // frames after it as they were.
    SetBigValues(bytes, frames[20], 289);
    std::string broken = temp / "broken.mp3";
    WriteBytes(broken, bytes);
    std::vector<float> values = ReadAllValues(broken);

    // The refused frame and those after it that lack their reservoir yield nothing.
    ASSERT_LT(values.size(), clean.size());
    // A frame is lost whole or not at all, 2304 values each, and at most three may go: the damaged
    // one and two that needed its reservoir.
    EXPECT_EQ((clean.size() - values.size()) % 2304, 0u);
    EXPECT_LE(clean.size() - values.size(), 3u * 2304);
    // Audio before the refused frame is untouched, and once the decoder is back in step the
    // output is the clean stream's again.
    EXPECT_TRUE(std::equal(values.begin(), values.begin() + 19 * 2304, clean.begin()));
    // The lost frames shift everything after them, so the tail is compared from the end. The check
    // for more than 40 frames leaves room for both compared stretches.
    EXPECT_TRUE(std::equal(values.end() - 10 * 2304, values.end(), clean.end() - 10 * 2304));
}

TEST_F(Mp3Files, AnOverdrivenStreamSaturates)
{
    std::string input = temp / "square.wav";
    ProgramRun made = RunProgram(
        kSox, {"-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "1", "square", "220"},
        {.withStandardError = true});
    ASSERT_EQ(made.status, 0) << made.output;
    std::string mp3 =
        Encode(kLame, {"--quiet", "--scale", "4", "-b", "192"}, input, temp / "square.mp3");
    std::vector<float> values = ReadAllValues(mp3);
    ASSERT_FALSE(values.empty());
    // The limits are those of 16-bit samples divided by 32768, so the top is one step below 1.
    // Scaling by 4 drives the square wave beyond both.
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), -1.0f);
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 32767.0f / 32768.0f);
    if (HaveTool(kMpg123))
    {
        Comparison comparison =
            Compare(DecodeWithReader(mp3), DecodeWithReference(mp3, temp / "reference.wav"));
        EXPECT_LE(comparison.maxDifference, 1);
    }
}

TEST_F(Mp3Files, ScalarAndVectorPathsGiveIdenticalSamples)
{
    ASSERT_TRUE(AudioFile::Mp3HasSse2());
    std::vector<std::string> files = {
        MakeMp3("joint.mp3", {"-m", "j", "-b", "96"}),
        MakeMp3("mono.mp3", {"-m", "m", "-b", "48", "--resample", "22.05"}, 44100, 1),
        MakeMp3("low.mp3", {"-b", "24", "--resample", "11.025"}),
        MakeMp3("bursts.mp3", {"-b", "128"}, 44100, 2, Signal::kBursts)};
    if (HaveTool(kTwoLame))
        files.push_back(Encode(kTwoLame, {"--quiet", "-b", "160"},
                               MakeSignal(temp, "layer2.wav", 44100, 2), temp / "layer2.mp2"));
    for (const std::string& file : files)
    {
        // The switch outlives the reader, so it is set before each read. Only non-fatal checks
        // stand between switching off and on again, so a failure cannot leave the vector paths
        // disabled for later tests.
        AudioFile::Mp3EnableVectorPaths(false);
        EXPECT_FALSE(AudioFile::Mp3VectorPathsEnabled());
        std::vector<float> scalar = ReadAllValues(file);
        AudioFile::Mp3EnableVectorPaths(true);
        EXPECT_TRUE(AudioFile::Mp3VectorPathsEnabled());
        std::vector<float> vector = ReadAllValues(file);
        // Two empty results would compare equal and prove nothing.
        ASSERT_FALSE(vector.empty());
        EXPECT_EQ(scalar, vector) << file;
    }
}

TEST_F(Mp3Files, ASingleFrameThatFillsTheFileIsDecoded)
{
    MP3_REQUIRE_TOOL(kTwoLame);
    std::string mp2 = Encode(kTwoLame, {"--quiet", "-b", "192"},
                             MakeSignal(temp, "in.wav", 44100, 2), temp / "whole.mp2");
    std::vector<float> whole = ReadAllValues(mp2);
    std::vector<uint8_t> bytes = ReadBytes(mp2);
    std::vector<size_t> frames = FrameOffsets(bytes);
    ASSERT_GT(frames.size(), 2u);
    // With the first frame at offset 0, the bytes up to frames[1] are exactly one frame, with
    // nothing before or after it.
    ASSERT_EQ(frames[0], 0u);
    std::string single = temp / "single.mp2";
    WriteBytes(single, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(frames[1])));
    std::vector<float> values = ReadAllValues(single);
    ASSERT_EQ(values.size(), 2304u);
    // Layer II frames carry all their own data, so the lone frame must decode to the same values
    // as at the head of the whole file. No second header follows to confirm the first.
    EXPECT_TRUE(std::equal(values.begin(), values.end(), whole.begin()));
}

TEST_F(Mp3Files, CorruptedStreamsDecodeWithinTheirBytes)
{
    std::vector<std::string> files = {
        MakeMp3("stereo.mp3", {"-b", "128"}), MakeMp3("low.mp3", {"-b", "24", "--resample", "8"}),
        MakeMp3("bursts.mp3", {"-b", "64"}, 44100, 2, Signal::kBursts)};
    if (HaveTool(kTwoLame))
        files.push_back(Encode(kTwoLame, {"--quiet", "-b", "128"},
                               MakeSignal(temp, "layer2.wav", 32000, 2), temp / "layer2.mp2"));
    uint32_t noise = 1;
    // The comma expression first advances the state, wrapping at 32 bits, then returns it without
    // its low 8 bits, the least random ones of such a generator. The fixed seed makes every run
    // damage the same bytes.
    auto next = [&noise] { return noise = noise * 1664525u + 1013904223u, noise >> 8; };
    for (const std::string& file : files)
    {
        const std::vector<uint8_t> clean = ReadBytes(file);
        const size_t cleanValues = ReadAllValues(file).size();
        for (int round = 0; round < 12; ++round)
        {
            // Bytes changed at random, a few or many: the decoder resynchronises, refuses or
            // decodes nonsense, but never reads or writes outside its buffers.
            std::vector<uint8_t> bytes = clean;
            // Six rounds change 8 bytes and six change a fiftieth of the file, 480 bytes of 24000.
            // A position may be drawn twice.
            size_t changes = round < 6 ? 8 : bytes.size() / 50;
            // In an assignment the right side is evaluated first since C++17, so the new byte is
            // drawn before its position.
            for (size_t i = 0; i < changes; ++i)
                bytes[next() % bytes.size()] = uint8_t(next());
            std::string corrupted = temp / "corrupted.mp3";
            WriteBytes(corrupted, bytes);
            std::vector<float> values = ReadAllValues(corrupted);
            // Damage may make a few extra frames appear, for which two stereo frames of slack are
            // allowed.
            EXPECT_LE(values.size(), cleanValues + 2 * 2304) << file << " round " << round;
            // A NaN fails both comparisons, so this catches it along with values out of range.
            for (float value : values)
                ASSERT_TRUE(value >= -1.0f && value < 1.0f);
        }
    }
}

TEST(Mp3Reader, FilesTooShortForAFrameFailToOpen)
{
    TempFolder temp;
    // An empty file and a bare four-byte header: the second shows that a header without its frame
    // body is not enough to open.
    const std::vector<std::vector<uint8_t>> tooShort = {{}, {0xFF, 0xFB, 0x90, 0x64}};
    for (const std::vector<uint8_t>& bytes : tooShort)
    {
        std::string path = temp / "short.mp3";
        WriteBytes(path, bytes);
        AudioFile::CMP3FileReader reader;
        EXPECT_FALSE(reader.Open(path)) << bytes.size();
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(AudioFile::OpenAudioFile(path), nullptr);
    }
    AudioFile::CMP3FileReader reader;
    EXPECT_FALSE(reader.Open(temp / "missing.mp3"));
}

TEST(Mp3Reader, ALongerFileWithoutFramesOpensAndReadsNothing)
{
    TempFolder temp;
    std::string path = temp / "text.mp3";
    WriteBytes(path, Bytes("not an MPEG audio file at all"));
    AudioFile::CMP3FileReader reader;
    // Open succeeds on these 29 bytes of text, so its success does not promise audio. The format
    // reported is then the default of two channels at 44100 Hz.
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.GetChannels(), 2);
    EXPECT_EQ(reader.GetSampleRate(), 44100);
    float values[16];
    EXPECT_EQ(reader.Read(values, 16), 0u);
    SampleBuffer all;
    EXPECT_EQ(reader.ReadAll(all, 0), 0u);
    // Reading nothing leaves the buffer null, the case ReadAllValues checks for.
    EXPECT_EQ(all, nullptr);
}

// Writes bits from the most significant on.
class BitWriter
{
public:
    void Write(uint32_t value, int bits)
    {
        // Only the low bits of the value are written: 5 in 3 bits on an empty writer gives the
        // byte 0xA0.
        for (int bit = bits - 1; bit >= 0; --bit)
        {
            // A zero byte is added whenever the count stands at a byte boundary, so there is
            // always a last byte to set bits in.
            if (m_bit % 8 == 0)
                bytes.push_back(0);
            if (value >> bit & 1)
                bytes.back() |= uint8_t(0x80 >> (m_bit % 8));
            ++m_bit;
        }
    }

    std::vector<uint8_t> bytes;

private:
    // Counts the bits written and does not follow changes made to bytes from outside, so nothing
    // may be written after the vector is resized.
    size_t m_bit = 0;
};

// A layer I stream at 44100 Hz and 384 kbit/s (416-byte frames) of noise in the low 16
// subbands, with the mode byte's mode and mode extension.
std::vector<uint8_t> MakeLayerIStream(int frames, int mode, int modeExtension)
{
    constexpr int kFrameBytes = 416;
    int channels = mode == 3 ? 1 : 2;
    // In joint stereo the subbands from the bound up share one allocation and one set of samples:
    // extension 1 gives 4 * 2 = 8. Otherwise all 32 are coded per channel.
    int bound = mode == 1 ? 4 * (modeExtension + 1) : 32;
    uint32_t noise = 12345;
    auto next = [&noise] { return noise = noise * 1103515245u + 12345u, noise >> 16; };
    std::vector<uint8_t> stream;
    for (int frame = 0; frame < frames; ++frame)
    {
        BitWriter writer;
        writer.Write(0xFFFF, 16); // sync, MPEG-1, layer I, no CRC
        writer.Write(0xC0, 8);    // 384 kbit/s, 44100 Hz
        writer.Write(uint32_t(mode << 6 | modeExtension << 4), 8);
        int allocation[2][32] = {};
        for (int subband = 0; subband < 32; ++subband)
            for (int channel = 0; channel < (subband < bound ? channels : 1); ++channel)
            {
                // An allocation of n means samples of n + 1 bits, and 0 means none. Subband 3 of
                // channel 1 in frame 0 gets 4, so 5 bits.
                int value = subband < 16 ? (subband + channel + frame) % 9 : 0;
                allocation[channel][subband] = value;
                writer.Write(uint32_t(value), 4);
            }
        // Shared subbands still carry a scale factor for each channel, so the second channel needs
        // the shared allocation for the loop below to write its own.
        if (channels == 2)
            for (int subband = bound; subband < 32; ++subband)
                allocation[1][subband] = allocation[0][subband];
        for (int subband = 0; subband < 32; ++subband)
            for (int channel = 0; channel < channels; ++channel)
                if (allocation[channel][subband] != 0)
                    writer.Write(uint32_t(8 + (subband * 3 + channel + frame) % 20), 6);
        for (int sample = 0; sample < 12; ++sample)
            for (int subband = 0; subband < 32; ++subband)
                for (int channel = 0; channel < (subband < bound ? channels : 1); ++channel)
                {
                    int bits = allocation[channel][subband] + 1;
                    if (bits > 1)
                        writer.Write(next() % ((1u << bits) - 1), bits);
                }
        // The fields take at most 2544 bits, 318 bytes, so this pads with zeros and never cuts
        // data off.
        writer.bytes.resize(kFrameBytes, 0);
        stream.insert(stream.end(), writer.bytes.begin(), writer.bytes.end());
    }
    return stream;
}

TEST(Mp3Reader, LayerIStreamsDecodeLikeTheReference)
{
    MP3_REQUIRE_TOOL(kMpg123);
    TempFolder temp;
    // Pairs of mode and mode extension: stereo, joint stereo with a bound of 8, dual channel and
    // mono.
    const int kModes[][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}};
    for (const auto& mode : kModes)
    {
        std::string path = temp / "layer1.mp1";
        WriteBytes(path, MakeLayerIStream(40, mode[0], mode[1]));
        Decoded ours = DecodeWithReader(path);
        Decoded reference = DecodeWithReference(path, temp / "reference.wav");
        EXPECT_EQ(ours.channels, mode[0] == 3 ? 1 : 2);
        EXPECT_EQ(ours.rate, 44100);
        EXPECT_EQ(ours.samples.size(), size_t(40 * 384 * ours.channels));
        Comparison comparison = Compare(ours, reference, 0);
        EXPECT_EQ(comparison.offset, 0);
        // Without this a small difference could come from comparing only part of the reference.
        EXPECT_EQ(comparison.compared, reference.samples.size() / size_t(reference.channels));
        EXPECT_LE(comparison.maxDifference, 1) << "mode " << mode[0];
    }
}

} // namespace
} // namespace mp3test
