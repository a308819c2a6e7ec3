// The MPEG audio decoder against a reference decoder: files of every supported kind made
// with lame and twolame, decoded to the same samples within rounding.

#include "Mp3Support.h"

#include "media/files/Mp3Decoder.h"
#include "media/files/detail/Mp3Internal.h"

namespace mp3test
{
namespace
{

struct EncodedCase
{
    const char* name;
    const std::string* encoder;
    std::vector<std::string> arguments;
    int inputRate;
    int channels;
    Signal signal = Signal::kSweep;
};

class Mp3ReferenceTest : public ::testing::TestWithParam<EncodedCase>
{
};

TEST_P(Mp3ReferenceTest, DecodesLikeTheReference)
{
    const EncodedCase& c = GetParam();
    MP3_REQUIRE_TOOL(kSox);
    MP3_REQUIRE_TOOL(*c.encoder);
    MP3_REQUIRE_TOOL(kMpg123);
    TempFolder temp;
    std::string input = MakeSignal(temp, "in.wav", c.inputRate, c.channels, 1.5, c.signal);
    std::string mp3 = Encode(*c.encoder, c.arguments, input, temp / "coded.mp3");
    Decoded reference = DecodeWithReference(mp3, temp / "reference.wav");
    Decoded ours = DecodeWithReader(mp3);
    EXPECT_EQ(ours.channels, reference.channels);
    EXPECT_EQ(ours.rate, reference.rate);
    Comparison comparison = Compare(ours, reference);
    // Every reference frame has its match; ours may begin with the silent information frame
    // that the reference skips.
    EXPECT_EQ(comparison.compared, reference.samples.size() / size_t(reference.channels));
    EXPECT_GE(comparison.offset, 0);
    EXPECT_LE(comparison.maxDifference, 1);
}

const EncodedCase kEncodedCases[] = {
    {"Layer3Stereo44100", &kLame, {"--quiet", "-b", "128"}, 44100, 2},
    {"Layer3Mono44100", &kLame, {"--quiet", "-m", "m", "-b", "64"}, 44100, 1},
    {"Layer3JointStereo48000", &kLame, {"--quiet", "-m", "j", "-V", "2"}, 48000, 2},
    {"Layer3Mpeg2At22050", &kLame, {"--quiet", "-b", "64", "--resample", "22.05"}, 44100, 2},
    {"Layer3Mpeg25At8000", &kLame, {"--quiet", "-b", "16", "--resample", "8"}, 44100, 1},
    {"Layer3ShortBlocks44100", &kLame, {"--quiet", "-b", "160"}, 44100, 2, Signal::kBursts},
    {"Layer3ShortBlocks22050",
     &kLame,
     {"--quiet", "-b", "48", "--resample", "22.05"},
     44100,
     1,
     Signal::kBursts},
    {"Layer3ShortBlocks8000",
     &kLame,
     {"--quiet", "-b", "16", "--resample", "8"},
     44100,
     1,
     Signal::kBursts},
    {"Layer3FreeFormat", &kLame, {"--quiet", "--freeformat", "-b", "200"}, 44100, 2},
    {"Layer2Stereo44100", &kTwoLame, {"--quiet", "-b", "192"}, 44100, 2},
    {"Layer2Mono48000", &kTwoLame, {"--quiet", "-m", "m", "-b", "64"}, 48000, 1},
    {"Layer2JointStereo48000", &kTwoLame, {"--quiet", "-m", "j", "-b", "256"}, 48000, 2},
    {"Layer2LowRate32000", &kTwoLame, {"--quiet", "-m", "m", "-b", "48"}, 32000, 1},
    {"Layer2LowRate44100", &kTwoLame, {"--quiet", "-m", "m", "-b", "32"}, 44100, 1},
    {"Layer2Mpeg2At24000", &kTwoLame, {"--quiet", "-b", "96"}, 24000, 2},
};

INSTANTIATE_TEST_SUITE_P(Files, Mp3ReferenceTest, ::testing::ValuesIn(kEncodedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mp3test

namespace
{

using AudioFile::detail::BandList;
using AudioFile::detail::Mp3Header;

// A mixed block of two lines per band: one long band, then short bands 3 and 4 with their
// three windows, every band at the centre intensity position.
BandList MixedBands()
{
    BandList list;
    list.shortBlocks = true;
    list.mixed = true;
    list.longLines = 2;
    list.bands[list.count++] = {0, 2, -1, 0, 3, false, false, 1.0f};
    int16_t start = 2;
    for (int8_t band = 3; band <= 4; ++band)
        for (int8_t window = 0; window < 3; ++window, start += 2)
            list.bands[list.count++] = {start, 2, window, band, 3, false, false, 1.0f};
    return list;
}

TEST(Mp3IntensityStereo, AMixedBlockHasOneBandLimitOverAllWindows)
{
    Mp3Header header;
    header.mode = Mp3Header::kModeJointStereo;
    header.modeExtension = 1; // intensity, no mid/side
    const BandList list = MixedBands();
    ASSERT_EQ(list.count, 7);
    // The right channel has values only in the first window of short band 3 (lines 2-3).
    float left[14];
    float right[14] = {};
    std::fill(std::begin(left), std::end(left), 1.0f);
    right[2] = 0.5f;
    AudioFile::detail::Mp3IntensityStereo(header, list, 0, left, right);
    // Band 3 lies at the limit in every window: its other windows keep their lines.
    for (int line = 0; line < 8; ++line)
    {
        EXPECT_EQ(left[line], 1.0f) << line;
        EXPECT_EQ(right[line], line == 2 ? 0.5f : 0.0f) << line;
    }
    // Band 4 lies above it in every window: both channels come from the left one.
    for (int line = 8; line < 14; ++line)
    {
        EXPECT_NE(right[line], 0.0f) << line;
        EXPECT_EQ(left[line], right[line]) << line;
    }
}

} // namespace
