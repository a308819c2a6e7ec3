/*
 * Checks the services built on X11 windows: menus, message boxes, clipboard, file drops and
 * dialogs. Most modal services block their caller, so a test sets a "shown" hook first; the hook
 * injects clicks and keys through m_client, and the service's own loop reads them once the hook
 * returns. For the clipboard and drops the test plays the other program, speaking the selection
 * and XDND protocols itself, on a second thread where our side has to wait for an answer. The
 * fixtures clear their hooks when a test ends.
 */
#include "X11TestSupport.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogModelWindow.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/DropTarget.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/X11MessageBox.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace platform;
using testsupport::RecordingWindow;
using testsupport::X11BackendTest;

namespace
{

// Helpers that act as the user or as another X client. Click() and PressKey() only put the input
// on the server; our side handles it when its own loop or a Settle() reads events.
class X11ServicesTest : public X11BackendTest
{
protected:
    void TearDown() override
    {
        // The hooks are lambdas that refer to locals of the test body, so they must not stay set
        // after it.
        SetMenuShownHook(nullptr);
        SetDisplayBoxShownHook(nullptr);
        X11BackendTest::TearDown();
    }

    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_client, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
        // Waits until the server has processed the injected events, so they are already on their
        // way to our side when this returns.
        XSync(m_client, False);
    }
    // No modifier is held: the key of a capital letter would type the small one.
    void PressKey(KeySym key)
    {
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), True, CurrentTime);
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), False, CurrentTime);
        XSync(m_client, False);
    }
    // False creates the atom if nobody has used the name yet, so a valid atom comes back either
    // way.
    Atom Intern(const char* name) { return XInternAtom(m_client, name, False); }
    // A window of the test client's own, to ask for selections with.
    ::Window ClientWindow()
    {
        // It is never mapped. The window only serves as an address that selection events can be
        // sent to.
        return XCreateSimpleWindow(m_client, DefaultRootWindow(m_client), 0, 0, 1, 1, 0, 0, 0);
    }
    // Asks our clipboard for the selection in the target format, as another program does.
    std::string ConvertFromOurs(Atom target)
    {
        ::Window window = ClientWindow();
        Atom property = Intern("TEST_PROPERTY");
        XConvertSelection(m_client, Intern("CLIPBOARD"), target, property, window, CurrentTime);
        // Makes sure the server has the request before our side looks for it; otherwise the Sync()
        // below could find nothing to answer.
        XSync(m_client, False);
        // Our side serves the request on its connection.
        m_backend->Sync();
        XEvent event;
        // Blocks until the answer comes and leaves events of other types in the queue.
        XIfEvent(
            m_client, &event,
            [](::Display*, XEvent* e, XPointer) -> int { return e->type == SelectionNotify; },
            nullptr);
        std::string bytes;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A property of 0 in the answer means the owner refused the format, and the result stays
        // empty. The True in the call deletes the property once it has been read.
        if (event.xselection.property != 0 &&
            XGetWindowProperty(m_client, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            // The count is in items of the property's format, which are bytes at format 8.
            bytes.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        XDestroyWindow(m_client, window);
        return bytes;
    }

    // Answers a selection request as its owner: with the data, or refused without.
    void AnswerSelection(const XSelectionRequestEvent& request, Atom type, int format,
                         const void* data, int count)
    {
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = request.requestor;
        answer.xselection.selection = request.selection;
        answer.xselection.target = request.target;
        // A property of 0 is how the protocol tells the requestor that its format is refused.
        answer.xselection.property = data != nullptr ? request.property : 0;
        answer.xselection.time = request.time;
        if (data != nullptr)
            XChangeProperty(m_client, request.requestor, request.property, type, format,
                            PropModeReplace, static_cast<const unsigned char*>(data), count);
        // Sent after the property is written, because the requestor reads it as soon as this
        // notice arrives. With an empty event mask it goes to the client that created the window.
        XSendEvent(m_client, request.requestor, False, 0, &answer);
        XFlush(m_client);
    }

    // A scrolling column of 500 entries, far taller than the 480 pixels of the screen,
    // tracked from a window of ours; the call acts on its level while it shows. The chosen
    // command.
    uint32_t TrackLongMenu(const std::function<void(MenuWindow&)>& whileShown)
    {
        RecordingWindow owner;
        // EXPECT rather than ASSERT, which returns without a value and so does not compile in a
        // function that returns one.
        EXPECT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 200, 200}, 0));
        Settle();
        PopupMenu menu;
        // Entry i has the command 63000 + i, so the result tells which row was hit: 63499 is the
        // last.
        for (uint32_t i = 0; i < 500; ++i)
            menu.AppendItem(kMfString, 63000 + i, "Entry " + std::to_string(i));
        SetMenuShownHook([&](const MenuSession& session) { whileShown(*session.GetLevel(0)); });
        // With kTpmReturnCmd the chosen command is the return value. The call runs the menu's loop
        // and comes back only when the menu has closed.
        return TrackPopupMenu(menu, kTpmReturnCmd, {50, 60}, owner.GetHandle());
    }

    // Positions count the separator too: 0 is One, 1 the line, 2 Two and 3 the grey Three. The
    // tests address items by these positions and expect the commands 101 to 103.
    static PopupMenu MakeMenu()
    {
        PopupMenu menu;
        menu.AppendItem(kMfString, 101, "&One\tCtrl+O");
        menu.AppendSeparator();
        menu.AppendItem(kMfChecked, 102, "Two");
        menu.AppendItem(kMfGrayed, 103, "Three");
        return menu;
    }
};

TEST_F(X11ServicesTest, MenuReturnsTheItemAnInjectedClickHits)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 200, 200}, 0));
    Settle();
    // Declared outside the hook, since it is checked after the menu and its windows are gone.
    WindowRect two;
    SetMenuShownHook(
        [&](const MenuSession& session)
        {
            two = session.GetLevel(0)->GetItemScreenRect(2);
            // The menu does not see the click yet; it reads it from its own loop after the hook
            // has returned.
            Click((two.left + two.right) / 2, (two.top + two.bottom) / 2);
        });
    EXPECT_EQ(TrackPopupMenu(MakeMenu(), kTpmReturnCmd, {50, 60}, owner.GetHandle()), 102u);
    // The menu was opened at x = 50, and its items start 2 pixels further in.
    EXPECT_EQ(two.left, 52);
    // The menu's windows are gone with it.
    EXPECT_EQ(System().GetWindowCount(), 1u);
}

TEST_F(X11ServicesTest, MenuGivesNothingForAClickOutsideOrOnAGreyItem)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 200, 200}, 0));
    Settle();
    // The point is far from both the menu and its owner.
    SetMenuShownHook([&](const MenuSession&) { Click(600, 450); });
    EXPECT_EQ(TrackPopupMenu(MakeMenu(), kTpmReturnCmd, {50, 60}, owner.GetHandle()), 0u);
    // A grey item chooses nothing; Escape then closes the menu.
    SetMenuShownHook(
        [&](const MenuSession& session)
        {
            WindowRect three = session.GetLevel(0)->GetItemScreenRect(3);
            Click((three.left + three.right) / 2, (three.top + three.bottom) / 2);
            // The click on the grey item must leave the menu open. Without Escape nothing would
            // end its loop.
            PressKey(XK_Escape);
        });
    // Without kTpmReturnCmd a choice would reach the owner as a command message, so the check that
    // none arrived belongs to this call.
    EXPECT_EQ(TrackPopupMenu(MakeMenu(), 0, {50, 60}, owner.GetHandle()), 0u);
    EXPECT_TRUE(owner.Of(kWmCommand).empty());
}

TEST_F(X11ServicesTest, MenuKeysMoveToAnItemAndEnterChoosesIt)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 200, 200}, 0));
    Settle();
    SetMenuShownHook(
        [&](const MenuSession&)
        {
            // The mouse stays away; Down twice: One, then Two (the separator and grey items
            // are passed over).
            XTestFakeMotionEvent(m_client, -1, 600, 450, CurrentTime);
            PressKey(XK_Down);
            PressKey(XK_Down);
            PressKey(XK_Return);
        });
    // Here the result only says that something was chosen; which command it was comes in the
    // owner's message, checked below.
    EXPECT_EQ(TrackPopupMenu(MakeMenu(), 0, {50, 60}, owner.GetHandle()), 1u);
    ASSERT_EQ(owner.Of(kWmCommand).size(), 1u);
    EXPECT_EQ(owner.Of(kWmCommand)[0].value, 102u);
}

WindowPoint Middle(const WindowRect& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST_F(X11ServicesTest, AMenuTallerThanTheScreenScrollsToItsLastEntryWithTheWheel)
{
    const uint32_t chosen = TrackLongMenu(
        [&](MenuWindow& level)
        {
            // The level fits the screen and shows the first entries only.
            EXPECT_EQ(level.GetScreenRect().Height(), 480);
            EXPECT_FALSE(level.GetItemScreenRect(0).IsEmpty());
            // A row that is scrolled out of view has an empty rectangle, which is how these tests
            // tell what is visible.
            EXPECT_TRUE(level.GetItemScreenRect(499).IsEmpty());
            const WindowPoint inside = Middle(level.GetScreenRect());
            XTestFakeMotionEvent(m_client, -1, inside.x, inside.y, CurrentTime);
            // More notches than it takes: the wheel stops at the end.
            for (int notch = 0; notch < 200; ++notch)
            {
                XTestFakeButtonEvent(m_client, 5, True, CurrentTime);
                XTestFakeButtonEvent(m_client, 5, False, CurrentTime);
            }
            Settle();
            // Asked again after scrolling, as the rectangles of the rows move with it.
            const WindowRect last = level.GetItemScreenRect(499);
            ASSERT_FALSE(last.IsEmpty());
            EXPECT_LE(last.bottom, 480);
            EXPECT_TRUE(level.GetItemScreenRect(0).IsEmpty());
            Click(Middle(last).x, Middle(last).y);
        });
    // 63000 + 499, the command of the last entry.
    EXPECT_EQ(chosen, 63499u);
}

TEST_F(X11ServicesTest, AMenuTallerThanTheScreenScrollsWhileThePointerRestsOnItsArrow)
{
    const uint32_t chosen = TrackLongMenu(
        [&](MenuWindow& level)
        {
            const WindowRect rect = level.GetScreenRect();
            // Kept from before any scrolling: it marks the place of the top row, which other
            // entries occupy later.
            const WindowRect first = level.GetItemScreenRect(0);
            // The lower arrow lies below the last row shown: one row at once.
            const int32_t arrowX = Middle(rect).x;
            // Eight pixels above the lower edge is still inside the arrow's strip.
            const int32_t arrowY = rect.bottom - 8;
            XTestFakeMotionEvent(m_client, -1, arrowX, arrowY, CurrentTime);
            Settle();
            // One row is 20 pixels high, and nothing is highlighted, because the arrow is not an
            // entry.
            EXPECT_EQ(level.GetScroll(), 20);
            EXPECT_EQ(level.GetHighlight(), -1);
            // Then a row every 50 ms it rests there.
            m_clock.Advance(500);
            // The clock only moves when the test advances it, and this move of one pixel gives the
            // menu an event at which to catch up.
            XTestFakeMotionEvent(m_client, -1, arrowX + 1, arrowY, CurrentTime);
            Settle();
            // 500 ms at 50 ms a row make 10 rows, 200 pixels on top of the first 20. 220 / 20 =
            // 11, so entry 11 is now the top row.
            EXPECT_EQ(level.GetScroll(), 220);
            EXPECT_EQ(level.GetItemScreenRect(11).top, first.top);
            // Resting without a move, the menu's loop scrolls ten rows more before it reads
            // the click at the top row: entry 21 lies there by then.
            m_clock.Advance(500);
            Click(Middle(first).x, Middle(first).y);
        });
    // Ten more rows give 420 pixels, and 420 / 20 = 21 puts entry 21 where the click goes.
    EXPECT_EQ(chosen, 63021u);
}

TEST_F(X11ServicesTest, TheArrowKeysScrollTheHighlightIntoView)
{
    const uint32_t chosen = TrackLongMenu(
        [&](MenuWindow& level)
        {
            // Keeps the mouse off the menu, so that only the keys decide what is highlighted.
            XTestFakeMotionEvent(m_client, -1, 600, 450, CurrentTime);
            // Up from no highlight goes to the last entry.
            PressKey(XK_Up);
            Settle();
            // The highlight alone would not be enough: the menu must also have scrolled, so that
            // the row has a rectangle.
            EXPECT_EQ(level.GetHighlight(), 499);
            EXPECT_FALSE(level.GetItemScreenRect(499).IsEmpty());
            PressKey(XK_Return);
        });
    EXPECT_EQ(chosen, 63499u);
}

TEST_F(X11ServicesTest, PopupsOfTheDesktopAreOverrideRedirectAndOnTop)
{
    RecordingWindow normal;
    RecordingWindow tooltip;
    ASSERT_TRUE(normal.Create("normal", kWsVisible, {0, 0, 200, 200}, 0));
    ASSERT_TRUE(tooltip.Create("tip", kWsPopup | kWsVisible, {20, 20, 80, 40}, 0));
    Settle();
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_client, m_backend->GetXWindow(tooltip.GetHandle()), &attributes);
    // Override-redirect keeps a window manager from framing or placing the popup. The plain window
    // must stay managed.
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsViewable);
    XGetWindowAttributes(m_client, m_backend->GetXWindow(normal.GetHandle()), &attributes);
    EXPECT_FALSE(attributes.override_redirect);
    // The popup lies above the window made before it.
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(m_client, DefaultRootWindow(m_client), &root, &parent, &children, &count);
    // XQueryTree() lists the children from the bottom of the stack to the top, so a later place
    // means higher up.
    std::vector<::Window> stack(children, children + count);
    auto place = [&](const RecordingWindow& window)
    { return std::find(stack.begin(), stack.end(), m_backend->GetXWindow(window.GetHandle())); };
    // Needed before the comparison: a window that is missing gives end(), which would pass as the
    // topmost place.
    ASSERT_NE(place(tooltip), stack.end());
    EXPECT_GT(place(tooltip), place(normal));
    XFree(children);
}

TEST_F(X11ServicesTest, MessageBoxAnswersAnInjectedEnter)
{
    struct Case
    {
        // Pressed in this order before the box reads any of them.
        std::vector<KeySym> keys;
        unsigned type;
        int answer;
    };
    // kMbDefButton2 starts on No, so Enter alone answers No. Tab goes on from the last button to
    // the first, and Enter then answers Yes.
    const Case cases[] = {
        {{XK_Return}, kMbYesNo | kMbDefButton2, kIdNo},
        {{XK_Tab, XK_Return}, kMbYesNo | kMbDefButton2, kIdYes},
        {{XK_Return}, kMbOkCancel, kIdOk},
        {{XK_Escape}, kMbYesNoCancel, kIdCancel},
    };
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 200, 200}, 0));
    Settle();
    for (const Case& c : cases)
    {
        // Set anew in each round, because the hook presses the keys of the current case.
        SetDisplayBoxShownHook(
            [&](unsigned long)
            {
                for (KeySym key : c.keys)
                    PressKey(key);
            });
        EXPECT_EQ(MessageBox("Replace the file?\nIt exists.", "Question", c.type), c.answer);
    }
    TakeRecordedMessageBoxes();
}

// One message box type with the place to look at, in pixels from the upper left corner of the
// box's window, and the colour without alpha.
struct BoxIconCase
{
    const char* name;
    unsigned type;
    // A point of the icon, away from its mark, and the colour it shows there.
    int x, y;
    uint32_t colour;
};

TEST_F(X11ServicesTest, AMessageBoxShowsTheIconOfItsTypeAndStaysAboveItsOwnersTopLevelWindow)
{
    // The colour of the box itself, expected where a box without an icon is looked at.
    constexpr uint32_t kFace = 0xF0F0F0;
    // The order matters. Question and information show the same colour at the same point, so they
    // must not follow each other, or the wait could end on what the box before left there.
    const BoxIconCase cases[] = {
        {"error", kMbOk | kMbIconError, 17, 28, 0xD0281E},
        {"question", kMbYesNo | kMbIconQuestion, 17, 28, 0x1E64C8},
        {"warning", kMbOkCancel | kMbIconWarning, 18, 38, 0xF5BE28},
        {"information", kMbOk | kMbIconInformation, 17, 28, 0x1E64C8},
        {"none", kMbOk, 17, 28, kFace},
    };
    // The box's owner is a child window: the box belongs to the top-level window that holds it.
    RecordingWindow top;
    ASSERT_TRUE(top.Create("top", kWsVisible, {0, 0, 300, 200}, 0));
    RecordingWindow child;
    // The box is given this child as its owner, while the hint read below must name the window
    // around it.
    ASSERT_TRUE(child.Create("child", kWsChild | kWsVisible, {10, 10, 100, 80}, top.GetHandle()));
    Settle();
    const ::Window topXWindow = m_backend->GetXWindow(top.GetHandle());
    ASSERT_NE(topXWindow, 0u);
    auto pixelAt = [&](::Window window, int x, int y)
    {
        XImage* shot = XGetImage(m_client, window, x, y, 1, 1, AllPlanes, ZPixmap);
        // No picture counts as black, which is no case's colour, so the waiting loop just looks
        // again.
        if (shot == nullptr)
            return 0u;
        // The top byte is cut off, since the expected colours have none.
        const uint32_t pixel = uint32_t(XGetPixel(shot, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(shot);
        return pixel;
    };
    for (const BoxIconCase& c : cases)
    {
        ::Window transientFor = 0;
        uint32_t shown = 0;
        std::thread looker;
        // The box paints once its loop runs again: another thread waits for the icon's colour
        // (each case's differs from what the one before left on the screen there), reads the
        // owner, then answers.
        SetDisplayBoxShownHook(
            [&](unsigned long box)
            {
                // The box id is captured by value: it is a parameter of the hook, which has
                // returned by the time the thread runs on.
                looker = std::thread(
                    [&, box]
                    {
                        const auto deadline =
                            std::chrono::steady_clock::now() + std::chrono::minutes(1);
                        do
                            shown = pixelAt(box, c.x, c.y);
                        while (testsupport::ChannelDistance(shown, c.colour) > 2 &&
                               std::chrono::steady_clock::now() < deadline);
                        // Read while the box is still open, as Enter closes it and its window
                        // goes.
                        XGetTransientForHint(m_client, box, &transientFor);
                        // Pressed after a timeout too, so that MessageBox() returns and the test
                        // fails at its checks instead of hanging.
                        PressKey(XK_Return);
                    });
            });
        MessageBox("Text", "Caption", c.type, child.GetHandle());
        // The colour and the owner are written by the thread, so they may only be read after it
        // has ended.
        looker.join();
        EXPECT_LE(testsupport::ChannelDistance(shown, c.colour), 2u)
            << c.name << " " << std::hex << shown;
        EXPECT_EQ(transientFor, topXWindow) << c.name;
    }
    TakeRecordedMessageBoxes();
}

TEST_F(X11ServicesTest, MessageBoxIsNeverShownFromTheAudioThread)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 200, 200}, 0));
    Settle();
    // Were the box shown, Tab and Enter would answer Cancel.
    SetDisplayBoxShownHook(
        [&](unsigned long)
        {
            PressKey(XK_Tab);
            PressKey(XK_Return);
        });
    // Counts this thread as the audio thread until the end of the test. The owner window was made
    // before that.
    AudioThreadScope audio;
    // The box answers OK at once. The hook's keys would have given Cancel, so the answer alone
    // tells whether the box was shown.
    EXPECT_EQ(MessageBox("from the audio thread", "", kMbOkCancel), kIdOk);
    TakeRecordedMessageBoxes();
}

TEST_F(X11ServicesTest, OurClipboardTextIsReadByAnotherClient)
{
    RecordingWindow owner;
    // A window has to exist, because the X11 backend is let go with the last one and the clipboard
    // is served through it.
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 50, 50}, 0));
    // The program's text is in code page 1252, where E9 is an accented e and 80 the euro sign.
    SetClipboardText("caf\xE9 \x80");
    // The same two characters in UTF-8: C3 A9 for the accented e, E2 82 AC for the euro sign.
    EXPECT_EQ(ConvertFromOurs(Intern("UTF8_STRING")), "caf\xC3\xA9 \xE2\x82\xAC");
    // STRING is Latin-1. It has the accented e at the same code but no euro sign, so a question
    // mark takes its place.
    EXPECT_EQ(ConvertFromOurs(XA_STRING), "caf\xE9 ?");
    // Our own read takes what we hold.
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("caf\xE9 \x80"));
}

TEST_F(X11ServicesTest, OurClipboardBitmapIsReadByAnotherClientAsPng)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 50, 50}, 0));
    Bitmap picture(4, 3);
    picture.SetPixel(1, 2, 0xFF336699);
    SetClipboardBitmap(picture);
    std::string png = ConvertFromOurs(Intern("image/png"));
    // A PNG begins with a signature of 8 bytes, of which the second to fourth are the letters
    // checked below.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(X11ServicesTest, TextOnAnotherClientsClipboardIsReadByUs)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsVisible, {0, 0, 50, 50}, 0));
    ::Window window = ClientWindow();
    XSetSelectionOwner(m_client, Intern("CLIPBOARD"), window, CurrentTime);
    // The ownership must be known to the server before our side asks for the clipboard on its own
    // connection.
    XSync(m_client, False);
    const Atom utf8 = Intern("UTF8_STRING");
    const Atom targets = Intern("TARGETS");
    // The other program answers on a thread of its own while we wait.
    std::thread other(
        [&]
        {
            // The thread ends after two answered requests, whatever they asked for, and the join
            // below relies on that number. Other events are passed over without counting.
            for (int served = 0; served < 2;)
            {
                XEvent event;
                XNextEvent(m_client, &event);
                if (event.type != SelectionRequest)
                    continue;
                const XSelectionRequestEvent& request = event.xselectionrequest;
                if (request.target == targets)
                {
                    // Xlib takes the items of a format 32 property as longs, also where a long has
                    // 64 bits, so an array of 32-bit values would be misread.
                    long offered[] = {long(targets), long(utf8)};
                    AnswerSelection(request, XA_ATOM, 32, offered, 2);
                }
                else if (request.target == utf8)
                    AnswerSelection(request, utf8, 8, "na\xC3\xAFve", 6);
                else
                    AnswerSelection(request, 0, 8, nullptr, 0);
                ++served;
            }
        });
    EXPECT_TRUE(ClipboardHasText());
    // The two UTF-8 bytes C3 AF of the answer become the single byte EF in the program's code
    // page.
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("na\xEFve"));
    // The thread uses both the connection and the window, so it must have ended before the window
    // goes.
    other.join();
    XDestroyWindow(m_client, window);
}

// Accepts every drag as a copy and notes what it was told. The file list is taken only at the
// drop; on entering, only the fact that there are files is kept.
class RecordingTarget : public IDropTarget
{
public:
    std::vector<std::string> files;
    bool entered = false;
    bool dropped = false;
    WindowPoint point;

    uint32_t OnDragEnter(const DragData& data, uint32_t, WindowPoint) override
    {
        entered = data.hasFiles;
        return kDropEffectCopy;
    }
    uint32_t OnDragOver(const DragData&, uint32_t, WindowPoint) override { return kDropEffectCopy; }
    void OnDragLeave() override {}
    bool OnDrop(const DragData& data, uint32_t, WindowPoint at) override
    {
        files = data.files;
        point = at;
        dropped = true;
        return true;
    }
};

TEST_F(X11ServicesTest, FileDroppedByAnXdndSourceArrivesAsAFileList)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("target", kWsVisible, {100, 100, 300, 250}, 0));
    RecordingTarget target;
    // The target is registered by its address and lives on the stack, so it is revoked at the end,
    // before it goes.
    RegisterDropTarget(window.GetHandle(), &target);
    Settle();
    const ::Window targetWindow = m_backend->GetXWindow(window.GetHandle());
    // The window says it takes drops.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(m_client, targetWindow, Intern("XdndAware"), 0, 1, False, XA_ATOM,
                                 &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 1u);
    // The value is the XDND version the window supports. It is read as a long because Xlib
    // delivers format 32 items that way.
    EXPECT_EQ(*reinterpret_cast<long*>(data), 5);
    XFree(data);

    // The source: owns the drag selection, sends enter and a position, drops once its
    // position was answered and serves the file list when asked.
    const ::Window source = ClientWindow();
    const Atom uriList = Intern("text/uri-list");
    XSetSelectionOwner(m_client, Intern("XdndSelection"), source, CurrentTime);
    auto send = [&](const char* name, long l1, long l2, long l3, long l4)
    {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = targetWindow;
        message.xclient.message_type = Intern(name);
        message.xclient.format = 32;
        // XDND messages from a source carry its window in the first field; the other four depend
        // on the message.
        message.xclient.data.l[0] = long(source);
        message.xclient.data.l[1] = l1;
        message.xclient.data.l[2] = l2;
        message.xclient.data.l[3] = l3;
        message.xclient.data.l[4] = l4;
        XSendEvent(m_client, targetWindow, False, NoEventMask, &message);
        XFlush(m_client);
    };
    bool finished = false;
    bool accepted = false;
    // The top byte of the second field is the protocol version, 5. Its lowest bit is clear, so the
    // offered types are those in the message itself, here just the one.
    send("XdndEnter", 5L << 24, long(uriList), 0, 0);
    // The position packs the screen's x into the upper and y into the lower 16 bits: (150, 170),
    // which is (50, 70) in a window placed at (100, 100).
    send("XdndPosition", 0, (150L << 16) | 170, CurrentTime, long(Intern("XdndActionCopy")));
    // The source needs its own thread because our side must keep reading events on this one. Until
    // the join only that thread uses m_client; the first two messages were sent before it started.
    std::thread sourceThread(
        [&]
        {
            bool droppedSent = false;
            while (!finished)
            {
                XEvent event;
                XNextEvent(m_client, &event);
                if (event.type == SelectionRequest)
                {
                    // Four lines with different fates: a comment and an http address are left out,
                    // %20 becomes a space, and the host name in the last line is dropped from its
                    // path.
                    const char list[] = "# dragged\r\nfile:///music/My%20Song.wav\r\n"
                                        "http://example.invalid/x\r\nfile://host/tmp/b.txt\r\n";
                    AnswerSelection(event.xselectionrequest, uriList, 8, list,
                                    int(std::strlen(list)));
                }
                else if (event.type == ClientMessage &&
                         event.xclient.message_type == Intern("XdndStatus") && !droppedSent)
                {
                    // A status may come more than once, but the drop must be sent once only.
                    droppedSent = true;
                    // The lowest bit of the second field says whether the target would take the
                    // drop.
                    accepted = (event.xclient.data.l[1] & 1) != 0;
                    send("XdndDrop", 0, CurrentTime, 0, 0);
                }
                else if (event.type == ClientMessage &&
                         event.xclient.message_type == Intern("XdndFinished"))
                    finished = true;
            }
        });
    // Our side reads its events until the drop has arrived (a minute at most: the source answers
    // on its own thread, late on a loaded machine).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!target.dropped && std::chrono::steady_clock::now() < deadline)
    {
        // Waits at most 100 ms at a time, so that the deadline is looked at again even when no
        // event comes.
        m_backend->WaitForEvents(100);
        m_backend->PumpEvents();
    }
    // The thread ends when it receives XdndFinished. Only then are its results read.
    sourceThread.join();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(target.entered);
    ASSERT_TRUE(target.dropped);
    EXPECT_EQ(target.files, (std::vector<std::string>{"/music/My Song.wav", "/tmp/b.txt"}));
    EXPECT_EQ(target.point, (WindowPoint{50, 70}));
    RevokeDropTarget(window.GetHandle());
}

} // namespace

namespace
{

// Adds the dialog hook and a folder of its own for each test. The modal calls below return only
// after the hook's input has closed the dialog.
class X11DialogsTest : public X11ServicesTest
{
protected:
    void TearDown() override
    {
        SetDialogShownHook(nullptr);
        X11ServicesTest::TearDown();
    }
    void TypeKeys(const std::string& text)
    {
        // For plain Latin characters the keysym is the character's own code. The texts typed here
        // are small letters, as PressKey() holds no Shift.
        for (char c : text)
            PressKey(KeySym(c));
    }
    // Clicks the middle of a rectangle given in the window's own coordinates; two clicks follow
    // each other at once and count as a double click.
    void ClickClient(const platform::Window& window, const WindowRect& rect, int clicks = 1)
    {
        WindowPoint at =
            window.ClientToScreen({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        for (int i = 0; i < clicks; ++i)
            Click(at.x, at.y);
    }

    TempFolder m_folder;
};

TEST_F(X11DialogsTest, SaveDialogTakesATypedNameWithTheDefaultExtension)
{
    SetDialogShownHook(
        [&](DialogWindow&)
        {
            // The name is typed without clicking first, so the name field must have the focus when
            // the dialog opens.
            TypeKeys("song");
            PressKey(XK_Return);
        });
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.filter = "Wave files|*.wav|";
    request.defaultExtension = "wav";
    request.initialFolder = m_folder.Path();
    // The folder holds no song.wav, so this flag brings up no question and the dialog closes at
    // the first Enter.
    request.flags = kOfnOverwritePrompt;
    FileDialogResult result = ShowFileDialog(request);
    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(result.path, m_folder / "song.wav");
}

TEST_F(X11DialogsTest, OpenDialogListsWhatTheFilterLetsThroughAndADoubleClickChooses)
{
    WriteBytes(m_folder / "a.txt", {1});
    WriteBytes(m_folder / "b.wav", {1});
    std::vector<std::string> listed;
    SetDialogShownHook(
        [&](DialogWindow& dialog)
        {
            // The hook gets every kind of dialog by its base type. The cast holds because
            // ShowFileDialog() is the only call made while this hook is set.
            auto& files = static_cast<FileDialogWindow&>(dialog);
            listed = files.GetEntries();
            // The last entry is b.wav, since the way up to the parent folder comes first.
            ClickClient(dialog, files.GetEntryRect(listed.size() - 1), 2);
        });
    FileDialogRequest request;
    // Pairs of a name and its pattern. The first pair applies when the dialog opens, so a.txt is
    // not listed although the second would let it through.
    request.filter = "Wave files|*.wav|All|*.*|";
    request.initialFolder = m_folder.Path();
    FileDialogResult result = ShowFileDialog(request);
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "b.wav"}));
    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(result.path, m_folder / "b.wav");
}

TEST_F(X11DialogsTest, EscapeCancelsAFileDialog)
{
    SetDialogShownHook([&](DialogWindow&) { PressKey(XK_Escape); });
    FileDialogRequest request;
    request.initialFolder = m_folder.Path();
    EXPECT_FALSE(ShowFileDialog(request).confirmed);
    // The dialog's window must be gone by the time the call returns.
    EXPECT_EQ(System().GetWindowCount(), 0u);
}

// A window manager asks a managed window to close with WM_DELETE_WINDOW (it would kill the
// connection of a window that does not take part): a dialog takes it as cancel.
TEST_F(X11DialogsTest, AWindowManagersCloseRequestCancelsADialog)
{
    SetDialogShownHook(
        [&](DialogWindow& dialog)
        {
            const ::Window xid = m_backend->GetXWindow(dialog.GetHandle());
            Atom protocols = XInternAtom(m_client, "WM_PROTOCOLS", False);
            Atom deleteWindow = XInternAtom(m_client, "WM_DELETE_WINDOW", False);
            Atom* listed = nullptr;
            int count = 0;
            // The status is nonzero when the window has a protocol list. Being in that list is
            // what makes a window manager send the request instead of cutting the connection.
            ASSERT_NE(XGetWMProtocols(m_client, xid, &listed, &count), 0);
            EXPECT_NE(std::find(listed, listed + count, deleteWindow), listed + count);
            XFree(listed);
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.window = xid;
            close.xclient.message_type = protocols;
            close.xclient.format = 32;
            // The request is a WM_PROTOCOLS message whose first field names the protocol, followed
            // by a time.
            close.xclient.data.l[0] = long(deleteWindow);
            close.xclient.data.l[1] = CurrentTime;
            XSendEvent(m_client, xid, False, NoEventMask, &close);
            XFlush(m_client);
        });
    FileDialogRequest request;
    request.initialFolder = m_folder.Path();
    EXPECT_FALSE(ShowFileDialog(request).confirmed);
    EXPECT_EQ(System().GetWindowCount(), 0u);
}

TEST_F(X11DialogsTest, ColourChooserGivesTheClickedSwatchWithTheAlphaItCameWith)
{
    SetDialogShownHook(
        [&](DialogWindow& dialog)
        {
            auto& chooser = static_cast<ColourDialogWindow&>(dialog);
            ClickClient(dialog, chooser.GetSwatchRect(8));
            ClickClient(dialog, dialog.GetOkRect());
        });
    // Swatch 8 is pure red, FF0000. The swatch sets the colour only, and the 80 on top comes from
    // the colour passed in.
    EXPECT_EQ(ShowColourDialog(0x80123456, 0), std::optional<uint32_t>(0x80FF0000));
    SetDialogShownHook([&](DialogWindow& dialog) { ClickClient(dialog, dialog.GetCancelRect()); });
    // Cancel gives no value at all, not the starting colour, so a caller can tell it from choosing
    // the same colour again.
    EXPECT_EQ(ShowColourDialog(0x80123456, 0), std::nullopt);
}

// A dialog of the dialog model, drawn on the display: a check box and an edit, answered by
// clicks and keys through the server.
class NameDialog : public Dialog
{
public:
    NameDialog() : Dialog(950, "Name", 300, 120)
    {
        // The ids must be the ones used in DoDataExchange(), which finds the controls by them.
        AddControl({1001, DialogControlKind::CheckBox, "Keep", {10, 10, 200, 30}});
        AddControl({1002, DialogControlKind::Edit, "", {10, 40, 200, 60}});
    }
    int32_t m_keep = 0;
    std::string m_name = "a";

protected:
    // One function serves both directions: it fills the controls from the members when the dialog
    // opens and the members from the controls on OK. The test sees both, as the initial "a" is in
    // the result "abc".
    void DoDataExchange(DataExchange& exchange) override
    {
        exchange.Check(1001, m_keep);
        exchange.Text(1002, m_name);
    }
};

TEST_F(X11DialogsTest, ADrawnDialogTakesClicksAndKeysAndEndsOnEnter)
{
    SetDialogShownHook(
        [&](DialogWindow& shown)
        {
            // The middle of this rectangle, (16, 20), lies on the box itself at the left end of
            // the control.
            ClickClient(shown, {10, 10, 23, 30});
            auto& window = static_cast<DialogModelWindow&>(shown);
            // A click at the right end of the edit, behind its text, puts the caret after the "a",
            // so the typed letters are appended.
            ClickClient(shown, {180, 40, 200, 60});
            ASSERT_NE(window.GetEdit(1002), nullptr);
            TypeKeys("bc");
            PressKey(XK_Return);
        });
    NameDialog dialog;
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(dialog.m_keep, 1);
    EXPECT_EQ(dialog.m_name, "abc");
    EXPECT_EQ(System().GetWindowCount(), 0u);
    SetDialogShownHook([&](DialogWindow&) { PressKey(XK_Escape); });
    NameDialog cancelled;
    EXPECT_EQ(cancelled.DoModal(), kIdCancel);
    // The members keep what they held before the dialog opened.
    EXPECT_EQ(cancelled.m_name, "a");
}

} // namespace

namespace
{

// A progress dialog shown modelessly while the program works: each step the program sets
// shows at once, and Cancel reaches the dialog through whatever pumps the events.
class WorkDialog : public Dialog
{
public:
    WorkDialog() : Dialog(951, "Working", 240, 90)
    {
        AddControl({7, DialogControlKind::ProgressBar, "", {10, 10, 230, 30}});
    }
    bool cancelled = false;

protected:
    void OnCancel() override
    {
        // The flag is set before the base ends the dialog, and shows that the key arrived here and
        // not just that the dialog closed.
        cancelled = true;
        Dialog::OnCancel();
    }
};

TEST_F(X11DialogsTest, AModelessDialogShowsEachStepAndTakesCancel)
{
    // Filled in by the hook during Create(), which returns with the dialog still open. The pointer
    // is used for the pictures only while the window exists.
    DialogModelWindow* shown = nullptr;
    SetDialogShownHook([&](DialogWindow& window)
                       { shown = &static_cast<DialogModelWindow&>(window); });
    WorkDialog dialog;
    dialog.Create();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(System().GetWindowCount(), 1u);
    auto pixelAt = [&](int x, int y)
    {
        // The picture is taken from the server over the test's connection, so it shows what has
        // really been painted there.
        XImage* shot = XGetImage(m_client, m_backend->GetXWindow(shown->GetHandle()), x, y, 1, 1,
                                 AllPlanes, ZPixmap);
        uint32_t pixel = uint32_t(XGetPixel(shot, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(shot);
        return pixel;
    };
    // No event is pumped between the steps: the program's change paints by itself.
    EXPECT_NE(pixelAt(200, 20), 0x06B025u);
    // The bar spans x = 10 to 230. Full, it covers the point at 200; at 10 of 100 it ends near x =
    // 32, and the point has the background's colour again.
    dialog.SetProgress(7, 100);
    EXPECT_EQ(pixelAt(200, 20), 0x06B025u);
    dialog.SetProgress(7, 10);
    EXPECT_NE(pixelAt(200, 20), 0x06B025u);

    // The caller's message pump hands the key on.
    PressKey(XK_Escape);
    // Stands in for the program's message pump, as no modal loop runs here to read the key.
    m_backend->Sync();
    EXPECT_TRUE(dialog.cancelled);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.GetResult(), kIdCancel);

    // A dialog that goes while shown takes its window with it.
    {
        // Goes at the end of this block without DestroyWindow(), so its destructor has to remove
        // the window.
        WorkDialog gone;
        gone.Create();
        // The first dialog has ended but still counts: a modeless dialog keeps its window until
        // DestroyWindow() is called.
        EXPECT_EQ(System().GetWindowCount(), 2u);
    }
    EXPECT_EQ(System().GetWindowCount(), 1u);
    dialog.DestroyWindow();
    EXPECT_EQ(System().GetWindowCount(), 0u);
}

} // namespace
