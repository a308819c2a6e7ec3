// The plug-in's editor in the command-line host on a virtual X server: the host's window holds
// the editor's window at the editor's size, and closing and unloading leave no window and no
// thread of the plug-in behind.

#include "SchematicBuilder.h"
#include "graph/InstModuleGui.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// The display for the programs this test runs; restored afterwards.
class ScopedDisplay
{
public:
    explicit ScopedDisplay(const std::string& name)
    {
        if (const char* old = std::getenv("DISPLAY"))
            m_old = old;
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~ScopedDisplay()
    {
        if (m_old.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_old.c_str(), 1);
    }

private:
    std::string m_old;
};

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
    for (const char* line : {"editor: yes\n", "editor size: 160x120\n",
                             "editor window: 160x120 shown\n", "editor windows after close: 0\n",
                             "plug-in windows after unload: 0\n", "threads after unload: 3\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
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
    std::ifstream file(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    std::unique_ptr<platform::Bitmap> picture = platform::DecodeImage(bytes.data(), bytes.size());
    ASSERT_NE(picture, nullptr) << run.output;
    ASSERT_EQ(picture->GetWidth(), 160);
    ASSERT_EQ(picture->GetHeight(), 120);
    int differing = 0;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x)
            differing += (picture->GetPixel(x, y) | 0xFF000000u) != kBackground;
    EXPECT_EQ(differing, 0);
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
