// Times the system's MPEG audio decoder: seconds of audio decoded per CPU second for a file,
// with the vector paths and with their scalar twins. The file is read into memory first, so
// that only decoding is timed. Its options are in kTool below (and in --help).

#include "host/CommandLine.h"
#include "media/files/Mp3Decoder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Decodes a file held in memory from start to end, several times per decoder path, and prints the
// fastest pass of each. Run reads the options and the file, selects a path, then calls DecodeAll
// once per round. DecodeAll starts from a fresh decoder state each time and returns the audio
// length together with the CPU time spent.
enum Mp3BenchmarkOption
{
    kRounds,
};

constexpr tools::CommandOption kOptions[] = {
    {kRounds, "--rounds", "N", "decodes of each file per path; the fastest counts (default 5)"},
};

constexpr tools::ToolDescription kTool{
    "velmorant-mp3-benchmark",
    "FILE",
    "Decodes the MPEG audio FILE (layers I to III) from memory with the vector paths and "
    "with the scalar paths, and prints per path the seconds of audio decoded per CPU second.",
    kOptions,
};

// Sums the CPU time of the whole process, so waiting is not counted. Only differences between two
// calls are used.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Decoded
{
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;
};

Decoded DecodeAll(const std::vector<uint8_t>& bytes)
{
    auto state = std::make_unique<AudioFile::Mp3DecoderState>();
    AudioFile::Mp3ResetDecoder(*state);
    std::vector<int16_t> pcm(AudioFile::kMp3MaxOutputValues);
    Decoded decoded;
    // Taken after the state and the output buffer are set up, which keeps their allocation out of
    // the figure.
    double start = CpuSeconds();
    size_t position = 0;
    while (position < bytes.size())
    {
        AudioFile::Mp3FrameInfo info;
        int frames = AudioFile::Mp3DecodeFrame(*state, bytes.data() + position,
                                               int(bytes.size() - position), pcm.data(), info);
        // Without this exit, a call that consumes nothing would repeat forever at the same
        // position.
        if (info.bytes <= 0)
            break;
        // Advances even when no samples came out, so stretches without audio are passed over.
        position += size_t(info.bytes);
        if (frames > 0 && info.sampleRate > 0)
            decoded.audioSeconds += double(frames) / info.sampleRate;
    }
    decoded.cpuSeconds = CpuSeconds() - start;
    return decoded;
}

int Run(const tools::CommandLine& line)
{
    int rounds = 5;
    for (const tools::GivenOption& option : line.GetOptions())
        if (option.Id() == kRounds)
            rounds = int(tools::ParseWholeNumber(option.Name(), option.Value(), 1, 1000));
    const std::string file = line.GetArguments({"FILE"})[0];
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
    {
        std::fprintf(stderr, "velmorant-mp3-benchmark: %s: cannot be read\n", file.c_str());
        return tools::kExitFailed;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
    for (bool vector : {true, false})
    {
        AudioFile::Mp3EnableVectorPaths(vector);
        Decoded best;
        for (int round = 0; round < rounds; ++round)
        {
            Decoded decoded = DecodeAll(bytes);
            // The first round must be taken unconditionally, because best starts at 0 CPU seconds
            // and no round could beat that.
            if (round == 0 || decoded.cpuSeconds < best.cpuSeconds)
                best = decoded;
        }
        // Also catches an empty file, for which the decoding loop never runs.
        if (best.audioSeconds <= 0.0)
        {
            std::fprintf(stderr, "velmorant-mp3-benchmark: %s: no audio\n", file.c_str());
            return tools::kExitFailed;
        }
        std::printf("%s\t%s\t%.3f s audio\t%.6f CPU s\t%.1f audio s per CPU s\n", file.c_str(),
                    vector ? "sse2" : "scalar", best.audioSeconds, best.cpuSeconds,
                    best.audioSeconds / std::max(best.cpuSeconds, 1e-9));
    }
    return tools::kExitDone;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::RunTool(kTool, argc, argv, Run);
}
