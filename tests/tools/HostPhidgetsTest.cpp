// Phidgets components inside the built plug-in, against the fake library: loading triggers
// their connect, the fake's attach reaches the component on the plug-in's GUI thread, and the
// connected output drives one of the board's settings.

#include "SchematicBuilder.h"
#include "graph/InstModuleGui.h"
#include "hardware/phidgets/InstPhidgetsIfKit.h"
#include "hardware/phidgets/InstPhidgetsMotion.h"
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

// The schematic: after loading, the component of the type connects; its connected output
// feeds its input at the index.
std::vector<uint8_t> BuildPhidgetsSchematic(int typeId, int input)
{
    SchematicBuilder schematic("Root");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 30.0f, 2.0f));
    panel->SetPanelArea(false, {0.0f, 0.0f, 80.0f, 60.0f});
    CInst* afterLoad = schematic.Add(kPhidgetsAfterLoad, 2.0f, 2.0f);
    CInst* board = schematic.Add(typeId, 10.0f, 2.0f);
    schematic.Link(afterLoad->GetOutput(0), board->GetInput(CInstPhidgets::kInConnect));
    schematic.Link(board->GetOutput(CInstPhidgets::kOutConnected), board->GetInput(input));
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

struct HostBoardCase
{
    int typeId;
    int input;
    // The fake's devices plugged from the start.
    const char* devices;
    const char* create;
    const char* setting;
};

// The calls of one run: made, opened at load, the setting applied by the link and again as a
// linked input at the attach, closed before the handle goes with the plug-in.
std::vector<std::string> RunBoard(const HostBoardCase& board)
{
    if (!XvfbServer::IsInstalled())
        return {"Xvfb is not installed"};
    XvfbServer server;
    TempFolder temp;
    std::string plugin =
        MakePluginFile(temp, BuildPhidgetsSchematic(board.typeId, board.input), "Phidgets.so");
    std::string log = temp / "phidgets.log";
    ProgramRun run;
    {
        ScopedEnvironmentVariable display("DISPLAY", server.GetDisplayName());
        ScopedDriverLibraryFolder fakes;
        ScopedEnvironmentVariable devices("VELMORANT_FAKE_PHIDGETS_DEVICES", board.devices);
        ScopedEnvironmentVariable calls("VELMORANT_FAKE_PHIDGETS_LOG", log);
        run = RunProgram(kPhidgetsHost, {plugin, "--editor", "1"}, {.withStandardError = true});
    }
    EXPECT_EQ(run.status, 0) << run.output;
    return ReadLines(log);
}

TEST(HostPhidgets, AttachedMotionControllersApplyTheirLinkedSettings)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    const HostBoardCase cases[] = {
        {CInstPhidgetsMotorControl::kTypeId, CInstPhidgetsMotorControl::kInBackEmfSensing,
         "4712:62:MotorControl", "CPhidgetMotorControl_create()",
         "CPhidgetMotorControl_setBackEMFSensingState(0, 1)"},
        {CInstPhidgetsStepper::kTypeId, CInstPhidgetsStepper::kInEngaged, "4713:122:Stepper",
         "CPhidgetStepper_create()", "CPhidgetStepper_setEngaged(0, 1)"},
        {CInstPhidgetsEncoder::kTypeId, CInstPhidgetsEncoder::kInEnabled, "4714:79:Encoder",
         "CPhidgetEncoder_create()", "CPhidgetEncoder_setEnabled(0, 1)"},
    };
    for (const HostBoardCase& board : cases)
    {
        SCOPED_TRACE(board.create);
        EXPECT_THAT(RunBoard(board), ElementsAre(board.create, "CPhidget_close()",
                                                 "CPhidget_open(-1)", board.setting, board.setting,
                                                 "CPhidget_close()", "CPhidget_delete()"));
    }
}

TEST(HostPhidgets, AnAttachedKitSetsItsOutputFromTheConnectedFlag)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    TempFolder temp;
    std::string plugin = MakePluginFile(
        temp,
        BuildPhidgetsSchematic(CInstPhidgets0_0_4::kTypeId, CInstPhidgetsIfKit::kFirstOutputInput),
        "Phidgets.so");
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
