// SDK modules with audio streams inside the built plug-in: the schematic names the module, the
// container carries its shared object as an in-memory module entry (as an export does), and the
// command-line host renders at two sample rates. The modules log what code 9 hands them to the
// file VELMORANT_FAKE_SDK_STREAM_LOG names.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "engine/ContainerEntry.h"
#include "engine/ContainerWriter.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "primitives/system/sdk/InstSdk.h"
#include "registry/ConnectorTypes.h"
#include "support/EnvironmentVariable.h"
#include "support/RunProgram.h"
#include "support/SdkStreamLog.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

const std::string kSdkHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kModules = VELMORANT_SDK_STREAM_MODULES;
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The component's stored form naming the module, with its connector types and no state; in
// the building process it stands in for the module until the plug-in binds it.
void LoadModuleData(CInstSdk* sdk, const std::string& name, int inputs, int outputs)
{
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        archive << name << name << uint32_t(inputs);
        for (int i = 0; i < inputs; ++i)
            archive << uint32_t(kCtMono);
        archive << uint32_t(outputs);
        for (int i = 0; i < outputs; ++i)
            archive << uint32_t(kCtMono);
        archive << uint32_t(0) << uint32_t(0); // state, output cells
    }
    platform::MemFile stored(file.Detach());
    platform::Archive archive(stored, platform::Archive::kLoad);
    sdk->Load(archive, 0);
}

// Two host input pins and two output pins around the module: each stream input of the module
// takes an input pin; each output pin plays the module's output of its channel, or, without
// one, its input pin straight.
std::vector<uint8_t> BuildSchematic(const std::string& module, int inputs, int outputs)
{
    SchematicBuilder schematic;
    auto* sdk = schematic.Add<CInstSdk>(10.0f, 2.0f);
    LoadModuleData(sdk, module, inputs, outputs);
    for (int channel = 0; channel < 2; ++channel)
    {
        const float y = 2.0f + 4.0f * float(channel);
        CInst* in = schematic.Add(kMonoInputPin, 2.0f, y, channel == 0 ? "In L" : "In R");
        CInst* out = schematic.Add(kMonoOutputPin, 20.0f, y, channel == 0 ? "Out L" : "Out R");
        if (channel < inputs)
            schematic.Link(in->GetOutput(0), sdk->GetInput(channel));
        schematic.Link(channel < outputs ? sdk->GetOutput(channel) : in->GetOutput(0),
                       out->GetInput(0));
    }
    schematic.header.m_uniqueId = "VmSd";
    schematic.header.m_effectName = "SDK Streams";
    return schematic.Save();
}

// A copy of the plug-in carrying the schematic and the module's shared object.
std::string MakeSdkPlugin(const TempFolder& temp, const std::string& module, int inputs,
                          int outputs)
{
    platform::MemFile schematic(BuildSchematic(module, inputs, outputs));
    platform::MemFile image(ReadFile(kModules + "/" + module + ".vq32"));
    CContainerWriter writer(VELMORANT_PLUGIN, temp.Path());
    writer.AddStream("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, &schematic);
    writer.AddStream(module + ".vq32", kContainerTypeSdkModule, kContainerKindMemory, &image);
    const std::string plugin = temp / (module + ".so");
    EXPECT_EQ(writer.Write(plugin), kContainerWriteDone);
    return plugin;
}

// The input signal at frame i: a ramp on the left, another on the right, as 16-bit samples.
int16_t Signal(uint32_t i, int channel)
{
    const int32_t step = int32_t(i % 250) - 125;
    return int16_t(channel == 0 ? step * 200 : -step * 120);
}
float SignalFloat(uint32_t i, int channel)
{
    return float(Signal(i, channel)) / 32768.0f;
}

struct Render
{
    std::vector<std::vector<float>> output;
    std::vector<SdkStreamCall> calls;
};

Render RenderPlugin(const TempFolder& temp, const std::string& plugin, int rate, int block,
                    uint32_t frames)
{
    const std::string input = temp / "in.wav";
    WriteStereo16Wav(input, frames, uint32_t(rate), Signal);
    const std::string output = temp / "out.wav";
    const std::string log = temp / "calls.bin";
    std::filesystem::remove(log);
    ScopedEnvironmentVariable logPath("VELMORANT_FAKE_SDK_STREAM_LOG", log);
    ProgramRun run =
        RunProgram(kSdkHost,
                   {plugin, "--input", input, "--output", output, "--rate", std::to_string(rate),
                    "--block", std::to_string(block), "--samples", std::to_string(frames)},
                   {.withStandardError = true});
    EXPECT_EQ(run.status, 0) << run.output;
    return {ReadFloatWav(output), ParseSdkStreamCalls(ReadFile(log))};
}

} // namespace

TEST(HostSdkStreams, AModuleWithStreamInputsOnlyGetsEveryBlocksSamples)
{
    TempFolder temp;
    const std::string plugin = MakeSdkPlugin(temp, "SdkStreamIn", 1, 0);
    constexpr int kBlock = 256;
    constexpr uint32_t kFrames = 4 * kBlock;
    for (int rate : {44100, 96000})
    {
        SCOPED_TRACE(rate);
        Render render = RenderPlugin(temp, plugin, rate, kBlock, kFrames);
        ASSERT_EQ(render.calls.size(), size_t(kFrames / kBlock));
        for (size_t block = 0; block < render.calls.size(); ++block)
        {
            const SdkStreamCall& call = render.calls[block];
            EXPECT_EQ(call.count, 4 * kBlock);
            EXPECT_FLOAT_EQ(call.sampleRate, float(rate));
            EXPECT_NE(call.instance, 0);
            ASSERT_EQ(call.inputs.size(), 1u);
            for (uint32_t s = 0; s < uint32_t(kBlock); ++s)
                ASSERT_EQ(call.inputs[0][4 * s], SignalFloat(uint32_t(block) * kBlock + s, 0))
                    << block << " " << s;
        }
        // Nothing downstream pulls the module; the input pins still reach the outputs.
        ASSERT_EQ(render.output.size(), 2u);
        ASSERT_EQ(render.output[0].size(), size_t(kFrames));
        EXPECT_EQ(render.output[1][77], SignalFloat(77, 1));
    }
}

TEST(HostSdkStreams, OutputsAreHeardOneBlockLaterWithTheirChannelsApart)
{
    TempFolder temp;
    const std::string plugin = MakeSdkPlugin(temp, "SdkStreamInOut", 2, 2);
    constexpr int kBlock = 128;
    constexpr uint32_t kFrames = 6 * kBlock;
    for (int rate : {44100, 96000})
    {
        SCOPED_TRACE(rate);
        Render render = RenderPlugin(temp, plugin, rate, kBlock, kFrames);
        ASSERT_EQ(render.calls.size(), size_t(kFrames / kBlock));
        ASSERT_EQ(render.output.size(), 2u);
        ASSERT_EQ(render.output[0].size(), size_t(kFrames));
        for (uint32_t i = 0; i < kFrames; ++i)
            for (int channel = 0; channel < 2; ++channel)
            {
                const float expected = i < kBlock ? 0.0f : SignalFloat(i - kBlock, channel);
                ASSERT_EQ(render.output[size_t(channel)][i], expected) << i << " " << channel;
            }
    }
}

TEST(HostSdkStreams, AModuleWithoutStreamsGetsACountOfZero)
{
    TempFolder temp;
    const std::string plugin = MakeSdkPlugin(temp, "SdkStreamNone", 0, 0);
    for (int rate : {44100, 96000})
    {
        SCOPED_TRACE(rate);
        Render render = RenderPlugin(temp, plugin, rate, 200, 1000);
        ASSERT_EQ(render.calls.size(), 5u);
        for (const SdkStreamCall& call : render.calls)
        {
            EXPECT_EQ(call.count, 0);
            EXPECT_TRUE(call.inputsNull);
            EXPECT_TRUE(call.outputsNull);
            EXPECT_FLOAT_EQ(call.sampleRate, float(rate));
        }
    }
}

TEST(HostSdkStreams, BlocksOver16384SamplesWrapToTheBuffersStart)
{
    TempFolder temp;
    const std::string plugin = MakeSdkPlugin(temp, "SdkStreamIn", 1, 0);
    constexpr int kBlock = 20000;
    for (int rate : {44100, 96000})
    {
        SCOPED_TRACE(rate);
        Render render = RenderPlugin(temp, plugin, rate, kBlock, kBlock);
        ASSERT_EQ(render.calls.size(), 1u);
        const SdkStreamCall& call = render.calls[0];
        EXPECT_EQ(call.count, 4 * kBlock - 65536);
        ASSERT_EQ(call.inputs.size(), 1u);
        for (uint32_t s = 0; s < uint32_t(call.count / 4); ++s)
            ASSERT_EQ(call.inputs[0][4 * s], SignalFloat(16384 + s, 0)) << s;
    }
}
