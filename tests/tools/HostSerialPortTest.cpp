// The serial port component inside the built plug-in: loading triggers its open, the port
// opens on its connect thread, and opening triggers a send, whose bytes reach the other end
// of a pseudo-terminal while the host keeps the editor open.

#include "SchematicBuilder.h"
#include "graph/InstModuleGui.h"
#include "hardware/InstComPortString.h"
#include "support/EnvironmentVariable.h"
#include "support/PluginFile.h"
#include "support/PtyPorts.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

namespace
{

const std::string kSerialHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";

constexpr int kAfterLoadTypeId = 258;
constexpr int kComPortOpenInput = 5;
constexpr int kComPortSendInput = 9;
constexpr int kComPortOpenOutput = 0;

// The port number input is left unlinked: the component opens port 0 and sends the empty
// text, which is its zero byte.
std::vector<uint8_t> BuildSerialSchematic()
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 30.0f, 2.0f));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    CInst* afterLoad = schematic.Add(kAfterLoadTypeId, 2.0f, 2.0f);
    auto* port = schematic.Add<CInstComPortString>(10.0f, 2.0f, "Port");
    schematic.Link(afterLoad->GetOutput(0), port->GetInput(kComPortOpenInput));
    schematic.Link(port->GetOutput(kComPortOpenOutput), port->GetInput(kComPortSendInput));
    schematic.header.m_uniqueId = "VmSp";
    schematic.header.m_effectName = "Serial Port";
    return schematic.Save();
}

TEST(HostSerialPort, LoadingOpensThePortAndSendsThroughThePlugIn)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    std::optional<ScopedEnvironmentVariable> display(std::in_place, "DISPLAY",
                                                     server.GetDisplayName());
    TempFolder temp;
    PtyPorts ports({0});
    std::string plugin = MakePluginFile(temp, BuildSerialSchematic(), "SerialPort.so");

    // The other end is read while the host runs; the byte ends the wait, so the bound only
    // matters when nothing comes (a loaded machine starts the host slowly).
    std::vector<uint8_t> received;
    std::thread reader([&] { received = ports.Read(0, 1, std::chrono::seconds(30)); });
    ProgramRun run =
        RunProgram(kSerialHost, {plugin, "--editor", "1"}, {.withStandardError = true});
    reader.join();
    display.reset();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(received, std::vector<uint8_t>{0}) << run.output;
}

} // namespace
