// The view chain: relays of the base through the factory's data-less component, and the
// drawing components painting into a bitmap (pixels compared with a tolerance).

#include "ViewBench.h"

#include "engine/AudioEngineLock.h"
#include "graph/TextBound.h"
#include "platform/ProcessState.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "primitives/gui/InstDrawClip.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/gui/InstDrawLoop.h"
#include "primitives/gui/InstDrawRotate.h"
#include "primitives/gui/InstDrawText.h"
#include "registry/FactoryTable.h"
#include "support/ManualGuiLoop.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

class ViewChain : public ViewBench
{
};

TEST_F(ViewChain, TheFactoryMakesTheBareViewComponentThatRelaysBothWays)
{
    CInst* view = CreateInstById(CInstOpenGLRenderer::kTypeId, schematic.root, {0, 0});
    ASSERT_NE(dynamic_cast<CInstOpenGLRenderer*>(view), nullptr);
    schematic.root->m_content->AddComponent(view);
    ASSERT_EQ(view->m_inputs.size(), 2u);
    ASSERT_EQ(view->m_outputs.size(), 1u);
    ParentView* host = Host(view);
    FillSink* sink = Sink(view, {1, 1, 2, 2});

    platform::Bitmap bitmap(40, 40);
    Draw(view, bitmap, 8, {4, 4});
    ASSERT_EQ(sink->passes.size(), 1u);
    EXPECT_EQ(Green(bitmap.GetPixel(5, 5)), 255u); // (1 * 8 - 4) to (3 * 8 - 4)
    EXPECT_EQ(bitmap.GetPixel(25, 25), 0u);

    sink->m_inputs[0]->R2L_InvalidateViewArea(view->NewPassId(), {1, 2, 3, 4});
    sink->m_inputs[0]->R2L_InvalidateView(view->NewPassId());
    ASSERT_EQ(host->invalidated.size(), 1u);
    EXPECT_EQ(host->invalidated[0].Height, 4.0f);
    EXPECT_EQ(host->invalidatedWhole, 1);
    platform::RectF* area = sink->m_inputs[0]->R2L_GetViewArea(view->NewPassId());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Width, 100.0f);

    CMouseEventInfo event(0, {3, 4}, 8);
    view->L2R_Mouse(view->NewPassId(), event, 0);
    ASSERT_EQ(sink->mousePoints.size(), 1u);
    EXPECT_EQ(sink->mousePoints[0].X, 3.0f);
}

struct BitmapSizeCase
{
    float zoom;
    int drawnSide; // of a 10 x 10 picture
};

class DrawBitmapSize : public ViewBench, public ::testing::WithParamInterface<BitmapSizeCase>
{
};

TEST_P(DrawBitmapSize, WithoutAnAreaTheBitmapKeepsItsPixelSizeAtZoomEight)
{
    auto* draw = Add<CInstDrawBitmap>();
    DrawSource(draw, 2, kCtBitmap)->bitmap = SolidBitmap(10, 10, 0xFFFF0000);
    platform::Bitmap target(40, 40);
    Draw(draw, target, GetParam().zoom);
    const int side = GetParam().drawnSide;
    EXPECT_EQ(target.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(target.GetPixel(side - 1, side - 1), 0xFFFF0000u);
    EXPECT_EQ(target.GetPixel(side, 0), 0u);
    EXPECT_EQ(target.GetPixel(0, side), 0u);
}

INSTANTIATE_TEST_SUITE_P(Zooms, DrawBitmapSize,
                         ::testing::Values(BitmapSizeCase{8, 10}, BitmapSizeCase{16, 20},
                                           BitmapSizeCase{4, 5}));

TEST_F(ViewChain, ABitmapWithAnAreaFillsTheAreaLessTheOriginAndTheChainDrawsOnTop)
{
    auto* draw = Add<CInstDrawBitmap>();
    DrawSource(draw, 1, kCtArea)->area = platform::RectF{1, 1, 2, 1};
    DrawSource(draw, 2, kCtBitmap)->bitmap = SolidBitmap(3, 3, 0xFFFF0000);
    FillSink* sink = Sink(draw, {2, 1, 1, 1}, 0xFF0000FF);
    platform::Bitmap target(40, 40);
    Draw(draw, target, 8, {2, 2});
    EXPECT_EQ(target.GetPixel(6, 6), 0xFFFF0000u); // the bitmap at (6, 6, 16, 8)
    EXPECT_EQ(target.GetPixel(10, 13), 0xFFFF0000u);
    EXPECT_EQ(target.GetPixel(16, 6), 0xFF0000FFu); // the sink's square on top of it
    EXPECT_EQ(target.GetPixel(22, 6), 0u);
    EXPECT_EQ(sink->passes.size(), 1u);
}

struct OpacityCase
{
    std::optional<int32_t> opacity; // none: unlinked
    uint32_t alphaLow;
    uint32_t alphaHigh;
};

class DrawBitmapOpacity : public ViewBench, public ::testing::WithParamInterface<OpacityCase>
{
};

TEST_P(DrawBitmapOpacity, TheOpacityScalesAlphaUnclamped)
{
    auto* draw = Add<CInstDrawBitmap>();
    DrawSource(draw, 2, kCtBitmap)->bitmap = SolidBitmap(4, 4, 0x80FF0000);
    if (GetParam().opacity)
        DrawSource(draw, 3, kCtInt)->intValue = *GetParam().opacity;
    platform::Bitmap target(8, 8);
    Draw(draw, target);
    const uint32_t alpha = Alpha(target.GetPixel(1, 1));
    EXPECT_GE(alpha, GetParam().alphaLow);
    EXPECT_LE(alpha, GetParam().alphaHigh);
}

INSTANTIATE_TEST_SUITE_P(Opacities, DrawBitmapOpacity,
                         ::testing::Values(OpacityCase{std::nullopt, 127, 129},
                                           OpacityCase{255, 127, 129}, OpacityCase{128, 62, 66},
                                           OpacityCase{0, 0, 0}, OpacityCase{400, 198, 203}));

TEST_F(ViewChain, TheColourMatrixChangesTheBitmapsColoursOnlyWhenLinked)
{
    auto* draw = Add<CInstDrawBitmapRC>();
    DrawSource(draw, 2, kCtBitmap)->bitmap = SolidBitmap(4, 4, 0xFFFF0000);
    platform::Bitmap plain(8, 8);
    Draw(draw, plain);
    EXPECT_EQ(plain.GetPixel(1, 1), 0xFFFF0000u);

    // Red becomes blue.
    std::array<float, 25> swap{};
    swap[0 * 5 + 2] = 1;
    swap[1 * 5 + 1] = 1;
    swap[2 * 5 + 0] = 1;
    swap[3 * 5 + 3] = 1;
    swap[4 * 5 + 4] = 1;
    DrawSource(draw, 3, kCtColourMatrix)->matrix = swap;
    platform::Bitmap changed(8, 8);
    Draw(draw, changed);
    EXPECT_EQ(changed.GetPixel(1, 1), 0xFF0000FFu);
}

TEST_F(ViewChain, ASectionOfTheBitmapIsStretchedOverTheDestinationOnlyWithBothAreas)
{
    auto* draw = Add<CInstDrawBitmapArea>();
    auto picture = SolidBitmap(4, 4, 0xFFFF0000);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            picture->SetPixel(x, y, 0xFF0000FF);
    DrawSource(draw, 1, kCtBitmap)->bitmap = std::move(picture);
    DrawValueSource* destination = DrawSource(draw, 3, kCtArea);
    destination->area = platform::RectF{0, 0, 2, 2};
    FillSink* sink = Sink(draw, {0, 0, 0, 0});
    platform::Bitmap withoutSource(20, 20);
    Draw(draw, withoutSource);
    EXPECT_EQ(withoutSource.GetPixel(3, 3), 0u);
    EXPECT_EQ(sink->passes.size(), 1u);

    DrawSource(draw, 2, kCtArea)->area = platform::RectF{2, 0, 2, 4}; // the blue half
    platform::Bitmap target(20, 20);
    Draw(draw, target);
    EXPECT_EQ(target.GetPixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(target.GetPixel(14, 14), 0xFF0000FFu);
    EXPECT_EQ(target.GetPixel(17, 17), 0u);
}

struct ClipCase
{
    int32_t mode;
    bool insideArea;  // pixel inside the clip area and the earlier clip
    bool outsideArea; // pixel inside the earlier clip only
    // Complement keeps the part of the area outside the earlier clip, so nothing is left
    // inside it.
};

class DrawClipModes : public ViewBench, public ::testing::WithParamInterface<ClipCase>
{
};

TEST_P(DrawClipModes, TheModeCombinesTheAreaWithTheEarlierClipAndNeverLeavesIt)
{
    auto* clip = Add<CInstDrawClip>();
    DrawSource(clip, 1, kCtArea)->area = platform::RectF{0, 0, 1, 1}; // pixels 0 to 7
    DrawSource(clip, 2, kCtInt)->intValue = GetParam().mode;
    Sink(clip, {0, 0, 4, 4}); // fills everything
    platform::Bitmap target(32, 32);
    platform::Graphics graphics(&target);
    graphics.SetClip(platform::RectF{0, 0, 16, 32}); // the earlier clip: the left half
    platform::RectF before;
    graphics.GetClipBounds(&before);
    clip->L2R_Draw(clip->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 32, 32}, 0, 0);
    EXPECT_EQ(target.GetPixel(3, 3) != 0, GetParam().insideArea);
    EXPECT_EQ(target.GetPixel(12, 20) != 0, GetParam().outsideArea);
    EXPECT_EQ(target.GetPixel(24, 20), 0u); // never outside the earlier clip
    platform::RectF after;
    graphics.GetClipBounds(&after);
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawClipModes,
                         ::testing::Values(ClipCase{-1, true, false}, ClipCase{0, true, false},
                                           ClipCase{1, true, true}, ClipCase{2, false, false},
                                           ClipCase{3, false, true}, ClipCase{4, false, true},
                                           ClipCase{9, false, true}));

TEST_F(ViewChain, AClipWithoutAnAreaRelaysWithoutClipping)
{
    auto* clip = Add<CInstDrawClip>();
    Sink(clip, {0, 0, 4, 4});
    platform::Bitmap target(32, 32);
    Draw(clip, target);
    EXPECT_NE(target.GetPixel(31, 31), 0u);
}

TEST_F(ViewChain, TheDrawingAfterAClipChainHasTheEarlierClipBack)
{
    auto* clip = Add<CInstDrawClip>();
    DrawSource(clip, 1, kCtArea)->area = platform::RectF{0, 0, 1, 1};
    Sink(clip, {0, 0, 4, 4});
    FillSink* later = Sink(clip, {0, 0, 4, 4}, 0xFF0000FF);
    // The second link is drawn after the first; each sees the clip of the component.
    platform::Bitmap target(32, 32);
    Draw(clip, target);
    EXPECT_EQ(later->passes.size(), 1u);
    EXPECT_EQ(target.GetPixel(20, 20), 0u);
    platform::Graphics graphics(&target);
    EXPECT_TRUE(graphics.IsClipInfinite());
    clip->L2R_Draw(clip->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 32, 32}, 0, 0);
    EXPECT_TRUE(graphics.IsClipInfinite());
}

struct LoopCase
{
    float start;
    float step;
    float end;
    size_t passes;
    float lastValue;
};

class DrawLoopPasses : public ViewBench, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P(DrawLoopPasses, TheChainIsDrawnOncePerValueWithAFreshPassIdUpToTheCap)
{
    CInstDrawLoop* loop = DrawLoop(GetParam().start, GetParam().step, GetParam().end);
    FillSink* sink = Sink(loop, {0, 0, 0, 0});
    std::vector<float> values;
    sink->onDraw = [&](int32_t passId) { values.push_back(loop->R2L_GetFloat(passId, 1)); };
    RecordingInst* watcher = schematic.Add(1, 0);
    schematic.Link(loop, 1, watcher, 0);
    platform::Bitmap target(4, 4);
    Draw(loop, target);
    ASSERT_EQ(sink->passes.size(), GetParam().passes);
    ASSERT_EQ(watcher->triggers.size(), GetParam().passes);
    for (size_t i = 0; i < sink->passes.size(); ++i)
        EXPECT_EQ(watcher->triggers[i].passId, sink->passes[i]);
    if (!values.empty())
    {
        EXPECT_EQ(values.front(), GetParam().start);
        EXPECT_FLOAT_EQ(values.back(), GetParam().lastValue);
        EXPECT_NE(sink->passes.front(), sink->passes.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, DrawLoopPasses,
                         ::testing::Values(LoopCase{0, 1, 3, 3, 2}, LoopCase{0, -1, 3, 1001, -1000},
                                           LoopCase{0, 0, 3, 0, 0}, LoopCase{5, 1, 3, 0, 0},
                                           LoopCase{0, 0.5f, 2, 4, 1.5f}));

// The engine's count of triggers in progress, which the holder of the audio mutex reads, is never
// changed by a draw loop's trigger fanned out on a thread that does not hold that mutex.
TEST_F(ViewChain, ADrawLoopsTriggerWithoutTheAudioMutexLeavesTheEnginesTriggerCountAlone)
{
    CInstDrawLoop* loop = DrawLoop(0, 1, 2);
    std::vector<int32_t> counted;
    for (int watchers = 0; watchers < 2; ++watchers)
    {
        RecordingInst* watcher = schematic.Add(1, 0);
        schematic.Link(loop, 1, watcher, 0);
        watcher->onTrigger = [&](int32_t, int)
        { counted.push_back(schematic.synth.m_triggerNesting); };
    }
    platform::Bitmap target(4, 4);
    Draw(loop, target);
    EXPECT_EQ(counted, (std::vector<int32_t>{0, 0, 0, 0}));
}

// In a paint each pass's trigger runs holding the audio mutex, which the paint only tries: the
// components the loop drives (a format string, a colour matrix) take it again without waiting
// under the drawing mutex. While another thread holds it the loop stops before it triggers, and
// the view is drawn again after a later GUI pass.
TEST_F(ViewChain, ADrawLoopInAPaintTriggersHoldingTheAudioMutexItOnlyTried)
{
    CInstDrawLoop* loop = DrawLoop(0, 1, 3);
    FillSink* sink = Sink(loop, {0, 0, 1, 1});
    RecordingInst* watcher = schematic.Add(1, 0);
    schematic.Link(loop, 1, watcher, 0);
    std::vector<bool> held;
    watcher->onTrigger = [&](int32_t, int)
    {
        held.push_back(GetAudioEngineMutex().IsHeldByThisThread());
        AudioEngineGuard again;
    };
    platform::Bitmap target(8, 8);
    {
        std::lock_guard drawing(schematic.synth.m_redrawMutex);
        Draw(loop, target);
    }
    EXPECT_EQ(held, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(sink->passes.size(), 3u);

    held.clear();
    const uint64_t busyReads = schematic.synth.BusyPaintReads();
    {
        OtherThreadLock busy(GetAudioEngineMutex());
        std::lock_guard drawing(schematic.synth.m_redrawMutex);
        Draw(loop, target);
    }
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(sink->passes.size(), 3u);
    EXPECT_EQ(schematic.synth.BusyPaintReads(), busyReads + 1);
}

TEST_F(ViewChain, RotatedDrawingTurnsAboutTheCentreAndPutsTheTransformBack)
{
    auto* rotate = Add<CInstDrawRotate>();
    DrawSource(rotate, 1, kCtFloat)->floatValue = 2; // centre (16, 16) in pixels
    DrawSource(rotate, 2, kCtFloat)->floatValue = 2;
    DrawSource(rotate, 3, kCtFloat)->floatValue = 90;
    Sink(rotate, {2, 1.5f, 1.5f, 1}); // a bar to the right of the centre
    platform::Bitmap target(32, 32);
    platform::Graphics graphics(&target);
    rotate->L2R_Draw(rotate->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 32, 32}, 0, 0);
    // Turned by 90 degrees it lies below the centre.
    EXPECT_NE(target.GetPixel(16, 24), 0u);
    EXPECT_EQ(target.GetPixel(24, 16), 0u);
    platform::Matrix transform;
    graphics.GetTransform(&transform);
    EXPECT_TRUE(transform.IsIdentity());
}

TEST_F(ViewChain, MousePointsAreTurnedBackAndAPointAtTheCentreStays)
{
    auto* rotate = Add<CInstDrawRotate>();
    DrawSource(rotate, 1, kCtFloat)->floatValue = 10;
    DrawSource(rotate, 2, kCtFloat)->floatValue = 10;
    DrawSource(rotate, 3, kCtFloat)->floatValue = 90;
    FillSink* sink = Sink(rotate, {0, 0, 0, 0});
    for (platform::PointF point : {platform::PointF{10, 15}, platform::PointF{10, 10}})
    {
        CMouseEventInfo event(0, point, 8);
        rotate->L2R_Mouse(rotate->NewPassId(), event, 0);
        EXPECT_EQ(event.m_point.X, point.X); // restored afterwards
        EXPECT_EQ(event.m_point.Y, point.Y);
        rotate->L2R_GetMousePositionInfo(rotate->NewPassId(), point, 0);
    }
    ASSERT_EQ(sink->mousePoints.size(), 2u);
    // (10, 15) lies where the drawing puts (15, 10).
    EXPECT_NEAR(sink->mousePoints[0].X, 15, 1e-4);
    EXPECT_NEAR(sink->mousePoints[0].Y, 10, 1e-4);
    EXPECT_EQ(sink->mousePoints[1].X, 10.0f);
    EXPECT_EQ(sink->mousePoints[1].Y, 10.0f);
    EXPECT_FALSE(std::isnan(sink->positionPoints[1].X));
    EXPECT_NEAR(sink->positionPoints[0].X, 15, 1e-4);
}

TEST_F(ViewChain, RepaintRequestsTravelUpAsTheBoundsOfTheTurnedRectangle)
{
    auto* rotate = Add<CInstDrawRotate>();
    DrawSource(rotate, 1, kCtFloat)->floatValue = 10;
    DrawSource(rotate, 2, kCtFloat)->floatValue = 10;
    DrawSource(rotate, 3, kCtFloat)->floatValue = 90;
    ParentView* host = Host(rotate);
    FillSink* sink = Sink(rotate, {0, 0, 0, 0});
    sink->m_inputs[0]->R2L_InvalidateViewArea(rotate->NewPassId(), {5, 10, 10, 0});
    ASSERT_EQ(host->invalidated.size(), 1u);
    const platform::RectF& turned = host->invalidated[0];
    EXPECT_NEAR(turned.X, 10, 1e-4);
    EXPECT_NEAR(turned.Y, 5, 1e-4);
    EXPECT_NEAR(turned.Width, 0, 1e-4);
    EXPECT_NEAR(turned.Height, 10, 1e-4);
}

// The bounds of the pixels that differ from transparent; zero for none.
platform::RectF InkBounds(const platform::Bitmap& bitmap)
{
    int left = bitmap.GetWidth(), top = bitmap.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            if (Alpha(bitmap.GetPixel(x, y)) > 64)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {float(left), float(top), float(right - left + 1), float(bottom - top + 1)};
}

TEST_F(ViewChain, TextWithoutAFontLinkIsCentredOneGridUnitHigh)
{
    auto* text = Add<CInstDrawText>();
    DrawSource(text, 1, kCtArea)->area = platform::RectF{0, 0, 20, 10};
    DrawSource(text, 3, kCtString)->stringValue = "HH";
    DrawValueSource* colour = DrawSource(text, 2, kCtColour);
    platform::Bitmap missing(160, 80);
    Draw(text, missing);
    EXPECT_EQ(InkBounds(missing).Width, 0.0f);

    colour->colour = platform::Color(0xFF000000);
    platform::Bitmap target(160, 80);
    Draw(text, target);
    const platform::RectF ink = InkBounds(target);
    ASSERT_GT(ink.Width, 0.0f);
    EXPECT_NEAR(ink.X + ink.Width / 2, 80, 3);
    EXPECT_NEAR(ink.Y + ink.Height / 2, 40, 3);
    // Capitals of an 8-pixel em are about 6 pixels high.
    EXPECT_GE(ink.Height, 4);
    EXPECT_LE(ink.Height, 8);
}

TEST_F(ViewChain, TextWithAFontLinkTakesItsSizeTimesTheZoomAndAFormatItsPlace)
{
    auto* text = Add<CInstDrawText>();
    DrawSource(text, 1, kCtArea)->area = platform::RectF{0, 0, 20, 10};
    DrawSource(text, 2, kCtColour)->colour = platform::Color(0xFF000000);
    DrawSource(text, 3, kCtString)->stringValue = "HH";
    DrawValueSource* font = DrawSource(text, 4, kCtFont);
    font->font = std::make_unique<platform::Font>("Arial", 4.0f);
    DrawValueSource* format = DrawSource(text, 5, kCtStringFormat);
    format->format = std::make_unique<platform::StringFormat>();
    platform::Bitmap target(160, 80);
    Draw(text, target);
    const platform::RectF ink = InkBounds(target);
    ASSERT_GT(ink.Width, 0.0f);
    EXPECT_EQ(font->fontZooms, std::vector<float>{1.0f});
    EXPECT_GE(ink.Height, 18); // a 32-pixel em
    EXPECT_LT(ink.X, 10);      // near alignment
    EXPECT_LT(ink.Y, 16);
}

// An array on the text input: the draw asks for no more of its text than the area can show, so
// that a paint of a huge array does the work of what shows. The source notes the text bound in
// force while its array is asked for and turned into text.
class BoundNotingArray : public DrawValueSource
{
public:
    explicit BoundNotingArray(CInstCustom* parent) : DrawValueSource(parent, kCtFloatArray) {}
    FloatArray* R2L_GetFloatArray(int32_t, int) override
    {
        bounds.push_back(CTextBound::Current());
        return &values;
    }

    FloatArray values = FloatArray(size_t(1) << 20, 0.25f);
    std::vector<size_t> bounds;
};

TEST_F(ViewChain, TextOfAHugeArrayIsMadeOnlyAsFarAsTheAreaShows)
{
    auto* text = Add<CInstDrawText>();
    DrawSource(text, 1, kCtArea)->area = platform::RectF{0, 0, 20, 10};
    DrawSource(text, 2, kCtColour)->colour = platform::Color(0xFF000000);
    auto* source = new BoundNotingArray(schematic.root);
    schematic.root->m_content->AddComponent(source);
    schematic.Link(source, 0, text, 3);
    platform::Bitmap target(160, 80);
    Draw(text, target);
    EXPECT_GT(InkBounds(target).Width, 0.0f);
    ASSERT_EQ(source->bounds.size(), 1u);
    // 160 x 80 pixels of an 8-pixel font: a few lines of at most 161 characters.
    EXPECT_GE(source->bounds[0], 161u * 4);
    EXPECT_LE(source->bounds[0], size_t(16) << 10);
    // The bound ends with the draw.
    EXPECT_EQ(CTextBound::Current(), std::numeric_limits<size_t>::max());
}

// A component between the array and the draw (here one that hands its string input on) reads
// its input whole: the draw's bound is for the text it reads itself, and a part past it (a
// substring further on) must still be found.
class StringPassOn : public DrawValueSource
{
public:
    explicit StringPassOn(CInstCustom* parent) : DrawValueSource(parent, kCtString)
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 1));
        m_inputs.back()->SetType(kCtString);
    }
    std::string R2L_GetString(int32_t passId, int) override
    {
        return GetInput(0)->GetString(passId);
    }
};

TEST_F(ViewChain, AComponentBetweenTheArrayAndTheDrawReadsItsInputWhole)
{
    auto* text = Add<CInstDrawText>();
    DrawSource(text, 1, kCtArea)->area = platform::RectF{0, 0, 20, 10};
    DrawSource(text, 2, kCtColour)->colour = platform::Color(0xFF000000);
    auto* source = new BoundNotingArray(schematic.root);
    source->values.resize(4096);
    schematic.root->m_content->AddComponent(source);
    auto* between = new StringPassOn(schematic.root);
    schematic.root->m_content->AddComponent(between);
    schematic.Link(source, 0, between, 0);
    schematic.Link(between, 0, text, 3);
    platform::Bitmap target(160, 80);
    Draw(text, target);
    ASSERT_EQ(source->bounds.size(), 1u);
    EXPECT_EQ(source->bounds[0], std::numeric_limits<size_t>::max());
}

// An area of no width and height sets the text no limit (text at a point): only the largest
// draw bounds what is asked for.
TEST_F(ViewChain, AnOpenAreaBoundsTheTextOnlyByTheLargestDraw)
{
    auto* text = Add<CInstDrawText>();
    DrawSource(text, 1, kCtArea)->area = platform::RectF{2, 2, 0, 0};
    DrawSource(text, 2, kCtColour)->colour = platform::Color(0xFF000000);
    auto* source = new BoundNotingArray(schematic.root);
    source->values.resize(16);
    schematic.root->m_content->AddComponent(source);
    schematic.Link(source, 0, text, 3);
    platform::Bitmap target(160, 80);
    Draw(text, target);
    ASSERT_EQ(source->bounds.size(), 1u);
    EXPECT_EQ(source->bounds[0], size_t(1) << 20);
}

// No GUI thread ticks the redraw components meanwhile: a tick of its own would hold the GUI
// lock, under which a trigger of the test's thread leaves its redraw to the next tick.
class Repaint : private ManualGuiLoop, public ViewBench
{
protected:
    ~Repaint() override { platform::GetProcessState().hostEvent.store(false); }
};

TEST_F(Repaint, AnImmediateRequestRepaintsAtOnceEvenDuringAHostEvent)
{
    auto* invalidate = Add<CInstDrawInvalidate>();
    ParentView* host = Host(invalidate);
    DrawSource(invalidate, 2, kCtBoolean)->boolValue = true;
    invalidate->UpdateOutputs();
    ASSERT_TRUE(invalidate->IsImmediate());
    platform::GetProcessState().hostEvent.store(true);
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 1);
    EXPECT_EQ(host->invalidatedWhole, 1);
}

TEST_F(Repaint, ADeferredRequestWaitsForTheTickAndOtherwiseRunsAtOnce)
{
    auto* invalidate = Add<CInstDrawInvalidate>();
    ParentView* host = Host(invalidate);
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 1);
    EXPECT_EQ(host->invalidatedWhole, 1);

    platform::GetProcessState().hostEvent.store(true);
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 1);
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 1);
    EXPECT_EQ(host->invalidatedWhole, 1);
    EXPECT_TRUE(invalidate->m_redrawPending);
    invalidate->Tick();
    EXPECT_EQ(host->invalidatedWhole, 2);
    EXPECT_FALSE(invalidate->m_redrawPending);
    invalidate->Tick();
    EXPECT_EQ(host->invalidatedWhole, 2);
}

TEST_F(Repaint, TheImmediateFlagFollowsItsInputAndItsLinks)
{
    auto* invalidate = Add<CInstDrawInvalidate>();
    DrawValueSource* flag = DrawSource(invalidate, 2, kCtBoolean);
    flag->boolValue = true;
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 2);
    EXPECT_TRUE(invalidate->IsImmediate());
    CLink* link = invalidate->m_inputs[2]->GetLinks()[0];
    link->Disconnect(true);
    link->Delete();
    invalidate->OnInputUnlinked(2);
    EXPECT_FALSE(invalidate->IsImmediate());
}

TEST_F(Repaint, AnAreaRememberedWhileDeferredIsJoinedWithTheNextArea)
{
    auto* invalidate = Add<CInstDrawInvalidateArea>();
    ParentView* host = Host(invalidate);
    DrawValueSource* area = DrawSource(invalidate, 1, kCtArea);
    area->area = platform::RectF{1, 1, 2, 2};
    platform::GetProcessState().hostEvent.store(true);
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 2);
    area->area = platform::RectF{10, 10, 1, 1};
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 2); // ignored while pending
    EXPECT_TRUE(host->invalidated.empty());
    invalidate->Tick();
    ASSERT_EQ(host->invalidated.size(), 1u);
    EXPECT_EQ(host->invalidated[0].X, 1.0f);
    EXPECT_EQ(host->invalidated[0].Width, 10.0f);
    EXPECT_EQ(host->invalidated[0].Height, 10.0f);

    // Without an area the last one is sent again.
    platform::GetProcessState().hostEvent.store(false);
    area->area.reset();
    invalidate->L2R_TriggerId(invalidate->NewPassId(), 2);
    ASSERT_EQ(host->invalidated.size(), 2u);
    EXPECT_EQ(host->invalidated[1].Width, 10.0f);
}

} // namespace
