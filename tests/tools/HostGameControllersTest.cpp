// The Emacsys board and Wiimote components inside the built plug-in: loading triggers their
// connect, which looks for a board through the HID back end and for a Wiimote through its
// library; on a machine without either both stay disconnected and the plug-in renders on.

#include "SchematicBuilder.h"
#include "TestWav.h"
#include "TwoChannelCode.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/controllers/InstWiimote.h"
#include "hardware/emacsys/InstEmacsys.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

const std::string kControllerHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kAfterLoadTypeId = 258;
constexpr int kBoardConnectedOutput = 0;
constexpr int kWiimoteNumberOutput = 17;

// Left: the board's connected output plus 0.25; right: the Wiimote's number plus 0.5.
std::vector<uint8_t> BuildControllerSchematic()
{
    SchematicBuilder schematic("Root");
    CInst* afterLoad = schematic.Add(kAfterLoadTypeId, 2.0f, 2.0f);
    auto* board = schematic.Add<CInstEmacsys>(10.0f, 2.0f, "Board");
    auto* wiimote = schematic.Add<CInstWiimote>(10.0f, 20.0f, "Wiimote");
    schematic.Link(afterLoad->GetOutput(0), board->GetInput(0));
    schematic.Link(afterLoad->GetOutput(0), wiimote->GetInput(0));
    AddTwoChannelCode(schematic, board->GetOutput(kBoardConnectedOutput),
                      wiimote->GetOutput(kWiimoteNumberOutput),
                      "streamin connected; streamin number; streamout left; streamout right;\n"
                      "left = connected + 0.25;\n"
                      "right = number + 0.5;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmGc";
    schematic.header.m_effectName = "Controllers";
    return schematic.Save();
}

TEST(HostGameControllers, WithoutDevicesTheComponentsStayDisconnectedAtEitherRate)
{
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildControllerSchematic(), "Controllers.so");
    for (int rate : {44100, 96000})
    {
        const std::string output = temp / "out.wav";
        ProgramRun run = RunProgram(
            kControllerHost,
            {plugin, "--rate", std::to_string(rate), "--samples", "1024", "--output", output},
            {.withStandardError = true});
        ASSERT_EQ(run.status, 0) << run.output;
        auto channels = ReadFloatWav(output);
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].size(), 1024u);
        for (size_t i = 512; i < 1024; ++i)
        {
            ASSERT_EQ(channels[0][i], 0.25f) << rate << " " << i;
            ASSERT_EQ(channels[1][i], 0.5f) << rate << " " << i;
        }
    }
}

} // namespace
