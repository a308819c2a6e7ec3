// Renders of the demos and of a chain of several code components, through the built plug-in in
// the command-line host, at two sample rates, compared sample for sample with fingerprints of
// renders known to be right: a change to how the engine runs its code must not move a bit.

#include "DemoSchematics.h"
#include "DemoSignals.h"
#include "host/WavFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPlugin = VELMORANT_PLUGIN;

// Stages of the chain, each on its first input and output: an oscillator added to the input,
// a smoothing filter, a shaper and a power recomputed every 16 samples.
const std::vector<const char*> kChainCodes = {
    "streamin in; streamout out; float phase = 0;\n"
    "phase = phase + 0.0123; phase = phase - ((phase >= 1) & 1);\n"
    "out = in + sin1(phase);\n",
    "streamin in; streamout out; float y = 0; y = y*0.9 + in*0.1; out = y;\n",
    "streamin in; streamout out; out = min(max(in*3, -1), 1) - 0.2*in*in*in;\n",
    "streamin in; streamout out; float s; hop(16) { s = pow(2, in); } out = in*0.5 + s*0.01;\n",
};
constexpr int32_t kChainLength = 8;

// FNV-1a over the bits of every sample, channel after channel.
uint64_t Fingerprint(const WavData& data)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::vector<float>& channel : data.channels)
        for (float sample : channel)
        {
            uint32_t bits;
            std::memcpy(&bits, &sample, sizeof(bits));
            for (int i = 0; i < 4; ++i)
            {
                hash ^= (bits >> (8 * i)) & 0xFF;
                hash *= 0x100000001B3ull;
            }
        }
    return hash;
}

struct RenderCase
{
    const char* name;
    const char* plugin; // file in the render folder
    std::vector<std::string> options;
    uint64_t fingerprint;
};

class RenderIdentity : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        std::string error;
        ASSERT_TRUE(MakeDemoPlugins(kPlugin, s_folder->Path(), error)) << error;
        ASSERT_TRUE(MakeDemoPlugin(BuildCodeChainSchematic(kChainLength, kChainCodes), kPlugin,
                                   *s_folder / "Chain.so", s_folder->Path(), error))
            << error;
        WavData signal;
        signal.sampleRate = 44100;
        signal.channels.push_back(MakeTestSignal(44100.0, 44100));
        ASSERT_TRUE(WriteWavFile(*s_folder / "signal.wav", signal, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static TempFolder* s_folder;
};

TempFolder* RenderIdentity::s_folder = nullptr;

} // namespace

TEST_F(RenderIdentity, RendersKeepEverySample)
{
    const RenderCase cases[] = {
        {"Tone44100",
         "VelmorantTone.so",
         {"--parameter", "0=0.5", "--parameter", "1=0.5"},
         0x8bb704e7ed32128dull},
        {"Tone48000",
         "VelmorantTone.so",
         {"--rate", "48000", "--parameter", "0=0.8", "--parameter", "1=0.7"},
         0x6d231f20ea412539ull},
        {"SoftClip44100", "VelmorantSoftClip.so", {"--parameter", "0=0.5"}, 0x7083da777317beddull},
        {"SoftClip48000",
         "VelmorantSoftClip.so",
         {"--rate", "48000", "--parameter", "0=0.9"},
         0x23f30617d74232f5ull},
        {"Chain44100", "Chain.so", {}, 0x7cfab3a205c68a25ull},
        {"Chain48000", "Chain.so", {"--rate", "48000"}, 0xc9280ea29ead86edull},
        // Odd block sizes and a stopped transport run the same samples.
        {"Chain48000OddBlocks",
         "Chain.so",
         {"--rate", "48000", "--block", "37"},
         0xc9280ea29ead86edull},
        {"Chain44100Stopped", "Chain.so", {"--stopped", "--block", "1"}, 0x7cfab3a205c68a25ull},
    };
    for (const RenderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string output = *s_folder / (std::string(c.name) + ".wav");
        std::vector<std::string> arguments = {
            *s_folder / c.plugin,     "--seconds", "1",   "--input",
            *s_folder / "signal.wav", "--output",  output};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ProgramRun run = RunProgram(kHost, arguments, {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        WavData rendered;
        std::string error;
        ASSERT_TRUE(ReadWavFile(output, rendered, error)) << error;
        ASSERT_EQ(rendered.channels.size(), 2u);
        // Not silence: the fingerprint would then say little.
        float peak = 0.0f;
        for (float sample : rendered.channels[0])
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.01f);
        EXPECT_EQ(Fingerprint(rendered), c.fingerprint)
            << std::hex << "0x" << Fingerprint(rendered) << "ull";
    }
}
