// The SDK module host component's audio streams, with modules built in the test tree: the
// transfer routine compiled into the host output's code, code 9 after every block with the
// input buffers, outputs played one block later, the counter wrapping after 16,384 samples,
// and a module without streams.

#include "primitives/system/sdk/InstSdk.h"

#include "engine/Synth.h"
#include "hardware/SdkModuleRegistry.h"
#include "platform/sys/SharedLibrary.h"
#include "registry/ConnectorTypes.h"
#include "streams/StreamBench.h"
#include "support/SdkStreamLog.h"

#include <gtest/gtest.h>

namespace
{

const std::string kModules = VELMORANT_SDK_STREAM_MODULES;

// The lanes of the source at sample s of the test.
std::array<float, 4> Lanes(int32_t sample, float sign)
{
    // Sample 0 with sign 1 gives {1, 1.25, -1, 0.5}. Counting from sample + 1 keeps the first
    // sample from looking like silence, and the values used here are exact in a float, so the
    // tests can compare them with plain equality.
    const float base = sign * float(sample + 1);
    return {base, base + 0.25f, -base, 0.5f};
}

// The calls have a fixed order: AddModule, Compile on the bench, RenderBlock, then TakeCalls. The
// records pointer stays null until a test has looked it up in the module's library, so TakeCalls
// must not come earlier. The rendered counter and the outputs run on across blocks and are not
// reset within a test.
class SdkStreamTest : public ::testing::Test
{
protected:
    ~SdkStreamTest() override
    {
        // The destructor's body runs before the members are destroyed, so these handles are given
        // back while the bench and its components still exist.
        for (platform::LibraryHandle library : libraries)
            platform::FreeSharedLibrary(library);
    }

    // A component bound to the module with a live instance; each stream input fed by a source.
    CInstSdk* AddModule(const std::string& name)
    {
        const std::string path = kModules + "/" + name;
        CSdkModule* module = CSdkModuleRegistry::GetInstance().GetModule(path);
        EXPECT_NE(module, nullptr) << path;
        auto* sdk = bench.Add<CInstSdk>(CInstSdk::kTypeId);
        sdk->SetModule(module);
        EXPECT_TRUE(sdk->CreateInstance(nullptr, 0));
        // The inputs are counted after SetModule because they depend on the bound module. Sources
        // are stored in input order, which RenderBlock uses to pick each one's sign.
        for (size_t i = 0; i < sdk->m_inputs.size(); ++i)
        {
            sources.push_back(bench.AddSource(kCtMono));
            bench.Link(sources.back(), 0, sdk, int(i));
        }
        // The registry takes the path without an extension, the loader with it. The log is read
        // through this handle, so it has to name the same loaded image that the component calls.
        libraries.push_back(platform::LoadSharedLibrary(path + ".vq32"));
        records = reinterpret_cast<size_t (*)(uint8_t*, size_t)>(
            platform::FindLibrarySymbol(libraries.back(), "SdkStreamRecords"));
        // Drops what the log already holds, so that a test counts just the calls of its own
        // blocks.
        TakeCalls();
        return sdk;
    }
    std::vector<SdkStreamCall> TakeCalls()
    {
        // The first call, with a null buffer, returns the size needed and the second fills the
        // buffer. The tests expect one record after each block, so they rely on the filling call
        // to empty the log as well.
        std::vector<uint8_t> bytes(records(nullptr, 0));
        records(bytes.data(), bytes.size());
        return ParseSdkStreamCalls(bytes);
    }
    // One block: the sources take their lanes sample by sample, the watched outputs are kept,
    // then the engine's end points hear of the block.
    void RenderBlock(int32_t samples, CInst* watched = nullptr)
    {
        for (int32_t i = 0; i < samples; ++i, ++rendered)
        {
            // Input 0 gets positive lanes and later inputs negated ones, so swapped channels show
            // up as a wrong sign.
            for (size_t s = 0; s < sources.size(); ++s)
                bench.Set(sources[s], Lanes(rendered, s == 0 ? 1.0f : -1.0f));
            // Runs a single sample at a time, since the sources need new values before each one
            // and the watched outputs must be read after it.
            bench.Run(1);
            if (watched != nullptr)
                for (size_t o = 0; o < watched->m_outputs.size(); ++o)
                    outputs[o].push_back(bench.Lanes<float>(watched, int(o)));
        }
        // Must follow the samples: the module is called from this notification, once per block,
        // with what the transfer routine gathered.
        bench.GetEngine().NotifyStreamEndPointsBlockEnd(samples);
    }

    StreamBench bench;
    std::vector<StreamBenchSource*> sources;
    std::vector<platform::LibraryHandle> libraries;
    size_t (*records)(uint8_t*, size_t) = nullptr;
    int32_t rendered = 0;
    std::vector<std::array<float, 4>> outputs[2];
};

} // namespace

TEST(SdkStreamCode, TheTransferRoutineStepsPointerListsBy8AndOffsetListsBy4)
{
    const std::string& text = CInstSdk::GetCodeText();
    const size_t section = text.find("x86_64;");
    ASSERT_NE(section, std::string::npos);
    const std::string stored = text.substr(0, section);
    const std::string native = text.substr(section);
    // The part before the section marker steps its pointer list by 4 bytes; the x86_64 part needs
    // 8 for each pointer, while its list of 32-bit offsets still moves by 4.
    EXPECT_NE(stored.find("add rdx,4;"), std::string::npos);
    EXPECT_EQ(native.find("add rdx,4;"), std::string::npos);
    EXPECT_NE(native.find("add rdx,8;"), std::string::npos);
    EXPECT_NE(native.find("add rcx,4;"), std::string::npos);
    // The counter is in floats, four per sample. 16,384 samples make 65,536 floats, and the last
    // one starts at 65,532, so this mask wraps the counter and keeps it a multiple of four.
    EXPECT_NE(native.find("and ebx,65532;"), std::string::npos);
}

TEST_F(SdkStreamTest, AModuleWithStreamInputsOnlyGetsEveryBlocksSamples)
{
    CInstSdk* sdk = AddModule("SdkStreamIn");
    bench.Compile();
    int32_t first = 0;
    // Two different lengths show that the count follows the block: 256 floats, then 1,200. The
    // second block's source values start at sample 64.
    for (int32_t samples : {64, 300})
    {
        RenderBlock(samples);
        std::vector<SdkStreamCall> calls = TakeCalls();
        ASSERT_EQ(calls.size(), 1u) << samples;
        const SdkStreamCall& call = calls[0];
        EXPECT_EQ(call.count, 4 * samples);
        EXPECT_EQ(call.instance, int32_t(sdk->GetProcessRecord().instance));
        EXPECT_NE(call.instance, 0);
        EXPECT_FLOAT_EQ(call.sampleRate, bench.GetEngine().GetSampleRate());
        EXPECT_FALSE(call.inputsNull);
        EXPECT_TRUE(call.outputsNull);
        ASSERT_EQ(call.inputs.size(), 1u);
        for (int32_t s = 0; s < samples; ++s)
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ(call.inputs[0][size_t(4 * s + lane)], Lanes(first + s, 1.0f)[lane])
                    << samples << " " << s;
        first += samples;
        // The counter must be back at zero once the module has been called, or the next block
        // would be written behind this one.
        EXPECT_EQ(sdk->GetProcessRecord().count, 0);
    }
}

TEST_F(SdkStreamTest, OutputsPlayTheModulesBlockOneBlockLaterOnTheirOwnChannels)
{
    CInstSdk* sdk = AddModule("SdkStreamInOut");
    bench.Watch(sdk, 0);
    bench.Watch(sdk, 1);
    bench.Compile();
    constexpr int32_t kBlock = 100;
    for (int block = 0; block < 3; ++block)
        RenderBlock(kBlock, sdk);
    std::vector<SdkStreamCall> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 3u);
    ASSERT_EQ(calls[0].inputs.size(), 2u);
    for (int32_t s = 0; s < 3 * kBlock; ++s)
        for (int channel = 0; channel < 2; ++channel)
        {
            // The first 100 samples are silent; sample 100 then plays what went in at sample 0.
            // The module hands its inputs through unchanged, so the expected values are the
            // source's own. The third block reaches the module but is not played within this test.
            const std::array<float, 4> expected =
                s < kBlock ? std::array<float, 4>{}
                           : Lanes(s - kBlock, channel == 0 ? 1.0f : -1.0f);
            ASSERT_EQ(outputs[channel][size_t(s)], expected) << s << " " << channel;
        }
}

TEST_F(SdkStreamTest, AModuleWithoutStreamsGetsACountOfZeroAndNoBuffers)
{
    AddModule("SdkStreamNone");
    bench.Compile();
    for (int block = 0; block < 2; ++block)
    {
        RenderBlock(50);
        std::vector<SdkStreamCall> calls = TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].count, 0);
        EXPECT_TRUE(calls[0].inputsNull);
        EXPECT_TRUE(calls[0].outputsNull);
    }
}

TEST_F(SdkStreamTest, ABoundModuleWithoutAnInstanceGetsHandleZeroCountZeroAndNoBuffers)
{
    const std::string path = kModules + "/SdkStreamIn";
    CSdkModule* module = CSdkModuleRegistry::GetInstance().GetModule(path);
    ASSERT_NE(module, nullptr);
    auto* sdk = bench.Add<CInstSdk>(CInstSdk::kTypeId);
    // The same steps as AddModule, but without CreateInstance. The input is linked, so a count of
    // zero comes from the absent instance and not from an unconnected stream.
    sdk->SetModule(module);
    sources.push_back(bench.AddSource(kCtMono));
    bench.Link(sources.back(), 0, sdk, 0);
    libraries.push_back(platform::LoadSharedLibrary(path + ".vq32"));
    records = reinterpret_cast<size_t (*)(uint8_t*, size_t)>(
        platform::FindLibrarySymbol(libraries.back(), "SdkStreamRecords"));
    TakeCalls();
    bench.Compile();
    for (int block = 0; block < 2; ++block)
    {
        RenderBlock(50);
        std::vector<SdkStreamCall> calls = TakeCalls();
        ASSERT_EQ(calls.size(), 1u) << block;
        EXPECT_EQ(calls[0].instance, 0);
        EXPECT_EQ(calls[0].count, 0);
        EXPECT_TRUE(calls[0].inputsNull);
        EXPECT_TRUE(calls[0].outputsNull);
    }
}

TEST_F(SdkStreamTest, AFreedInstanceLeavesTheModuleHandleZero)
{
    CInstSdk* sdk = AddModule("SdkStreamIn");
    bench.Compile();
    RenderBlock(20);
    ASSERT_NE(TakeCalls().at(0).instance, 0);
    // The graph is not compiled again, so the running code has to pick up the cleared handle by
    // itself at the next block.
    sdk->FreeInstance();
    RenderBlock(20);
    std::vector<SdkStreamCall> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].instance, 0);
}

TEST_F(SdkStreamTest, ABlockOver16384SamplesWrapsToTheStartOfTheBuffers)
{
    AddModule("SdkStreamIn");
    bench.Compile();
    constexpr int32_t kSamples = 16384 + 100;
    RenderBlock(kSamples);
    std::vector<SdkStreamCall> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    // 16,484 samples are 65,936 floats; less the 65,536 of a full buffer, 400 remain. The last 100
    // samples have overwritten the start, so the module sees those and not the 16,384 before them.
    EXPECT_EQ(calls[0].count, 400);
    ASSERT_EQ(calls[0].inputs.size(), 1u);
    for (int32_t s = 0; s < 100; ++s)
        ASSERT_EQ(calls[0].inputs[0][size_t(4 * s)], Lanes(16384 + s, 1.0f)[0]) << s;
}
