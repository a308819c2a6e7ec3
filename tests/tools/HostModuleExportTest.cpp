// A module exported as a 64-bit VST 2 plug-in by the module export itself, from the template
// the build makes, loaded by the command-line host: its pins, programs, parameters, delay and
// sound are the module's.

#include "DemoSchematics.h"
#include "SchematicBuilder.h"
#include "TestWav.h"
#include "dsp/InstStreamCode.h"
#include "engine/InstPresetManager.h"
#include "engine/InstVSTDelayCompensation.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "graph/InstCustom.h"
#include "primitives/gui/InstAllEdit.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Exports a module built in memory to a plug-in file, then checks that file from outside by
// running the host program on it. One run prints the plug-in's description, which is searched for
// the expected lines; two more render a known ramp at different rates, and each output sample is
// compared with the formula in kCode. The fixture points the application folder at the built
// template before the test body starts, which the export depends on.
const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoInputPin = 75;
constexpr int kMonoOutputPin = 9;
constexpr int32_t kDelay = 64;

// The module's sound: the input times 2 x "Gain" on the left, times "Balance" on the right.
const char* const kCode = "streamin in; streamin gain; streamin balance;\n"
                          "streamout left; streamout right;\n"
                          "left = in*gain*2;\n"
                          "right = in*balance;\n";

// Host pins, a code component, a preset manager with two named float presets, and a delay
// compensation fed by an Int edit.
void BuildModule(SchematicBuilder& schematic)
{
    CInst* in = schematic.Add(kMonoInputPin, 2.0f, 2.0f, "In");
    CInst* left = schematic.Add(kMonoOutputPin, 40.0f, 2.0f, "Left");
    CInst* right = schematic.Add(kMonoOutputPin, 40.0f, 6.0f, "Right");
    // Inputs follow the order of the streamin declarations: 0 is in, 1 is gain, 2 is balance.
    // Output 0 carries the compiled text, so left and right are outputs 1 and 2.
    CInst* code = schematic.AddCode(20.0f, 2.0f, "Sound", kCode);
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2.0f, 20.0f, "Presets");
    const std::vector<CInst*> presets =
        AddParameters(schematic, manager, {{"Gain", 0.25f}, {"Balance", 0.75f}});
    schematic.Link(presets[0]->GetOutput(0), code->GetInput(1));
    schematic.Link(presets[1]->GetOutput(0), code->GetInput(2));
    // The edit's value reaches the host as the initial delay, which the test expects to read as
    // 64.
    auto* delay = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kIntTypeId, 50.0f, 2.0f));
    delay->SetDisplayText(std::to_string(kDelay));
    CInst* compensation = schematic.Add(kTypeIdVstDelayCompensation, 56.0f, 2.0f);
    schematic.Link(delay->GetOutput(0), compensation->GetInput(0));
    schematic.Link(in->GetOutput(0), code->GetInput(0));
    schematic.Link(code->GetOutput(1), left->GetInput(0));
    schematic.Link(code->GetOutput(2), right->GetInput(0));
}

// The application folder holds the template the build made beside the plug-in.
class HostModuleExport : public ::testing::Test
{
protected:
    // SetAppFolder returns the folder it replaces; keeping it lets the destructor put it back, so
    // the change doesn't leak into other tests of the same process.
    HostModuleExport()
        : m_previous(SetAppFolder(std::filesystem::path(VELMORANT_PLUGIN).parent_path().string()))
    {
    }
    ~HostModuleExport() override { SetAppFolder(m_previous); }

    std::string m_previous;
};

} // namespace

TEST_F(HostModuleExport, TheHostSeesAndHearsTheExportedModule)
{
    TempFolder temp;
    SchematicBuilder schematic("Exported Module");
    BuildModule(schematic);
    CExportVstSettings settings(true);
    settings.m_pluginName = "Module Export";
    settings.m_vendorName = "Velmorant Tests";
    settings.m_pluginId = "VmMx";
    settings.m_pluginVersion = 7;
    settings.m_exportType = 0;
    settings.m_pluginsFolder = temp.Path();
    settings.m_embedRubyLibs = 0;
    // The suffix goes between the plug-in name and the extension, inside the plug-ins folder set
    // above.
    const std::string plugin = settings.GetExportFileName(" (64)");
    EXPECT_EQ(plugin, temp / "Module Export (64).so");
    ASSERT_TRUE(schematic.Root()->WriteVst2PluginFile(plugin, settings, true));

    ProgramRun run = RunProgram(kHost, {plugin, "--info", "--programs", "--parameters"});
    ASSERT_EQ(run.status, 0) << run.output;
    // A needle ending in a newline pins the whole value, so "inputs: 1" can't match 10 or more;
    // the others leave the rest of the line open. Each is searched on its own, so their order
    // isn't checked.
    for (const char* line :
         {"programs: 1\n", "parameters: 2\n", "inputs: 1\n", "outputs: 2\n", "synth: no\n",
          "unique id: VmMx", "effect name: Module Export\n", "vendor: Velmorant Tests\n",
          "vendor version: 7\n", "initial delay: 64\n", "input 0: In", "output 0: Left",
          "output 1: Right", "parameter 0: name \"Gain\"", "parameter 1: name \"Balance\""})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;

    for (int32_t rate : {44100, 48000})
    {
        const std::string input = temp / "in.wav";
        const std::string output = temp / "out.wav";
        // A ramp repeating every 100 frames, from -50 * 512 = -25600 to 49 * 512 = 25088, which
        // stays within 16 bits. Both channels get the same samples, so it doesn't matter which one
        // feeds the module's single input.
        WriteStereo16Wav(input, 2000, uint32_t(rate),
                         [](uint32_t i, int) { return int16_t((int32_t(i % 100) - 50) * 512); });
        ProgramRun render = RunProgram(
            kHost, {plugin, "--input", input, "--output", output, "--rate", std::to_string(rate)},
            {.withStandardError = true});
        // The output name is reused for the second rate, so a failed render must end the test
        // before the file is read.
        ASSERT_EQ(render.status, 0) << render.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 2000u);
        for (size_t i = 0; i < 2000; ++i)
        {
            // The same ramp as a float: frame 0 is -25600 / 32768 = -0.78125.
            const float in = float((int32_t(i % 100) - 50) * 512) / 32768.0f;
            // Frame i is compared with input frame i, so the reported delay of 64 must not shift
            // the rendered samples. Frame 0 gives -0.390625 on the left and -0.5859375 on the
            // right.
            ASSERT_NEAR(channels[0][i], in * 0.25f * 2.0f, 1e-6f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], in * 0.75f, 1e-6f) << rate << " " << i;
        }
    }
}
