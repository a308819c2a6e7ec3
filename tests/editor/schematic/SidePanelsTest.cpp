// The zoom strip and the side panels offscreen: the slider position from the zoom, attaching
// and detaching, the strip's layout, the panels' scroll limits and thumb, scrolling at once or
// animated on the test clock, the layout guard, and the canvas's calls reaching the panels.

#include "HandleFixture.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "editor/schematic/ZoomBarWnd.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowSystem.h"
#include "support/PixelDistance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using platform::WindowSystem;

// A panel that counts its paints; each paint may take time on the test clock.
class CountingPanel : public CViewportPanelWnd
{
public:
    explicit CountingPanel(platform::ManualClock& clock) : CViewportPanelWnd(clock), m_clock(clock)
    {
    }
    void PaintContent(platform::Graphics& graphics) override
    {
        ++paints;
        m_clock.Advance(paintMilliseconds);
        CViewportPanelWnd::PaintContent(graphics);
    }
    void OnItemCountChanged(int count) override
    {
        counts.push_back(count);
        // A notification that lays out again is ignored.
        UpdateLayout();
    }

    int paints = 0;
    uint32_t paintMilliseconds = 0;
    std::vector<int> counts;

private:
    platform::ManualClock& m_clock;
};

class SidePanelsTest : public ::testing::Test
{
protected:
    SidePanelsTest()
    {
        WindowSystem::Get().Reset();
        SetRunMode(0);
        s.synth.m_currentModule = s.root;
        canvas.SetEngine(&s.synth);
    }
    ~SidePanelsTest() override
    {
        panel.reset();
        bar.reset();
        WindowSystem::Get().Reset();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    CountingPanel& OpenPanel(int entries, int32_t width = 200)
    {
        for (int i = 0; i < entries; ++i)
            canvas.SetBookmark(H(s.AddModule()), i);
        // The pointer away from the panel: no hover changes repaint it.
        WindowSystem::Get().SetCursorPos({1000, 1000});
        panel = std::make_unique<CountingPanel>(clock);
        EXPECT_TRUE(panel->Create("Bookmarks", platform::kWsVisible, {0, 0, width, 60}, 0));
        canvas.AttachBookmarkPanel(panel.get());
        return *panel;
    }
    CZoomBarWnd& OpenBar()
    {
        bar = std::make_unique<CZoomBarWnd>();
        EXPECT_TRUE(bar->Create("Zoom", platform::kWsVisible, {0, 0, 600, 31}, 0));
        return *bar;
    }
    CGOViewportItemList& List() { return canvas.GetBookmarkList(); }

    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    HandleSchematic s;
    CSchematicCanvas canvas{nullptr};
    std::unique_ptr<CountingPanel> panel;
    std::unique_ptr<CZoomBarWnd> bar;
};

// Zoom strip
// ---------------------------------------------------------------------------------------------

TEST(ZoomSlider, ThePositionIsLogarithmicAndClamped)
{
    struct Case
    {
        float zoom;
        float position;
    } cases[] = {{1, 0}, {200, 1}, {8, 0.3258f}, {0.5f, 0}, {-3, 0}, {500, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(ZoomToSliderPosition(c.zoom), c.position, 1e-4) << c.zoom;
}

TEST_F(SidePanelsTest, TheStripFollowsTheCanvasZoomAndDetachedShowsNothing)
{
    CZoomBarWnd& strip = OpenBar();
    strip.AttachCanvas(nullptr);
    strip.AttachCanvas(&canvas);
    EXPECT_EQ(canvas.GetZoomBar(), &strip);
    EXPECT_FALSE(strip.IsDisabled());
    EXPECT_FALSE(strip.GetZoomSlider().GetSlider().IsDisabled());
    EXPECT_NEAR(strip.GetZoomSlider().GetSlider().GetPosition(), ZoomToSliderPosition(8), 1e-6);
    canvas.SetView({0, 0}, 200);
    EXPECT_FLOAT_EQ(strip.GetZoomSlider().GetSlider().GetPosition(), 1);
    strip.AttachCanvas(nullptr);
    EXPECT_EQ(canvas.GetZoomBar(), nullptr);
    EXPECT_TRUE(strip.IsDisabled());
    EXPECT_TRUE(strip.GetZoomSlider().GetSlider().IsDisabled());
    EXPECT_EQ(strip.GetZoomValue().GetValue(3).GetText(), "---");
    EXPECT_LT(strip.GetZoomValue().GetPercent(), 0);
    // Attached from the canvas's side, and let go when the canvas goes.
    {
        CSchematicCanvas other(nullptr);
        other.AttachZoomBar(&strip);
        EXPECT_EQ(strip.GetCanvas(), &other);
    }
    EXPECT_EQ(strip.GetCanvas(), nullptr);
    EXPECT_TRUE(strip.IsDisabled());
}

TEST_F(SidePanelsTest, TheStripPaintsTheKnobWhereTheZoomPutsItAndNoneWhenDetached)
{
    CZoomBarWnd& strip = OpenBar();
    canvas.AttachZoomBar(&strip);
    // The slider spans x 228 to 328 on the line y = 16.
    const auto pixel = [&strip](int32_t x) { return strip.GetSurface().GetPixel(x, 16); };
    canvas.SetView({0, 0}, 1);
    const uint32_t trackAtRight = pixel(328);
    const uint32_t knobAtLeft = pixel(228);
    canvas.SetView({0, 0}, 200);
    EXPECT_EQ(pixel(328), knobAtLeft);
    EXPECT_EQ(pixel(228), trackAtRight);
    EXPECT_GT(testsupport::ChannelDistance(knobAtLeft, trackAtRight), 30u);
    canvas.AttachZoomBar(nullptr);
    strip.AttachCanvas(nullptr);
    // A disabled slider is a bare track: the same along the line.
    EXPECT_EQ(pixel(327), pixel(280));
    EXPECT_EQ(pixel(229), pixel(280));
}

TEST_F(SidePanelsTest, TheStripPlacesItsPartsFromTheRightWithGaps)
{
    CZoomBarWnd& strip = OpenBar();
    strip.Layout();
    // Content box (10, 2, 580, 28).
    EXPECT_EQ(strip.GetRightText().GetRect(), (platform::RectF{574, 8, 16, 16}));
    EXPECT_EQ(strip.GetZoomValue().GetRect(), (platform::RectF{354, 2, 210, 26}));
    EXPECT_EQ(strip.GetZoomSlider().GetRect(), (platform::RectF{212, 7, 132, 18}));
    EXPECT_EQ(strip.GetLeftText().GetRect(), (platform::RectF{10, 2, 192, 28}));
    strip.GetZoomValue().SetVisible(false);
    strip.Layout();
    EXPECT_EQ(strip.GetZoomSlider().GetRect(), (platform::RectF{432, 7, 132, 18}));
}

// Panels
// ---------------------------------------------------------------------------------------------

TEST_F(SidePanelsTest, APanelWhoseEntriesFitCannotScroll)
{
    CountingPanel& p = OpenPanel(2);
    EXPECT_EQ(p.GetItemCount(), 2);
    EXPECT_FLOAT_EQ(p.GetScrollBarState().thumb, 1);
    p.ScrollBy(-30);
    EXPECT_FLOAT_EQ(List().GetScroll(), 0);
    EXPECT_FLOAT_EQ(p.GetScrollBarState().position, 0);
    EXPECT_EQ(p.GetScrollBarState().rect, (platform::RectF{0, 50, 200, 10}));
}

TEST_F(SidePanelsTest, TooManyEntriesGiveAThumbAndAClampedScroll)
{
    CountingPanel& p = OpenPanel(4);
    // Four entries of 79 and 6 of margin in 200: 122 too many.
    EXPECT_FLOAT_EQ(List().GetMinScroll(), -122);
    EXPECT_FLOAT_EQ(p.GetScrollBarState().thumb, 78.0f / 200);
    p.ScrollBy(-61);
    EXPECT_FLOAT_EQ(p.GetScrollBarState().position, 0.5f);
    p.ScrollBy(-500);
    EXPECT_FLOAT_EQ(List().GetScroll(), -122);
    EXPECT_FLOAT_EQ(p.GetScrollBarState().position, 1);
}

struct ScrollCase
{
    float before;
    bool animate;
    uint32_t paintMilliseconds;
    int paints;
};

class PanelScroll : public SidePanelsTest, public ::testing::WithParamInterface<ScrollCase>
{
};

// The third entry ends at 240 unscrolled, in a panel 200 wide.
TEST_P(PanelScroll, AnEntryComesIntoViewAtOnceOrInHalvingSteps)
{
    const ScrollCase& c = GetParam();
    CountingPanel& p = OpenPanel(4);
    p.ScrollBy(c.before);
    p.paints = 0;
    p.paintMilliseconds = c.paintMilliseconds;
    const float distance = -(240 + c.before - 200);
    p.ScrollToEntry(List().GetItem(2), c.animate);
    EXPECT_FLOAT_EQ(List().GetScroll(), c.before + distance);
    EXPECT_EQ(p.paints, c.paints);
    const platform::RectF entry = List().GetItem(2)->GetRect();
    EXPECT_FLOAT_EQ(entry.X + entry.Width, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelScroll,
    ::testing::Values(
        // Already in view: one repaint, no move.
        ScrollCase{-40, true, 0, 1},
        // 5 out of view: at once even when animation is asked.
        ScrollCase{-35, true, 0, 1},
        // 40 out without animation: at once.
        ScrollCase{0, false, 0, 1},
        // 40 out animated: 20, 10, 5, 2.5, 1.25, 0.625 and the last 0.625, each painted.
        ScrollCase{0, true, 0, 7},
        // Paints of 20 ms: after 60 ms the rest (5) goes at once.
        ScrollCase{0, true, 20, 4}));

TEST_F(SidePanelsTest, ALayoutFromInsideALayoutIsIgnored)
{
    CountingPanel& p = OpenPanel(1);
    EXPECT_EQ(p.counts, (std::vector<int>{1}));
    canvas.SetBookmark(H(s.AddModule()), 5);
    EXPECT_EQ(p.counts, (std::vector<int>{1, 2}));
}

TEST_F(SidePanelsTest, TheCanvasRefreshReachesShownPanelsAndDropsThumbnails)
{
    CountingPanel& p = OpenPanel(2);
    p.paints = 0;
    platform::Bitmap picture(200, 60);
    {
        platform::Graphics graphics(&picture);
        List().Draw(&graphics, 1, {0, 0});
    }
    ASSERT_NE(List().GetItem(0)->GetThumbnail(), nullptr);
    canvas.RefreshSidePanels(1, false);
    EXPECT_EQ(p.paints, 1);
    EXPECT_NE(List().GetItem(0)->GetThumbnail(), nullptr);
    canvas.SuspendSidePanels();
    canvas.RefreshSidePanels(0, true);
    EXPECT_EQ(p.paints, 1);
    canvas.ResumeSidePanels();
    canvas.RefreshSidePanels(0, true);
    EXPECT_EQ(p.paints, 2);
    // The repaint drew the entries again with new thumbnails.
    EXPECT_NE(List().GetItem(0)->GetThumbnail(), nullptr);
    // A panel that goes first lets go of the canvas.
    panel.reset();
    EXPECT_EQ(canvas.GetBookmarkPanel(), nullptr);
    canvas.RefreshSidePanels(0, true);
}

// A module change in a pass (the GUI lock and the audio mutex held) paints no panel: the
// navigator's update and the bookmark strip's animated scroll to the module's entry wait for the
// flush after the pass, which scrolls the strip in its halving steps; outside a hold they paint at
// once.
TEST_F(SidePanelsTest, AModuleChangeInAHoldScrollsAndPaintsThePanelsAtTheFlush)
{
    CountingPanel& p = OpenPanel(4);
    CountingPanel navigator(clock);
    ASSERT_TRUE(navigator.Create("Navigator", platform::kWsVisible, {0, 0, 200, 60}, 0));
    canvas.AttachNavigatorPanel(&navigator);
    p.paints = 0;
    navigator.paints = 0;
    {
        platform::GuiPassScope pass;
        ASSERT_TRUE(canvas.OpenModule(H(List().GetItem(2)->GetModule()), false));
        EXPECT_EQ(p.paints, 0);
        EXPECT_EQ(navigator.paints, 0);
        EXPECT_FLOAT_EQ(List().GetScroll(), 0);
    }
    canvas.FlushSidePanels();
    // 40 out, animated: 20, 10, 5, 2.5, 1.25, 0.625 and the last 0.625, each painted.
    EXPECT_EQ(p.paints, 7);
    const platform::RectF entry = List().GetItem(2)->GetRect();
    EXPECT_FLOAT_EQ(entry.X + entry.Width, 200);
    EXPECT_GE(navigator.paints, 1);
    const int navigatorPaints = navigator.paints;
    canvas.FlushSidePanels();
    EXPECT_EQ(p.paints, 7);
    EXPECT_EQ(navigator.paints, navigatorPaints);
    ASSERT_TRUE(canvas.OpenModule(H(List().GetItem(0)->GetModule()), false));
    EXPECT_GT(p.paints, 7);
    EXPECT_GT(navigator.paints, navigatorPaints);
    canvas.AttachNavigatorPanel(nullptr);
}

TEST_F(SidePanelsTest, APanelRelaysTheMouseToItsTipSoThatAPressHidesIt)
{
    CountingPanel& p = OpenPanel(1);
    CToolTip& tip = p.GetToolTip();
    // The tip's window is made with the panel's.
    EXPECT_TRUE(tip.Exists());
    WindowSystem::Get().InjectMouseMove({150, 20});
    tip.Show("Entry", {0, 0, 200, 60});
    for (uint32_t i = 0; i < CToolTip::kShowDelay; ++i)
    {
        clock.Advance(1);
        platform::GuiThread::Get().Pump();
    }
    ASSERT_TRUE(tip.IsShown());
    WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, {150, 20});
    EXPECT_FALSE(tip.IsShown());
    EXPECT_FALSE(tip.IsActive());
    WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false, {150, 20});
}

} // namespace
