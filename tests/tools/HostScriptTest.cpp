// A script component saved with the state its script made, loaded in the plug-in by the
// command-line host: the restored state sets the gain of a code component, which scales the
// test signal.

#include "ScriptGainSchematic.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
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
    CInstRubyEdit* script = AddScriptGain(schematic);
    script->SetCode(kScript);
    script->Restart();
    RunOnInterpreter(
        [&] {
            InstanceEvalScriptText(script->GetScriptObject(),
                                   "@gain = " + std::to_string(savedGain));
        },
        script);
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
