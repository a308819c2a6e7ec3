/*
 * Draws single shape and plot components into small bitmaps and checks chosen pixels, then repeats
 * a rectangle's paint while a second thread works the source of its paint tool. A table row
 * becomes a component with an area, a paint tool and further inputs, and a sink linked behind it
 * shows that the draw request travels on. The threaded tests build on the same fixture: each paint
 * takes the GUI mutex and then the drawing mutex, each round of the other thread takes the audio
 * mutex, and the colours found at the picture's centre are counted. The spacing of graph values is
 * tested apart, as plain arithmetic without a fixture.
 */
#include "FrontPanelBench.h"

#include "engine/AudioEngineLock.h"
#include "primitives/gui/InstBrush.h"
#include "primitives/gui/InstFont.h"
#include "primitives/gui/InstViewPlots.h"
#include "primitives/gui/InstViewShapes.h"
#include "support/WaitFor.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace view_shapes_test
{

// Opaque, with full red and no blue, so the blue of a sink cannot be taken for it and a whole fill
// reads back as exactly this value.
constexpr uint32_t kRed = 0xFFFF0000;

// Where a picture is painted (any alpha) or left transparent.
struct Probe
{
    // Pixels, not grid units: at zoom 8 an area of {1, 1, 4, 3} runs from pixel (8, 8) to (40,
    // 32).
    int x;
    int y;
    bool painted;
};

// One row of the table. Its probes sit where a wrong shape would show: (2, 2) is within the bounds
// of the large ellipse but outside its curve, and (8, 8) is the corner pixel that a rounded
// rectangle leaves transparent.
struct ShapeCase
{
    const char* name;
    int typeId;
    // Without a value nothing is linked to input 1. The shape must then paint nothing and still
    // pass the request on.
    std::optional<platform::RectF> area;
    // 0: a brush; otherwise a pen of that width in grid units.
    float penWidth;
    // Input index and value, fed after the area at input 1 and the paint tool at input 2. An index
    // left out stays unlinked, which is not the same as a small value: type 98 rounds its corner
    // when input 3 is unlinked and draws it square at 0.1.
    std::vector<std::pair<int, Value>> inputs;
    std::vector<Probe> probes;
};

class ViewShapes : public FrontPanelBench
{
protected:
    // The shape drawn into an 80 by 80 picture at zoom 8 (one grid unit 8 pixels).
    std::unique_ptr<platform::Bitmap> DrawCase(const ShapeCase& c, FillSink** sink = nullptr)
    {
        CInst* shape = Make(c.typeId);
        Host(shape);
        if (c.area)
            Feed(shape, 1, A(c.area->X, c.area->Y, c.area->Width, c.area->Height));
        Paint(shape, kRed, c.penWidth);
        for (const auto& [input, value] : c.inputs)
            Feed(shape, input, value);
        // The sink's square covers pixels 72 to 79 both ways. A new probe must stay out of that
        // corner, since the blue there hides what the shape painted; the graph dot probed at (71,
        // 71) is just outside it.
        FillSink* behind = Sink(shape, {9, 9, 1, 1}, 0xFF0000FF);
        if (sink != nullptr)
            *sink = behind;
        auto bitmap = std::make_unique<platform::Bitmap>(80, 80);
        Draw(shape, *bitmap);
        return bitmap;
    }
};

TEST_F(ViewShapes, DrawTheirShapes)
{
    // The plots' values run by default from 1 at the top edge to -1 at the bottom. In an area 80
    // pixels high 0.5 lies at y = 20 and zero at y = 40, so a brush under the line graph paints y
    // = 30 but not 50. With input 5 at 0 the bottom edge stands for 0: the line moves to y = 40
    // and the fill covers y = 60. For the dots inputs 6 and 7 are the values at the top and
    // bottom, and -1 and 1 turn the plot over, putting 0.5 at y = 60. A range whose ends are equal
    // draws nothing.
    const ShapeCase cases[] = {
        {"filled rectangle",
         219,
         platform::RectF{1, 1, 4, 3},
         0,
         {},
         {{20, 15, true}, {50, 50, false}, {8, 8, true}}},
        {"rectangle of the older id", 218, platform::RectF{1, 1, 4, 3}, 0, {}, {{20, 15, true}}},
        {"tiny corner is square",
         219,
         platform::RectF{1, 1, 4, 3},
         0,
         {{3, F(0.01f)}},
         {{8, 8, true}}},
        {"negative corner is round",
         219,
         platform::RectF{1, 1, 4, 3},
         0,
         {{3, F(-2)}},
         {{8, 8, false}, {20, 15, true}}},
        {"outlined rectangle",
         219,
         platform::RectF{1, 1, 4, 3},
         0.25f,
         {},
         {{8, 20, true}, {20, 15, false}}},
        {"round rectangle unlinked corner",
         98,
         platform::RectF{1, 1, 4, 3},
         0,
         {},
         {{8, 8, false}, {12, 12, true}}},
        {"round rectangle of the older id",
         53,
         platform::RectF{1, 1, 4, 3},
         0,
         {},
         {{8, 8, false}, {12, 12, true}}},
        {"round rectangle square corner",
         98,
         platform::RectF{1, 1, 4, 3},
         0,
         {{3, F(0.1f)}},
         {{8, 8, true}}},
        {"filled ellipse",
         221,
         platform::RectF{0, 0, 10, 10},
         0,
         {},
         {{40, 40, true}, {2, 2, false}}},
        {"outlined ellipse",
         220,
         platform::RectF{0, 0, 10, 10},
         0.25f,
         {},
         {{40, 40, false}, {0, 40, true}}},
        {"vertical line",
         62,
         platform::RectF{2, 1, 0, 5},
         0.25f,
         {},
         {{16, 30, true}, {20, 30, false}}},
        {"line drawn leftwards",
         62,
         platform::RectF{5, 1, -3, 0},
         0,
         {},
         {{30, 8, true}, {45, 8, false}}},
        {"arc filled by its chord",
         109,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, F(0)}, {4, F(180)}},
         {{40, 60, true}, {40, 20, false}}},
        {"arc outline",
         109,
         platform::RectF{0, 0, 10, 10},
         0.25f,
         {{3, F(0)}, {4, F(180)}},
         {{40, 60, false}, {40, 79, true}}},
        {"filled pie",
         386,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, F(0)}, {4, F(90)}},
         {{60, 60, true}, {20, 20, false}, {60, 20, false}}},
        {"no area", 221, std::nullopt, 0, {}, {{40, 40, false}}},
        {"dots",
         388,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{0, 0}})}},
         {{40, 40, true}, {50, 40, false}}},
        {"dots with an empty x range",
         388,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{0, 0}})}, {4, F(2)}, {5, F(2)}},
         {{40, 40, false}}},
        {"dots upside down",
         388,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{0, 0.5f}})}, {6, F(-1)}, {7, F(1)}},
         {{40, 60, true}, {40, 20, false}}},
        {"dots the right way up",
         388,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{0, 0.5f}})}},
         {{40, 20, true}, {40, 60, false}}},
        {"dots of size 0",
         388,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{0, 0}})}, {8, F(0)}},
         {{40, 40, false}}},
        {"graph dots",
         387,
         platform::RectF{1, 1, 8, 8},
         0,
         {{3, FA({1, -1})}},
         {{8, 8, true}, {71, 71, true}, {40, 40, false}}},
        {"graph dots of nothing",
         387,
         platform::RectF{1, 1, 8, 8},
         0,
         {{3, FA({})}},
         {{8, 40, false}}},
        {"one graph dot at the left edge",
         387,
         platform::RectF{1, 1, 8, 8},
         0,
         {{3, FA({0})}},
         {{8, 40, true}, {72, 40, false}}},
        {"logarithmic graph dots",
         387,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, FA({0, 0, 0})}, {6, B(true)}},
         {{0, 40, true}, {72, 40, true}, {40, 40, false}}},
        {"line graph fills to the zero line",
         385,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, FA({0.5f, 0.5f})}},
         {{40, 30, true}, {40, 50, false}}},
        {"line graph fills to the bottom",
         385,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, FA({0.5f, 0.5f})}, {5, F(0)}},
         {{40, 60, true}, {40, 30, false}}},
        {"line graph outline",
         385,
         platform::RectF{0, 0, 10, 10},
         0.25f,
         {{3, FA({0.5f, 0.5f})}},
         {{40, 20, true}, {40, 30, false}}},
        {"line graph of one value",
         385,
         platform::RectF{0, 0, 10, 10},
         0.25f,
         {{3, FA({0.5f})}},
         {{40, 20, false}}},
        {"line graph of an empty range",
         385,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, FA({0.5f, 0.5f})}, {4, F(1)}, {5, F(1)}},
         {{40, 30, false}}},
        {"point lines with a brush",
         384,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{-1, 0}, {1, 0}})}},
         {{40, 40, true}, {40, 20, false}}},
        {"point lines as a curve",
         384,
         platform::RectF{0, 0, 10, 10},
         0.25f,
         {{3, PA({{-1, 0}, {1, 0}})}, {8, B(true)}},
         {{40, 40, true}}},
        {"filled polygon",
         642,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}})}},
         {{40, 40, true}, {5, 75, true}}},
        {"outlined polygon",
         642,
         platform::RectF{1, 1, 8, 8},
         0.25f,
         {{3, PA({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}})}},
         {{40, 40, false}, {8, 40, true}}},
        {"filled closed curve",
         642,
         platform::RectF{0, 0, 10, 10},
         0,
         {{3, PA({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}})}, {8, B(true)}},
         {{40, 40, true}}},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FillSink* sink = nullptr;
        const auto bitmap = DrawCase(c, &sink);
        // The three logarithmic dots fall at 0, 0.9 and 1 of 80 pixels, so (72, 40) is painted
        // while (40, 40), the middle dot's place in an even spread, stays clear.
        for (const Probe& probe : c.probes)
        {
            SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y);
            const uint32_t pixel = bitmap->GetPixel(probe.x, probe.y);
            // Red tells the shape's ink from the sink's blue. Partly covered edge pixels count as
            // painted too, because neither alpha nor red needs to be full.
            EXPECT_EQ(Alpha(pixel) != 0 && Red(pixel) > 0, probe.painted);
        }
        // What follows draws on top whatever the shape did.
        EXPECT_EQ(sink->passes.size(), 1u);
        // Some shapes, such as the filled polygon, cover this corner in red. Blue here therefore
        // proves the order, the shape first and its chain after it, and not just that the sink was
        // called.
        EXPECT_EQ(bitmap->GetPixel(76, 76), 0xFF0000FFu);
    }
}

// The sink's passes stand for the whole request: a component that does not take a request at input
// 1 must not relay it either. The shape's own pixels are not looked at.
TEST_F(ViewShapes, RequestsAtOtherInputsReachOnlyThoseThatTakeThem)
{
    struct Case
    {
        int typeId;
        bool drawsAtInput1;
    };
    for (const Case& c : {Case{219, false}, Case{387, false}, Case{385, false}, Case{221, true},
                          Case{388, true}, Case{642, true}})
    {
        SCOPED_TRACE(c.typeId);
        CInst* shape = Make(c.typeId);
        Feed(shape, 1, A(0, 0, 10, 10));
        Paint(shape, kRed);
        FillSink* sink = Sink(shape, {0, 0, 1, 1});
        platform::Bitmap bitmap(80, 80);
        platform::Graphics graphics(&bitmap);
        // The last argument is the input at which the request arrives, here the one that the area
        // is linked to. The area and paint tool are both present, so a missing value cannot be why
        // the sink stays idle.
        shape->L2R_Draw(shape->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 80, 80}, 0, 1);
        EXPECT_EQ(sink->passes.size(), c.drawsAtInput1 ? 1u : 0u);
    }
}

TEST_F(ViewShapes, OffsetAndZoomPlaceTheShape)
{
    CInst* shape = Make(219);
    Feed(shape, 1, A(2, 2, 1, 1));
    Paint(shape, kRed);
    platform::Bitmap bitmap(80, 80);
    Draw(shape, bitmap, 16, {8, 8});
    // (2, 2) grid units at zoom 16 less the offset 8: pixels 24 to 40.
    EXPECT_EQ(bitmap.GetPixel(30, 30), kRed);
    // The pixels on both sides catch a lost offset or zoom: without the offset the square would
    // cover 32 to 48, painting 42 and leaving 30 clear, and at zoom 8 it would end before 30.
    EXPECT_EQ(bitmap.GetPixel(20, 30), 0u);
    EXPECT_EQ(bitmap.GetPixel(42, 30), 0u);
}

TEST_F(ViewShapes, UnlinkedAndLinkedZeroCornersDiffer)
{
    // The round rectangle's corner is 1 grid unit when unlinked, square when linked to 0.
    for (const bool linked : {false, true})
    {
        // A new shape for each pass, so the unlinked case comes first and no link carries over
        // between the two.
        CInst* shape = Make(98);
        Feed(shape, 1, A(1, 1, 4, 3));
        Paint(shape, kRed);
        if (linked)
            Feed(shape, 3, F(0));
        platform::Bitmap bitmap(80, 80);
        Draw(shape, bitmap);
        // Pixel (8, 8) is the very corner of the area. A rounded corner leaves it out, and a
        // square one fills it with the exact colour.
        EXPECT_EQ(bitmap.GetPixel(8, 8) == kRed, linked);
    }
}

// An even spread is i / (count - 1). In the logarithmic cases each halving of that ratio takes off
// 0.1: 1 of 3 is a half and gives 0.9, 1 of 5 is a quarter and gives 0.8. Two inputs need an
// answer of their own, and both give 0: a single value, where count - 1 is zero, and the first
// value on the logarithmic scale, where the ratio is zero.
TEST(GraphFraction, SpreadsValuesAcrossTheArea)
{
    struct Case
    {
        size_t i;
        size_t count;
        bool logarithmic;
        float expected;
    };
    const Case cases[] = {
        {0, 1, false, 0},   {0, 1, true, 0}, {0, 3, false, 0},   {1, 3, false, 0.5f},
        {2, 3, false, 1},   {2, 3, true, 1}, {1, 3, true, 0.9f}, {0, 3, true, 0},
        {1, 5, true, 0.8f}, {4, 5, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GraphFraction(c.i, c.count, c.logarithmic), c.expected)
            << c.i << " of " << c.count << (c.logarithmic ? " log" : "");
}

// A rectangle painted by the GUI thread while blocks of the audio thread work its paint tool's
// source: the paint fills with a whole tool of one of the colours every time.
class ShapesPaintedWhileBlocksRun : public ViewShapes
{
protected:
    CInst* Rectangle()
    {
        CInst* shape = Make(219);
        Host(shape);
        // The area fills the whole 80 by 80 picture, so the centre pixel read by the paints is far
        // from any blended edge.
        Feed(shape, 1, A(0, 0, 10, 10));
        return shape;
    }
    // Paints the rectangle into a picture as a window's paint does, until 200 paints have
    // filled it and some with each colour, while the block runs in a loop on another thread;
    // answers whether every paint filled it with one of them.
    bool PaintWhileBlocksRun(CInst* shape, const std::set<uint32_t>& colours,
                             const std::function<void(int)>& block)
    {
        // Ends the other thread's loop. It is atomic because one thread writes it while the other
        // reads it without a lock.
        std::atomic<bool> painted{false};
        std::thread blocks(
            [&]
            {
                for (int round = 0; !painted; ++round)
                {
                    // Held for one round only and released before the next, so that the mutex is
                    // free between blocks.
                    AudioEngineGuard lock;
                    block(round);
                }
            });
        std::map<uint32_t, int> filled;
        int paints = 0;
        const bool met = WaitFor(
            [&]
            {
                // The GUI mutex is taken before the drawing mutex, and both are released after
                // each paint. Keep this order in anything added here, since taking them the other
                // way round on another thread could deadlock.
                std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
                std::lock_guard drawing(schematic.synth.m_redrawMutex);
                platform::Bitmap bitmap(80, 80);
                Draw(shape, bitmap);
                // A centre left unpainted is counted as well, under pixel value 0, and is reported
                // below as a colour that was not expected.
                ++filled[bitmap.GetPixel(40, 40)];
                // The number of distinct pixels is compared, not which ones they are, so a wrong
                // colour can help to end the wait. The check of each entry against the expected
                // set after the join is what catches it.
                return ++paints >= 200 && filled.size() >= colours.size();
            });
        // Must come before the join, which would otherwise wait forever. It is set whether or not
        // the wait was met, and the checks that follow do not return early, so the thread is
        // joined on both outcomes.
        painted = true;
        blocks.join();
        EXPECT_TRUE(met) << filled.size() << " colours in " << paints << " paints";
        bool whole = true;
        for (const auto& [pixel, count] : filled)
            if (colours.count(pixel) == 0)
            {
                ADD_FAILURE() << count << " paints filled with " << std::hex << pixel;
                whole = false;
            }
        // Covers the colours only. A wait that was not met has already failed the test through the
        // expectation above, even when this answers true.
        return whole;
    }

    static constexpr uint32_t kBlue = 0xFF0000FF;
};

TEST_F(ShapesPaintedWhileBlocksRun, ABrushThatTheBlocksBuildAgain)
{
    CInst* shape = Rectangle();
    auto* brush = static_cast<CInstBrushBase*>(Make(CInstBrushSolid::kTypeId));
    DrawValueSource* colour = DrawSource(brush, 0, kCtColour);
    LinkNotified(schematic.root, brush->GetOutput(0), shape->GetInput(2));
    colour->colour = platform::Color(kRed);
    // Builds the brush from the red source before the other thread starts, so the first paint does
    // not depend on a block having run.
    brush->L2R_TriggerId(brush->NewPassId(), 0);
    EXPECT_TRUE(PaintWhileBlocksRun(shape, {kRed, kBlue},
                                    [&](int round)
                                    {
                                        // Round 0 is red and round 1 blue. The colour is set
                                        // before the trigger that makes the brush read it, and
                                        // both steps run under the audio mutex taken by the loop.
                                        colour->colour = platform::Color(round % 2 ? kBlue : kRed);
                                        brush->L2R_TriggerId(brush->NewPassId(), 0);
                                    }));
}

// The colour output answers a paint tool of its own to each thread: the paint's, and the one a
// pen's attributes read in the blocks.
TEST_F(ShapesPaintedWhileBlocksRun, AColourThatTheBlocksReadAsAPaintToolToo)
{
    CInst* shape = Rectangle();
    CInst* select = Make(CInstPenAttributes::kTypeId);
    DrawValueSource* colour = DrawSource(shape, 2, kCtColour);
    colour->colour = platform::Color(kRed);
    LinkNotified(schematic.root, colour->GetOutput(0), select->GetInput(0));
    // The colour never changes here, so one expected value is enough: the wait ends after 200
    // paints, and a single pixel other than red fails the test.
    EXPECT_TRUE(PaintWhileBlocksRun(shape, {kRed},
                                    [&](int) { select->L2R_TriggerId(select->NewPassId(), 0); }));
}

} // namespace view_shapes_test
