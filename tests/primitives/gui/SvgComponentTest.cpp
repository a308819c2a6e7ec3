#include "GuiSource.h"
#include "platform/draw/DrawTestSupport.h"
#include "support/CapturedLog.h"
#include "support/ComponentFixture.h"
#include "support/HandedOverTriggers.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include "engine/AudioEngineLock.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/InstSvg.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace svg_component_test
{

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kClear = 0x00000000u;

// A 100 x 50 picture: its left half red, its right half blue.
constexpr const char* kHalves =
    "<svg width='100' height='50'><rect width='50' height='50' fill='red'/>"
    "<rect x='50' width='50' height='50' fill='#0000ff'/></svg>";

// The GUI thread runs only when the test pumps it: a load reads its file after its pass.
class SvgComponent : protected ManualGuiLoop, public ComponentFixture
{
protected:
    void SetUp() override
    {
        svg = static_cast<CInstSvg*>(AddById(schematic, CInstSvg::kTypeId));
        path = LinkSource(schematic, svg, 0, kCtString);
        watcher = Watch(svg);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string file = folder.Path() + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // The trigger in a pass; the file read after it, and put in place in a later one.
    void Load(const std::string& file)
    {
        path->text = file;
        TriggerInPassUntilIdle(svg, 5);
    }
    void Size(float width, float height)
    {
        LinkSource(schematic, svg, 1, kCtFloat)->floatValue = width;
        LinkSource(schematic, svg, 2, kCtFloat)->floatValue = height;
    }
    void Modes(const std::string& horizontal, const std::string& vertical)
    {
        LinkSource(schematic, svg, 3, kCtString)->text = horizontal;
        LinkSource(schematic, svg, 4, kCtString)->text = vertical;
    }

    TempFolder folder;
    CInstSvg* svg = nullptr;
    GuiSource* path = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(SvgComponent, ALoadDrawsThePictureAtItsOwnSize)
{
    Load(Write("halves.svg", kHalves));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
    platform::Bitmap* bitmap = svg->R2L_GetBitmap(1, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 100u);
    EXPECT_EQ(bitmap->GetHeight(), 50u);
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(25, 25), kRed));
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(75, 25), kBlue));
}

struct ModeCase
{
    const char* horizontal;
    const char* vertical;
    float width, height;
    // Probes: a red point, a blue point and a point left clear.
    int redX, redY, blueX, blueY, clearX, clearY;
};

class SvgModes : public SvgComponent, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(SvgModes, PlaceThePicture)
{
    const ModeCase& c = GetParam();
    Size(c.width, c.height);
    Modes(c.horizontal, c.vertical);
    Load(Write("halves.svg", kHalves));
    platform::Bitmap* bitmap = svg->R2L_GetBitmap(1, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), static_cast<uint32_t>(std::ceil(std::max(c.width, 1.0f))));
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(c.redX, c.redY), kRed, 8));
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(c.blueX, c.blueY), kBlue, 8));
    if (c.clearX >= 0)
    {
        EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(c.clearX, c.clearY), kClear, 8));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Svg, SvgModes,
    ::testing::Values(
        // Stretched on both axes.
        ModeCase{"fit", "fit", 200, 200, 50, 190, 150, 10, -1, -1},
        // Written in capitals, the same.
        ModeCase{"FIT", "Fit", 200, 200, 50, 190, 150, 10, -1, -1},
        // Horizontal fit, vertical aspect: scale 2, 50 pixels down.
        ModeCase{"fit", "aspect", 200, 200, 50, 100, 150, 100, 100, 20},
        // Horizontal aspect takes the vertical fit's scale 4 and centres: 400 wide from x 100.
        ModeCase{"aspect", "fit", 600, 200, 200, 100, 400, 100, 50, 100},
        // Natural size, centred.
        ModeCase{"", "", 200, 100, 75, 50, 125, 50, 10, 50},
        ModeCase{"aspect", "aspect", 200, 100, 75, 50, 125, 50, 190, 50}));

TEST_F(SvgComponent, AWidthOfZeroGivesOnePixel)
{
    Size(0, 20);
    Load(Write("halves.svg", kHalves));
    platform::Bitmap* bitmap = svg->R2L_GetBitmap(1, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 1u);
    EXPECT_EQ(bitmap->GetHeight(), 20u);
}

TEST_F(SvgComponent, AnEmptyFileFiresNothing)
{
    Load(Write("empty.svg", ""));
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(svg->R2L_GetBitmap(1, 0), nullptr);
}

TEST_F(SvgComponent, TextWithoutAPictureFiresNothingAndKeepsThePrevious)
{
    Load(Write("halves.svg", kHalves));
    watcher->triggers.clear();
    Load(Write("nothing.svg", "<svg></svg>"));
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_NE(svg->R2L_GetBitmap(1, 0), nullptr);
}

TEST_F(SvgComponent, AMissingFileOrAFolderFiresOnlyTheFailureOutput)
{
    Load(folder.Path() + "/missing.svg");
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{2}));
    watcher->triggers.clear();
    Load(folder.Path());
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{2}));
}

TEST_F(SvgComponent, TriggeringThePathAloneDoesNothing)
{
    path->text = Write("halves.svg", kHalves);
    svg->L2R_TriggerId(1, 0);
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(svg->R2L_GetBitmap(1, 0), nullptr);
}

TEST_F(SvgComponent, ASizeChangeDrawsAgain)
{
    Load(Write("halves.svg", kHalves));
    Size(10, 10);
    watcher->triggers.clear();
    svg->L2R_TriggerId(1, 1);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    EXPECT_EQ(svg->R2L_GetBitmap(2, 0)->GetWidth(), 10u);
}

TEST_F(SvgComponent, ASavedSchematicDrawsWithoutTheFile)
{
    const std::string file = Write("halves.svg", kHalves);
    Load(file);
    const std::vector<uint8_t> bytes = SaveData(svg);
    std::filesystem::remove(file);
    auto* loaded = static_cast<CInstSvg*>(AddById(schematic, CInstSvg::kTypeId));
    LoadData(loaded, bytes, 200);
    EXPECT_EQ(loaded->GetStoredText().size(), std::string(kHalves).size() + 1);
    platform::Bitmap* bitmap = loaded->R2L_GetBitmap(1, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(75, 25), kBlue));
}

TEST_F(SvgComponent, StoredTextIsTerminatedAndBounded)
{
    // A stored length far beyond the cap with no terminator of its own.
    std::vector<uint8_t> bytes;
    const uint32_t length = CInstSvg::kMaxTextBytes + 100;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&length),
                 reinterpret_cast<const uint8_t*>(&length) + 4);
    const std::string start(kHalves);
    bytes.insert(bytes.end(), start.begin(), start.end());
    bytes.resize(4 + length, ' ');
    LoadData(svg, bytes, 200);
    EXPECT_EQ(svg->GetStoredText().size(), CInstSvg::kMaxTextBytes + 1);
    EXPECT_EQ(svg->GetStoredText().back(), '\0');
    EXPECT_NE(svg->R2L_GetBitmap(1, 0), nullptr);
}

TEST_F(SvgComponent, ADamagedLengthFailsTheLoadWithoutAHugeBuffer)
{
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF, '<', 's'};
    EXPECT_ANY_THROW(LoadData(svg, bytes, 200));
}

TEST_F(SvgComponent, GradientFillsAreDrawn)
{
    Load(Write("gradient.svg",
               "<svg width='100' height='20'><linearGradient id='g'>"
               "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>"
               "</linearGradient><radialGradient id='r'><stop offset='0' stop-color='red'/>"
               "<stop offset='1' stop-color='blue'/></radialGradient>"
               "<rect width='100' height='10' fill='url(#g)'/>"
               "<rect y='10' width='100' height='10' fill='url(#r)'/></svg>"));
    platform::Bitmap* bitmap = svg->R2L_GetBitmap(1, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(1, 5), kRed, 20));
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(98, 5), kBlue, 20));
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(50, 15), kRed, 30));
    EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(1, 15), kBlue, 30));
}

// Pictures that once ended the process or took seconds to draw.
const std::string kRegressions = VELMORANT_SOURCE_DIR "/tests/fixtures/regressions/svg/";

TEST_F(SvgComponent, APictureBeyondTheLargestFailsAsADamagedFileAndIsLogged)
{
    Load(Write("halves.svg", kHalves));
    watcher->triggers.clear();
    CapturedLog log;
    // 9000 x 9000 pixels: a side within 32767, the whole beyond 64 Mi pixels.
    Load(kRegressions + "svg-bitmap-size-bad-alloc.svg");
    EXPECT_TRUE(watcher->triggers.empty());
    platform::Bitmap* bitmap = svg->R2L_GetBitmap(1, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 100u) << "the previous picture stays";
    EXPECT_EQ(log.Count("9000 x 9000 pixels is larger than the limit"), 1u);
}

TEST_F(SvgComponent, StoredTextOfAPictureTooLargeDrawsNoneAndIsLoggedOnce)
{
    const struct
    {
        const char* text;
        const char* size;
    } cases[] = {
        {"<svg width='9000' height='9000'/>", "9000 x 9000"},
        {"<svg width='40000' height='1'/>", "40000 x 1"},
        {"<svg width='1e30' height='1e30'/>", " x "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string text = std::string(c.text) + '\0';
        std::vector<uint8_t> bytes(4);
        const uint32_t length = uint32_t(text.size());
        std::memcpy(bytes.data(), &length, 4);
        bytes.insert(bytes.end(), text.begin(), text.end());
        CapturedLog log;
        LoadData(svg, bytes, 200);
        EXPECT_EQ(svg->R2L_GetBitmap(1, 0), nullptr);
        EXPECT_EQ(svg->R2L_GetBitmap(2, 0), nullptr);
        EXPECT_EQ(log.Count(c.size), 1u);
    }
}

TEST_F(SvgComponent, SmallShapesOnALargeCanvasDrawEachShapesOwnArea)
{
    // Four triangles, 4 pixels a side, on an 8000 x 8000 canvas, each a sub-path of one shape.
    Load(kRegressions + "svg-full-bitmap-per-sub-path-slow.svg");
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
    platform::Bitmap* bitmap = svg->R2L_GetBitmap(1, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 8000u);
    EXPECT_EQ(bitmap->GetHeight(), 8000u);
    constexpr uint32_t kBlack = 0xFF000000u;
    for (int triangle = 0; triangle < 4; ++triangle)
    {
        EXPECT_TRUE(drawtest::Near(bitmap->GetPixel(6 * triangle + 3, 1), kBlack)) << triangle;
        EXPECT_EQ(bitmap->GetPixel(6 * triangle + 5, 1), kClear) << triangle;
    }
    EXPECT_EQ(bitmap->GetPixel(7999, 7999), kClear);
}

// Blocks of the audio thread drop the bitmap (a size input triggered) and ask for it again
// while the GUI thread's paints ask for it and read its pixels: each paint reads a whole
// bitmap that no block frees under it.
TEST_F(SvgComponent, APaintReadsAWholeBitmapWhileBlocksDropAndDrawIt)
{
    Load(Write("halves.svg", kHalves));
    // While none is in place, a paint answers the bitmap an earlier paint drew.
    {
        std::lock_guard drawing(schematic.synth.m_redrawMutex);
        ASSERT_NE(svg->R2L_GetBitmap(svg->NewPassId(), 0), nullptr);
    }
    std::atomic<bool> painted{false};
    std::thread blocks(
        [&]
        {
            while (!painted)
            {
                AudioEngineGuard block;
                svg->L2R_TriggerId(svg->NewPassId(), 1);
                svg->R2L_GetBitmap(svg->NewPassId(), 0);
            }
        });
    int paints = 0;
    int wrong = 0;
    for (; paints < 300; ++paints)
    {
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        std::lock_guard drawing(schematic.synth.m_redrawMutex);
        const platform::Bitmap* bitmap = svg->R2L_GetBitmap(svg->NewPassId(), 0);
        bool whole = bitmap != nullptr && bitmap->GetWidth() == 100u;
        // The pixels inside each half, away from the edges that shapes cover in part.
        for (int32_t y = 2; whole && y < 48; y += 2)
            for (int32_t x = 2; whole && x < 98; ++x)
                whole = (x >= 48 && x <= 51) ||
                        drawtest::Near(bitmap->GetPixel(x, y), x < 50 ? kRed : kBlue);
        wrong += whole ? 0 : 1;
    }
    painted = true;
    blocks.join();
    EXPECT_EQ(wrong, 0) << "of " << paints << " paints";
}

class SvgPaints : public SvgComponent
{
protected:
    platform::Bitmap* Paint()
    {
        std::lock_guard drawing(schematic.synth.m_redrawMutex);
        return svg->R2L_GetBitmap(svg->NewPassId(), 0);
    }
    // Pumps the GUI thread until the output fires: the drawing after a pass, then the pass that
    // puts it in place.
    void PumpUntilTheOutputFires()
    {
        watcher->triggers.clear();
        while (watcher->triggers.empty())
            platform::GuiThread::Get().Pump();
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    }
};

// A paint never draws the picture, which may take long: while none is in place it answers the
// bitmap an earlier paint drew (none at first), and the GUI thread draws it after its pass and
// puts it in place in a later pass, firing the output so that the panel paints again.
TEST_F(SvgPaints, APaintDrawsNothingAndTheGuiThreadDrawsThePictureAfterItsPass)
{
    Load(Write("halves.svg", kHalves));
    GuiSource* width = LinkSource(schematic, svg, 1, kCtFloat);
    LinkSource(schematic, svg, 2, kCtFloat)->floatValue = 20;
    width->floatValue = 40;
    svg->L2R_TriggerId(svg->NewPassId(), 1);
    watcher->triggers.clear();
    EXPECT_EQ(Paint(), nullptr);
    EXPECT_TRUE(watcher->triggers.empty());
    PumpUntilTheOutputFires();
    platform::Bitmap* drawn = Paint();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->GetWidth(), 40);
    EXPECT_EQ(drawn->GetHeight(), 20);

    width->floatValue = 60;
    svg->L2R_TriggerId(svg->NewPassId(), 1);
    EXPECT_EQ(Paint(), drawn);
    PumpUntilTheOutputFires();
    ASSERT_NE(Paint(), nullptr);
    EXPECT_EQ(Paint()->GetWidth(), 60);
}

// The file is read, parsed and drawn after the pass, with the audio mutex free, and the text,
// picture and outputs come in a later pass; a trigger on the audio thread is handed to the GUI
// thread first. A missing file's output fires in the later pass too.
TEST_F(SvgComponent, AFileIsReadOutsideEveryPassAndGoesInPlaceInALaterOne)
{
    const std::string halves = Write("halves.svg", kHalves);
    struct Case
    {
        bool onAudioThread;
        bool missing;
        std::vector<int> fired;
    };
    for (const Case& c : {Case{false, false, {0, 1}}, Case{true, false, {0, 1}},
                          Case{false, true, {2}}, Case{true, true, {2}}})
    {
        SCOPED_TRACE(testing::Message()
                     << "audio thread " << c.onAudioThread << ", missing " << c.missing);
        CInstSvg* fresh = static_cast<CInstSvg*>(AddById(schematic, CInstSvg::kTypeId));
        LinkSource(schematic, fresh, 0, kCtString)->text =
            c.missing ? folder.Path() + "/missing.svg" : halves;
        RecordingInst* fired = Watch(fresh);
        ScopedSlowStepProbe probe;
        if (c.onAudioThread)
            TriggerOnAudioThreadThenHandOver(schematic.synth, fresh, {5});
        else
        {
            platform::GuiPassScope pass;
            fresh->L2R_TriggerId(fresh->NewPassId(), 5);
        }
        EXPECT_TRUE(probe.Steps().empty());
        EXPECT_TRUE(fresh->GetStoredText().empty());
        EXPECT_TRUE(fired->triggers.empty());
        platform::GuiThread::Get().Pump();
        EXPECT_TRUE(probe.RanOutsideTheMutex("svg load"));
        EXPECT_TRUE(fired->triggers.empty());
        PumpGuiUntilIdle();
        EXPECT_EQ(TriggeredInputs(fired), c.fired);
        EXPECT_EQ(fresh->GetStoredText().empty(), c.missing);
        EXPECT_EQ(fresh->R2L_GetBitmap(fresh->NewPassId(), 0) != nullptr, !c.missing);
    }
}

// A step that comes after the load was asked for and before it is in place wins: a size
// change gives a bitmap of the new size, a schematic's stored text stays.
TEST_F(SvgComponent, AStepAfterALoadAskedForKeepsItsResult)
{
    Load(Write("halves.svg", kHalves));
    const std::string wideText =
        "<svg width='300' height='50'><rect width='300' height='50' fill='red'/></svg>";
    const std::string wide = Write("wide.svg", wideText);

    GuiSource* width = LinkSource(schematic, svg, 1, kCtFloat);
    width->floatValue = 300;
    path->text = wide;
    {
        platform::GuiPassScope pass;
        svg->L2R_TriggerId(svg->NewPassId(), 5);
        width->floatValue = 40;
        svg->L2R_TriggerId(svg->NewPassId(), 1);
    }
    PumpGuiUntilIdle();
    platform::Bitmap* bitmap = svg->R2L_GetBitmap(svg->NewPassId(), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 40u);
    EXPECT_EQ(std::string(svg->GetStoredText().data()), wideText);

    const std::vector<uint8_t> saved = SaveData(svg);
    path->text = Write("other.svg", kHalves);
    {
        platform::GuiPassScope pass;
        svg->L2R_TriggerId(svg->NewPassId(), 5);
        LoadData(svg, saved, 200);
    }
    watcher->triggers.clear();
    PumpGuiUntilIdle();
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(SaveData(svg), saved);
}

} // namespace svg_component_test
