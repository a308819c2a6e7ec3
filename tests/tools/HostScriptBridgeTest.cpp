// The script stream bridges in the plug-in, rendered by the command-line host: a script that
// answers each request with a generated block is heard exactly, a fixed lead later; a script
// that records the frames it receives sees the input samples in order.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "registry/ConnectorTypes.h"
#include "script/component/InstRubyEdit.h"
#include "script/component/ScriptComponentFixture.h"
#include "streams/primitives/InstStreamRubyToMono.h"
#include "streams/primitives/InstStreamToRuby.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{

// Exact float comparison makes a lost, repeated or reordered sample show in both directions. For
// playback, a request travels from the asking component to the script, whose frame goes on to the
// player and the output pin, and the test recomputes the sequence in C++. For recording, the
// script appends each frame to a file that the test reads once the host has exited. Positions
// count frames, not time, so the same expectations hold at both rates.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;
constexpr int kBlock = 64;
// The first block is heard once the lead of 256 samples has passed, less the block itself.
constexpr int kDelay = CInstStreamRubyToMono::kInitialLead - kBlock;

// Sample m of what the generating script sends.
float Generated(int m)
{
    // Ruby floats are doubles, so this computes in double and rounds to float once; float
    // arithmetic could differ in the last bit. Sample 1250 gives 0.25 - 0.5 = -0.25.
    return float(double(m % 1000) / 1000.0 - 0.5);
}

CInstRubyEdit* AddValueScript(SchematicBuilder& schematic, const std::string& code)
{
    auto* script = schematic.Add<CInstRubyEdit>(10.0f, 10.0f, "Script");
    // The callers link to input 0 and output 0, so these connectors have to exist before this
    // function returns.
    ScriptConnectors::SetConnectors(script, {{kCtValue, ""}}, {{kCtValue, ""}});
    script->SetCode(code);
    script->Restart();
    return script;
}

std::vector<uint8_t> BuildGenerator()
{
    SchematicBuilder schematic;
    CInst* asker = schematic.Add(CInstStreamRubyToMono::kRequestTypeId, 2.0f, 10.0f, "Ask");
    CInst* player = schematic.Add(CInstStreamRubyToMono::kTypeId, 30.0f, 10.0f, "Play");
    CInst* out = schematic.Add(kMonoOutputPin, 60.0f, 10.0f, "Out");
    // The value v is the number of samples wanted, and @next keeps the position between events:
    // after a request for 64, the next frame starts at sample 64.
    CInstRubyEdit* script = AddValueScript(schematic, R"(
def event(i, v)
  @next ||= 0
  samples = (0...v).map { |j| ((@next + j) % 1000) / 1000.0 - 0.5 }
  @next += v
  output 0, Frame.new(samples)
end)");
    schematic.Link(asker->GetOutput(0), script->GetInput(0));
    schematic.Link(script->GetOutput(0), player->GetInput(0));
    schematic.Link(player->GetOutput(0), out->GetInput(0));
    schematic.header.m_uniqueId = "VmBg";
    schematic.header.m_effectName = "Script Generator";
    return schematic.Save();
}

std::vector<uint8_t> BuildRecorder(const std::string& recordPath)
{
    SchematicBuilder schematic;
    CInst* in = schematic.Add(kMonoInputPin, 2.0f, 2.0f, "In");
    CInst* recorder = schematic.Add(CInstStreamToRuby::kTypeId, 30.0f, 2.0f, "Record");
    CInst* out = schematic.Add(kMonoOutputPin, 60.0f, 2.0f, "Out");
    // Mode 'ab' adds to the file at each event and 'e*' packs little-endian 32-bit floats. The
    // path lands in a single-quoted Ruby string, so it must hold no quote.
    CInstRubyEdit* script = AddValueScript(schematic, R"(
def event(i, v)
  File.open(')" + recordPath + R"(', 'ab') { |f| f.write(v.to_array.pack('e*')) }
end)");
    schematic.Link(in->GetOutput(0), recorder->GetInput(0));
    schematic.Link(recorder->GetOutput(0), script->GetInput(0));
    schematic.Link(in->GetOutput(0), out->GetInput(0));
    schematic.header.m_uniqueId = "VmBr";
    schematic.header.m_effectName = "Script Recorder";
    return schematic.Save();
}

std::vector<float> ReadFloats(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // The division drops a partial float, so 10 bytes give 2 values; a missing file gives none.
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

} // namespace

TEST(HostScriptBridge, AScriptAnsweringEachRequestIsHeardExactlyAfterTheLead)
{
    TempFolder temp;
    // One plug-in serves both rates, since each run is a new process in which @next starts at 0
    // again.
    std::string plugin = MakePluginFile(temp, BuildGenerator());
    constexpr uint32_t kFrames = 6000;
    for (const char* rate : {"44100", "96000"})
    {
        SCOPED_TRACE(rate);
        std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--samples", std::to_string(kFrames), "--output",
                                     output, "--block", std::to_string(kBlock), "--rate", rate},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_FALSE(channels.empty());
        ASSERT_EQ(channels[0].size(), kFrames);
        for (int t = 0; t < kDelay; ++t)
            ASSERT_EQ(channels[0][size_t(t)], 0.0f) << t;
        // With a delay of 192, frame 192 holds sample 0 and frame 1192 holds sample 1000, where
        // the sequence wraps to -0.5.
        for (int t = kDelay; t < int(kFrames); ++t)
            ASSERT_EQ(channels[0][size_t(t)], Generated(t - kDelay)) << t;
    }
}

TEST(HostScriptBridge, AScriptRecordingFramesSeesTheInputInOrder)
{
    TempFolder temp;
    std::string input = temp / "in.wav";
    constexpr uint32_t kFrames = 3000;
    // Steps of 37 modulo 2000 repeat only after 2000 samples, and the range -16000 to 15984 fits
    // 16 bits. For i = 55, 2035 wraps to 35, giving -965 * 16 = -15440.
    auto inputSample = [](uint32_t i) { return int16_t((int32_t(i * 37 % 2000) - 1000) * 16); };
    WriteStereo16Wav(input, kFrames, 44100, [&](uint32_t i, int) { return inputSample(i); });
    for (const char* rate : {"44100", "96000"})
    {
        SCOPED_TRACE(rate);
        // The script appends to a path written into its code, so each rate needs its own file and
        // its own plug-in.
        std::string recorded = temp / (std::string("frames-") + rate + ".raw");
        std::string plugin = MakePluginFile(temp, BuildRecorder(recorded));
        ProgramRun run = RunProgram(kHost,
                                    {plugin, "--input", input, "--output", temp / "out.wav",
                                     "--block", std::to_string(kBlock), "--rate", rate},
                                    {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<float> frames = ReadFloats(recorded);
        // Every block's frame but perhaps the last, which is sent after the last block.
        ASSERT_GE(frames.size(), kFrames - kBlock);
        // 3000 frames make 46 blocks of 64 and one of 56, so without the last frame there are 2944
        // values.
        ASSERT_LE(frames.size(), kFrames);
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_EQ(frames[i], float(inputSample(uint32_t(i))) / 32768.0f) << i;
    }
}
