// Maths components in a schematic appended to the plug-in, rendered by the command-line host:
// their values drive a code component's streams, and the members that depend on the sample
// rate follow the rate the host sets.

#include "SchematicBytes.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllBase.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kContainerTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";
const std::string kPlugin = VELMORANT_PLUGIN;
constexpr int kMonoOutputPin = 9;
constexpr int kPitchToHz = 671;
constexpr int kHzToFreq = 674;
constexpr int kAdd = 1042;
constexpr int kCos = 652;

// The left output: the frequency of pitch 0 (an unlinked Float input) relative to half the
// sample rate, times 100. The right output: cos(0) + that pitch's frequency in Hz, times 0.01.
const char* const kCode = "streamin freq; streamin sum; streamout left; streamout right;\n"
                          "left = freq*100;\n"
                          "right = sum*0.01;\n";

// A link made as the editor makes one: both ends hear of it, so the maths components settle
// their types on it.
void Link(CInstCustom* module, CConnectorOut* output, CConnectorIn* input)
{
    CLink* link = module->AddLink(output, input);
    link->Disconnect(false);
    link->Connect(true);
}

CInst* AddComponent(CInstCustom* module, int typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, module, {x, y});
    module->m_content->AddComponent(component);
    return component;
}

std::vector<uint8_t> BuildSchematic()
{
    CSynth synth;
    auto* root = new CInstCustom(1, synth.m_rootContainer, {10.0f, 10.0f}, nullptr);
    synth.m_rootContainer->m_content->AddComponent(root);
    auto* pitchToHz = static_cast<CInstAllBase*>(AddComponent(root, kPitchToHz, 2, 2));
    pitchToHz->SetInputType(0, kCtFloat);
    CInst* hzToFreq = AddComponent(root, kHzToFreq, 10, 2);
    Link(root, pitchToHz->GetOutput(0), hzToFreq->GetInput(0));
    auto* cosine = static_cast<CInstAllBase*>(AddComponent(root, kCos, 2, 8));
    cosine->SetInputType(0, kCtFloat);
    CInst* sum = AddComponent(root, kAdd, 10, 8);
    Link(root, cosine->GetOutput(0), sum->GetInput(0));
    Link(root, pitchToHz->GetOutput(0), sum->GetInput(1));

    auto* code = static_cast<CInstStreamCode*>(AddComponent(root, kTypeIdDspCode, 20, 2));
    CMultiLineStateData state;
    state.text = kCode;
    code->SetData(&state);
    Link(root, hzToFreq->GetOutput(0), code->GetInput(0));
    Link(root, sum->GetOutput(0), code->GetInput(1));
    // The types as the plug-in will load them.
    EXPECT_EQ(sum->GetOutput(0)->GetType(), kCtFloat);
    EXPECT_EQ(hzToFreq->GetOutput(0)->GetType(), kCtFloat);
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out = AddComponent(root, kMonoOutputPin, 40, 2 + 4.0f * float(channel));
        out->SetLabel(channel == 0 ? "Left" : "Right");
        // Output 0 carries the compiled text; the declared outputs follow it.
        root->AddLink(code->GetOutput(1 + channel), out->GetInput(0));
    }

    return SaveSchematicForPlugin(synth, root, "VmMa", "Maths", true);
}

std::string MakePlugin(const TempFolder& temp)
{
    std::vector<uint8_t> bytes = BuildSchematic();
    std::string schematic = temp / "maths.vqx";
    std::ofstream(schematic, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string plugin = temp / "Maths.so";
    ProgramRun made =
        RunProgram(kContainerTool, {"append", kPlugin, plugin, "--schematic", schematic});
    EXPECT_EQ(made.status, 0) << made.output;
    return plugin;
}

} // namespace

TEST(HostMaths, ValuesReachTheStreamsAndFollowTheSampleRate)
{
    TempFolder temp;
    std::string plugin = MakePlugin(temp);
    // Pitch 0 in Hz, as the members compute it: the power in double, rounded to float.
    const float hz = static_cast<float>(std::pow(2.0, double(-69.0f / 12.0f))) * 440.0f;
    for (int rate : {44100, 48000})
    {
        std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "2048", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        uint32_t writtenRate = 0;
        auto channels = ReadFloatWav(output, &writtenRate);
        EXPECT_EQ(writtenRate, uint32_t(rate));
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 2048u);
        const float left = 2.0f * hz / float(rate) * 100.0f;
        const float right = (1.0f + hz) * 0.01f;
        for (size_t i = 1024; i < 2048; ++i)
        {
            ASSERT_NEAR(channels[0][i], left, 1e-6f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], right, 1e-6f) << rate << " " << i;
        }
    }
}
