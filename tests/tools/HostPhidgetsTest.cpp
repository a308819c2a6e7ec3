// A Phidgets interface kit inside the built plug-in, against the fake library: loading
// triggers its connect, the fake's attach reaches the component on the plug-in's GUI thread,
// and the connected output drives the board's first output.

#include "SchematicBuilder.h"
#include "graph/InstModuleGui.h"
#include "hardware/phidgets/InstPhidgetsIfKit.h"
#include "support/DriverLibraryFolder.h"
#include "support/EnvironmentVariable.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;

const std::string kPhidgetsHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kPhidgetsAfterLoad = 258;

std::vector<uint8_t> BuildPhidgetsSchematic()
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 30.0f, 2.0f));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    CInst* afterLoad = schematic.Add(kPhidgetsAfterLoad, 2.0f, 2.0f);
    auto* kit = schematic.Add<CInstPhidgets0_0_4>(10.0f, 2.0f, "Kit");
    schematic.Link(afterLoad->GetOutput(0), kit->GetInput(CInstPhidgets::kInConnect));
    schematic.Link(kit->GetOutput(CInstPhidgets::kOutConnected),
                   kit->GetInput(CInstPhidgetsIfKit::kFirstOutputInput));
    schematic.header.m_uniqueId = "VmPh";
    schematic.header.m_effectName = "Phidgets";
    return schematic.Save();
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

TEST(HostPhidgets, AnAttachedKitSetsItsOutputFromTheConnectedFlag)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildPhidgetsSchematic(), "Phidgets.so");
    std::string log = temp / "phidgets.log";

    ProgramRun run;
    {
        ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
        ScopedDriverLibraryFolder fakes;
        ScopedEnvironmentVariable devices("VELMORANT_FAKE_PHIDGETS_DEVICES",
                                          "4711:64:InterfaceKit");
        ScopedEnvironmentVariable calls("VELMORANT_FAKE_PHIDGETS_LOG", log);
        run = RunProgram(kPhidgetsHost, {plugin, "--editor", "1"}, {.withStandardError = true});
    }
    ASSERT_EQ(run.status, 0) << run.output;
    // Opened at load; the attach sets output 0 of the board through the link, and re-applies
    // the linked input; the handle is closed before it goes with the plug-in.
    EXPECT_THAT(ReadLines(log),
                ElementsAre("CPhidgetInterfaceKit_create()", "CPhidget_close()",
                            "CPhidget_open(-1)", "CPhidgetInterfaceKit_setOutputState(0, 1)",
                            "CPhidgetInterfaceKit_setOutputState(0, 1)", "CPhidget_close()",
                            "CPhidget_delete()"))
        << run.output;
}

} // namespace
