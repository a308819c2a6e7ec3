/*
 * Drives the inline edit and the tooltip through an X server: XTest injects keys and pointer moves
 * on a client connection, and the outcome is read back from the widgets, the owner and the
 * server's own view of the window. Injected input travels through the server, so each step syncs
 * the client and then settles the backend before anything is checked. Keys need a focused edit,
 * and the tip needs its owner's messages relayed to it.
 */
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/widgets/EditorOwner.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/X11TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace platform;
using testsupport::ChannelDistance;
using testsupport::RecordingWindow;
using testsupport::X11BackendTest;

namespace
{

// Keeps each finished edit as start text, final text and the move-next flag, such as "old|new|0",
// so comparing the whole list also checks how many times the edit finished.
class FinishRecorder : public IEditorOwner
{
public:
    std::vector<std::string> finishes;
    void OnEditChanged(const std::string&) override {}
    void OnEditFinished(const std::string& startText, const std::string& finalText, bool moveNext,
                        bool) override
    {
        finishes.push_back(startText + "|" + finalText + "|" + (moveNext ? "1" : "0"));
    }
};

class X11WidgetsTest : public X11BackendTest
{
protected:
    // The symbol is turned into a key code and no modifier is sent, so a symbol that needs Shift
    // would arrive as its unshifted one.
    void PressKey(KeySym key)
    {
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), True, CurrentTime);
        // Without the release the server would go on treating the key as held down.
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, key), False, CurrentTime);
        // Flushes the requests and waits for the server to process them; False keeps the client's
        // queued events.
        XSync(m_client, False);
    }
};

TEST_F(X11WidgetsTest, AnEditOverAWindowTakesKeysFromTheServerAndCommitsOnEnter)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("panel", kWsPopup | kWsVisible, {40, 40, 340, 240}, 0));
    Settle();
    FinishRecorder owner;
    CEditAutoClose edit(&owner);
    ASSERT_TRUE(
        edit.CreateEdit(kEsAutoHScroll | kWsVisible, {20, 20, 220, 44}, window.GetHandle(), 1));
    edit.SetText("old");
    edit.SetFocus();
    // With the old text selected, the first typed key replaces it; otherwise the letters would be
    // added to "old".
    edit.SelectAll();
    Settle();
    for (KeySym key : {KeySym('n'), KeySym('e'), KeySym('w')})
        PressKey(key);
    Settle();
    EXPECT_EQ(edit.GetText(), "new");
    PressKey(XK_Return);
    Settle();
    EXPECT_EQ(owner.finishes, (std::vector<std::string>{"old|new|0"}));
    EXPECT_FALSE(edit.Exists());
}

TEST_F(X11WidgetsTest, ATooltipAppearsAsAPopupBesideTheRestingPointer)
{
    RecordingWindow owner;
    ASSERT_TRUE(owner.Create("owner", kWsPopup | kWsVisible, {100, 100, 500, 400}, 0));
    CToolTip tip(&owner);
    tip.OnOwnerCreated();
    // The owner relays the moves it gets, as the schematic window does.
    const uint32_t relay = System().AddInputFilter(
        [&](InputMessage& message)
        {
            if (message.window == owner.GetHandle())
                tip.RelayEvent(message);
            return false;
        });
    Settle();
    XTestFakeMotionEvent(m_client, -1, 150, 150, CurrentTime);
    XSync(m_client, False);
    Settle();
    ASSERT_EQ(System().GetCursorPos(), (WindowPoint{150, 150}));
    // The owner starts at (100, 100), so the pointer at (150, 150) is at (50, 50) within it,
    // inside this 200 by 100 area.
    tip.Show("Title\nThe body of the tip", {0, 0, 200, 100});
    Advance(CToolTip::kShowDelay);
    Settle();
    ASSERT_TRUE(tip.IsShown());
    const unsigned long xWindow = m_backend->GetXWindow(tip.GetHandle());
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_client, xWindow, &attributes);
    // An override-redirect window is left alone by a window manager, so it keeps the position it
    // asked for.
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsViewable);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // Maps the window's own origin to root coordinates, which can be compared with the pointer
    // position.
    XTranslateCoordinates(m_client, xWindow, DefaultRootWindow(m_client), 0, 0, &x, &y, &child);
    // The tip sits 8 pixels right of and 24 below the pointer: 150 + 8 and 150 + 24.
    EXPECT_EQ(x, 158);
    EXPECT_EQ(y, 174);
    const WindowRect rect = tip.GetRect();
    XImage* shot = XGetImage(m_client, xWindow, 0, 0, unsigned(rect.Width()),
                             unsigned(rect.Height()), AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    // Holds the largest channel difference over the whole window, so a single wrong pixel is
    // enough to fail.
    uint32_t worst = 0;
    for (int row = 0; row < rect.Height(); ++row)
        for (int column = 0; column < rect.Width(); ++column)
            worst = std::max(worst, ChannelDistance(uint32_t(XGetPixel(shot, column, row)),
                                                    tip.GetSurface().GetPixel(column, row)));
    XDestroyImage(shot);
    EXPECT_LE(worst, 2u);
    // Moving on hides it.
    XTestFakeMotionEvent(m_client, -1, 152, 150, CurrentTime);
    XSync(m_client, False);
    Settle();
    EXPECT_FALSE(tip.IsShown());
    // The filter refers to the local owner and tip, so it has to go before they do.
    System().RemoveInputFilter(relay);
}

} // namespace
