// The plug-in's editor in the command-line host on a virtual X server: the host's window holds
// the editor's window at the editor's size, and closing and unloading leave no window and no
// thread of the plug-in behind; its picture is what the window renders offscreen, and input
// injected through the server reaches the front panel's controls.

#include "SchematicBuilder.h"
#include "fixtures/PanelTestControl.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "platform/draw/Bitmap.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "registry/FactoryTable.h"
#include "support/EditorPictures.h"
#include "support/PixelDistance.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/ThreadReport.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";

constexpr int kMonoOutputPin = 9;

// A schematic whose root module shows a front panel of the given size, at zoom 1.
std::vector<uint8_t> BuildPanelSchematic(float width, float height, uint32_t background = 0)
{
    SchematicBuilder schematic("Root");
    if (background != 0)
        schematic.Add<CInstBackgroundColor>(2.0f, 8.0f)->m_colour = platform::Color(background);
    schematic.Add(kMonoOutputPin, 2.0f, 2.0f, "Out");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 10.0f, 2.0f));
    panel->SetPanelArea(false, {0.0f, 0.0f, width, height});
    schematic.header.m_uniqueId = "VmEd";
    schematic.header.m_effectName = "Editor";
    return schematic.Save();
}

std::string MakePanelPlugin(const TempFolder& temp)
{
    return MakePluginFile(temp, BuildPanelSchematic(160.0f, 120.0f), "Panel.so");
}

TEST(HostEditor, EditorIsMappedInTheHostsWindowAtItsSizeAndLeavesNothingBehind)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    ScopedDisplay display(server.GetDisplayName());
    TempFolder temp;
    std::string plugin = MakePanelPlugin(temp);
    std::string shot = temp / "editor.png";
    ProgramRun run = RunProgram(
        kHost, {plugin, "--info", "--editor", "0.3", "--screenshot", shot, "--report-threads"},
        {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line :
         {"editor: yes\n", "editor size: 160x120\n", "editor window: 160x120 shown\n",
          "editor windows after close: 0\n", "plug-in windows after unload: 0\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_TRUE(OnlyTheHostAndTheInterpreterAreLeft(run.output)) << run.output;
    // The PNG's header holds its width and height.
    std::ifstream file(shot, std::ios::binary);
    ASSERT_TRUE(file.good()) << run.output;
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    EXPECT_EQ((header[18] << 8) | header[19], 160);
    EXPECT_EQ((header[22] << 8) | header[23], 120);
}

// The window paints the panel on the root module's background colour through the X server:
// every pixel of the screenshot is the colour that the window renders offscreen for an empty
// panel.
TEST(HostEditor, ScreenshotShowsThePanelOnTheBackgroundColour)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    ScopedDisplay display(server.GetDisplayName());
    TempFolder temp;
    constexpr uint32_t kBackground = 0xFF2080C0;
    std::string plugin =
        MakePluginFile(temp, BuildPanelSchematic(160.0f, 120.0f, kBackground), "Colour.so");
    std::string shot = temp / "colour.png";
    ProgramRun run = RunProgram(kHost, {plugin, "--editor", "0.3", "--screenshot", shot},
                                {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    std::unique_ptr<platform::Bitmap> picture = ReadPng(shot);
    ASSERT_NE(picture, nullptr) << run.output;
    ASSERT_EQ(picture->GetWidth(), 160);
    ASSERT_EQ(picture->GetHeight(), 120);
    int differing = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x)
            differing += (picture->GetPixel(x, y) | 0xFF000000u) != kBackground;
    EXPECT_EQ(differing, 0);
}

// The panel test control replaces the rectangle mouse area in this process while it lives, as
// it does in the test plug-in.
class ScopedPanelTestControl
{
public:
    ScopedPanelTestControl()
        : m_old(ReplaceFactoryForTests(kPanelTestControlTypeId, &MakePanelTestControl))
    {
    }
    ~ScopedPanelTestControl() { ReplaceFactoryForTests(kPanelTestControlTypeId, m_old); }

private:
    InstFactory m_old;
};

constexpr uint32_t kPanelBackground = 0xFF406080;
constexpr int32_t kPanelWidth = 160;
constexpr int32_t kPanelHeight = 120;

// A root module whose front panel shows the test control on a background colour.
struct ControlPanel
{
    ControlPanel()
    {
        schematic.Add<CInstBackgroundColor>(2.0f, 8.0f)->m_colour =
            platform::Color(kPanelBackground);
        schematic.Add(kMonoOutputPin, 2.0f, 2.0f, "Out");
        auto* panel =
            static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 10.0f, 2.0f));
        panel->SetPanelArea(false, {0.0f, 0.0f, float(kPanelWidth), float(kPanelHeight)});
        CInst* control = schematic.Add(kPanelTestControlTypeId, 20.0f, 2.0f);
        schematic.Link(panel->GetOutput(0), control->GetInput(0));
        schematic.header.m_uniqueId = "VmCt";
        schematic.header.m_effectName = "Control";
    }

    ScopedPanelTestControl factory;
    SchematicBuilder schematic{"Root"};
};

class HostEditorOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XvfbServer::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        server = std::make_unique<XvfbServer>();
        ASSERT_FALSE(server->GetDisplayName().empty()) << "Xvfb did not start";
        display = std::make_unique<ScopedDisplay>(server->GetDisplayName());
    }
    // Opens the test plug-in made of the panel in the host's editor with the events, and
    // takes the screenshot.
    ProgramRun RunEditor(ControlPanel& panel, const std::vector<std::string>& events,
                         const std::string& editorSeconds = "1")
    {
        const std::string plugin =
            MakePluginFile(temp, panel.schematic.Save(), "Control.so", VELMORANT_POLY_TEST_PLUGIN);
        std::vector<std::string> arguments{plugin, "--editor", editorSeconds, "--screenshot", shot};
        for (const std::string& event : events)
        {
            arguments.push_back("--editor-event");
            arguments.push_back(event);
        }
        return RunProgram(kHost, arguments, {.withStandardError = true});
    }

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ScopedDisplay> display;
    TempFolder temp;
    std::string shot = temp / "editor.png";
};

// The editor's picture through the X server is the picture the schematic window renders
// offscreen of the same module in the plug-in's run mode, within a small tolerance.
TEST_F(HostEditorOnServer, ScreenshotOfAPanelWithAControlMatchesTheOffscreenPicture)
{
    ControlPanel panel;
    ProgramRun run = RunEditor(panel, {}, "0.3");
    ASSERT_EQ(run.status, 0) << run.output;
    std::unique_ptr<platform::Bitmap> onServer = ReadPng(shot);
    ASSERT_NE(onServer, nullptr) << run.output;
    ASSERT_EQ(onServer->GetWidth(), kPanelWidth);
    ASSERT_EQ(onServer->GetHeight(), kPanelHeight);

    // The same module in a window of this process, offscreen, as the plug-in shows it.
    std::unique_ptr<platform::Bitmap> offscreen = RenderPanelOffscreen(
        panel.schematic, panel.schematic.header.m_zoom, kPanelWidth, kPanelHeight);
    ASSERT_NE(offscreen, nullptr);
    int32_t differing = 0;
    for (int32_t y = 0; y < kPanelHeight; ++y)
        for (int32_t x = 0; x < kPanelWidth; ++x)
            differing += testsupport::ChannelDistance(onServer->GetPixel(x, y),
                                                      offscreen->GetPixel(x, y)) > 2;
    EXPECT_EQ(differing, 0);
    // The picture shows the control on the background.
    EXPECT_EQ(offscreen->GetPixel(5, 5) | 0xFF000000u, kPanelBackground);
    EXPECT_EQ(offscreen->GetPixel(40, 40) | 0xFF000000u, CPanelTestControl::kIdleColour);
}

// A click injected through the server on the control arrives as a press, the moves while the
// mouse is held and the release, and the control paints itself pressed; a key reaches the
// engine's keyboard listeners and the wheel reaches the control under the pointer.
TEST_F(HostEditorOnServer, ClickKeyAndWheelThroughTheServerReachThePanelControl)
{
    ControlPanel panel;
    ProgramRun run = RunEditor(panel,
                               {"move 30 30", "press", "move 45 40", "move 60 50", "release",
                                "key a", "move 70 55", "wheel up"},
                               "6");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected{
        "control: press 30,30\n",
        "control: captured move 45,40\n",
        "control: captured move 60,50\n",
        "control: capture ended 60,50\n",
        "control: release 60,50\n",
        "control: key 65\n",
        "control: wheel 1\n",
    };
    size_t from = 0;
    for (const std::string& line : expected)
    {
        const size_t found = run.output.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        from = found + line.size();
    }
    std::unique_ptr<platform::Bitmap> picture = ReadPng(shot);
    ASSERT_NE(picture, nullptr) << run.output;
    EXPECT_EQ(picture->GetPixel(40, 40) | 0xFF000000u, CPanelTestControl::kPressedColour);
    EXPECT_EQ(picture->GetPixel(5, 5) | 0xFF000000u, kPanelBackground);
}

// A press on the control's menu area tracks a menu through the schematic window, which lets
// the mouse go before the menu takes it: the control gets no end of a capture in the middle of
// its own press, the release goes to the menu, and once Escape has closed the menu nothing
// holds the mouse: a move over the control is no captured move, and the next click is a click
// of its own.
TEST_F(HostEditorOnServer, AMenuTrackedFromThePanelLeavesNoCaptureBehind)
{
    ControlPanel panel;
    ProgramRun run = RunEditor(panel,
                               {"move 30 80", "press", "release", "key Escape", "move 40 85",
                                "move 45 40", "move 30 30", "press", "release"},
                               "6");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected{
        "control: menu press 30,80\n",    "control: menu 0\n",        "control: press 30,30\n",
        "control: capture ended 30,30\n", "control: release 30,30\n",
    };
    size_t from = 0;
    std::vector<size_t> found;
    for (const std::string& line : expected)
    {
        found.push_back(run.output.find(line, from));
        ASSERT_NE(found.back(), std::string::npos) << line << "\n" << run.output;
        from = found.back() + line.size();
    }
    // Between the menu's press and the next press: no capture's end, no captured move.
    const std::string between = run.output.substr(found[0], found[2] - found[0]);
    EXPECT_EQ(between.find("capture ended"), std::string::npos) << run.output;
    EXPECT_EQ(between.find("captured move"), std::string::npos) << run.output;
}

TEST(HostEditor, EditorEventsNeedTheEditorAndAKnownForm)
{
    TempFolder temp;
    std::string plugin = MakePanelPlugin(temp);
    for (const auto& [arguments, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{plugin, "--editor-event", "press"}, "--editor-event: needs --editor"},
             {{plugin, "--editor", "0", "--editor-event", "move 1"}, "not an event: move 1"},
             {{plugin, "--editor", "0", "--editor-event", "wheel left"}, "not an event"},
             {{plugin, "--editor", "0", "--editor-event", "key NoSuchKeyName"}, "not an event"},
             {{plugin, "--editor", "0", "--editor-event", "press twice"}, "not an event"},
         })
    {
        ProgramRun run = RunProgram(kHost, arguments, {.withStandardError = true});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
}

TEST(HostEditor, ScreenshotNeedsTheEditorAndTheEditorNeedsADisplay)
{
    TempFolder temp;
    std::string plugin = MakePanelPlugin(temp);
    ProgramRun run =
        RunProgram(kHost, {plugin, "--screenshot", temp / "x.png"}, {.withStandardError = true});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("--screenshot: needs --editor"), std::string::npos) << run.output;

    ScopedDisplay display(":99999");
    run = RunProgram(kHost, {plugin, "--editor", "0"}, {.withStandardError = true});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("no X display answers"), std::string::npos) << run.output;
}

} // namespace
