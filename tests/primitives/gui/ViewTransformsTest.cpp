/*
 * Checks how view elements placed between a host and its content change what passes through them.
 * L2R calls carry drawing, mouse points and panel items from the host to the content; R2L calls
 * carry area questions and repaint requests back. A typical test puts a recording end on either
 * side, feeds the number inputs, calls one method with a new pass id and reads what the ends
 * recorded. Draw uses a zoom of 8 pixels per grid unit unless told otherwise, so expected pixels
 * are grid values times 8.
 */
#include "FrontPanelBench.h"

#include "editor/schematic/GuiItemHandle.h"
#include "graph/ModuleGuiFixture.h"
#include "primitives/gui/InstViewMeasures.h"
#include "primitives/gui/InstViewTransforms.h"
#include "support/ManualGuiLoop.h"

#include "engine/AudioEngineLock.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace view_transforms_test
{

// Records the smoothing and text hint that reach it.
class RenderSink : public CInst
{
public:
    explicit RenderSink(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtView);
    }
    void L2R_Draw(int32_t, platform::Graphics* graphics, platform::PointF, float,
                  const platform::RectF&, uint32_t, int) override
    {
        // Both values have to be read during the call, because the element puts the caller's
        // smoothing mode back before it returns.
        smoothing = graphics->GetSmoothingMode();
        textHint = graphics->GetTextRenderingHint();
    }

    platform::SmoothingMode smoothing{};
    platform::TextRenderingHint textHint{};
};

class ViewTransforms : public FrontPanelBench
{
};

TEST_F(ViewTransforms, ScaleFactorsOfZeroAndBelow)
{
    struct Case
    {
        // No value leaves input 1 unlinked, which is a different case from feeding 0, though both
        // must act as a factor of 1.
        std::optional<float> factor;
        float scale;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{-2.0f, 2}, Case{std::nullopt, 1}, Case{0.5f, 0.5f}})
    {
        CInst* scale = Make(CInstViewScale::kTypeId);
        ParentView* host = Host(scale);
        host->viewArea = {0, 0, 100, 50};
        if (c.factor)
            Feed(scale, 1, F(*c.factor));
        FillSink* sink = Sink(scale, {0, 0, 1, 1});
        platform::Bitmap bitmap(8, 8);
        Draw(scale, bitmap);
        // The factor is folded into the zoom: 0.5 draws the content at 4, and -2 counts as 2 and
        // draws it at 16.
        EXPECT_EQ(sink->lastZoom, 8 * c.scale);

        // Points are divided by the factor on the way to the content, so at 2 the point (4, 4)
        // arrives as (2, 2). The event is passed by reference, and the caller must find its own
        // point in it afterwards.
        CMouseEventInfo event = Event(kMouseLeftDown, 4, 4);
        scale->L2R_Mouse(scale->NewPassId(), event, 0);
        EXPECT_EQ(event.m_point, (platform::PointF{4, 4}));
        ASSERT_EQ(sink->mousePoints.size(), 1u);
        EXPECT_EQ(sink->mousePoints[0], (platform::PointF{4 / c.scale, 4 / c.scale}));
        scale->L2R_GetMousePositionInfo(scale->NewPassId(), {2, 2}, 0);
        EXPECT_EQ(sink->positionPoints.back(), (platform::PointF{2 / c.scale, 2 / c.scale}));

        EXPECT_EQ(*scale->R2L_GetViewArea(scale->NewPassId(), 0),
                  (platform::RectF{0, 0, 100 / c.scale, 50 / c.scale}));
        // Towards the host the factor multiplies instead: at 2 the rectangle {1, 1, 2, 2} becomes
        // {2, 2, 4, 4}.
        scale->R2L_InvalidateViewArea(scale->NewPassId(), {1, 1, 2, 2}, 0);
        EXPECT_EQ(host->invalidated.back(),
                  (platform::RectF{c.scale, c.scale, 2 * c.scale, 2 * c.scale}));
        scale->R2L_GetWndArea(scale->NewPassId(), {1, 0, 1, 1}, 1, 0);
        EXPECT_EQ(host->wndAreaRequests.back(), (platform::RectF{c.scale, 0, c.scale, c.scale}));
    }
}

TEST_F(ViewTransforms, SupersededScaleTransformsTheSurface)
{
    CInst* scale = Make(CInstViewScaleSupersed::kTypeId);
    ParentView* host = Host(scale);
    Feed(scale, 1, F(2));
    Feed(scale, 2, F(3));
    FillSink* sink = Sink(scale, {1, 1, 1, 1}, 0xFF00FF00);
    platform::Bitmap bitmap(80, 80);
    Draw(scale, bitmap);
    // Pixels 8 to 16 scaled by (2, 3).
    EXPECT_EQ(bitmap.GetPixel(20, 30), 0xFF00FF00u);
    // Without the transform the content would cover this pixel; scaled, it starts at x 16 and y
    // 24.
    EXPECT_EQ(bitmap.GetPixel(12, 12), 0u);
    CMouseEventInfo event = Event(kMouseLeftDown, 4, 6);
    scale->L2R_Mouse(scale->NewPassId(), event, 0);
    EXPECT_EQ(sink->mousePoints.back(), (platform::PointF{2, 2}));
    // A rectangle request stops at this element while a request for the whole view reaches the
    // host, so a repaint through it has to ask for the whole.
    scale->R2L_InvalidateViewArea(scale->NewPassId(), {1, 1, 2, 2}, 0);
    EXPECT_TRUE(host->invalidated.empty());
    scale->R2L_InvalidateView(scale->NewPassId(), 0);
    EXPECT_EQ(host->invalidatedWhole, 1);
}

TEST_F(ViewTransforms, SupersededScaleOfZeroDrawsNothingAndPassesTheMouseUnchanged)
{
    CInst* scale = Make(CInstViewScaleSupersed::kTypeId);
    // One zero factor is enough to stop the drawing, even with 3 on the other axis. Mouse points
    // then go on as they came on both axes, so y isn't divided by 3 either.
    Feed(scale, 1, F(0));
    Feed(scale, 2, F(3));
    FillSink* sink = Sink(scale, {0, 0, 10, 10});
    platform::Bitmap bitmap(80, 80);
    Draw(scale, bitmap);
    EXPECT_TRUE(sink->passes.empty());
    EXPECT_EQ(bitmap.GetPixel(40, 40), 0u);
    CMouseEventInfo event = Event(kMouseLeftDown, 4, 6);
    scale->L2R_Mouse(scale->NewPassId(), event, 0);
    EXPECT_EQ(sink->mousePoints.back(), (platform::PointF{4, 6}));
    scale->L2R_GetMousePositionInfo(scale->NewPassId(), {4, 6}, 0);
    EXPECT_EQ(sink->positionPoints.back(), (platform::PointF{4, 6}));
}

TEST_F(ViewTransforms, SectionMovesTheContentAndLimitsIt)
{
    CInst* section = Make(CInstViewSection::kTypeId);
    ParentView* host = Host(section);
    host->viewArea = {0, 0, 100, 50};
    // Inputs 1 and 2 are the x and y offsets. The unit square lands on pixels 16 to 24 across and
    // 24 to 32 down, which holds (20, 28).
    Feed(section, 1, F(2));
    Feed(section, 2, F(3));
    FillSink* sink = Sink(section, {0, 0, 1, 1});
    platform::Bitmap bitmap(80, 80);
    Draw(section, bitmap);
    EXPECT_EQ(bitmap.GetPixel(20, 28), 0xFF00FF00u);
    EXPECT_EQ(bitmap.GetPixel(4, 4), 0u);
    // The clip reaches the content in its own coordinates: the 80 pixel bitmap less offsets of 16
    // and 24 leaves 64 by 56.
    EXPECT_EQ(sink->lastClip, (platform::RectF{0, 0, 64, 56}));

    CMouseEventInfo press = Event(kMouseLeftDown, 2.5f, 3.5f);
    section->L2R_Mouse(section->NewPassId(), press, 0);
    EXPECT_EQ(sink->mousePoints.back(), (platform::PointF{0.5f, 0.5f}));
    EXPECT_EQ(press.m_point, (platform::PointF{2.5f, 3.5f}));
    // (1, 1) lies before the offset (2, 3), so the section answers null itself and the content
    // isn't asked.
    EXPECT_EQ(section->L2R_GetMousePositionInfo(section->NewPassId(), {1, 1}, 0), nullptr);
    EXPECT_TRUE(sink->positionPoints.empty());
    section->L2R_GetMousePositionInfo(section->NewPassId(), {3, 4}, 0);
    EXPECT_EQ(sink->positionPoints.back(), (platform::PointF{1, 1}));

    // Width and height limit the section only when linked.
    EXPECT_EQ(*section->R2L_GetViewArea(section->NewPassId(), 0), (platform::RectF{0, 0, 100, 50}));
    Feed(section, 3, F(2));
    Feed(section, 4, F(1));
    EXPECT_EQ(*section->R2L_GetViewArea(section->NewPassId(), 0), (platform::RectF{0, 0, 2, 1}));
    // 4.5 less the offset of 2 is 2.5, past the width of 2, so the content gets no second
    // question.
    section->L2R_GetMousePositionInfo(section->NewPassId(), {4.5f, 3.5f}, 0);
    EXPECT_EQ(sink->positionPoints.size(), 1u);
    // The size is cut to the section's 2 by 1 and the corner moved by (2, 3), turning {1, 0, 5, 5}
    // into {3, 3, 2, 1}.
    section->R2L_InvalidateViewArea(section->NewPassId(), {1, 0, 5, 5}, 0);
    EXPECT_EQ(host->invalidated.back(), (platform::RectF{3, 3, 2, 1}));
    section->R2L_GetWndArea(section->NewPassId(), {0, 0, 1, 1}, 1, 0);
    EXPECT_EQ(host->wndAreaRequests.back(), (platform::RectF{2, 3, 1, 1}));
    Draw(section, bitmap);
    EXPECT_EQ(sink->lastClip, (platform::RectF{0, 0, 16, 8}));
}

TEST_F(ViewTransforms, CacheIsMadeAtTheZoomAndKeptUntilDropped)
{
    CInstViewCache* cache = static_cast<CInstViewCache*>(Make(CInstViewCache::kTypeId));
    ParentView* host = Host(cache);
    // The picture's size is the host's area times the zoom: 10.5 by 4 units make 84 by 32 pixels
    // at 8 and 126 by 48 at 12.
    host->viewArea = {0, 0, 10.5f, 4};
    FillSink* sink = Sink(cache, {0, 0, 1, 1});
    platform::Bitmap bitmap(200, 100);
    Draw(cache, bitmap);
    ASSERT_NE(cache->GetCachedBitmap(), nullptr);
    EXPECT_EQ(cache->GetCachedBitmap()->GetWidth(), 84);
    EXPECT_EQ(cache->GetCachedBitmap()->GetHeight(), 32);
    EXPECT_EQ(bitmap.GetPixel(4, 4), 0xFF00FF00u);
    // With the same zoom and nothing dropped, the content isn't drawn a second time. The change to
    // 12 below makes the kept picture unusable and adds a pass.
    Draw(cache, bitmap);
    EXPECT_EQ(sink->passes.size(), 1u);
    Draw(cache, bitmap, 12);
    EXPECT_EQ(sink->passes.size(), 2u);
    EXPECT_EQ(cache->GetCachedBitmap()->GetWidth(), 126);
    EXPECT_EQ(cache->GetCachedBitmap()->GetHeight(), 48);

    struct Drop
    {
        const char* name;
        std::function<void()> act;
        bool rebuilds;
    };
    // Each action is followed by a paint at 12, the zoom of the kept picture, so an extra pass can
    // only come from the action. The trigger at input 0 is the one that leaves the picture in
    // place.
    const Drop drops[] = {
        {"trigger at the view input", [&] { cache->L2R_TriggerId(cache->NewPassId(), 0); }, false},
        {"trigger at the clear input", [&] { cache->L2R_TriggerId(cache->NewPassId(), 1); }, true},
        {"repaint from behind", [&] { cache->R2L_InvalidateView(cache->NewPassId(), 0); }, true},
        {"repaint of a rectangle",
         [&] {
             cache->R2L_InvalidateViewArea(cache->NewPassId(), {0, 0, 1, 1}, 0);
         },
         true},
        {"view area changed", [&] { cache->L2R_ViewAreaChanged(cache->NewPassId(), 0); }, true},
    };
    for (const Drop& drop : drops)
    {
        SCOPED_TRACE(drop.name);
        const size_t before = sink->passes.size();
        drop.act();
        Draw(cache, bitmap, 12);
        EXPECT_EQ(sink->passes.size(), before + (drop.rebuilds ? 1 : 0));
    }
    // Repaints and area changes pass on.
    EXPECT_EQ(host->invalidatedWhole, 1);
    EXPECT_EQ(host->invalidated.size(), 1u);
}

// A picture whose drawing met the audio mutex busy (a view behind answered a paint's earlier
// copy, nothing at a first paint) is drawn again at the next paint; the one drawn then is kept.
TEST_F(ViewTransforms, CacheDrawnWhileTheAudioMutexWasBusyIsDrawnAgain)
{
    CInstViewCache* cache = static_cast<CInstViewCache*>(Make(CInstViewCache::kTypeId));
    Host(cache)->viewArea = {0, 0, 10.5f, 4};
    FillSink* sink = Sink(cache, {0, 0, 1, 1});
    sink->onDraw = [&](int32_t)
    {
        // Only the first pass reports a busy read. The pass is already in the list when onDraw
        // runs, hence the comparison with 1.
        if (sink->passes.size() == 1)
            schematic.synth.RepaintAfterBusyRead();
    };
    platform::Bitmap bitmap(200, 100);
    // The first paint draws, the second draws again because of the report, and the third shows the
    // kept picture: two passes in three paints.
    for (int paint = 0; paint < 3; ++paint)
        Draw(cache, bitmap);
    EXPECT_EQ(sink->passes.size(), 2u);
}

// Blocks drop the picture (the clear input) while the GUI thread paints the cache: each paint
// draws the picture again or shows the one it drew, whole.
TEST_F(ViewTransforms, CacheDroppedByBlocksWhilePaintedShowsItsView)
{
    CInstViewCache* cache = static_cast<CInstViewCache*>(Make(CInstViewCache::kTypeId));
    ParentView* host = Host(cache);
    host->viewArea = {0, 0, 10.5f, 4};
    Sink(cache, {0, 0, 1, 1});
    std::atomic<bool> painted{false};
    std::thread blocks(
        [&]
        {
            while (!painted)
            {
                // The guard lasts for one turn of the loop, so the engine lock is given up between
                // triggers and a painter that needs it can get in.
                AudioEngineGuard block;
                cache->L2R_TriggerId(cache->NewPassId(), 1);
            }
        });
    // Bad paints are counted and checked once after the thread has been joined, so a failure gives
    // one report with their number.
    int wrong = 0;
    for (int paint = 0; paint < 300; ++paint)
    {
        // Keep the order of these two locks, GUI mutex first: threads that take the same pair in
        // opposite orders can deadlock.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        std::lock_guard drawing(schematic.synth.m_redrawMutex);
        // A fresh bitmap for each paint, so a pixel left from an earlier one can't hide a paint
        // that drew nothing.
        platform::Bitmap bitmap(200, 100);
        Draw(cache, bitmap);
        wrong += bitmap.GetPixel(4, 4) == 0xFF00FF00u ? 0 : 1;
    }
    // Both locks went with the loop's scope, so join doesn't wait while holding a lock the other
    // thread may need for its last trigger.
    painted = true;
    blocks.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ViewTransforms, CacheWithoutViewDrawsNothing)
{
    CInst* cache = Make(CInstViewCache::kTypeId);
    Host(cache)->hasViewArea = false;
    FillSink* sink = Sink(cache, {0, 0, 1, 1});
    platform::Bitmap bitmap(8, 8);
    Draw(cache, bitmap);
    EXPECT_TRUE(sink->passes.empty());
}

TEST_F(ViewTransforms, SmoothSetsSmoothingAndTextHintForWhatFollows)
{
    struct Case
    {
        bool smooth;
        // No value leaves input 2 unlinked; the text hint then runs opposite to the smoothing
        // input, ClearType when smoothing is off.
        std::optional<bool> clearType;
        platform::SmoothingMode smoothing;
        bool clearTypeText;
    };
    const Case cases[] = {
        {true, std::nullopt, platform::SmoothingMode::HighQuality, false},
        {false, std::nullopt, platform::SmoothingMode::None, true},
        {true, true, platform::SmoothingMode::HighQuality, true},
        {false, false, platform::SmoothingMode::None, false},
    };
    for (const Case& c : cases)
    {
        CInst* smooth = Make(CInstSmooth::kTypeId);
        Feed(smooth, 1, B(c.smooth));
        if (c.clearType)
            Feed(smooth, 2, B(*c.clearType));
        auto* sink = new RenderSink(schematic.root);
        schematic.root->m_content->AddComponent(sink);
        schematic.Link(smooth, 0, sink, 0);
        platform::Bitmap bitmap(8, 8);
        platform::Graphics graphics(&bitmap);
        // A mode that none of the cases sets, so the last check can tell that the element restored
        // it.
        graphics.SetSmoothingMode(platform::SmoothingMode::AntiAlias);
        smooth->L2R_Draw(smooth->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 8, 8}, 0, 0);
        EXPECT_EQ(sink->smoothing, c.smoothing);
        EXPECT_EQ(sink->textHint == platform::TextRenderingHint::ClearTypeGridFit, c.clearTypeText);
        EXPECT_EQ(graphics.GetSmoothingMode(), platform::SmoothingMode::AntiAlias);
    }
}

TEST_F(ViewTransforms, ViewAreaAndSizeAnswerTheView)
{
    CInst* area = Make(CInstViewArea::kTypeId);
    // The host's corner (3, 4) must not show in the answer, which starts at (0, 0) and keeps the
    // size.
    Host(area)->viewArea = {3, 4, 100, 50};
    EXPECT_EQ(*area->R2L_GetArea(area->NewPassId(), 0), (platform::RectF{0, 0, 100, 50}));
    CInst* size = Make(CInstViewSize::kTypeId);
    ParentView* host = Host(size);
    host->viewArea = {3, 4, 100, 50};
    EXPECT_EQ(size->R2L_GetFloat(size->NewPassId(), 0), 100);
    EXPECT_EQ(size->R2L_GetFloat(size->NewPassId(), 1), 50);
    RecordingInst* watcher = Watch(size);
    // One change triggers the width output and then the height output, each under a pass id of its
    // own.
    size->L2R_ViewAreaChanged(5, 0);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
    EXPECT_NE(watcher->triggers[0].passId, watcher->triggers[1].passId);
    host->hasViewArea = false;
    EXPECT_EQ(size->R2L_GetFloat(size->NewPassId(), 0), 0);
    CInst* unhosted = Make(CInstViewArea::kTypeId);
    EXPECT_EQ(unhosted->R2L_GetArea(unhosted->NewPassId(), 0), nullptr);
}

TEST(ViewResize, ResizesTheHostingPanelAtItsResizeTrigger)
{
    PanelRig rig;
    CInst* resize = CreateInstById(CInstViewResize::kTypeId, rig.module, {0, 0});
    rig.module->m_content->AddComponent(resize);
    rig.schematic.Link(rig.gui, 0, resize, 0);
    for (auto [input, value] : {std::pair{1, 7.0f}, std::pair{2, 5.0f}})
    {
        auto* source = new ValueSource(rig.module, F(value));
        rig.module->m_content->AddComponent(source);
        LinkNotified(rig.module, source->GetOutput(0), resize->GetInput(input));
    }
    const platform::RectF before = rig.gui->GetPanelArea();
    // A trigger at the width input must leave the panel alone; the resize happens at input 3.
    resize->L2R_TriggerId(resize->NewPassId(), 1);
    EXPECT_EQ(rig.gui->GetPanelArea(), before);
    EXPECT_FALSE(resize->IsInputLinked(1));
    // The panel's size is the GUI thread's.
    TriggerAsGuiThread(resize, 3);
    // The corner stays where it was while the size comes from inputs 1 and 2, and the host gets
    // one request to repaint the whole view.
    const platform::RectF after = rig.gui->GetPanelArea();
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Y, before.Y);
    EXPECT_EQ(after.Width, 7);
    EXPECT_EQ(after.Height, 5);
    EXPECT_EQ(rig.parentView->invalidatedWhole, 1);
}

TEST_F(ViewTransforms, SectionAndScaleMapThePanelItemsBehindThem)
{
    CInst* section = Make(CInstViewSection::kTypeId);
    Feed(section, 1, F(4));
    Feed(section, 2, F(2));
    // Input 1 unlinked: a factor of 0, read as 1.
    CInst* scale = Make(CInstViewScale::kTypeId);
    auto* item = new CInstModuleGui(kTypeIdModuleGuiPanel, schematic.root, {0, 0}, false);
    schematic.root->m_content->AddComponent(item);
    schematic.Link(section, 0, scale, 0);
    schematic.Link(scale, 0, item, 0);
    // With a factor of 1 and an offset of (4, 2), the host sees this rectangle at {5, 3, 3, 3}.
    item->SetPanelArea(false, {1, 1, 3, 3});
    std::vector<CGuiItemHandle> items;
    section->L2R_GetGuiItems(section->NewPassId(), items, 0);
    ASSERT_EQ(items.size(), 1u);
    // Innermost first.
    ASSERT_EQ(items[0].GetChain().size(), 2u);
    EXPECT_EQ(items[0].GetChain()[0], dynamic_cast<IGuiItemTransform*>(scale));
    EXPECT_EQ(items[0].GetChain()[1], dynamic_cast<IGuiItemTransform*>(section));
    EXPECT_EQ(items[0].GetRect(), (platform::RectF{5, 3, 3, 3}));
    // Setting the rectangle the item already has reports no change.
    EXPECT_FALSE(items[0].SetRect({5, 3, 3, 3}));
    EXPECT_EQ(item->GetPanelArea(), (platform::RectF{1, 1, 3, 3}));
    // The handle was collected before this change yet follows it, since it maps through the
    // elements in its chain at each call: {1, 1, 3, 3} doubled and moved by (4, 2) is {6, 4, 6,
    // 6}.
    Feed(scale, 1, F(-2));
    EXPECT_EQ(items[0].GetRect(), (platform::RectF{6, 4, 6, 6}));
    // Writing runs the mapping backwards: (8 - 4) / 2 is 2, (4 - 2) / 2 is 1, and the size of 6
    // halves to 3.
    EXPECT_TRUE(items[0].SetRect({8, 4, 6, 6}));
    EXPECT_EQ(item->GetPanelArea(), (platform::RectF{2, 1, 3, 3}));
    // A null handle is skipped; the others move in the edited panel's units.
    MoveGuiItems({CGuiItemHandle(), items[0]}, {2, 0});
    // A move of 2 at the host is a move of 1 behind the factor of 2.
    EXPECT_EQ(item->GetPanelArea(), (platform::RectF{3, 1, 3, 3}));
}

} // namespace view_transforms_test
