// A Measurement Computing 1208FS inside the built plug-in, against the fake library: while the
// editor shows, the component polls the fake's board on the 10 ms ticker, and the render that
// follows carries its analog value and its status on the two output channels.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "graph/InstModuleGui.h"
#include "hardware/mcdaq/InstMCDAQ.h"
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

const std::string kMcDaqHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";

// Left: analog channel 0 of board 0 times 0.2; right: the status plus 0.25. The panel gives
// the plug-in its editor.
std::vector<uint8_t> BuildMcDaqSchematic()
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 50.0f, 2.0f));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    CInst* board = schematic.Add(CInstMCDAQ1208FS::kTypeId, 10.0f, 2.0f, "Board");
    AddTwoChannelCode(schematic, board->GetOutput(CInstMCDAQ::kOutFirstAnalog),
                      board->GetOutput(CInstMCDAQ::kOutStatus),
                      "streamin volts; streamin status; streamout left; streamout right;\n"
                      "left = volts * 0.2;\n"
                      "right = status + 0.25;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmMc";
    schematic.header.m_effectName = "McDaq";
    return schematic.Save();
}

TEST(HostMcDaq, TheBoardsAnalogInputReachesTheOutputAtEitherRate)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildMcDaqSchematic(), "McDaq.so");
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / ("out" + std::to_string(rate) + ".wav");
        ProgramRun run;
        {
            ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
            ScopedDriverLibraryFolder fakes;
            // Board 0 reads 45056 on channel 0: 3.75 V in the default range of +-10 V.
            ScopedEnvironmentVariable boards("VELMORANT_FAKE_CBW_BOARDS", "0:0=45056");
            // The editor's second gives the ticker its polls before the render.
            run = RunProgram(kMcDaqHost,
                             {plugin, "--editor", "1", "--rate", std::to_string(rate), "--samples",
                              "1024", "--output", output},
                             {.withStandardError = true});
        }
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 0; i < 1024; ++i)
        {
            ASSERT_NEAR(channels[0][i], 0.75f, 1e-6f) << rate << " " << i;
            ASSERT_NEAR(channels[1][i], 0.25f, 1e-6f) << rate << " " << i;
        }
    }
}

} // namespace
