// A script component saved with the state its script made, loaded in the plug-in by the
// command-line host: the restored state sets the gain of a code component, which scales the
// test signal.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorOut.h"
#include "registry/ConnectorTypes.h"
#include "script/ScriptConversion.h"
#include "script/ScriptTestSupport.h"
#include "script/component/InstRubyEdit.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;

// The script keeps its gain in its saved state and, when loaded, sends twice that.
constexpr const char* kScript = R"(
def saveState
  @gain
end
def loadState(v)
  @gain = v
  output 0, v * 2
end)";

std::vector<uint8_t> BuildScriptGain(float savedGain)
{
    SchematicBuilder schematic;
    CInst* in = schematic.Add(kMonoInputPin, 2.0f, 2.0f, "In");
    CInst* out = schematic.Add(kMonoOutputPin, 60.0f, 2.0f, "Out");
    CInst* code = schematic.AddCode(40.0f, 2.0f, "Gain",
                                    "streamin in; streamin gain; streamout out; out = in*gain;");
    auto* script = schematic.Add<CInstRubyEdit>(10.0f, 10.0f, "Script");
    auto* output = new CConnectorOut(script, 0, 22, 1);
    output->SetType(kCtFloat);
    script->m_outputs.push_back(output);
    script->OnInsertOutput(0);
    script->SetCode(kScript);
    script->Restart();
    RunOnInterpreter(
        [&] {
            InstanceEvalScriptText(script->GetScriptObject(),
                                   "@gain = " + std::to_string(savedGain));
        },
        script);
    schematic.Link(in->GetOutput(0), code->GetInput(0));
    schematic.Link(script->GetOutput(0), code->GetInput(1));
    schematic.Link(code->GetOutput(1), out->GetInput(0));
    schematic.header.m_uniqueId = "VmRb";
    schematic.header.m_effectName = "Script Gain";
    return schematic.Save();
}

} // namespace

TEST(HostScript, TheRestoredStateOfAScriptScalesTheSignal)
{
    TempFolder temp;
    std::string input = temp / "in.wav";
    constexpr uint32_t kFrames = 4000;
    WriteStereo16Wav(input, kFrames, 44100,
                     [](uint32_t i, int) { return int16_t((int32_t(i % 100) - 50) * 256); });
    struct Case
    {
        float savedGain;
        const char* rate;
    } cases[] = {{0.25f, "44100"}, {0.125f, "96000"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        std::string plugin = MakePluginFile(temp, BuildScriptGain(c.savedGain));
        std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(
            kHost,
            {plugin, "--input", input, "--output", output, "--block", "64", "--rate", c.rate},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_FALSE(channels.empty());
        ASSERT_EQ(channels[0].size(), kFrames);
        // After the first blocks, every sample is the input times twice the saved gain.
        for (size_t i = 1000; i < kFrames; ++i)
        {
            float in = float((int32_t(i % 100) - 50) * 256) / 32768.0f;
            ASSERT_FLOAT_EQ(channels[0][i], in * 2 * c.savedGain) << i;
        }
    }
}
