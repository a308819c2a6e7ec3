/*
 * Runs windows of the platform's window system on an X server and checks them from a second client
 * connection, m_client. The tests act as the user through XTest, with Settle() between an action
 * and the check of its result. They then compare what the windows recorded, or what the server
 * itself reports as pixels, window tree, attributes and pointer picture. The later fixtures build
 * on each other: one reads the pointer's picture and polls until it fits, the next compares
 * cursors shown by id with the X font's cursors.
 */
#include "platform/ui/X11Backend.h"
#include "X11TestSupport.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Cursor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

using namespace platform;
using testsupport::ChannelDistance;
using testsupport::RecordingWindow;
using testsupport::X11BackendTest;

namespace
{

TEST_F(X11BackendTest, ScreenshotOfAWindowEqualsItsOffscreenImage)
{
    // Both windows must stay alive until the screenshot is taken, since the picture is read from
    // the live X window.
    RecordingWindow parent;
    RecordingWindow child;
    parent.fill = 0xFF2060A0;
    child.fill = 0xFFE04010;
    // The rectangle is left, top, right, bottom: 84 - 20 = 64 wide and 78 - 30 = 48 high, the size
    // XGetImage asks for below. A larger request would reach outside the window and fail.
    ASSERT_TRUE(parent.Create("shot", kWsPopup | kWsVisible, {20, 30, 84, 78}, 0));
    ASSERT_TRUE(child.Create("child", kWsChild | kWsVisible, {8, 8, 24, 24}, parent.GetHandle()));
    Settle();
    std::unique_ptr<Bitmap> expected = System().ComposeImage(parent.GetHandle());
    // The server includes visible child windows in the image of their parent, so this one call
    // also captures the child's square.
    XImage* shot = XGetImage(m_client, m_backend->GetXWindow(parent.GetHandle()), 0, 0, 64, 48,
                             AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    // The largest distance over all pixels is kept, so a bad picture gives one failure with its
    // worst value instead of thousands.
    uint32_t worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            worst = std::max(
                worst, ChannelDistance(uint32_t(XGetPixel(shot, x, y)), expected->GetPixel(x, y)));
    XDestroyImage(shot);
    EXPECT_LE(worst, 2u);
    // The point lies inside the child's square from 8 to 24. Without this check, two pictures that
    // both lack the child would still count as equal.
    EXPECT_EQ(expected->GetPixel(10, 10), 0xFFE04010u);
}

TEST_F(X11BackendTest, ClickThroughTheServerArrivesAsAPressAtThatPoint)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("click", kWsPopup | kWsVisible, {100, 50, 200, 150}, 0));
    Settle();
    // XTest takes screen coordinates, the window reports its own: 130 - 100 = 30 and 90 - 50 = 40,
    // the point expected below. The -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(m_client, -1, 130, 90, CurrentTime);
    XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
    // X has no wheel event: a notch upwards is a press and release of button 4. The pair must give
    // a single wheel message with a positive delta.
    XTestFakeButtonEvent(m_client, 4, True, CurrentTime);
    XTestFakeButtonEvent(m_client, 4, False, CurrentTime);
    Settle();
    ASSERT_EQ(window.Of(kWmLButtonDown).size(), 1u);
    EXPECT_EQ(window.Of(kWmLButtonDown)[0].point, (WindowPoint{30, 40}));
    EXPECT_EQ(window.Of(kWmLButtonUp).size(), 1u);
    ASSERT_EQ(window.Of(kWmMouseWheel).size(), 1u);
    EXPECT_EQ(window.Of(kWmMouseWheel)[0].value, uint32_t(kWheelDelta));
}

// A window that takes the wheel's notches still queued for it off the queue at each one.
class DrainingWindow : public RecordingWindow
{
protected:
    bool OnMouseWheel(uint32_t flags, int32_t delta, WindowPoint point) override
    {
        // The base records the notch first, then the rest of the queue is dropped. The test can
        // therefore count the notches that were really handled.
        const bool handled = RecordingWindow::OnMouseWheel(flags, delta, point);
        System().RemoveQueuedMessages(GetHandle(), kWmMouseWheel);
        return handled;
    }
    static WindowSystem& System() { return WindowSystem::Get(); }
};

TEST_F(X11BackendTest, WheelNotchesQueuedForAWindowAreDroppedOnRequest)
{
    DrainingWindow window;
    ASSERT_TRUE(window.Create("wheel", kWsPopup | kWsVisible, {100, 50, 200, 150}, 0));
    Settle();
    XTestFakeMotionEvent(m_client, -1, 130, 90, CurrentTime);
    // All three notches are sent before Settle() reads any, so two are still to come when the
    // first is handled. Button 5 is a notch downwards.
    for (int i = 0; i < 3; ++i)
    {
        XTestFakeButtonEvent(m_client, 5, True, CurrentTime);
        XTestFakeButtonEvent(m_client, 5, False, CurrentTime);
    }
    // The click follows the notches, so it shows that the removal takes wheel messages only and
    // leaves later input alone.
    XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
    Settle();
    ASSERT_EQ(window.Of(kWmMouseWheel).size(), 1u);
    // The recorded value is unsigned, so the negative delta has to be cast back before it is
    // compared.
    EXPECT_EQ(int32_t(window.Of(kWmMouseWheel)[0].value), -kWheelDelta);
    // Other input stays.
    EXPECT_EQ(window.Of(kWmLButtonDown).size(), 1u);
    EXPECT_EQ(window.Of(kWmLButtonUp).size(), 1u);
}

TEST_F(X11BackendTest, KeysOfTheFocusedWindowArriveAsVirtualKeys)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("keys", kWsPopup | kWsVisible, {0, 0, 50, 50}, 0));
    Settle();
    // The server sends keys to the window that has the focus. The focus change therefore has to
    // settle before the first key is injected.
    window.SetFocus();
    Settle();
    XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, 'q'), True, CurrentTime);
    XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, 'q'), False, CurrentTime);
    Settle();
    ASSERT_EQ(window.Of(kWmKeyDown).size(), 1u);
    // The virtual key is the capital letter although no Shift is held; the typed character,
    // checked below, is the small one.
    EXPECT_EQ(window.Of(kWmKeyDown)[0].value, uint32_t('Q'));
    EXPECT_EQ(window.Of(kWmKeyUp).size(), 1u);
    EXPECT_EQ(window.Of(kWmChar)[0].value, uint32_t('q'));
}

TEST_F(X11BackendTest, TheWaitCursorCoversEveryWindowUntilItEnds)
{
    // The pointer is parked away from the three windows, so no window has been asked for a cursor
    // when the first checks run.
    XTestFakeMotionEvent(m_client, -1, 600, 400, CurrentTime);
    RecordingWindow first;
    RecordingWindow second;
    RecordingWindow later;
    first.cursor = kIdcHand;
    ASSERT_TRUE(first.Create("first", kWsPopup | kWsVisible, {0, 0, 60, 60}, 0));
    ASSERT_TRUE(second.Create("second", kWsPopup | kWsVisible, {100, 0, 160, 60}, 0));
    Settle();
    // Comparing with None succeeds when the window has no cursor attribute of its own, hence the
    // negation.
    const auto hasOwnCursor = [this](const platform::Window& window)
    {
        return !XTestCompareCursorWithWindow(m_client, m_backend->GetXWindow(window.GetHandle()),
                                             None);
    };
    EXPECT_FALSE(hasOwnCursor(first));
    EXPECT_FALSE(hasOwnCursor(second));

    System().BeginWaitCursor();
    // Made after the wait began: the wait cursor has to reach new windows too, not only those that
    // were open at the start.
    ASSERT_TRUE(later.Create("later", kWsPopup | kWsVisible, {200, 0, 260, 60}, 0));
    // The pointer enters the first window, which asks for the hand. While the wait lasts that wish
    // is only remembered, so GetCursor() still gives the wait cursor.
    XTestFakeMotionEvent(m_client, -1, 30, 30, CurrentTime);
    Settle();
    EXPECT_TRUE(hasOwnCursor(first));
    EXPECT_TRUE(hasOwnCursor(second));
    EXPECT_TRUE(hasOwnCursor(later));
    EXPECT_EQ(System().GetCursor(), kIdcWait);

    System().EndWaitCursor();
    Settle();
    // Only the window under the mouse has a cursor again: the one it asked for meanwhile.
    EXPECT_EQ(System().GetCursor(), kIdcHand);
    EXPECT_TRUE(hasOwnCursor(first));
    EXPECT_FALSE(hasOwnCursor(second));
    EXPECT_FALSE(hasOwnCursor(later));
}

TEST_F(X11BackendTest, ForeignParentHoldsTheWindowAtItsPlace)
{
    ::Window host =
        XCreateSimpleWindow(m_client, DefaultRootWindow(m_client), 30, 40, 200, 100, 0, 0, 0);
    XMapWindow(m_client, host);
    // The host was made on this connection and the backend uses another. Requests of two
    // connections have no order between them, so the host must be on the server before the window
    // is put into it.
    XSync(m_client, False);
    RecordingWindow window;
    // It is created hidden and without a parent, then moved into the host, and shown last.
    ASSERT_TRUE(window.Create("editor", kWsChild, {0, 0, 120, 80}, 0));
    window.SetParent(host);
    window.Show(true);
    Settle();
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(m_client, host, &root, &parent, &children, &count));
    // A single child also shows that the window sits directly in the host, with no frame window in
    // between.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(children[0], m_backend->GetXWindow(window.GetHandle()));
    XFree(children);
    XWindowAttributes attributes;
    ASSERT_TRUE(
        XGetWindowAttributes(m_client, m_backend->GetXWindow(window.GetHandle()), &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, 120);
    EXPECT_EQ(attributes.height, 80);
    // The host lies at (30, 40) without a border, so a window at its origin, 120 by 80, ends at 30
    // + 120 = 150 and 40 + 80 = 120.
    EXPECT_EQ(window.GetScreenRect(), (WindowRect{30, 40, 150, 120}));
    EXPECT_EQ(System().WindowFromPoint({35, 45}), window.GetHandle());
}

TEST_F(X11BackendTest, DisplayIsLetGoWithTheLastWindow)
{
    // On the heap, so the test decides when the last window goes and can look at what remains.
    auto* window = new RecordingWindow();
    ASSERT_TRUE(window->Create("last", kWsPopup | kWsVisible, {0, 0, 10, 10}, 0));
    Settle();
    EXPECT_STREQ(System().GetBackend().GetName(), "x11");
    delete window;
    EXPECT_STREQ(System().GetBackend().GetName(), "offscreen");
    // The backend must leave no timer behind on the GUI thread once it is gone.
    EXPECT_EQ(GuiThread::Get().GetTimerCount(), 0u);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(m_client, DefaultRootWindow(m_client), &root, &parent, &children, &count);
    // With no windows left the list is null, and there is nothing to free.
    if (children)
        XFree(children);
    // Asked of the server itself: the root window has no children, so no window outlives the
    // backend.
    EXPECT_EQ(count, 0u);
}

TEST_F(X11BackendTest, ExistingWindowsMoveOntoANewBackend)
{
    // The window is made while no X11 backend is set. Its X window can then only come from the
    // later SetBackend().
    System().SetBackend(nullptr);
    RecordingWindow window;
    ASSERT_TRUE(window.Create("moved", kWsPopup | kWsVisible, {0, 0, 10, 10}, 0));
    std::unique_ptr<X11Backend> backend = X11Backend::Open(s_server->GetDisplayName());
    // The plain pointer is taken before the move, as the window system owns the backend
    // afterwards.
    m_backend = backend.get();
    System().SetBackend(std::move(backend));
    Settle();
    EXPECT_NE(m_backend->GetXWindow(window.GetHandle()), 0u);
}

// The pointer as the server shows it: its image's size and ARGB pixels.
struct PointerImage
{
    int width = 0;
    int height = 0;
    // XFixes gives each pixel as an unsigned long, of which the low 32 bits hold the ARGB value.
    std::vector<unsigned long> pixels;

    // True when every pixel is fully transparent, and also for an image without pixels, as a
    // default one is. A hidden pointer is recognised this way.
    bool IsEmpty() const
    {
        for (unsigned long pixel : pixels)
            if ((pixel >> 24) != 0)
                return false;
        return true;
    }
    // Compares size and pixels. The hot spot is not kept, so two cursors that differ only there
    // count as equal.
    bool operator==(const PointerImage&) const = default;
};

// Adds reading the pointer's picture to the backend fixture. The picture changes some time after
// the call that sets it, so tests wait with PointerOnceItIs() where they expect a change.
class X11PointerTest : public X11BackendTest
{
protected:
    void SetUp() override
    {
        X11BackendTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp(), so it has to
        // be asked for here before m_client is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        int eventBase = 0;
        int errorBase = 0;
        if (!XFixesQueryExtension(m_client, &eventBase, &errorBase))
            GTEST_SKIP() << "no XFIXES on the server";
        ResetCursorDisplayCount();
    }
    void TearDown() override
    {
        // A test may stop at a failed ASSERT with the pointer still hidden; without the reset its
        // count would carry over into the next test.
        ResetCursorDisplayCount();
        X11BackendTest::TearDown();
    }
    PointerImage Pointer() const
    {
        PointerImage shown;
        if (XFixesCursorImage* image = XFixesGetCursorImage(m_client))
        {
            shown.width = image->width;
            shown.height = image->height;
            // The pixels are copied because XFree() releases them together with the image.
            shown.pixels.assign(image->pixels, image->pixels + image->width * image->height);
            XFree(image);
        }
        return shown;
    }
    // The pointer once it meets the test, asked again for up to a minute: the cursors reach
    // the server over the window system's own connection, which this one sees late, later still
    // on a loaded machine.
    template <typename Test> PointerImage PointerOnceItIs(Test test)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        PointerImage shown = Pointer();
        while (!test(shown) && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Settle();
            shown = Pointer();
        }
        // After the deadline this is simply the last picture seen, so the caller still has to
        // check it.
        return shown;
    }
    void MovePointer(int x, int y)
    {
        XTestFakeMotionEvent(m_client, -1, x, y, CurrentTime);
        Settle();
    }
    // The picture of an X font cursor, shown over a window of the test's own away from the
    // windows under test. The window, its cursor and the pointer's move go through this
    // connection, whose sync orders them before the look: the first picture is that cursor's.
    PointerImage FontCursorPicture(unsigned int shape)
    {
        ::Window own =
            XCreateSimpleWindow(m_client, DefaultRootWindow(m_client), 500, 200, 100, 100, 0, 0, 0);
        Cursor cursor = XCreateFontCursor(m_client, shape);
        XDefineCursor(m_client, own, cursor);
        XMapWindow(m_client, own);
        // The middle of the window just made, which spans 500 to 600 across and 200 to 300 down.
        MovePointer(550, 250);
        const PointerImage shown =
            PointerOnceItIs([](const PointerImage& p) { return !p.IsEmpty(); });
        XDestroyWindow(m_client, own);
        XFreeCursor(m_client, cursor);
        Settle();
        return shown;
    }
};

TEST_F(X11PointerTest, ItHidesOverOurWindowsWhileTheCountIsBelowZero)
{
    // The cross's own picture: the first picture shown after SetCursor may still be the
    // cursor before it, which the server shows until the set reaches it.
    const PointerImage cross = FontCursorPicture(XC_tcross);
    ASSERT_FALSE(cross.IsEmpty());
    RecordingWindow window;
    ASSERT_TRUE(window.Create("pointer", kWsPopup | kWsVisible, {100, 50, 200, 150}, 0));
    Settle();
    MovePointer(150, 100);
    System().SetCursor(kIdcCross);
    ASSERT_EQ(PointerOnceItIs([&](const PointerImage& p) { return p == cross; }), cross);

    // The count goes from 0 to -1, and the pointer disappears over our windows.
    ShowCursor(false);
    Settle();
    EXPECT_TRUE(PointerOnceItIs([](const PointerImage& p) { return p.IsEmpty(); }).IsEmpty());

    // Hides and shows are not paired: one show after two hides leaves it hidden, also over a
    // window made meanwhile, whatever cursor is set on it.
    ShowCursor(false);
    // The count has gone -1, -2 and is now -1 again, still below zero.
    ShowCursor(true);
    RecordingWindow later;
    ASSERT_TRUE(later.Create("later", kWsPopup | kWsVisible, {300, 50, 400, 150}, 0));
    Settle();
    MovePointer(350, 100);
    System().SetCursor(kIdcHand);
    EXPECT_TRUE(PointerOnceItIs([](const PointerImage& p) { return p.IsEmpty(); }).IsEmpty());

    // The count back at 0: each window shows its own cursor again.
    ShowCursor(true);
    Settle();
    MovePointer(150, 100);
    System().SetCursor(kIdcCross);
    EXPECT_EQ(PointerOnceItIs([&](const PointerImage& p) { return p == cross; }), cross);
}

TEST_F(X11PointerTest, ResettingTheCountShowsIt)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("pointer", kWsPopup | kWsVisible, {100, 50, 200, 150}, 0));
    Settle();
    MovePointer(150, 100);
    // Two hides bring the count to -2. A single ShowCursor(true) would leave -1 and a hidden
    // pointer, so only a real reset passes this test.
    ShowCursor(false);
    ShowCursor(false);
    Settle();
    ASSERT_TRUE(PointerOnceItIs([](const PointerImage& p) { return p.IsEmpty(); }).IsEmpty());
    // As the last plug-in instance does when it closes.
    ResetCursorDisplayCount();
    Settle();
    EXPECT_FALSE(PointerOnceItIs([](const PointerImage& p) { return !p.IsEmpty(); }).IsEmpty());
}

// Cursors by id over a window of ours, and X font cursors over a window of the test's own.
class X11CursorTest : public X11PointerTest
{
protected:
    void SetUp() override
    {
        X11PointerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // This window and the test's own lie side by side, at 100 to 200 and 300 to 400 across, so
        // moving the pointer switches between the two.
        ASSERT_TRUE(m_window.Create("pointer", kWsPopup | kWsVisible, {100, 50, 200, 150}, 0));
        m_own =
            XCreateSimpleWindow(m_client, DefaultRootWindow(m_client), 300, 50, 100, 100, 0, 0, 0);
        XMapWindow(m_client, m_own);
        Settle();
    }
    void TearDown() override
    {
        // It is still 0 when SetUp() stopped early, and destroying window 0 would be an X error.
        if (m_own != 0)
            XDestroyWindow(m_client, m_own);
        // As a member the window would outlive the base's TearDown(), so it is taken down here
        // first.
        m_window.Destroy();
        X11PointerTest::TearDown();
    }
    // Between two looks the pointer shows nothing, so that each look waits for its cursor.
    void ShowNothing()
    {
        MovePointer(150, 100);
        // Cursor 5019 is the one with an empty picture.
        System().SetCursor(5019);
        ASSERT_TRUE(PointerOnceItIs([](const PointerImage& p) { return p.IsEmpty(); }).IsEmpty());
    }
    // Starting from nothing, the first picture that is not empty must belong to the cursor just
    // set, not to the one before it.
    PointerImage Ours(uint32_t cursorId)
    {
        ShowNothing();
        System().SetCursor(cursorId);
        return PointerOnceItIs([](const PointerImage& p) { return !p.IsEmpty(); });
    }
    PointerImage FontCursor(unsigned int shape)
    {
        ShowNothing();
        Cursor cursor = XCreateFontCursor(m_client, shape);
        XDefineCursor(m_client, m_own, cursor);
        MovePointer(350, 100);
        PointerImage shown = PointerOnceItIs([](const PointerImage& p) { return !p.IsEmpty(); });
        // Leaves the window without a cursor, so the next call starts from the same state.
        XUndefineCursor(m_client, m_own);
        XFreeCursor(m_client, cursor);
        return shown;
    }

    RecordingWindow m_window;
    ::Window m_own = 0;
};

TEST_F(X11CursorTest, CursorsOfTheFontShowWhatTheirNamesSay)
{
    struct Case
    {
        const char* name;
        uint32_t cursorId;
        unsigned int shape;
    };
    // Several ids may share a shape: 5007 and the hand both show XC_hand2, 5011 and the arrow both
    // XC_left_ptr.
    const Case cases[] = {
        {"crosshair", 5003, XC_crosshair}, {"handpointer", 5007, XC_hand2},
        {"move", 5012, XC_fleur},          {"cross", kIdcCross, XC_tcross},
        {"hand", kIdcHand, XC_hand2},      {"arrow", kIdcArrow, XC_left_ptr},
        {"default", 5011, XC_left_ptr},    {"sizewe", kIdcSizeWe, XC_sb_h_double_arrow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PointerImage expected = FontCursor(c.shape);
        ASSERT_FALSE(expected.IsEmpty());
        EXPECT_EQ(Ours(c.cursorId), expected);
    }
}

TEST_F(X11CursorTest, HiddenShowsNothingAndTheDrawnCursorsEachTheirOwnPicture)
{
    ShowNothing();
    System().SetCursor(5019);
    Settle();
    EXPECT_TRUE(Pointer().IsEmpty());
    // "deny", "handclosed", "handopen", "smallpointer", "pointeradd", "pointerdel", "splitew",
    // "splitns": none is another's picture, the arrow or a sizing cursor.
    std::vector<PointerImage> seen = {Ours(kIdcArrow), Ours(kIdcSizeWe), Ours(kIdcSizeNs),
                                      Ours(5003)};
    for (uint32_t cursorId : {5004u, 5005u, 5006u, 5008u, 5018u, 5021u, 5022u, 5023u})
    {
        SCOPED_TRACE(cursorId);
        const PointerImage shown = Ours(cursorId);
        EXPECT_FALSE(shown.IsEmpty());
        EXPECT_EQ(std::find(seen.begin(), seen.end(), shown), seen.end());
        // Each picture joins the list, so a later cursor is compared with the first four and with
        // all drawn ones before it.
        seen.push_back(shown);
    }
    // The system's no-entry sign is the "deny" picture.
    EXPECT_EQ(Ours(kIdcNo), Ours(5004));
}

} // namespace
