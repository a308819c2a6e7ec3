// The synthesizer demo's front panel played in the command-line host's window on a virtual X
// server: the editor shows at the panel's size and as the schematic window renders it
// offscreen, one control per parameter with its name; a drag injected through the server
// changes the parameter, tells the host and changes the sound; a parameter the host sets moves
// its control; and opening and closing the editor leaves nothing of the plug-in behind.

#include "SynthPanel.h"
#include "DemoSchematics.h"
#include "DemoSignals.h"
#include "SchematicBuilder.h"
#include "engine/AudioEngineLock.h"
#include "host/MidiFileWriter.h"
#include "host/WavFile.h"
#include "support/EditorPictures.h"
#include "support/OtherThreadLock.h"
#include "support/PixelDistance.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"
#include "support/ThreadReport.h"
#include "support/WavAnalysis.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace
{

const std::string kHost = VELMORANT_BINARY_DIR "/tools/velmorant-host";
const std::string kPlugin = VELMORANT_PLUGIN;
using Layout = SynthPanelLayout;
constexpr size_t kControls = std::size(kSynthParameters);
const int32_t kWidth = int32_t(Layout::kCellWidth * kControls * Layout::kZoom);
const int32_t kHeight = int32_t(Layout::kHeight * Layout::kZoom);

const DemoDescription& SynthDescription()
{
    return GetDemoDescriptions()[2];
}

// A point of a control's dial in the editor's pixels: at the fraction of the radius, at the
// position along the dial's sweep that a value in [0, 1] takes.
struct Pixel
{
    int32_t x;
    int32_t y;
};
Pixel DialPoint(size_t control, double value, double radius = 0.7)
{
    const platform::RectF dial = Layout::InCell(Layout::kDial, control);
    const double angle = (Layout::kStartAngle + Layout::kSweep * value) * std::numbers::pi / 180.0;
    const double centreX = (dial.X + dial.Width / 2) * Layout::kZoom;
    const double centreY = (dial.Y + dial.Height / 2) * Layout::kZoom;
    const double length = radius * dial.Width / 2 * Layout::kZoom;
    return {int32_t(std::lround(centreX + length * std::cos(angle))),
            int32_t(std::lround(centreY + length * std::sin(angle)))};
}
Pixel DialCentre(size_t control)
{
    return DialPoint(control, 0.0, 0.0);
}

uint32_t Opaque(uint32_t argb)
{
    return argb | 0xFF000000u;
}

// The pixels of an area (grid units of the panel) in the text colour's neighbourhood.
int32_t CountTextPixels(const platform::Bitmap& picture, const platform::RectF& area)
{
    int32_t count = 0;
    for (int32_t y = int32_t(area.Y * Layout::kZoom);
         y < int32_t((area.Y + area.Height) * Layout::kZoom); ++y)
        for (int32_t x = int32_t(area.X * Layout::kZoom);
             x < int32_t((area.X + area.Width) * Layout::kZoom); ++x)
            count += testsupport::ChannelDistance(picture.GetPixel(x, y), Layout::kText) < 64;
    return count;
}

// The pixels of two pictures of the editor's size that differ by more than rounding.
int32_t DifferingPixels(const platform::Bitmap& one, const platform::Bitmap& other)
{
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            differing += testsupport::ChannelDistance(one.GetPixel(x, y), other.GetPixel(x, y)) > 2;
    return differing;
}

class SynthPanel : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder;
        std::string error;
        ASSERT_TRUE(MakeDemoPlugins(kPlugin, s_folder->Path(), error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override
    {
        if (!XvfbServer::IsInstalled())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        server = std::make_unique<XvfbServer>();
        ASSERT_FALSE(server->GetDisplayName().empty()) << "Xvfb did not start";
        display = std::make_unique<ScopedDisplay>(server->GetDisplayName());
    }

    static std::string Synth() { return *s_folder / "VelmorantSynth.so"; }

    // The host with the synthesizer and the options; its output and standard error.
    static ProgramRun RunHost(std::vector<std::string> options)
    {
        options.insert(options.begin(), Synth());
        return RunProgram(kHost, options, {.withStandardError = true});
    }
    // The editor open for a while with the events, then its screenshot.
    std::unique_ptr<platform::Bitmap> Screenshot(const std::vector<std::string>& events,
                                                 const std::string& name)
    {
        const std::string shot = *s_folder / name;
        std::vector<std::string> options{"--editor", "0.5", "--screenshot", shot};
        for (const std::string& event : events)
            options.insert(options.end(), {"--editor-event", event});
        ProgramRun run = RunHost(options);
        EXPECT_EQ(run.status, 0) << run.output;
        return ReadPng(shot);
    }

    static TempFolder* s_folder;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ScopedDisplay> display;
};

TempFolder* SynthPanel::s_folder = nullptr;

std::string Event(const char* kind, Pixel at)
{
    return std::string(kind) + " " + std::to_string(at.x) + " " + std::to_string(at.y);
}

} // namespace

TEST_F(SynthPanel, EditorShowsAControlPerParameterAsTheWindowRendersItOffscreen)
{
    const std::string shot = *s_folder / "panel.png";
    ProgramRun run =
        RunHost({"--info", "--editor", "0.5", "--screenshot", shot, "--report-threads"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    for (const std::string& line : {std::string("editor: yes\n"), "editor size: " + size + "\n",
                                    "editor window: " + size + " shown\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    std::unique_ptr<platform::Bitmap> onServer = ReadPng(shot);
    ASSERT_NE(onServer, nullptr) << run.output;
    ASSERT_EQ(onServer->GetWidth(), kWidth);
    ASSERT_EQ(onServer->GetHeight(), kHeight);

    // The same schematic in a window of this process, offscreen, as the plug-in shows it.
    SchematicBuilder schematic(SynthDescription().effectName);
    BuildDemo(schematic, SynthDescription());
    std::unique_ptr<platform::Bitmap> offscreen =
        RenderPanelOffscreen(schematic, Layout::kZoom, kWidth, kHeight);
    ASSERT_NE(offscreen, nullptr);
    EXPECT_EQ(DifferingPixels(*onServer, *offscreen), 0);

    // Each control: the value's part of the dial up to the parameter's value, the track
    // after it, the background between the dials, its name above and its value below.
    for (size_t control = 0; control < kControls; ++control)
    {
        SCOPED_TRACE(kSynthParameters[control].name);
        const double value = kSynthParameters[control].value;
        const Pixel valuePart = DialPoint(control, value / 2);
        const Pixel trackPart = DialPoint(control, (value + 1.0) / 2);
        EXPECT_EQ(Opaque(onServer->GetPixel(valuePart.x, valuePart.y)), Layout::kValueColour);
        EXPECT_EQ(Opaque(onServer->GetPixel(trackPart.x, trackPart.y)), Layout::kTrack);
        const Pixel gap{int32_t(Layout::kCellWidth * Layout::kZoom * control) + 5, kHeight / 2};
        EXPECT_EQ(Opaque(onServer->GetPixel(gap.x, gap.y)), Layout::kBackground);
        EXPECT_GT(CountTextPixels(*onServer, Layout::InCell(Layout::kName, control)), 10);
        EXPECT_GT(CountTextPixels(*onServer, Layout::InCell(Layout::kValue, control)), 10);
    }
    // The names differ, so their pictures do.
    auto namePixels = [&](size_t control)
    {
        std::vector<uint32_t> pixels;
        const platform::RectF area = Layout::InCell(Layout::kName, control);
        for (int32_t y = int32_t(area.Y * Layout::kZoom);
             y < int32_t((area.Y + area.Height) * Layout::kZoom); ++y)
            for (int32_t x = int32_t(area.X * Layout::kZoom);
                 x < int32_t((area.X + area.Width) * Layout::kZoom); ++x)
                pixels.push_back(onServer->GetPixel(x, y));
        return pixels;
    };
    for (size_t control = 1; control < kControls; ++control)
        EXPECT_NE(namePixels(control), namePixels(0)) << control;
}

// A first paint that meets the audio mutex busy draws the panel without the numbers its
// components hold (each answers what an earlier paint read: nothing yet), and the panel keeps
// that picture; the flush after it has the panel drawn again with them, not the kept picture.
// The flush runs holding the audio mutex, so that no other thread's moment makes its redraw
// meet it busy again.
TEST_F(SynthPanel, APanelFirstPaintedWhileTheAudioMutexIsBusyIsDrawnAgainWithItsValues)
{
    SchematicBuilder schematic(SynthDescription().effectName);
    BuildDemo(schematic, SynthDescription());
    std::unique_ptr<platform::Bitmap> expected =
        RenderPanelOffscreen(schematic, Layout::kZoom, kWidth, kHeight);
    ASSERT_NE(expected, nullptr);

    SchematicBuilder busySchematic(SynthDescription().effectName);
    BuildDemo(busySchematic, SynthDescription());
    OffscreenPanel panel(busySchematic, Layout::kZoom, kWidth, kHeight);
    ASSERT_TRUE(panel.Open());
    panel.Window().Show(true);
    {
        OtherThreadLock busy(GetAudioEngineMutex());
        panel.Window().RebuildBackBuffer();
    }
    std::unique_ptr<platform::Bitmap> first = panel.Picture();
    ASSERT_NE(first, nullptr);
    ASSERT_GT(DifferingPixels(*first, *expected), 0) << "the busy paint read the numbers";

    {
        AudioEngineGuard values;
        busySchematic.Synth().FlushRedrawRequests();
    }
    std::unique_ptr<platform::Bitmap> after = panel.Picture();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(DifferingPixels(*after, *expected), 0);
}

// Dragging the cutoff's dial down by four grid units lowers the cutoff by 0.2: the host hears
// each step, lists the new value, and the render after it has less energy above the cutoff
// than one at the value the drag started from.
TEST_F(SynthPanel, DragLowersTheCutoffTellsTheHostAndDarkensTheSound)
{
    const std::string midi = *s_folder / "drag.mid";
    ASSERT_TRUE(WriteMidiFile(
        midi, {{0, 0x90, 45, 100}, {int(kMidiFileTicksPerSecond * 0.9), 0x80, 45, 0}}));
    const Pixel centre = DialCentre(kSynthCutoff);
    const int32_t step = int32_t(2 * Layout::kZoom);
    const double start = kSynthParameters[kSynthCutoff].value;
    const double dragged = start + 4 * Layout::kDragGain;
    for (int rate : {44100, 96000})
    {
        SCOPED_TRACE(rate);
        auto render = [&](const std::vector<std::string>& editor, const std::string& name)
        {
            const std::string output = *s_folder / name;
            std::vector<std::string> options = editor;
            options.insert(options.end(), {"--parameters", "--midi", midi, "--seconds", "1",
                                           "--rate", std::to_string(rate), "--output", output});
            ProgramRun run = RunHost(options);
            EXPECT_EQ(run.status, 0) << run.output;
            WavData data;
            std::string error;
            EXPECT_TRUE(ReadWavFile(output, data, error)) << error;
            return std::pair{run.output,
                             data.channels.empty() ? std::vector<float>() : data.channels[0]};
        };
        const auto [draggedOutput, draggedSound] = render(
            {"--editor", "0.5", "--editor-event", Event("move", centre), "--editor-event", "press",
             "--editor-event", Event("move", {centre.x, centre.y + step}), "--editor-event",
             Event("move", {centre.x, centre.y + 2 * step}), "--editor-event", "release"},
            "dragged.wav");
        // Each step of the drag reached the host, downwards, between the edit's begin and end.
        const std::string begin = "begin edit: " + std::to_string(kSynthCutoff) + "\n";
        const std::string end = "end edit: " + std::to_string(kSynthCutoff) + "\n";
        const size_t begun = draggedOutput.find(begin);
        EXPECT_NE(begun, std::string::npos) << draggedOutput;
        size_t previous = begun;
        for (double value : {start + 2 * Layout::kDragGain, dragged})
        {
            char line[64];
            std::snprintf(line, sizeof(line), "automation: %d=%g\n", int(kSynthCutoff), value);
            const size_t at =
                draggedOutput.find(line, previous == std::string::npos ? 0 : previous);
            EXPECT_NE(at, std::string::npos) << line << draggedOutput;
            previous = at;
        }
        const size_t ended = draggedOutput.find(end, previous == std::string::npos ? 0 : previous);
        EXPECT_NE(ended, std::string::npos) << draggedOutput;
        EXPECT_EQ(draggedOutput.find(begin, begun + 1), std::string::npos) << draggedOutput;
        char listed[96];
        std::snprintf(listed, sizeof(listed),
                      "parameter 0: name \"Cutoff\" label \"\" display \"\" value %g", dragged);
        EXPECT_NE(draggedOutput.find(listed), std::string::npos) << draggedOutput;
        EXPECT_EQ(draggedOutput.find("automation: 1="), std::string::npos) << draggedOutput;

        const auto [plainOutput, plainSound] =
            render({"--parameter", "0=" + std::to_string(start)}, "plain.wav");
        ASSERT_FALSE(draggedSound.empty());
        ASSERT_FALSE(plainSound.empty());
        const double cutoff = NoteFrequency(SynthCutoffNote(dragged));
        auto energyAbove = [&](const std::vector<float>& samples)
        {
            const std::vector<float> part = Slice(samples, size_t(0.3 * rate), size_t(0.55 * rate));
            double energy = 0.0;
            for (double harmonic = NoteFrequency(45); harmonic < 5000.0;
                 harmonic += NoteFrequency(45))
                if (harmonic > 4.0 * cutoff)
                    energy += std::pow(MeasureToneAmplitude(part, rate, harmonic), 2.0);
            return energy;
        };
        EXPECT_GT(energyAbove(plainSound), 1e-6);
        EXPECT_LT(energyAbove(draggedSound), energyAbove(plainSound) * 0.1);
    }
}

// The host sets the release while the editor shows: its dial and value text change, the
// other controls stay as they were, and the new picture is the one the value draws.
TEST_F(SynthPanel, ParameterSetByTheHostMovesItsControl)
{
    const double before = kSynthParameters[kSynthRelease].value;
    const double after = 0.9;
    std::unique_ptr<platform::Bitmap> still = Screenshot({}, "still.png");
    std::unique_ptr<platform::Bitmap> moved =
        Screenshot({"parameter " + std::to_string(int(kSynthRelease)) + "=0.9"}, "moved.png");
    ASSERT_NE(still, nullptr);
    ASSERT_NE(moved, nullptr);
    // Between the two values the dial turned from track to value colour.
    const Pixel between = DialPoint(kSynthRelease, (before + after) / 2);
    EXPECT_EQ(Opaque(still->GetPixel(between.x, between.y)), Layout::kTrack);
    EXPECT_EQ(Opaque(moved->GetPixel(between.x, between.y)), Layout::kValueColour);
    // Only the release's cell changed.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const bool inCell =
                size_t(x / int32_t(Layout::kCellWidth * Layout::kZoom)) == size_t(kSynthRelease);
            if (!inCell)
            {
                ASSERT_EQ(still->GetPixel(x, y), moved->GetPixel(x, y)) << x << "," << y;
            }
        }
    int32_t changed = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            changed += still->GetPixel(x, y) != moved->GetPixel(x, y);
    EXPECT_GT(changed, 100);
}

// Opening and closing the editor fifty times leaves, after closing and unloading, what one
// opening leaves: no window, no socket of the plug-in, the host's own threads; each opening
// showed its window, even with no editor time.
TEST_F(SynthPanel, FiftyOpeningsLeaveNoWindowConnectionOrThread)
{
    for (const char* cycles : {"1", "50"})
    {
        SCOPED_TRACE(cycles);
        ProgramRun run = RunHost({"--editor", "0", "--editor-cycles", cycles, "--report-threads"});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string shown =
            std::string("editor openings shown: ") + cycles + " of " + cycles + "\n";
        EXPECT_NE(run.output.find(shown), std::string::npos) << shown << run.output;
        for (const char* line :
             {"editor windows after close: 0\n", "plug-in windows after unload: 0\n",
              "plug-in sockets after unload: 0\n"})
            EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
        EXPECT_TRUE(OnlyTheHostAndTheInterpreterAreLeft(run.output)) << run.output;
    }
}

// A host that destroys its window with the editor still in it, then closes the editor, can open
// the editor again in a new window, and it shows there.
TEST_F(SynthPanel, EditorOpensAgainAfterTheHostDestroyedItsWindowFirst)
{
    ProgramRun run =
        RunHost({"--editor", "0.2", "--editor-cycles", "3", "--editor-destroy-parent-first"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* line :
         {"editor openings shown: 3 of 3\n", "plug-in windows after unload: 0\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}
