// A Quillbox board inside the built plug-in, over a serial link to a fake board at the far end
// of a pseudo-terminal: loading triggers its connect, the board's messages leave through the
// plug-in's ticks with their end markers, and a reply's input bit, fed back to a digital
// output, comes back as the board's L message.

#include "SchematicBuilder.h"
#include "TextConstant.h"
#include "graph/InstModuleGui.h"
#include "hardware/quillbox/InstQuillbox.h"
#include "support/EnvironmentVariable.h"
#include "support/FakeSerialQuillbox.h"
#include "support/PluginFile.h"
#include "support/PtyPorts.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace
{

const std::string kQuillboxHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";

constexpr int kAfterLoadTypeId = 258;
constexpr int kBoardInConnect = 0;
constexpr int kBoardInSelector = 1;
constexpr int kBoardInFirstDigital = 2;
constexpr int kBoardOutFirstB = 2;

std::vector<uint8_t> BuildQuillboxSchematic()
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 40.0f, 2.0f));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    CInst* afterLoad = schematic.Add(kAfterLoadTypeId, 2.0f, 2.0f);
    CInst* selector = AddTextConstant(schematic, "COM5", 2.0f, 8.0f);
    auto* board = schematic.Add<CInstQuillbox>(20.0f, 2.0f, "Board");
    schematic.Link(afterLoad->GetOutput(0), board->GetInput(kBoardInConnect));
    schematic.Link(selector->GetOutput(0), board->GetInput(kBoardInSelector));
    schematic.Link(board->GetOutput(kBoardOutFirstB), board->GetInput(kBoardInFirstDigital));
    schematic.header.m_uniqueId = "VmQb";
    schematic.header.m_effectName = "Quillbox";
    return schematic.Save();
}

bool Has(const std::vector<std::string>& messages, const std::string& message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

TEST(HostQuillbox, TheBoardTalksOverItsSerialLinkThroughThePlugIn)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    std::optional<ScopedEnvironmentVariable> display(std::in_place, "DISPLAY",
                                                     server.GetDisplayName());
    TempFolder temp;
    PtyPorts ports({5});
    FakeSerialQuillbox fake(ports.Master(0));
    fake.inputs = 0x01;
    std::string plugin = MakePluginFile(temp, BuildQuillboxSchematic(), "Quillbox.so");

    ProgramRun run =
        RunProgram(kQuillboxHost, {plugin, "--editor", "10"}, {.withStandardError = true});
    display.reset();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> messages = fake.Messages();
    ASSERT_GE(messages.size(), 3u) << run.output;
    EXPECT_EQ(messages[0], "2356");
    EXPECT_EQ(messages[1], "2352");
    // The board answered the version with a revision request, and its input bit, fed back,
    // set the first digital output (replacing a mask still queued).
    EXPECT_TRUE(Has(messages, "2348"));
    EXPECT_TRUE(Has(messages, "234C01")) << ::testing::PrintToString(messages);
    EXPECT_FALSE(Has(messages, "234C02"));
}

} // namespace
