#pragma once
// MPEG audio files for the decoder tests: signals made with sox, encoded with lame or twolame
// and decoded with mpg123 for reference, all at test time. A test skips itself when a tool
// is missing.

#include "media/files/MP3FileReader.h"
#include "media/files/WaveFileReader.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace mp3test
{

inline const std::string kSox = "/usr/bin/sox";
inline const std::string kLame = "/usr/bin/lame";
inline const std::string kTwoLame = "/usr/bin/twolame";
inline const std::string kMpg123 = "/usr/bin/mpg123";

inline bool HaveTool(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

#define MP3_REQUIRE_TOOL(path)                                                                     \
    do                                                                                             \
    {                                                                                              \
        if (!mp3test::HaveTool(path))                                                              \
            GTEST_SKIP() << (path) << " is not installed (scripts/install-deps.sh)";               \
    } while (false)

enum class Signal
{
    kSweep,  // a sweep and a tone per channel, with noise
    kBursts, // noise switched on and off 6 times a second: transients for short blocks
};

// A 16-bit test signal of the given length at -6 dB.
inline std::string MakeSignal(const TempFolder& temp, const std::string& name, int rate,
                              int channels, double seconds = 1.5, Signal signal = Signal::kSweep)
{
    std::string path = temp / name;
    std::vector<std::string> args = {
        "-R", "-n", "-r",    std::to_string(rate),   "-c", std::to_string(channels), "-b",
        "16", path, "synth", std::to_string(seconds)};
    if (signal == Signal::kBursts)
        args.insert(args.end(), {"whitenoise", "synth", "square", "amod", "6"});
    else
    {
        args.insert(args.end(), {"sine", "100-8000"});
        if (channels == 2)
            args.insert(args.end(), {"sine", "660"});
        args.insert(args.end(), {"synth", "whitenoise", "mix"});
    }
    args.insert(args.end(), {"gain", "-6"});
    ProgramRun run = RunProgram(kSox, args, {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    return path;
}

inline std::string Encode(const std::string& tool, std::vector<std::string> args,
                          const std::string& input, const std::string& output)
{
    args.push_back(input);
    args.push_back(output);
    ProgramRun run = RunProgram(tool, args, {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    return output;
}

struct Decoded
{
    std::vector<int> samples; // interleaved, as 16-bit values
    int channels = 0;
    int rate = 0;
};

// The samples of an open reader as 16-bit values.
inline Decoded ReadDecoded(AudioFile::CAbstractAudioFileReader& reader)
{
    Decoded decoded;
    decoded.channels = reader.GetChannels();
    decoded.rate = reader.GetSampleRate();
    SampleBuffer buffer;
    uint32_t count = reader.ReadAll(buffer, UINT32_MAX);
    for (uint32_t i = 0; i < count; ++i)
        decoded.samples.push_back(int(std::lround(buffer[i] * 32768.0f)));
    return decoded;
}

inline Decoded DecodeWithReference(const std::string& mp3, const std::string& wav)
{
    ProgramRun run =
        RunProgram(kMpg123, {"--no-gapless", "-q", "-w", wav, mp3}, {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    AudioFile::CWaveFileReader reader;
    EXPECT_TRUE(reader.Open(wav));
    return ReadDecoded(reader);
}

inline Decoded DecodeWithReader(const std::string& mp3)
{
    AudioFile::CMP3FileReader reader;
    EXPECT_TRUE(reader.Open(mp3));
    return ReadDecoded(reader);
}

struct Comparison
{
    int offset = 0;      // sample frames of ours before the reference's first
    size_t compared = 0; // sample frames compared
    int maxDifference = 0;
};

// Aligns ours to the reference (the offset with the fewest differences over the first 4096
// frames) and compares the overlap.
inline Comparison Compare(const Decoded& ours, const Decoded& reference, int maxOffset = 4608)
{
    Comparison best;
    int channels = std::max(reference.channels, 1);
    long oursFrames = long(ours.samples.size()) / channels;
    long referenceFrames = long(reference.samples.size()) / channels;
    long bestScore = -1;
    for (int offset = -maxOffset; offset <= maxOffset; ++offset)
    {
        long score = 0;
        long n = 0;
        for (long frame = std::max(0L, -long(offset)); frame < referenceFrames && n < 4096;
             ++frame, ++n)
        {
            long at = frame + offset;
            if (at >= oursFrames)
                break;
            for (int c = 0; c < channels; ++c)
                score += std::abs(ours.samples[size_t(at * channels + c)] -
                                  reference.samples[size_t(frame * channels + c)]) > 1;
        }
        if (n >= 1024 && (bestScore < 0 || score < bestScore))
        {
            bestScore = score;
            best.offset = offset;
        }
    }
    for (long frame = std::max(0L, -long(best.offset)); frame < referenceFrames; ++frame)
    {
        long at = frame + best.offset;
        if (at >= oursFrames)
            break;
        for (int c = 0; c < channels; ++c)
            best.maxDifference = std::max(
                best.maxDifference, std::abs(ours.samples[size_t(at * channels + c)] -
                                             reference.samples[size_t(frame * channels + c)]));
        ++best.compared;
    }
    return best;
}

} // namespace mp3test
