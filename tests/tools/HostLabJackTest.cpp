// A LabJack U3 component inside the built plug-in, against the fake library: loading triggers
// its connect, its 10 ms poll reads the board's analog inputs on the plug-in's GUI thread, and
// the values reach the audio output through a code component.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "graph/InstModuleGui.h"
#include "hardware/labjack/InstLabJack.h"
#include "support/DriverLibraryFolder.h"
#include "support/EnvironmentVariable.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const std::string kLabJackHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kLabJackAfterLoad = 258;
constexpr int kLabJackInConnect = 0;

// Left: analog line 0 times 0.25; right: analog line 2. The panel gives the plug-in an editor.
std::vector<uint8_t> BuildLabJackSchematic()
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 50.0f, 2.0f));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    CInst* afterLoad = schematic.Add(kLabJackAfterLoad, 2.0f, 2.0f);
    auto* board = schematic.Add<CInstLabJack>(10.0f, 2.0f, "Board");
    schematic.Link(afterLoad->GetOutput(0), board->GetInput(kLabJackInConnect));
    AddTwoChannelCode(schematic, board->GetOutput(CInstLabJack::LineOutput(0)),
                      board->GetOutput(CInstLabJack::LineOutput(2)),
                      "streamin a0; streamin a2; streamout left; streamout right;\n"
                      "left = a0*0.25;\n"
                      "right = a2;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmLj";
    schematic.header.m_effectName = "LabJack";
    return schematic.Save();
}

TEST(HostLabJack, PolledAnalogInputsReachTheAudioOutputAtEitherRate)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildLabJackSchematic(), "LabJack.so");
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run;
        {
            // The editor's time lets the plug-in's GUI thread connect and poll before the render.
            ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
            ScopedDriverLibraryFolder fakes;
            ScopedEnvironmentVariable boards("VELMORANT_FAKE_LABJACK_BOARDS", "1");
            ScopedEnvironmentVariable analog("VELMORANT_FAKE_LABJACK_ANALOG", "0:1.5;2:-0.75");
            run = RunProgram(kLabJackHost,
                             {plugin, "--editor", "0.5", "--rate", std::to_string(rate),
                              "--samples", "1024", "--output", output},
                             {.withStandardError = true});
        }
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 0; i < 1024; ++i)
        {
            ASSERT_NEAR(channels[0][i], 0.375f, 1e-6f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], -0.75f, 1e-6f) << rate << " " << i;
        }
    }
}

} // namespace
