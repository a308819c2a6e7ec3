// Schematics whose host audio inputs reach its host audio outputs, loaded in the plug-in by the
// command-line host: linked straight, the signal comes out unchanged, through the replacing
// and through the accumulating process call; through a code component, as its code computes.

#include "SchematicBytes.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "engine/CodeBuffer.h"
#include "engine/InstPresetFloatArray.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainerTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;

constexpr int kDspCodeComponent = 154;

struct PassThrough
{
    // With a text, a code component of it sits between each input and output pin.
    std::string code = {};
    // With values, a float-array preset holding them feeds the code's second input.
    std::vector<float> array = {};
    // A module panel gives the root module a front panel.
    bool frontPanel = false;
};

// Root module: two Mono input pins, each linked to a Mono output pin, straight or through a
// code component (first input to first declared output).
std::vector<uint8_t> BuildPassThrough(const PassThrough& options = {})
{
    const std::string& code = options.code;
    const std::vector<float>& array = options.array;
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
        if (array.empty())
            continue;
        auto* preset = static_cast<CInstPresetFloatArray*>(
            CreateInstById(CInstPresetFloatArray::kTypeId, root, {4.0f, y + 2.0f}));
        root->m_content->AddComponent(preset);
        preset->m_values = {array};
        preset->m_value = array;
        root->AddLink(preset->GetOutput(0), component->GetInput(1));
    }
    if (options.frontPanel)
        root->m_content->AddComponent(CreateInstById(kTypeIdModuleGuiPanel, root, {2.0f, 12.0f}));
    return SaveSchematicForPlugin(synth, root, "VmPt", "Pass Through", false);
}

// A 16-bit stereo WAVE file: a ramp on the left, its negation on the right.
void WriteTestSignal(const std::string& path, uint32_t frames)
{
    WriteStereo16Wav(path, frames, 44100,
                     [](uint32_t i, int channel)
                     {
                         int16_t sample = int16_t((int32_t(i % 200) - 100) * 256);
                         return channel == 0 ? sample : int16_t(-sample);
                     });
}

// Both channels of the output file hold what the function makes of the test signal's samples.
void ExpectEachChannel(const std::string& output, size_t frames,
                       const std::function<float(float)>& expected)
{
    auto channels = ReadFloatWav(output);
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0].size(), frames);
    for (size_t i = 0; i < frames; ++i)
    {
        float left = float((int32_t(i % 200) - 100) * 256) / 32768.0f;
        ASSERT_EQ(channels[0][i], expected(left)) << i;
        ASSERT_EQ(channels[1][i], expected(-left)) << i;
    }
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
        MakePlugin(temp, BuildPassThrough({.code = "streamin in; streamout out; out = in*0.5;"}));
    std::string input = temp / "in.wav";
    WriteTestSignal(input, 1000);
    std::string output = temp / "out.wav";
    ProgramRun run =
        RunProgram(kHost, {plugin, "--input", input, "--output", output, "--block", "64"},
                   {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectEachChannel(output, 1000, [](float in) { return in * 0.5f; });
}

// A code component's array input fed by a link reads the values its source holds.
TEST(HostPassThrough, CodeComponentArrayInputReadsItsLinkedSource)
{
    TempFolder temp;
    std::string plugin = MakePlugin(
        temp,
        BuildPassThrough({.code = "streamin in; floatarrayin a[4]; streamout out; out = in + a[2];",
                          .array = {0.125f, -0.25f, 0.375f, 0.5f}}));
    std::string input = temp / "in.wav";
    WriteTestSignal(input, 300);
    for (const char* rate : {"44100", "96000"})
    {
        std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(
            kHost, {plugin, "--input", input, "--output", output, "--block", "64", "--rate", rate},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        SCOPED_TRACE(rate);
        ExpectEachChannel(output, 300, [](float in) { return in + 0.375f; });
    }
}

// The plug-in offers an editor exactly when its root module has a front panel.
TEST(HostPassThrough, EditorOnlyWithAFrontPanel)
{
    TempFolder temp;
    for (bool frontPanel : {false, true})
    {
        std::string plugin = MakePlugin(temp, BuildPassThrough({.frontPanel = frontPanel}));
        ProgramRun run = RunProgram(kHost, {plugin, "--info"}, {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(frontPanel ? "editor: yes" : "editor: no"), std::string::npos)
            << run.output;
    }
}

// A host may call exit while its audio thread still runs generated code: the code, the library
// code, the wave tables and the fault guard outlive the exit handlers.
TEST(HostPassThrough, ExitWhileTheAudioThreadProcessesNeverDiesOfASignal)
{
    TempFolder temp;
    std::string plugin = MakePlugin(
        temp,
        BuildPassThrough({.code = "streamin in; streamout out; out = sin1(in)*0.5 + in*0.25;"}));
    for (int run = 0; run < 200; ++run)
    {
        ProgramRun exited =
            RunProgram(VELMORANT_EXIT_UNDER_AUDIO_HOST, {plugin}, {.withStandardError = true});
        ASSERT_EQ(exited.status, 0) << "run " << run << ": " << exited.output;
    }
}
