// The schematic window offscreen: painting through its buffers, redraws, timers, the mouse
// dispatch and modes, the keys and the wheel, driven by input injected into the window layer.

#include "HandleFixture.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/SchematicItemActions.h"
#include "editor/support/undo/UndoList.h"
#include "engine/MidiMessage.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/EngineListeners.h"
#include "media/sequencer/SeqViewWindow.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "style/SchematicStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

using platform::WindowPoint;
using platform::WindowSystem;

// At the fixture's zoom of 8 this client area shows 25 by 18.75 units from the view origin, so a
// box at unit (10, 10) is in view while points such as (150, 140) stay on empty background.
constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

// A box that takes the mouse where it lies.
class TargetBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    // Returns the same target for every point, so wherever the window has found this box it also
    // finds something that can hold the mouse.
    CMouseTarget* GetMouseTarget(platform::PointF point) override
    {
        (void)point;
        return &target;
    }
    // Drops the points and wheel values so that a whole sequence of events can be compared in one
    // assertion, order included.
    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> kinds;
        for (const Event& event : events)
            kinds.push_back(event.kind);
        return kinds;
    }
    CMouseTarget target;
};

// A window that records the gesture hooks and the arrow-key moves.
class TestWindow : public CSchematicWnd
{
public:
    // With startGesture set, a press only enters that mode. A test can then be in the middle of a
    // gesture without an item under the pointer that would start it.
    void OnLeftPressInEditor(uint32_t flags, WindowPoint point) override
    {
        if (startGesture != kModeIdle)
        {
            m_mouseMode = startGesture;
            return;
        }
        CSchematicWnd::OnLeftPressInEditor(flags, point);
    }
    // Records the mode and still runs the base class, so the window's own way of cancelling stays
    // under test.
    void OnGestureCancel(int32_t mode) override
    {
        cancelled.push_back(mode);
        CSchematicWnd::OnGestureCancel(mode);
    }
    // Stands in for the overlay drawing and notes the clip in force, which gives one entry for
    // each pass that reaches the overlay. That makes both the number of passes and their area
    // testable.
    void OnGestureOverlay(platform::Graphics& graphics, int32_t mode) override
    {
        (void)mode;
        platform::RectF clip;
        graphics.GetClipBounds(&clip);
        overlayClips.push_back(clip);
    }
    // Does not call the base class, so an arrow key leaves the items where they are. A test that
    // needs the real move and its undo step has to use a plain CSchematicWnd.
    void RunMoveItems(platform::PointF step) override { moves.push_back(step); }
    bool IsLeftDown() const { return m_leftDown; }

    // While this is kModeIdle, left presses go to the base class; another value is the mode that
    // the next press enters.
    int32_t startGesture = kModeIdle;
    std::vector<int32_t> cancelled;
    std::vector<platform::RectF> overlayClips;
    std::vector<platform::PointF> moves;
};

// Shared set-up: a schematic whose root module is shown, a clock that moves only when told to, and
// the helpers that inject input and read pixels back.
class SchematicWndTest : public ::testing::Test
{
protected:
    SchematicWndTest()
    {
        WindowSystem::Get().Reset();
        s.synth.m_currentModule = s.root;
    }
    // The order matters. The window goes while the schematic it is attached to still exists, then
    // the engine's pointer to it is cleared, and work still queued is run off while the manual GUI
    // thread is in place. The run mode lies outside the fixture, so it is put back to 0 for the
    // next test.
    ~SchematicWndTest() override
    {
        window.reset();
        s.synth.m_schematicWnd = nullptr;
        WindowSystem::Get().Reset();
        // Pumping repeats until a pass handles nothing, because work that runs may queue more.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        SetRunMode(0);
    }

    // The window, visible at the screen's top-left corner, attached to the engine.
    TestWindow& Open()
    {
        // The new window is constructed before unique_ptr destroys an old one, so a test that
        // opens twice must reset the member in between.
        window = std::make_unique<TestWindow>();
        window->AttachEngine(&s.synth);
        EXPECT_TRUE(window->Create("Schematic", platform::kWsVisible, 0, 0, kWidth, kHeight, 0));
        return *window;
    }
    // Reads the off-screen view buffer, which shows the current state only after RebuildBackBuffer
    // or a paint that rebuilt it.
    uint32_t ViewPixel(int32_t x, int32_t y)
    {
        return window->GetViewBuffer().GetBitmap()->GetPixel(x, y);
    }
    // Reads what has reached the window's surface. Pixels that were never painted read 0, which
    // the tests use to tell painted from untouched areas.
    uint32_t ScreenPixel(int32_t x, int32_t y) { return window->GetSurface().GetPixel(x, y); }
    void Pump()
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    // A key stays down until the matching call with false, so modifiers are held by bracketing
    // other input between two calls.
    void Key(uint32_t key, bool down = true) { WindowSystem::Get().InjectKey(key, down); }
    void Tap(uint32_t key)
    {
        Key(key, true);
        Key(key, false);
    }
    // The pointer moves first so that the window has settled its hover target before the wheel
    // turns. Positive notches scroll up or zoom in, negative ones scroll down or zoom out.
    void Wheel(int32_t notches, WindowPoint point)
    {
        WindowSystem::Get().InjectMouseMove(point);
        WindowSystem::Get().InjectMouseWheel(notches * platform::kWheelDelta, point);
    }
    // Two calls in a row at the same point reach the window as a double click.
    void Click(platform::MouseButton button, WindowPoint point)
    {
        WindowSystem::Get().InjectMouseMove(point);
        WindowSystem::Get().InjectMouseButton(button, true, point);
        WindowSystem::Get().InjectMouseButton(button, false, point);
    }

    // Members are destroyed in reverse order, so the clock and the thread scope declared here
    // outlive the schematic and the window that depend on them.
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    HandleSchematic s;
    std::unique_ptr<TestWindow> window;
};

// Painting
// ---------------------------------------------------------------------------------------------

struct GridCase
{
    // The zoom is in pixels per unit. The tile is ten units wide and the step five, so zoom 8
    // gives 80 and 40.
    float zoom;
    int32_t tile;
    int32_t step;
};

class GridTile : public SchematicWndTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(GridTile, EmptyModulePaintsTheGridBackgroundAndLinesEveryUnit)
{
    const GridCase c = GetParam();
    // Set before the window opens, so the first rebuild already makes its tile for this zoom.
    H(s.root).SetZoom(c.zoom);
    Open().RebuildBackBuffer();
    const platform::Bitmap* tile = window->GetCanvas().GetGridTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetWidth(), c.tile);
    EXPECT_EQ(window->GetCanvas().GetGridStep(), c.step);
    const uint32_t ground = GetSchematicColour(kStyleColorGridBackground);
    const int32_t zoom = int32_t(c.zoom);
    // Lines at every unit, a major one every fifth; the ground between them.
    EXPECT_EQ(ViewPixel(zoom * 5, zoom * 5), GetSchematicColour(kStyleColorGridMajor));
    // The farthest sample: at zoom 13 it is pixel (130, 130), still inside the 150 pixel height. A
    // zoom of 15 or more would sample outside the buffer.
    EXPECT_EQ(ViewPixel(zoom * 10, zoom * 10), GetSchematicColour(kStyleColorGridMajor));
    EXPECT_EQ(ViewPixel(zoom * 2, zoom * 2), GetSchematicColour(kStyleColorGridMinor));
    // At zoom 1 neighbouring lines are one pixel apart, so there is no ground between them to look
    // at.
    if (zoom > 2)
    {
        EXPECT_EQ(ViewPixel(zoom * 2 + 1, zoom * 2 + 1), ground);
    }
    // Far from the extent's edge there is no outside colour and no band.
    for (int32_t x = 0; x < kWidth; ++x)
        EXPECT_NE(ViewPixel(x, kHeight - 1), GetSchematicColour(kStyleColorBackground)) << x;
}

INSTANTIATE_TEST_SUITE_P(Zooms, GridTile,
                         ::testing::Values(GridCase{8, 80, 40}, GridCase{1, 10, 5},
                                           GridCase{4, 40, 20}, GridCase{13, 130, 65}));

// At a zoom whose tile would be more than 2048 pixels a side the lines are drawn one by one:
// the same lines, and no tile of hundreds of megabytes.
TEST_F(SchematicWndTest, GridAtAHugeZoomIsDrawnWithoutATile)
{
    // Ten units would take 3000 pixels at zoom 300 and 10240 at zoom 1024, both beyond the tile
    // limit. One case puts a major line in view, the other a minor one.
    const struct
    {
        float zoom;
        int32_t line; // the multiple of the zoom that lies 50 pixels into the view
        uint32_t style;
    } cases[] = {{300, 5, kStyleColorGridMajor}, {1024, 4, kStyleColorGridMinor}};
    for (const auto& c : cases)
    {
        H(s.root).SetZoom(c.zoom);
        // Places the chosen line at view pixel 50. For zoom 300 the line is at 5 x 300 = 1500 and
        // the origin at 1450; for zoom 1024 they are 4096 and 4046.
        s.root->m_viewOriginX = c.zoom * float(c.line) - 50;
        s.root->m_viewOriginY = 0;
        Open().RebuildBackBuffer();
        EXPECT_EQ(window->GetCanvas().GetGridTile(), nullptr) << c.zoom;
        // Row 70 is clear of horizontal lines, since the first lies at 0 and the next a whole zoom
        // further down. Only the vertical line can colour this pixel.
        EXPECT_EQ(ViewPixel(50, 70), GetSchematicColour(c.style)) << c.zoom;
        EXPECT_EQ(ViewPixel(60, 70), GetSchematicColour(kStyleColorGridBackground)) << c.zoom;
        // Row 0 is the line of unit 0, a multiple of five and therefore major, whichever vertical
        // line the case has chosen.
        EXPECT_EQ(ViewPixel(60, 0), GetSchematicColour(kStyleColorGridMajor)) << c.zoom;
        // The window and the engine's pointer to it both go before the next turn opens another
        // one.
        window.reset();
        s.synth.m_schematicWnd = nullptr;
    }
}

TEST_F(SchematicWndTest, ExtentEdgeInViewGetsTheOutsideColourAndTheBand)
{
    // The extent's right edge (8192 px at zoom 8) lies 100 px into the window.
    s.root->m_viewOriginX = 8192 - 100;
    // The extent ends at view pixel 100, so the band covers 100 to 116. Pixel 90 is inside the
    // extent, 108 is in the middle of the band and 150 lies beyond it.
    Open().RebuildBackBuffer();
    const uint32_t outside = GetSchematicColour(kStyleColorBackground);
    // The band is 1.5 z + 4 = 16 pixels wide, just outside the extent.
    EXPECT_EQ(ViewPixel(150, 10), outside);
    EXPECT_NE(ViewPixel(108, 10), outside);
    EXPECT_NE(ViewPixel(108, 10), GetSchematicColour(kStyleColorGridBackground));
    // Just inside the edge the outside colour must not have spread over the grid.
    EXPECT_NE(ViewPixel(90, 10), outside);
}

TEST_F(SchematicWndTest, PluginRunModePaintsOnlyTheBackgroundColour)
{
    SetRunMode(2);
    // The box covers pixels (8, 16) to (56, 48), so the sample at (20, 20) below would show it if
    // components were drawn in this mode.
    s.Box(0, 0, 2, 2);
    // Set before attaching only to prove that attaching overwrites it; the colour has to be set
    // again before the paint is checked.
    s.synth.m_backgroundColour = 0xFF336699;
    // Attaching takes the root module's background colour: white without a component.
    Open();
    EXPECT_EQ(s.synth.m_backgroundColour, kDefaultBackgroundColour);
    s.synth.m_backgroundColour = 0xFF336699;
    window->RebuildBackBuffer();
    for (const WindowPoint point : {WindowPoint{0, 0}, WindowPoint{20, 20}, WindowPoint{199, 149}})
        EXPECT_EQ(ViewPixel(point.x, point.y), 0xFF336699u);
    // The grid was not merely painted over: its tile was never made.
    EXPECT_EQ(window->GetCanvas().GetGridTile(), nullptr);
}

TEST_F(SchematicWndTest, PaintCopiesTheViewBufferAndRebuildsStaleBuffers)
{
    Open();
    // Marks the buffers stale. Invalidate then only queues a paint, and PaintPending is what
    // delivers it.
    window->m_fullRepaint = true;
    window->Invalidate(false);
    WindowSystem::Get().PaintPending();
    EXPECT_FALSE(window->m_fullRepaint);
    // At zoom 8 column 40 is unit 5, a major line, and row 3 lies between horizontal lines. Other
    // tests use the same pixel to ask whether a paint has reached the screen.
    EXPECT_EQ(ScreenPixel(40, 3), GetSchematicColour(kStyleColorGridMajor));
    EXPECT_EQ(ScreenPixel(7, 7), ViewPixel(7, 7));
}

TEST_F(SchematicWndTest, GestureHoldsThePaintUntilItEnds)
{
    Open().RebuildBackBuffer();
    // The mode is set directly, so the window is in a gesture without any mouse input having been
    // sent.
    window->m_mouseMode = kModeNewLink;
    window->overlayClips.clear();
    window->Invalidate(false);
    WindowSystem::Get().PaintPending();
    // The pending paint was delivered but drew nothing: the screen still has its initial 0.
    EXPECT_EQ(ScreenPixel(40, 3), 0u);
    // Lets a single paint through although the gesture is still running. That paint clears the
    // flag again, so later ones are held back as before.
    window->m_forcePaint = true;
    window->Invalidate(false);
    WindowSystem::Get().PaintPending();
    EXPECT_EQ(ScreenPixel(40, 3), GetSchematicColour(kStyleColorGridMajor));
    EXPECT_FALSE(window->m_forcePaint);
}

// Redraws
// ---------------------------------------------------------------------------------------------

TEST_F(SchematicWndTest, AreaRedrawRendersOnlyThatRectangleAndShowsIt)
{
    Open().RebuildBackBuffer();
    // The full rebuild may have gone through the overlay hook too, so its entries are dropped
    // before counting.
    window->overlayClips.clear();
    // The rectangle is given as position and size: columns 10 to 39 and rows 20 to 59.
    window->RedrawArea({10, 20, 30, 40}, 0);
    ASSERT_EQ(window->overlayClips.size(), 1u);
    EXPECT_EQ(window->overlayClips[0], (platform::RectF{10, 20, 30, 40}));
    EXPECT_EQ(ScreenPixel(10, 20), ViewPixel(10, 20));
    EXPECT_NE(ScreenPixel(10, 20), 0u);
    // One pixel left of the area, and in the next check one pixel right of its last column, shows
    // that the copy to the screen is cut to the same rectangle as the rendering.
    EXPECT_EQ(ScreenPixel(9, 20), 0u);
    EXPECT_EQ(ScreenPixel(40, 59), 0u);
    // An empty rectangle does nothing.
    window->RedrawArea({10, 20, 0, 40}, 0);
    // Still one entry: a width of 0 ends the redraw before it gets to the overlay.
    EXPECT_EQ(window->overlayClips.size(), 1u);
}

// The painted part of the screen, as a rectangle of painted pixels.
platform::WindowRect PaintedArea(const platform::Bitmap& surface)
{
    // Starts inverted so that the first painted pixel sets all four edges. A surface without a
    // painted pixel returns this start value, with top equal to the height.
    platform::WindowRect area{surface.GetWidth(), surface.GetHeight(), 0, 0};
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
        for (int32_t x = 0; x < surface.GetWidth(); ++x)
            if (surface.GetPixel(x, y) != 0)
            {
                area.left = std::min(area.left, x);
                area.top = std::min(area.top, y);
                // The right and bottom edges are exclusive, hence the added 1.
                area.right = std::max(area.right, x + 1);
                area.bottom = std::max(area.bottom, y + 1);
            }
    return area;
}

TEST_F(SchematicWndTest, ItemRedrawPaintsTheItemWithItsMarginStraightOntoTheScreen)
{
    // At zoom 8 the box (rectangle (9, 10, 6, 4) in units) lies at (72, 80, 48, 32).
    BoxInst* box = s.Box(0, 0, 10, 10);
    Open();
    // Cleared first, so that finding it set afterwards can only come from the redraw.
    window->m_fullRepaint = false;
    window->RedrawItem(box);
    // The box spans (72, 80) to (120, 112). Around it the redraw adds 2 pixels on the left, top
    // and bottom and 6 on the right.
    EXPECT_EQ(PaintedArea(window->GetSurface()), (platform::WindowRect{70, 78, 126, 114}));
    // The item went straight to the screen and past the view buffer, so the next full paint has to
    // rebuild it.
    EXPECT_TRUE(window->m_fullRepaint);
}

// A box that records the clip rectangles it is drawn with, in client pixels.
class ClipRecordingBox : public BoxInst
{
public:
    using BoxInst::BoxInst;
    // A draw without a clip leaves no entry, so the count taken later covers clipped draws only.
    // The box still draws itself as usual.
    void Draw(platform::Graphics* graphics, float zoom, const platform::RectF* clip,
              uint32_t flags) override
    {
        if (clip != nullptr)
            clips.push_back(*clip);
        BoxInst::Draw(graphics, zoom, clip, flags);
    }
    std::vector<platform::RectF> clips;
};

// At a high zoom a component spans far more pixels than the window has: its redraws paint,
// and make a picture of, only the part inside the client area.
TEST_F(SchematicWndTest, ItemRedrawsAtAHighZoomPaintOnlyWhatIsVisible)
{
    auto* box = new ClipRecordingBox(s.root, 0, 0, 100, 60);
    // At zoom 100 the corner at unit (1, 1) lies about 100 pixels into the 200 by 150 window, so
    // only the box's top-left part can be visible.
    box->m_x = 1;
    box->m_y = 1;
    s.root->m_content->AddComponent(box);
    H(s.root).SetZoom(100);
    Open();
    const platform::RectF client{0, 0, float(kWidth), float(kHeight)};
    // Both ways to redraw one item have to meet the same limit. The second is given a region far
    // larger than the window, so the region alone does not keep the clip small.
    const std::function<void()> redraws[] = {
        [&] { window->RedrawItem(box); },
        [&] {
            window->RedrawItemClipped(box, {-5000, -5000, 20000, 20000});
        }};
    for (const auto& redraw : redraws)
    {
        box->clips.clear();
        redraw();
        ASSERT_EQ(box->clips.size(), 1u);
        const platform::RectF painted = box->clips[0];
        // The intersection equals the painted rectangle only if that lies wholly inside the client
        // area.
        EXPECT_EQ(platform::IntersectRects(painted, client), painted);
        // An empty rectangle would pass the check above as well, so the area must also be
        // positive.
        EXPECT_GT(painted.Width * painted.Height, 0);
    }
    // An untouched surface would give a top edge equal to the height, so a smaller one proves that
    // something reached the screen.
    EXPECT_LT(PaintedArea(window->GetSurface()).top, kHeight);
}

TEST_F(SchematicWndTest, ClippedItemRedrawPaintsTheItemInsideTheGrownRegion)
{
    BoxInst* box = s.Box(0, 0, 10, 10);
    Open();
    window->RedrawItemClipped(box, {100, 90, 200, 100});
    // Grown by one pixel (zoom / 8), cut to the item.
    EXPECT_EQ(PaintedArea(window->GetSurface()), (platform::WindowRect{99, 89, 120, 101}));
    // Nothing outside the item, nothing while painting is blocked or a gesture runs.
    window->RedrawItemClipped(box, {0, 0, 10, 10});
    // Painted pixels are never erased here, so the one comparison at the end catches any of the
    // three calls. A full item redraw, for instance, would have widened the area to 70 to 126.
    window->m_paintBlocked = true;
    window->RedrawItem(box);
    window->m_paintBlocked = false;
    window->m_mouseMode = kModePan;
    window->RedrawItem(box);
    EXPECT_EQ(PaintedArea(window->GetSurface()), (platform::WindowRect{99, 89, 120, 101}));
}

TEST_F(SchematicWndTest, ImmediateRepaintCoversTheLongNamesOfTheOnlySelectedItem)
{
    // At zoom 8 the box lies at (88, 80, 48, 32): its input strip starts at 86, its output
    // strip ends at 142.
    BoxInst* box = s.Box(1, 1, 12, 10);
    // The doubled backslash puts a backslash and an n into the name, not a line break.
    H(box).GetConnector(0)->SetName("i\\nGain");
    H(box).GetConnector(1)->SetName("o\\nLevel");
    Open();
    window->PaintItemNow(box, false);
    // Without a selection the long names do not count: the area ends at the connector strips, 88 -
    // 2 = 86 on the left and 136 + 6 = 142 on the right.
    EXPECT_EQ(PaintedArea(window->GetSurface()), (platform::WindowRect{86, 78, 142, 114}));

    window->GetCanvas().SetSelected(H(box), true);
    const platform::RectF inputs = window->GetCanvas().GetInputLabelsBounds(H(box));
    const platform::RectF outputs = window->GetCanvas().GetOutputLabelsBounds(H(box));
    // Preconditions for the comparison of the left edge. The labels must reach further left than
    // the strip, or nothing would change, and must start inside the window, or the edge would be
    // cut at 0.
    ASSERT_LT(inputs.X, 86);
    ASSERT_GT(inputs.X, 0);
    window->PaintItemNow(box, false);
    const platform::WindowRect painted = PaintedArea(window->GetSurface());
    EXPECT_EQ(painted.left, int32_t(std::round(inputs.X)));
    // The output labels may run past the window, where no pixel can be painted, so the expected
    // edge stops at the window's width.
    EXPECT_EQ(painted.right, std::min(kWidth, int32_t(std::round(outputs.X + outputs.Width))));
}

// Timers and life cycle
// ---------------------------------------------------------------------------------------------

TEST_F(SchematicWndTest, TimersStartOnceAndTheFaultWatchFollowsTheFocus)
{
    TestWindow& first = Open();
    EXPECT_TRUE(first.HasTimer(CSchematicWnd::kGuiTimerId));
    EXPECT_TRUE(first.HasTimer(CSchematicWnd::kHoverTimerId));
    EXPECT_TRUE(first.HasTimer(CSchematicWnd::kFaultTimerId));
    // Starting a timer that already runs must not add a second one, so the count stays at three.
    first.StartGuiTimer();
    EXPECT_EQ(first.GetTimerCount(), 3u);
    // This window gets no engine, so its ticks below run without one.
    TestWindow second;
    ASSERT_TRUE(second.Create("Second", platform::kWsVisible, 0, 0, 50, 50, 0));
    first.SetFocus();
    EXPECT_EQ(CSchematicWnd::GetActiveWindow(), &first);
    second.SetFocus();
    EXPECT_EQ(CSchematicWnd::GetActiveWindow(), &second);
    // The fault timer is held by the window with the focus: when the second takes the focus, the
    // first loses its timer.
    EXPECT_FALSE(first.HasTimer(CSchematicWnd::kFaultTimerId));
    EXPECT_TRUE(second.HasTimer(CSchematicWnd::kFaultTimerId));
    // Ticks without an engine do nothing and fail nowhere.
    clock.Advance(200);
    Pump();
    second.Destroy();
    // Destroy closes the window but does not clear the record of the active one. The object itself
    // lives until the end of the test, so the pointer is still valid here.
    EXPECT_EQ(CSchematicWnd::GetActiveWindow(), &second);
}

TEST_F(SchematicWndTest, DestructionInThePluginAfterTheEngineLeavesTheEngineAlone)
{
    SetRunMode(2);
    // Both objects are plain pointers so that the test can delete the engine between closing the
    // window and deleting the window object.
    auto* engine = new CSynth();
    auto* plugin = new CSchematicWnd();
    plugin->AttachEngine(engine);
    EXPECT_EQ(engine->m_schematicWnd, plugin);
    ASSERT_TRUE(plugin->Create("Plug-in", 0, 0, 0, 40, 30, 0));
    // One timer fewer than the visible window in the editing mode has.
    EXPECT_EQ(plugin->GetTimerCount(), 2u);
    plugin->Destroy();
    delete engine;
    // The destructor must not reach the engine (ASan reports a use after free otherwise).
    delete plugin;
}

// Mouse
// ---------------------------------------------------------------------------------------------

TEST_F(SchematicWndTest, ComponentWithATargetHoldsTheMouseFromPressToRelease)
{
    auto* box = new TargetBox(s.root, 0, 0);
    box->m_x = 10;
    box->m_y = 10;
    s.root->m_content->AddComponent(box);
    Open();
    WindowSystem& system = WindowSystem::Get();
    system.InjectMouseMove({80, 90});
    // The move above has already reported a hover to the box; dropping it lets the expected list
    // start with the press.
    box->events.clear();
    system.InjectMouseButton(platform::MouseButton::Left, true, {80, 90});
    EXPECT_EQ(window->GetCaptureHolder(), H(box));
    system.InjectMouseMove({85, 95});
    // This point lies outside the box, which ends at (120, 112). The move still arrives there
    // because the box holds the mouse.
    system.InjectMouseMove({150, 140});
    system.InjectMouseButton(platform::MouseButton::Left, false, {150, 140});
    // The move dispatched at the release point leaves the box as the last hover target.
    EXPECT_EQ(box->Kinds(),
              (std::vector<int32_t>{kMouseLeftDown, kMouseCapturedMove, kMouseCapturedMove,
                                    kMouseCaptureEnded, kMouseLeftUp, kMouseMove}));
    // Components get their points in units: with the origin at 0, pixel (85, 95) becomes (10.625,
    // 11.875).
    EXPECT_EQ(box->events[1].point, (platform::PointF{85.0f / 8, 95.0f / 8}));
    EXPECT_TRUE(window->GetCaptureHolder().IsNull());
    EXPECT_TRUE(window->GetHoverTarget().IsNull());
}

TEST_F(SchematicWndTest, LosingTheCaptureMidGestureKeepsTheModeUntilTheNextLeftRelease)
{
    // The press will enter the move mode by itself, without an item being hit.
    Open().startGesture = kModeMoveSelection;
    WindowSystem& system = WindowSystem::Get();
    system.InjectMouseMove({30, 30});
    system.InjectMouseButton(platform::MouseButton::Left, true, {30, 30});
    ASSERT_EQ(window->m_mouseMode, kModeMoveSelection);
    EXPECT_TRUE(window->HasCapture());
    {
        CSchematicWnd other;
        ASSERT_TRUE(other.Create("Other", platform::kWsVisible, 300, 0, 20, 20, 0));
        // Only one window can hold the capture, so this takes it from the first one while its
        // button is still down.
        other.SetCapture();
        // The move is not put back: it goes on.
        EXPECT_TRUE(window->cancelled.empty());
        EXPECT_EQ(window->m_mouseMode, kModeMoveSelection);
        // The window stops counting the button as held although the mode stays, so the two must
        // not be taken for the same state.
        EXPECT_FALSE(window->IsLeftDown());
        // Given back before the button goes up, so that the release reaches the window under the
        // pointer instead of this one.
        other.ReleaseCapture();
    }
    system.InjectMouseButton(platform::MouseButton::Left, false, {30, 30});
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    EXPECT_TRUE(window->cancelled.empty());
    // A mode left over from the gesture would hold this paint back and leave the pixel at 0.
    window->Invalidate(false);
    WindowSystem::Get().PaintPending();
    EXPECT_EQ(ScreenPixel(40, 3), GetSchematicColour(kStyleColorGridMajor));
}

TEST_F(SchematicWndTest, AnAltDragPanGoesPastTheTopLeftAndTheReleaseKeepsTheOrigin)
{
    Open();
    WindowSystem& system = WindowSystem::Get();
    // With Alt held, a left press on the view starts a pan instead of a selection.
    Key(platform::kVkLMenu);
    system.InjectMouseMove({50, 50});
    system.InjectMouseButton(platform::MouseButton::Left, true, {50, 50});
    ASSERT_EQ(window->m_mouseMode, kModePan);
    // Dragged right and down from the origin (0, 0): the view shows what lies before it.
    system.InjectMouseMove({80, 70});
    // The origin moves against the drag: 0 - (80 - 50) = -30 and 0 - (70 - 50) = -20.
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{-30, -20}));
    system.InjectMouseButton(platform::MouseButton::Left, false, {80, 70});
    Key(platform::kVkLMenu, false);
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    // The release does not pull the negative origin back to 0.
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{-30, -20}));
}

TEST_F(SchematicWndTest, AltDragPansAndTheReleaseRoundsAndRestoresTheMode)
{
    Open();
    WindowSystem& system = WindowSystem::Get();
    s.root->m_viewOriginX = 100;
    s.root->m_viewOriginY = 100;
    Key(platform::kVkLMenu);
    system.InjectMouseMove({50, 50});
    system.InjectMouseButton(platform::MouseButton::Left, true, {50, 50});
    EXPECT_EQ(window->m_mouseMode, kModePan);
    EXPECT_FALSE(window->HasPanPicture());
    system.InjectMouseMove({40, 60});
    // The pointer went 10 to the left and 10 down, so the origin becomes 100 + 10 = 110 and 100 -
    // 10 = 90.
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{110, 90}));
    system.InjectMouseButton(platform::MouseButton::Left, false, {40, 60});
    Key(platform::kVkLMenu, false);
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    EXPECT_FALSE(window->m_hold);
}

TEST_F(SchematicWndTest, AltDoubleClickEndsItsPanAtTheRelease)
{
    Open();
    WindowSystem& system = WindowSystem::Get();
    Key(platform::kVkLMenu);
    system.InjectMouseMove({50, 50});
    // The second press arrives as a double click. It starts a pan as well, and its release has to
    // end that one too.
    for (int click = 0; click < 2; ++click)
    {
        system.InjectMouseButton(platform::MouseButton::Left, true, {50, 50});
        system.InjectMouseButton(platform::MouseButton::Left, false, {50, 50});
    }
    Key(platform::kVkLMenu, false);
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    EXPECT_FALSE(window->m_hold);
}

struct WheelZoomCase
{
    float zoom;
    int32_t notches;
    float expected;
};

class WheelZoom : public SchematicWndTest, public ::testing::WithParamInterface<WheelZoomCase>
{
};

TEST_P(WheelZoom, CtrlWheelStepsByOnePointTwoInSinglePrecision)
{
    const WheelZoomCase c = GetParam();
    H(s.root).SetZoom(c.zoom);
    Open();
    Key(platform::kVkControl);
    Wheel(c.notches, {100, 75});
    Key(platform::kVkControl, false);
    // Exact comparison works because the resulting zooms are whole numbers.
    EXPECT_EQ(H(s.root).GetZoom(), c.expected);
}

// The values fit rounding up when zooming in and down when zooming out: 8 x 1.2 = 9.6 gives 10,
// and 8 / 1.2 = 6.67 gives 6. In single precision 25 x 1.2 comes out just above 30 and gives 31,
// while 5 x 1.2 comes out as exactly 6. The result stays between 1 and 200, and a zoom of 0 steps
// to 2.
INSTANTIATE_TEST_SUITE_P(Steps, WheelZoom,
                         ::testing::Values(WheelZoomCase{8, 1, 10}, WheelZoomCase{8, -1, 6},
                                           WheelZoomCase{5, 1, 6}, WheelZoomCase{25, 1, 31},
                                           WheelZoomCase{1, -1, 1}, WheelZoomCase{190, 1, 200},
                                           WheelZoomCase{0, 1, 2}));

TEST_F(SchematicWndTest, CtrlWheelZoomsAroundThePointerAndNeverScrollsBelowZero)
{
    Open();
    Key(platform::kVkControl);
    Wheel(1, {100, 75});
    // (0 + 100) x 10 / 8 - 100 = 25; round(75 x 10 / 8) - 75 = 19.
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{25, 19}));
    Wheel(-1, {0, 0});
    Key(platform::kVkControl, false);
    EXPECT_EQ(H(s.root).GetZoom(), 8.0f);
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{0, 0}));
}

TEST_F(SchematicWndTest, PlainWheelScrollsTwoUnitsAndShiftScrollsSideways)
{
    // Away from 0, so that a scroll up or to the left has room to show.
    s.root->m_viewOriginX = 160;
    s.root->m_viewOriginY = 160;
    Open();
    Wheel(1, {100, 75});
    // One notch is two units, 16 pixels at zoom 8: 160 - 16 = 144. The two notches back then add
    // 32 and give 176.
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{160, 144}));
    Wheel(-2, {100, 75});
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{160, 176}));
    Key(platform::kVkShift);
    Wheel(1, {100, 75});
    Key(platform::kVkShift, false);
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{144, 176}));
}

TEST_F(SchematicWndTest, WheelGoesToTheHoveredComponentFirst)
{
    auto* box = new TargetBox(s.root, 0, 0);
    box->m_x = 10;
    box->m_y = 10;
    box->takesMouse = true;
    s.root->m_content->AddComponent(box);
    Open();
    // Turned downwards on purpose: from the origin (0, 0) this would scroll the view to y = 16 if
    // the box did not take it.
    Wheel(-1, {80, 90});
    ASSERT_FALSE(box->events.empty());
    EXPECT_EQ(box->events.back().kind, kMouseWheel);
    // The box is given notches, not raw wheel units.
    EXPECT_EQ(box->events.back().wheel, -1.0f);
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{0, 0}));
}

// A turn that scrolled or zoomed the view goes on to the parent window, as unhandled wheel
// turns do; one that changed nothing or that a component took does not.
TEST_F(SchematicWndTest, AWheelTurnThatMovedTheViewGoesOnToTheParent)
{
    // Counts the turns that reach it and reports them as handled, so they end here.
    struct Parent : platform::Window
    {
        bool OnMouseWheel(uint32_t, int32_t, WindowPoint) override
        {
            ++turns;
            return true;
        }
        int turns = 0;
    } parent;
    // The parent is declared before the child window is opened and outlives it only because the
    // test closes the child itself at the end.
    ASSERT_TRUE(parent.Create("host", platform::kWsVisible, {0, 0, kWidth, kHeight}, 0));
    auto* box = new TargetBox(s.root, 0, 0);
    box->m_x = 10;
    box->m_y = 10;
    box->takesMouse = true;
    s.root->m_content->AddComponent(box);
    window = std::make_unique<TestWindow>();
    window->AttachEngine(&s.synth);
    ASSERT_TRUE(window->Create("Schematic", platform::kWsChild | platform::kWsVisible, 0, 0, kWidth,
                               kHeight, parent.GetHandle()));
    // At zoom 2 the box covers (18, 20) to (30, 28), so (22, 22) hits it and (150, 75) does not.
    // The zoom is also a single step away from its lower limit.
    H(s.root).SetZoom(2);
    // The cases share one window and depend on their order: the zoom case goes from 2 to 1, which
    // is why the same turn in the last case changes nothing and is not passed on.
    const struct
    {
        const char* name;
        uint32_t key;
        int32_t notches;
        WindowPoint at;
        int turns;
    } cases[] = {{"component", 0, -1, {22, 22}, 0},
                 {"scroll", 0, -1, {150, 75}, 1},
                 {"zoom", platform::kVkControl, -1, {150, 75}, 1},
                 {"zoom at its limit", platform::kVkControl, -1, {150, 75}, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        parent.turns = 0;
        if (c.key != 0)
            Key(c.key);
        // Injected input uses screen coordinates, and the child's client area need not start where
        // the screen does.
        Wheel(c.notches, window->ClientToScreen(c.at));
        if (c.key != 0)
            Key(c.key, false);
        EXPECT_EQ(parent.turns, c.turns);
    }
    // A turn the view does not take, here one during a band selection, goes on too.
    parent.turns = 0;
    const platform::PointF origin = window->GetCanvas().GetOrigin();
    const WindowPoint from = window->ClientToScreen({150, 40});
    const WindowPoint to = window->ClientToScreen({170, 60});
    WindowSystem::Get().InjectMouseMove(from);
    WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, true, from);
    // The press on empty background and this move start the band, and the left button stays down
    // during the wheel turn.
    WindowSystem::Get().InjectMouseMove(to);
    Wheel(-1, to);
    // The view is unmoved, yet the turn counts as unhandled rather than as taken, so it goes on.
    EXPECT_EQ(parent.turns, 1);
    EXPECT_EQ(window->GetCanvas().GetOrigin(), origin);
    WindowSystem::Get().InjectMouseButton(platform::MouseButton::Left, false, to);
    // The child must be gone before the parent on the stack is destroyed.
    window.reset();
}

TEST_F(SchematicWndTest, EveryActionRunClearsTheNameAndHoverTargets)
{
    BoxInst* box = s.Box(0, 0, 10, 10);
    // The engine only points to this list on the stack, so the window is closed and the pointer
    // cleared before the test returns.
    CUndoList list{[] { return true; }};
    s.synth.m_undoList = &list;
    Open();
    WindowSystem::Get().InjectMouseMove({82, 91});
    ASSERT_EQ(window->GetHoverTarget(), H(box));
    window->SetNameTarget(H(box), -1);
    // Even a null action clears them.
    window->RunAction(nullptr);
    EXPECT_TRUE(window->GetHoverTarget().IsNull());
    EXPECT_TRUE(window->GetNameTarget().IsNull());
    // A move by one pixel is enough to make the window look for its hover target again, so the
    // second half starts from the same state as the first.
    WindowSystem::Get().InjectMouseMove({83, 91});
    ASSERT_EQ(window->GetHoverTarget(), H(box));
    window->SetNameTarget(H(box), -1);
    window->RunAction(std::make_unique<CSchematicActionMoveItems>(
        &window->GetCanvas(), std::vector<CInstHandle>{H(box)}, platform::PointF{80, 0}));
    // The step is in pixels: 80 at zoom 8 is 10 units, so x goes from 10 to 20.
    EXPECT_EQ(box->m_x, 20);
    EXPECT_TRUE(window->GetHoverTarget().IsNull());
    EXPECT_TRUE(window->GetNameTarget().IsNull());
    EXPECT_EQ(window->GetNameIndex(), -1);
    // The next move finds the box again where it now lies.
    WindowSystem::Get().InjectMouseMove({170, 90});
    EXPECT_EQ(window->GetHoverTarget(), H(box));
    window.reset();
    s.synth.m_undoList = nullptr;
}

TEST_F(SchematicWndTest, AnUndoThatTakesOutTheHoveredComponentLeavesItNoEvents)
{
    auto* box = new TargetBox(s.root, 0, 0);
    box->m_x = 10;
    box->m_y = 10;
    box->takesMouse = true;
    s.root->m_content->AddComponent(box);
    CUndoList list{[] { return true; }};
    s.synth.m_undoList = &list;
    Open();
    // The box is already in the module; this call puts the step on the undo list that Undo then
    // takes back.
    window->AddItems({H(box)});
    WindowSystem::Get().InjectMouseMove({84, 92});
    ASSERT_EQ(window->GetHoverTarget(), H(box));
    window->SetNameTarget(H(box), -1);
    ASSERT_TRUE(list.Undo());
    ASSERT_FALSE(window->GetCanvas().ShowsComponent(H(box)));
    box->events.clear();
    // The pointer first moves to empty background. A hover target kept from before the undo would
    // be told about that move or about the wheel turn.
    Wheel(-1, {20, 20});
    EXPECT_TRUE(box->events.empty());
    EXPECT_TRUE(window->GetHoverTarget().IsNull());
    EXPECT_TRUE(window->GetNameTarget().IsNull());
    window.reset();
    s.synth.m_undoList = nullptr;
}

TEST_F(SchematicWndTest, MiddleButtonResetsTheView)
{
    // The preferences are shared by the whole process, so the old value is kept and restored at
    // the end.
    const float defaultZoom = std::exchange(GetPreferences().m_defaultZoom, 8.0f);
    H(s.root).SetZoom(20);
    s.root->m_viewOriginX = 300;
    s.root->m_viewOriginY = 40;
    Open();
    Click(platform::MouseButton::Middle, {20, 20});
    EXPECT_EQ(H(s.root).GetZoom(), 8.0f);
    EXPECT_EQ(window->GetCanvas().GetOrigin(), (platform::PointF{0, 0}));
    GetPreferences().m_defaultZoom = defaultZoom;
}

TEST_F(SchematicWndTest, DoubleClickOnTheBackgroundOpensTheParentAndSelectsTheModuleLeft)
{
    CInstCustom* inner = s.AddModule();
    s.synth.m_currentModule = inner;
    // The window opens on the inner module, which leaves a parent to go up to.
    Open();
    Click(platform::MouseButton::Left, {150, 140});
    Click(platform::MouseButton::Left, {150, 140});
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
    // Leaving a module selects it in its parent, so the user can see where they came from.
    EXPECT_EQ(window->GetCanvas().GetSelection(), std::vector<CInstHandle>{H(inner)});
}

TEST_F(SchematicWndTest, DoubleClickInThePluginDoesNothing)
{
    CInstCustom* inner = s.AddModule();
    s.synth.m_currentModule = inner;
    // Apart from the run mode this is the set-up of the test above, so the mode alone accounts for
    // the view staying in the inner module.
    SetRunMode(2);
    Open();
    Click(platform::MouseButton::Left, {150, 140});
    Click(platform::MouseButton::Left, {150, 140});
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(inner));
}

// Keys
// ---------------------------------------------------------------------------------------------

TEST_F(SchematicWndTest, ArrowKeysMoveTheSelectionAsOneStepAndStopAtTheExtent)
{
    BoxInst* box = s.Box(0, 0, 10, 10);
    // Its rectangle begins at (0, 0) in units, right in the extent's corner.
    BoxInst* corner = s.Box(0, 0, 1, 0);
    // Injected keys go to the window with the focus, so the arrow keys need it.
    Open().SetFocus();
    Tap(platform::kVkRight);
    EXPECT_TRUE(window->moves.empty());
    window->GetCanvas().SetSelected(H(box), true);
    Tap(platform::kVkRight);
    Tap(platform::kVkUp);
    // Steps are in pixels, one unit at zoom 8, and each key press gives one step for the whole
    // selection.
    EXPECT_EQ(window->moves, (std::vector<platform::PointF>{{8, 0}, {0, -8}}));
    // At the extent's top-left corner a step outwards becomes no step.
    window->GetCanvas().SetSelected(H(corner), true);
    window->GetCanvas().SetSelected(H(box), false);
    Tap(platform::kVkLeft);
    Tap(platform::kVkUp);
    // A step cut down to nothing is not run at all, rather than run with a zero distance.
    EXPECT_EQ(window->moves.size(), 2u);
    // A block left in place after the key would stop later item redraws.
    EXPECT_FALSE(window->m_paintBlocked);
}

TEST_F(SchematicWndTest, ArrowKeyMoveIsOneUndoStep)
{
    BoxInst* box = s.Box(0, 0, 10, 10);
    CUndoList list{[] { return true; }};
    s.synth.m_undoList = &list;
    // TestWindow only records the moves, so the real class is needed to change the item and fill
    // the undo list.
    CSchematicWnd plain;
    plain.AttachEngine(&s.synth);
    ASSERT_TRUE(plain.Create("Plain", platform::kWsVisible, 0, 0, kWidth, kHeight, 0));
    plain.SetFocus();
    plain.GetCanvas().SetSelected(H(box), true);
    Tap(platform::kVkDown);
    EXPECT_EQ(box->m_y, 11);
    EXPECT_EQ(box->m_x, 10);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(box->m_y, 10);
    // The single undo brought the box back and emptied the list, so the key press had added just
    // one entry.
    EXPECT_FALSE(list.CanUndo());
    plain.Destroy();
    s.synth.m_undoList = nullptr;
}

TEST_F(SchematicWndTest, EscapeIsTakenOnlyWithASelection)
{
    BoxInst* box = s.Box(0, 0, 10, 10);
    Open();
    // The return value tells whether the key was taken. With nothing selected Escape is left for
    // others.
    EXPECT_FALSE(window->HandleEditorKeyDown(platform::kVkEscape, 1, 0));
    window->GetCanvas().SetSelected(H(box), true);
    EXPECT_TRUE(window->HandleEditorKeyDown(platform::kVkEscape, 1, 0));
    EXPECT_TRUE(window->GetCanvas().GetSelection().empty());
}

TEST_F(SchematicWndTest, DigitsOpenNavigatorEntriesAndCountAsTakenBeyondThem)
{
    CInstCustom* inner = s.AddModule();
    CInstCustom* innermost = s.AddModule(inner);
    s.synth.m_currentModule = innermost;
    Open();
    // The entries run from the root down to the module shown, so digit n opens the nth of them.
    EXPECT_EQ(window->GetNavigatorEntries(),
              (std::vector<CInstHandle>{H(s.root), H(inner), H(innermost)}));
    EXPECT_TRUE(window->HandleEditorKeyDown('2', 1, 0));
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(inner));
    // There is no ninth entry. The key is still taken, but the view stays where it is; the same
    // goes for 58, the code just after that of '9'.
    EXPECT_TRUE(window->HandleEditorKeyDown('9', 1, 0));
    EXPECT_TRUE(window->HandleEditorKeyDown(58, 1, 0));
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(inner));
    EXPECT_TRUE(window->HandleEditorKeyDown('1', 1, 0));
    EXPECT_EQ(window->GetCanvas().GetCurrentModule(), H(s.root));
}

TEST_F(SchematicWndTest, FunctionKeysWithShiftAreAlwaysTakenAloneOnlyWithABookmark)
{
    Open();
    // The virtual key of F1. No bookmark has been set, so the key alone is not taken.
    EXPECT_FALSE(window->HandleEditorKeyDown(0x70, 1, 0));
    Key(platform::kVkShift);
    EXPECT_TRUE(window->HandleEditorKeyDown(0x70, 1, 0));
    // The virtual key of F24, the last in the range.
    EXPECT_TRUE(window->HandleEditorKeyDown(0x87, 1, 0));
    Key(platform::kVkShift, false);
}

TEST_F(SchematicWndTest, EditorKeysNeedTheEditingRunModeAndTheIdleMode)
{
    BoxInst* box = s.Box(0, 0, 10, 10);
    Open();
    window->GetCanvas().SetSelected(H(box), true);
    // Only the mode differs from a state in which Escape would clear the selection; the next check
    // changes only the run mode.
    window->m_mouseMode = kModeSelectionBand;
    EXPECT_FALSE(window->HandleEditorKeyDown(platform::kVkEscape, 1, 0));
    window->m_mouseMode = kModeIdle;
    SetRunMode(2);
    EXPECT_FALSE(window->HandleEditorKeyDown(platform::kVkEscape, 1, 0));
    EXPECT_EQ(window->GetCanvas().GetSelection().size(), 1u);
}

TEST_F(SchematicWndTest, CtrlShiftQOpensTheSequencerBesideTheWindowAndAgainClosesIt)
{
    Open();
    // Without the modifiers the same letter is no shortcut.
    EXPECT_FALSE(window->HandleEditorKeyDown('Q', 1, 0));
    Key(platform::kVkControl);
    Key(platform::kVkShift);
    EXPECT_TRUE(window->HandleEditorKeyDown('Q', 1, 0));
    CSeqViewWindow* sequencer = window->GetSequencerWindow();
    ASSERT_NE(sequencer, nullptr);
    EXPECT_TRUE(sequencer->Exists());
    // The engine's sequencer has to be connected to the view in this window, and further down the
    // connection has to be gone once the window closes.
    EXPECT_EQ(s.synth.m_sequencer->GetView(), &sequencer->GetView());
    const platform::WindowRect beside = window->GetScreenRect();
    const platform::WindowRect rect = sequencer->GetScreenRect();
    EXPECT_EQ(rect.left, beside.right);
    EXPECT_EQ(rect.top, beside.top);
    EXPECT_EQ(rect.Width(), CSchematicWnd::kSequencerWindowWidth);
    EXPECT_TRUE(window->HandleEditorKeyDown('Q', 1, 0));
    EXPECT_EQ(window->GetSequencerWindow(), nullptr);
    EXPECT_EQ(s.synth.m_sequencer->GetView(), nullptr);
    // Open again: the schematic window takes it along when it goes.
    EXPECT_TRUE(window->ToggleSequencerWindow());
    window->Destroy();
    EXPECT_EQ(window->GetSequencerWindow(), nullptr);
    // Closing the owner must also disconnect the view, or the engine would keep a pointer to a
    // view that no longer exists.
    EXPECT_EQ(s.synth.m_sequencer->GetView(), nullptr);
    Key(platform::kVkShift, false);
    Key(platform::kVkControl, false);
}

// The computer keyboard's MIDI input: what it records of the notes played.
class KeyboardNotes : public IMidiInputListener
{
public:
    explicit KeyboardNotes(CSynth* engine) : IMidiInputListener(engine) {}
    void OnMidiIn(const CMidiMessage& message) override
    {
        // Copies the bytes, so the record stays valid after the message has gone.
        received.emplace_back(message.m_bytes, message.m_bytes + message.m_length);
    }
    std::vector<std::vector<uint8_t>> received;
};

TEST_F(SchematicWndTest, TheComputerKeyboardPlaysNotesWhileItsMidiInputIsClaimed)
{
    BoxInst* box = s.Box(0, 0, 10, 10);
    Open().SetFocus();
    window->GetCanvas().SetSelected(H(box), true);
    KeyboardNotes notes(&s.synth);
    // Input 0 is the computer keyboard. While it is claimed, keys that stand for notes are played
    // instead of going to the editor.
    ASSERT_TRUE(s.synth.ClaimMidiInput(0, &notes));
    // A held key repeats as key downs: one note on, then one note off at the release.
    Key('Q');
    // Stands for the repeat of a held key and must not start the note again.
    Key('Q');
    Key('Q', false);
    EXPECT_EQ(notes.received,
              (std::vector<std::vector<uint8_t>>{{0x90, 60, 127}, {0x80, 60, 127}}));
    // A key that plays no note still reaches the editor.
    Tap(platform::kVkRight);
    EXPECT_EQ(window->moves.size(), 1u);
    EXPECT_EQ(notes.received.size(), 2u);

    // Given back while the listener still exists; afterwards the same key sends nothing to it.
    ASSERT_TRUE(s.synth.ReleaseMidiInput(0, &notes));
    Tap('Q');
    EXPECT_EQ(notes.received.size(), 2u);
}

} // namespace
