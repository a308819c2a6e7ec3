/*
 * Drives a view window on the offscreen window layer in both directions: window input becomes view
 * events for the two sinks, and repaint and area requests become window pixels. Values set on the
 * sources are taken up when Update triggers the window as the GUI thread, and Pump then lets it
 * paint. Injected mouse input is in screen coordinates, so Screen converts client pixels first.
 * One grid unit is 8 pixels, and the bench starts with a client area of 200 by 100 pixels.
 */
#include "ViewWindowBench.h"

#include "platform/ui/WindowMessages.h"
#include "primitives/gui/draw/CursorNames.h"

namespace view_window_test
{

class ViewWindow : public ViewWindowBench
{
};

TEST_F(ViewWindow, ShowsACentredWindowOfTheClientSize)
{
    Update();
    ASSERT_NE(window->GetWindow(), nullptr);
    const platform::WindowRect rect = window->GetWindow()->GetRect();
    // The window is centred on (960, 540), and on this layer its rectangle is as large as the
    // client area.
    EXPECT_EQ(rect, (platform::WindowRect{860, 490, 1060, 590}));
    EXPECT_EQ(window->GetWindow()->GetTitle(), "View");
    EXPECT_TRUE(window->GetWindow()->IsShown());
    // Output 1 tells whether the window is shown, and it triggers when that changes.
    EXPECT_TRUE(window->R2L_GetBoolean(0, 1));
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{1});
    EXPECT_EQ(*window->R2L_GetViewArea(0, 0), (platform::RectF{0, 0, 25, 12.5f}));
    EXPECT_FALSE(window->IsInputLinked(0));
}

TEST_F(ViewWindow, NegativeSizesAreZero)
{
    // A negative side becomes 0 on its own; the height of 50 stays.
    width->value.i = -10;
    height->value.i = 50;
    Update();
    const platform::WindowRect client = window->GetWindow()->GetClientRect();
    EXPECT_EQ(client.Width(), 0);
    EXPECT_EQ(client.Height(), 50);
}

// A client area whose back buffer (a pixel wider and taller) passes the largest picture, or a
// side past what the window layer carries, is refused as a negative size is; up to those
// limits it is kept. The window shows and paints in every case.
TEST_F(ViewWindow, ClientAreasPastAnyPictureOrWindowAreZero)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        // When false, both sides become 0, even one that was within the limits, as with 32768 by
        // 1.
        bool kept;
    };
    // 8192 by 8192 fails through the extra pixel, which makes the buffer 8193 by 8193, or
    // 67,125,249 pixels. INT32_MAX plus that pixel doesn't fit in 32 bits, so the limit has to
    // hold there without overflow. 32767 is the longest side kept.
    const Case cases[] = {
        {100000, 100000, false}, {INT32_MAX, 2, false}, {2, INT32_MAX, false},
        {8192, 8192, false},     {1 << 26, 0, false},   {0, (1 << 26) + 5, false},
        {32768, 1, false},       {1, 32768, false},     {32767, 1, true},
        {1, 32767, true},        {0, 32767, true},
    };
    for (const Case& c : cases)
    {
        width->value.i = c.width;
        height->value.i = c.height;
        Update();
        Pump();
        const platform::WindowRect client = window->GetWindow()->GetClientRect();
        EXPECT_EQ(client.Width(), c.kept ? c.width : 0) << c.width << " x " << c.height;
        EXPECT_EQ(client.Height(), c.kept ? c.height : 0) << c.width << " x " << c.height;
        EXPECT_TRUE(window->R2L_GetBoolean(0, 1));
        EXPECT_FALSE(window->GetWindow()->NeedsPaint()) << c.width << " x " << c.height;
    }
}

TEST_F(ViewWindow, FrameFollowsTheResizableInput)
{
    using View = CInstViewWindow::CViewWindow;
    Update();
    // Both frame bits are in the mask, so the check also fails if the two are set together.
    EXPECT_EQ(window->GetWindow()->GetStyle() & (View::kModalFrame | View::kThickFrame),
              View::kModalFrame);
    Feed(window, 3, B(true));
    Update();
    EXPECT_EQ(window->GetWindow()->GetStyle() & (View::kModalFrame | View::kThickFrame),
              View::kThickFrame);
}

TEST_F(ViewWindow, PaintsTheViewAtZoomEightOnWhite)
{
    Update();
    Pump();
    // The first sink's area {1, 1, 2, 2} covers pixels 8 to 24, so (12, 12) is inside it and (40,
    // 40) shows the background. The second sink's area is empty.
    const platform::Bitmap& surface = window->GetWindow()->GetSurface();
    EXPECT_EQ(surface.GetPixel(12, 12), 0xFF00FF00u);
    EXPECT_EQ(surface.GetPixel(40, 40), 0xFFFFFFFFu);
    ASSERT_FALSE(first->passes.empty());
    EXPECT_EQ(first->lastZoom, 8);
    EXPECT_EQ(first->lastFlags, 5u);
    EXPECT_EQ(first->lastClip, (platform::RectF{0, 0, 200, 100}));
}

TEST_F(ViewWindow, RepaintRequestsInPixels)
{
    Update();
    Pump();
    struct Case
    {
        platform::RectF rect;
        platform::WindowRect dirty;
    };
    // Edges are scaled, not sizes: {1, 1, 2, 0.5} ends at 3 and 1.5, which are pixels 24 and 12. A
    // start of 0.06 gives 0.48 and 8.48, which come down to 0 and 8. An empty width marks nothing.
    const Case cases[] = {
        {{1, 1, 2, 0.5f}, {8, 8, 24, 12}},
        {{0.06f, 0, 1, 1}, {0, 0, 8, 8}},
        {{1, 1, 0, 5}, {}},
    };
    for (const Case& c : cases)
    {
        window->R2L_InvalidateViewArea(window->NewPassId(), c.rect, 0);
        EXPECT_EQ(window->GetWindow()->GetDirtyRect(), c.dirty);
        // Painting clears the dirty rectangle, so the next case doesn't add to this one.
        Pump();
    }
    window->R2L_InvalidateView(window->NewPassId(), 0);
    EXPECT_EQ(window->GetWindow()->GetDirtyRect(), (platform::WindowRect{0, 0, 200, 100}));
    Pump();
    // Hidden: no repaint.
    window->GetWindow()->Show(false);
    window->R2L_InvalidateView(window->NewPassId(), 0);
    EXPECT_FALSE(window->GetWindow()->NeedsPaint());
}

TEST_F(ViewWindow, MouseEventsInGridUnits)
{
    Update();
    // The second press at the same place makes a double click, which arrives after a left down
    // event of its own rather than in place of it.
    System().InjectMouseButton(platform::MouseButton::Left, true, Screen(16, 24));
    System().InjectMouseButton(platform::MouseButton::Left, false, Screen(16, 24));
    System().InjectMouseButton(platform::MouseButton::Left, true, Screen(16, 24));
    System().InjectMouseButton(platform::MouseButton::Left, false, Screen(16, 24));
    System().InjectMouseButton(platform::MouseButton::Right, true, Screen(40, 8));
    System().InjectMouseButton(platform::MouseButton::Right, false, Screen(40, 8));
    System().InjectMouseWheel(-240, Screen(40, 8));
    // The second sink, linked last, hears first; neither claims.
    const std::vector<int32_t> expected = {
        kMouseMove,   kMouseLeftDown, kMouseLeftUp,    kMouseLeftDown, kMouseLeftDoubleClick,
        kMouseLeftUp, kMouseMove,     kMouseRightDown, kMouseRightUp,  kMouseWheel};
    EXPECT_EQ(second->kinds, expected);
    EXPECT_EQ(first->kinds, expected);
    // Index 1 is the first left press and index 7 the right press; pixels (16, 24) and (40, 8)
    // over 8 give (2, 3) and (5, 1).
    EXPECT_EQ(first->mousePoints[1], (platform::PointF{2, 3}));
    EXPECT_EQ(first->mousePoints[7], (platform::PointF{5, 1}));
    // A wheel notch is 120, so -240 arrives as -2.
    EXPECT_EQ(first->wheels.back(), -2.0f);
    EXPECT_EQ(schematic.synth.m_activePanelGui, window);
    // A press alone doesn't capture the mouse; a sink has to ask for it.
    EXPECT_EQ(System().GetCapture(), 0u);
}

TEST_F(ViewWindow, CapturedEventsGoAlongTheCapturingLinkOnly)
{
    Update();
    System().InjectMouseButton(platform::MouseButton::Left, true, Screen(8, 8));
    first->TakeCapture();
    ASSERT_NE(window->GetCaptureLink(), nullptr);
    // Both sinks heard the press, so their records are cleared to leave only what follows the
    // capture.
    first->kinds.clear();
    second->kinds.clear();
    // x 300 is past the 200 pixel client area, so these events depend on the capture to arrive.
    System().InjectMouseMove(Screen(300, 8));
    System().InjectMouseWheel(120, Screen(300, 8));
    System().InjectMouseButton(platform::MouseButton::Left, false, Screen(300, 8));
    // Released outside the window: the mouse has left it, which two moves report.
    EXPECT_EQ(first->kinds, (std::vector<int32_t>{kMouseCapturedMove, kMouseCapturedWheel,
                                                  kMouseCaptureEnded, kMouseMove, kMouseMove}));
    // Even the two moves for leaving go to the capturing sink alone.
    EXPECT_TRUE(second->kinds.empty());
    first->ReleaseCapture();
    EXPECT_EQ(window->GetCaptureLink(), nullptr);
}

TEST_F(ViewWindow, LeavingSendsAMoveAtTheCursorAndOneFarOutside)
{
    Update();
    System().InjectMouseMove(Screen(8, 8));
    EXPECT_TRUE(window->GetWindow()->IsTrackingLeave());
    first->kinds.clear();
    first->mousePoints.clear();
    System().InjectMouseMove(Screen(-20, 8));
    EXPECT_EQ(first->kinds, (std::vector<int32_t>{kMouseMove, kMouseMove}));
    ASSERT_EQ(first->mousePoints.size(), 2u);
    // Pixel -20 over 8 is -2.5. The second point is pixel -999 on both axes, well outside either
    // sink's area.
    EXPECT_EQ(first->mousePoints[0], (platform::PointF{-2.5f, 1}));
    EXPECT_EQ(first->mousePoints[1], (platform::PointF{-124.875f, -124.875f}));
}

TEST_F(ViewWindow, CursorFromThePositionAnswer)
{
    Update();
    System().InjectMouseMove(Screen(8, 8));
    EXPECT_EQ(System().GetCursor(), platform::kIdcArrow);
    second->target.m_code = 14;
    System().InjectMouseMove(Screen(9, 8));
    EXPECT_EQ(System().GetCursor(), CursorIdForCode(14));
    // Zero is a real code, not the lack of one: the sink answers its target from 0 up, and null,
    // which leaves the arrow, only below that.
    second->target.m_code = 0;
    System().InjectMouseMove(Screen(10, 8));
    EXPECT_EQ(System().GetCursor(), CursorIdForCode(0));
}

TEST_F(ViewWindow, CloseBoxHidesAndTheNextUpdateShowsAgain)
{
    Update();
    watcher->triggers.clear();
    // Closing hides the window but keeps it. The show input still holds true, which is why the
    // next update brings it back.
    window->GetWindow()->OnCloseRequest();
    EXPECT_TRUE(window->GetWindow()->Exists());
    EXPECT_FALSE(window->R2L_GetBoolean(0, 1));
    EXPECT_EQ(TriggeredInputs(watcher), std::vector<int>{1});
    EXPECT_TRUE(show->value.b);
    Update();
    EXPECT_TRUE(window->GetWindow()->IsShown());
    // Escape closes it too.
    window->GetWindow()->WindowProc(platform::kWmKeyDown, platform::kVkEscape, 0);
    EXPECT_FALSE(window->R2L_GetBoolean(0, 1));
    // Hidden, no events pass.
    first->kinds.clear();
    // Sent straight to the window procedure, past the layer's routing, so the window itself has to
    // hold events back while hidden.
    window->GetWindow()->WindowProc(platform::kWmLButtonDown, 0, platform::MakePointParam({1, 1}));
    EXPECT_TRUE(first->kinds.empty());
}

TEST_F(ViewWindow, ShowFalseHidesAndResizesAnnounceTheViewArea)
{
    Update();
    show->value.b = false;
    Update();
    EXPECT_FALSE(window->GetWindow()->IsShown());
    EXPECT_FALSE(window->R2L_GetBoolean(0, 1));
    show->value.b = true;
    Update();
    // Resized from the window's side and not through the inputs: 80 by 40 pixels are answered as
    // 10 by 5 units.
    window->GetWindow()->Move({0, 0, 80, 40});
    EXPECT_EQ(*window->R2L_GetViewArea(0, 0), (platform::RectF{0, 0, 10, 5}));
}

TEST_F(ViewWindow, ControlAreaInWindowPixels)
{
    // No Update has run, so the request itself has to create the window that the area names as its
    // parent. The rectangle is multiplied by 8, while the scale of 1.5 is kept as given.
    CSchematicControlArea* area =
        window->R2L_GetWndArea(window->NewPassId(), {1, 2, 3, 4}, 1.5f, 0);
    ASSERT_NE(area, nullptr);
    EXPECT_NE(window->GetWindow(), nullptr);
    EXPECT_EQ(area->GetRect(), (platform::RectF{8, 16, 24, 32}));
    EXPECT_EQ(area->GetScale(), 1.5f);
    EXPECT_EQ(area->GetOwner(), window);
    EXPECT_EQ(area->GetParent(), window->GetWindow());
    EXPECT_EQ(window->R2L_GetView(window->NewPassId(), 0), nullptr);
}

} // namespace view_window_test
