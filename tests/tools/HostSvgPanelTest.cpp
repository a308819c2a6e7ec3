// An SVG component's stored picture and a pen's stored value drawn on the root module's front
// panel in the command-line host's editor on a virtual X server: the picture comes back with
// the plug-in and is drawn at its own size, and a rectangle outlined with the pen shows the
// pen's colour, each on the panel's background colour.

#include "SchematicBuilder.h"
#include "graph/InstModuleGui.h"
#include "platform/Archive.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "primitives/gui/InstFont.h"
#include "primitives/gui/InstSvg.h"
#include "primitives/gui/InstViewShapes.h"
#include "support/EditorPictures.h"
#include "support/PixelDistance.h"
#include "support/PluginFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
constexpr int kMonoOutputPin = 9;

constexpr uint32_t kBackground = 0xFF406080;
constexpr uint32_t kShapeColour = 0xFF20C040;
constexpr uint32_t kPenColour = 0xFFE03010;
constexpr int32_t kPanelWidth = 160;
constexpr int32_t kPanelHeight = 120;

// A 60 x 50 picture: a 40 x 30 rectangle at (10, 10), the rest transparent.
constexpr const char* kPicture = "<svg width='60' height='50'>"
                                 "<rect x='10' y='10' width='40' height='30' fill='#20c040'/>"
                                 "</svg>";

// The SVG component's record: the text's length with its terminator, then the text.
void StoreText(CInst* component, const std::string& text)
{
    platform::MemFile out;
    {
        platform::Archive archive(out, platform::Archive::kStore);
        const uint32_t length = uint32_t(text.size() + 1);
        archive << length;
        archive.Write(text.c_str(), length);
    }
    platform::MemFile in(out.Detach());
    platform::Archive archive(in, platform::Archive::kLoad);
    component->Load(archive, 0);
}

CConnectorOut* FloatValue(SchematicBuilder& schematic, float x, float y, const char* text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kFloatTypeId, x, y));
    edit->SetDisplayText(text);
    return edit->GetOutput(0);
}

// An area of four numbers (grid units, one pixel each at the panel's zoom of 1).
CConnectorOut* Area(SchematicBuilder& schematic, float x, const std::vector<const char*>& values)
{
    auto* area = schematic.Add<CInstAreaFromFloat>(x + 10, 10);
    for (int i = 0; i < 4; ++i)
        schematic.Link(FloatValue(schematic, x, 10 + 4.0f * float(i), values[size_t(i)]),
                       area->GetInput(i));
    return area->GetOutput(0);
}

// The root module's panel shows the SVG picture at its own size at the top left and, below
// it, a rectangle outlined with a pen of its own stored colour.
std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic("Root");
    schematic.Add<CInstBackgroundColor>(2, 8)->m_colour = platform::Color(kBackground);
    schematic.Add(kMonoOutputPin, 2, 2, "Out");
    auto* panel = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 10, 2));
    panel->SetPanelArea(false, {0, 0, float(kPanelWidth), float(kPanelHeight)});

    CInst* svg = schematic.Add(CInstSvg::kTypeId, 10, 10);
    StoreText(svg, kPicture);
    CInst* drawBitmap = schematic.Add<CInstDrawBitmap>(20, 2);
    schematic.Link(panel->GetOutput(0), drawBitmap->GetInput(0));
    schematic.Link(Area(schematic, 30, {"0", "0", "60", "50"}), drawBitmap->GetInput(1));
    schematic.Link(svg->GetOutput(0), drawBitmap->GetInput(2));

    auto* pen = schematic.Add<CInstPen>(40, 30);
    auto tool = std::make_shared<CPaintTool>();
    tool->TakePen(std::make_unique<platform::Pen>(platform::Color(kPenColour), 4.0f));
    pen->m_paintTool.Put(tool);
    CInst* rectangle = schematic.Add(CInstViewDrawRect::kTypeId, 50, 2);
    schematic.Link(drawBitmap->GetOutput(0), rectangle->GetInput(0));
    // The outline runs through pixels (16, 72) to (144, 104).
    schematic.Link(Area(schematic, 60, {"16", "72", "128", "32"}), rectangle->GetInput(1));
    schematic.Link(pen->GetOutput(0), rectangle->GetInput(2));

    schematic.header.m_uniqueId = "VmSv";
    schematic.header.m_effectName = "Svg panel";
    return schematic.Save();
}

} // namespace

TEST(HostSvgPanel, StoredPictureAndPenOutlineAreDrawnOnTheFrontPanel)
{
    if (!XvfbServer::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    XvfbServer server;
    ASSERT_FALSE(server.GetDisplayName().empty()) << "Xvfb did not start";
    ScopedDisplay display(server.GetDisplayName());
    TempFolder temp;
    const std::string plugin = MakePluginFile(temp, BuildSchematic(), "SvgPanel.so");
    const std::string shot = temp / "svg.png";
    ProgramRun run = RunProgram(kHost, {plugin, "--editor", "0.3", "--screenshot", shot},
                                {.withStandardError = true});
    ASSERT_EQ(run.status, 0) << run.output;
    std::unique_ptr<platform::Bitmap> picture = ReadPng(shot);
    ASSERT_NE(picture, nullptr) << run.output;
    ASSERT_EQ(picture->GetWidth(), kPanelWidth);
    ASSERT_EQ(picture->GetHeight(), kPanelHeight);

    struct Probe
    {
        int32_t x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        // The picture's rectangle, its corners just inside, and its transparent margin.
        {30, 25, kShapeColour},
        {11, 11, kShapeColour},
        {48, 38, kShapeColour},
        {5, 5, kBackground},
        {55, 25, kBackground},
        {30, 45, kBackground},
        // The pen's outline on each side, and the inside and outside of the rectangle.
        {80, 72, kPenColour},
        {16, 88, kPenColour},
        {144, 88, kPenColour},
        {80, 104, kPenColour},
        {80, 88, kBackground},
        {80, 115, kBackground},
        {152, 88, kBackground},
    };
    for (const Probe& probe : probes)
        EXPECT_LE(testsupport::ChannelDistance(picture->GetPixel(probe.x, probe.y) | 0xFF000000u,
                                               probe.colour),
                  2)
            << probe.x << "," << probe.y << " " << std::hex << picture->GetPixel(probe.x, probe.y);
}
