// Schematics whose host audio inputs reach its host audio outputs, loaded in the plug-in by the
// command-line host: linked straight, the signal comes out unchanged, through the replacing
// and through the accumulating process call; through a code component, as its code computes.

#include "dsp/InstStreamCode.h"
#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "TestWav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainerTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;

constexpr int kDspCodeComponent = 154;

// Root module: two Mono input pins, each linked to a Mono output pin, straight or, with a
// code text, through a code component of that text (first input to first declared output).
std::vector<uint8_t> BuildPassThrough(const std::string& code = {})
{
    CSynth synth;
    auto* root = new CInstCustom(1, synth.m_rootContainer, {10.0f, 10.0f}, nullptr);
    synth.m_rootContainer->m_content->AddComponent(root);
    for (int channel = 0; channel < 2; ++channel)
    {
        float y = 2.0f + 4.0f * float(channel);
        CInst* in = CreateInstById(kMonoInputPin, root, {2.0f, y});
        in->SetLabel(channel == 0 ? "In L" : "In R");
        root->m_content->AddComponent(in);
        CInst* out = CreateInstById(kMonoOutputPin, root, {20.0f, y});
        out->SetLabel(channel == 0 ? "Out L" : "Out R");
        root->m_content->AddComponent(out);
        if (code.empty())
        {
            root->AddLink(in->GetOutput(0), out->GetInput(0));
            continue;
        }
        auto* component =
            static_cast<CInstStreamCode*>(CreateInstById(kDspCodeComponent, root, {10.0f, y}));
        root->m_content->AddComponent(component);
        CMultiLineStateData state;
        state.text = code;
        component->SetData(&state);
        // Output 0 carries the compiled text; the declared outputs follow it.
        root->AddLink(in->GetOutput(0), component->GetInput(0));
        root->AddLink(component->GetOutput(1), out->GetInput(0));
    }
    CSchematicHeader header;
    header.m_formatVersion = CSchematicHeader::kFormatVersion;
    header.m_zoom = 1.0f;
    // As an export writes it: the size of each generated-code buffer.
    header.m_codeBufferSize = GetCodeBufferSize();
    header.m_uniqueId = "VmPt";
    header.m_effectName = "Pass Through";
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    WriteSchematicHeader(ar, header);
    synth.m_imagePool.Save(ar);
    synth.m_readingSchematic = true;
    root->SaveCommon(ar);
    synth.m_readingSchematic = false;
    ar << int32_t(0) << int32_t(0);
    return file.Detach();
}

// A 16-bit stereo WAVE file: a ramp on the left, its negation on the right.
void WriteTestSignal(const std::string& path, uint32_t frames)
{
    WriteStereo16Wav(path, frames, 44100, [](uint32_t i, int channel)
                     {
                         int16_t sample = int16_t((int32_t(i % 200) - 100) * 256);
                         return channel == 0 ? sample : int16_t(-sample);
                     });
}

// Saves the schematic and appends it to a copy of the plug-in; the copy's path.
std::string MakePlugin(const TempFolder& temp, const std::vector<uint8_t>& bytes)
{
    std::string schematic = temp / "pass.vqx";
    std::ofstream(schematic, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string plugin = temp / "PassThrough.so";
    ProgramRun made =
        RunProgram(kContainerTool, {"append", kPlugin, plugin, "--schematic", schematic});
    EXPECT_EQ(made.status, 0) << made.output;
    return plugin;
}

} // namespace

TEST(HostPassThrough, TestSignalPassesUnchangedThroughBothProcessCalls)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp, BuildPassThrough());
    std::string input = temp / "in.wav";
    WriteTestSignal(input, 1000);
    auto expected = ReadFloatWav(input);
    for (bool accumulate : {false, true})
    {
        std::string output = temp / "out.wav";
        std::vector<std::string> args = {plugin, "--input", input, "--output",
                                         output, "--block", "128"};
        if (accumulate)
            args.push_back("--accumulate");
        ProgramRun run = RunProgram(kHost, args, {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u) << accumulate;
        ASSERT_EQ(channels[0].size(), 1000u);
        for (size_t i = 0; i < 1000; ++i)
        {
            float left = float((int32_t(i % 200) - 100) * 256) / 32768.0f;
            ASSERT_EQ(channels[0][i], left) << accumulate << " " << i;
            ASSERT_EQ(channels[1][i], -left) << accumulate << " " << i;
        }
    }
}

TEST(HostPassThrough, CodeComponentBetweenInputAndOutputComputesItsSamples)
{
    TempFolder temp;
    std::string plugin =
        MakePlugin(temp, BuildPassThrough("streamin in; streamout out; out = in*0.5;"));
    std::string input = temp / "in.wav";
    WriteTestSignal(input, 1000);
    std::string output = temp / "out.wav";
    ProgramRun run = RunProgram(kHost, {plugin, "--input", input, "--output", output, "--block", "64"},
                                {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    auto channels = ReadFloatWav(output);
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0].size(), 1000u);
    for (size_t i = 0; i < 1000; ++i)
    {
        float left = float((int32_t(i % 200) - 100) * 256) / 32768.0f;
        ASSERT_EQ(channels[0][i], left * 0.5f) << i;
        ASSERT_EQ(channels[1][i], -left * 0.5f) << i;
    }
}
