/*
 * Drives the window system offscreen with injected mouse, wheel and key input, posted messages,
 * timers and paint requests, and checks what reaches windows that record it. Injected input is
 * delivered during the call, while timers, posted messages and invalidated areas wait for a pump
 * or an advance of the test clock. The input tests share two popup windows with a gap between
 * them; the others create the windows they need. The keyboard table tests work on plain functions
 * and need no window.
 */
#include "WindowTestSupport.h"
#include "platform/Keyboard.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/WindowBackend.h"

using namespace platform;
using testsupport::RecordingWindow;
using testsupport::WindowLayerTest;

namespace
{

// The left window covers x 0 to 100 and the right one x 200 to 300, so x 150 hits neither. The
// left window's corner is the screen origin, which makes its client coordinates equal to screen
// coordinates; the right window's x values are 200 lower. Both are members of the derived fixture
// and are gone before the base fixture resets the window system.
class WindowInputTest : public WindowLayerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(left.Create("left", kWsPopup | kWsVisible, {0, 0, 100, 100}, 0));
        ASSERT_TRUE(right.Create("right", kWsPopup | kWsVisible, {200, 0, 300, 100}, 0));
    }
    void Press(WindowPoint point) { System().InjectMouseButton(MouseButton::Left, true, point); }
    void Release(WindowPoint point) { System().InjectMouseButton(MouseButton::Left, false, point); }

    RecordingWindow left;
    RecordingWindow right;
};

TEST_F(WindowInputTest, PressMovesAndReleaseUnderCaptureGoToTheCapturingWindow)
{
    // The window now takes the capture in its press handler and gives it up in its release
    // handler.
    left.captureOnPress = true;
    Press({10, 10});
    // This point lies over the right window, yet it must reach the left one, in that window's own
    // coordinates and not clipped to its area.
    System().InjectMouseMove({250, 50});
    System().InjectMouseMove({260, 60});
    Release({260, 60});

    // The first move comes from the press itself, which brings the mouse to a new place. The
    // release happens where the mouse already is and adds none. The capture change follows the
    // release because the window lets go inside that handler.
    EXPECT_EQ(left.Ids(), (std::vector<uint32_t>{kWmMouseMove, kWmLButtonDown, kWmMouseMove,
                                                 kWmMouseMove, kWmLButtonUp, kWmCaptureChanged}));
    std::vector<testsupport::RecordedMessage> moves = left.Of(kWmMouseMove);
    EXPECT_EQ(moves[1].point, (WindowPoint{250, 50}));
    EXPECT_EQ(moves[1].value, kMkLButton);
    EXPECT_EQ(left.Of(kWmLButtonUp)[0].point, (WindowPoint{260, 60}));
    // The button already counts as up when the release is reported, so its flag is no longer set.
    EXPECT_EQ(left.Of(kWmLButtonUp)[0].value, 0u);
    EXPECT_TRUE(right.messages.empty() || right.Ids().empty());
    EXPECT_EQ(System().GetCapture(), 0u);

    // Without capture the next move goes to the window under the mouse.
    System().InjectMouseMove({270, 60});
    EXPECT_EQ(right.Of(kWmMouseMove).size(), 1u);
    // Screen x 270 less the window's left edge at 200 gives 70.
    EXPECT_EQ(right.Of(kWmMouseMove)[0].point, (WindowPoint{70, 60}));
}

// One second press, given by its offset from the first press at (50, 50) and the time between the
// two.
struct DoubleClickCase
{
    const char* name;
    int32_t dx;
    int32_t dy;
    uint32_t milliseconds;
    bool doubleClick;
};

class DoubleClickTest : public WindowInputTest,
                        public ::testing::WithParamInterface<DoubleClickCase>
{
};

// A double click replaces the second press message, so one press remains in the record; otherwise
// there are two and no double click.
TEST_P(DoubleClickTest, SecondPressWithinTimeAndBoxIsADoubleClick)
{
    const DoubleClickCase& c = GetParam();
    Press({50, 50});
    Release({50, 50});
    // Only the test clock moves, so the limit can be checked to the millisecond.
    m_clock.Advance(c.milliseconds);
    Press({50 + c.dx, 50 + c.dy});
    EXPECT_EQ(left.Of(kWmLButtonDblClk).size(), c.doubleClick ? 1u : 0u);
    EXPECT_EQ(left.Of(kWmLButtonDown).size(), c.doubleClick ? 1u : 2u);
}

// The cases sit on both sides of each limit: 500 ms still counts and 501 does not, an offset of 2
// pixels still counts and 3 does not. The edge case also uses a negative offset, so the box is
// tested on more than one side.
INSTANTIATE_TEST_SUITE_P(Cases, DoubleClickTest,
                         ::testing::Values(DoubleClickCase{"Same", 0, 0, 100, true},
                                           DoubleClickCase{"EdgeOfBox", 2, -2, 500, true},
                                           DoubleClickCase{"TooLate", 0, 0, 501, false},
                                           DoubleClickCase{"TooFarRight", 3, 0, 10, false},
                                           DoubleClickCase{"TooFarDown", 0, 3, 10, false}),
                         [](const ::testing::TestParamInfo<DoubleClickCase>& info)
                         { return info.param.name; });

TEST_F(WindowInputTest, ThirdPressAfterADoubleClickIsAPlainPress)
{
    for (int i = 0; i < 3; ++i)
    {
        Press({50, 50});
        Release({50, 50});
    }
    // The three presses arrive as press, double click, press: a double click uses up the press
    // before it, and the third starts a new sequence.
    EXPECT_EQ(left.Of(kWmLButtonDblClk).size(), 1u);
    EXPECT_EQ(left.Of(kWmLButtonDown).size(), 2u);
}

TEST_F(WindowInputTest, PressesInTwoWindowsAreNoDoubleClick)
{
    // Placed edge to edge, the windows let two presses one pixel apart land in different ones.
    // Time and distance would both allow a double click, so only the change of window prevents it.
    left.Move({0, 0, 100, 100});
    right.Move({100, 0, 200, 100});
    Press({99, 50});
    Press({100, 50});
    EXPECT_TRUE(right.Of(kWmLButtonDblClk).empty());
    EXPECT_EQ(right.Of(kWmLButtonDown).size(), 1u);
}

TEST_F(WindowInputTest, WindowThatWantsNoDoubleClicksGetsPresses)
{
    left.SetWantsDoubleClicks(false);
    Press({50, 50});
    Press({50, 50});
    // The second press has the same place and time as the first and still arrives as a plain
    // press.
    EXPECT_EQ(left.Of(kWmLButtonDown).size(), 2u);
}

TEST_F(WindowInputTest, LeavingSendsOneLeave)
{
    System().InjectMouseMove({10, 10});
    // A request lasts for one leave; the window has to ask again after that.
    left.TrackMouseLeave();
    System().InjectMouseMove({20, 10});
    // This point is in the gap, so the window is left without another one being entered.
    System().InjectMouseMove({150, 10});
    System().InjectMouseMove({250, 10});
    System().InjectMouseMove({150, 10});
    EXPECT_EQ(left.Of(kWmMouseLeave).size(), 1u);
    EXPECT_FALSE(left.IsTrackingLeave());

    // Back in without asking again: no further leave.
    System().InjectMouseMove({10, 10});
    System().InjectMouseMove({150, 10});
    EXPECT_EQ(left.Of(kWmMouseLeave).size(), 1u);
}

TEST_F(WindowInputTest, LeaveUnderCaptureWaitsForTheRelease)
{
    left.captureOnPress = true;
    System().InjectMouseMove({10, 10});
    left.TrackMouseLeave();
    Press({10, 10});
    System().InjectMouseMove({150, 10});
    // The mouse is outside the window, but the capture still ties it there, so the leave is held
    // back until the release ends the capture.
    EXPECT_TRUE(left.Of(kWmMouseLeave).empty());
    Release({150, 10});
    EXPECT_EQ(left.Of(kWmMouseLeave).size(), 1u);
}

TEST_F(WindowInputTest, WheelGoesToTheFocusWindowInStepsOf120)
{
    // No window has the focus yet, so the wheel goes to the one under the mouse.
    System().InjectMouseWheel(-kWheelDelta, {250, 10});
    ASSERT_EQ(right.Of(kWmMouseWheel).size(), 1u);
    // The record keeps the delta as an unsigned value, and the cast brings the sign back.
    EXPECT_EQ(int32_t(right.Of(kWmMouseWheel)[0].value), -120);
    // Wheel points stay in screen coordinates; in the right window's own coordinates x would be
    // 50.
    EXPECT_EQ(right.Of(kWmMouseWheel)[0].point, (WindowPoint{250, 10}));

    left.SetFocus();
    // The mouse is over the right window, but the focus decides. Two notches arrive as one message
    // of 240.
    System().InjectMouseWheel(2 * kWheelDelta, {250, 10});
    ASSERT_EQ(left.Of(kWmMouseWheel).size(), 1u);
    EXPECT_EQ(left.Of(kWmMouseWheel)[0].value, 240u);
}

TEST_F(WindowInputTest, UnhandledWheelGoesToTheParent)
{
    RecordingWindow child;
    // The child now returns false for the wheel and records nothing, which passes the message on
    // to its parent.
    child.handleWheel = false;
    ASSERT_TRUE(child.Create("child", kWsChild | kWsVisible, {10, 10, 50, 50}, left.GetHandle()));
    System().InjectMouseWheel(kWheelDelta, {20, 20});
    EXPECT_TRUE(child.Of(kWmMouseWheel).empty());
    EXPECT_EQ(left.Of(kWmMouseWheel).size(), 1u);
}

TEST_F(WindowInputTest, CursorsSetOverAWindowAreRecorded)
{
    // The checks below expect this sum to be 5011.
    right.cursor = kFirstOwnCursor + 10;
    // Taking the record also empties it, so the next take shows just the changes made from here
    // on.
    System().TakeCursorRecord();
    System().InjectMouseMove({10, 10});
    System().InjectMouseMove({250, 10});
    System().InjectMouseMove({260, 10});
    // The third move asks for the cursor already set, and a repeat adds no entry.
    EXPECT_EQ(System().TakeCursorRecord(), (std::vector<uint32_t>{kIdcArrow, 5011}));
    EXPECT_EQ(System().GetCursor(), 5011u);
}

TEST_F(WindowInputTest, TheWaitCursorShowsUntilTheLastEndThenTheCursorSetMeanwhile)
{
    right.cursor = kFirstOwnCursor + 10;
    System().InjectMouseMove({10, 10});
    ASSERT_EQ(System().GetCursor(), kIdcArrow);
    System().TakeCursorRecord();
    {
        WaitCursor outer;
        EXPECT_EQ(System().GetCursor(), kIdcWait);
        {
            // Ending the inner wait must not bring the old cursor back while the outer one is
            // still open.
            WaitCursor inner;
        }
        EXPECT_TRUE(System().IsWaitCursorShown());
        // The window under the mouse asks for its cursor, which waits for the end.
        System().InjectMouseMove({250, 10});
        EXPECT_EQ(System().GetCursor(), kIdcWait);
    }
    EXPECT_FALSE(System().IsWaitCursorShown());
    // The nested waits leave a single entry. The cursor asked for during the wait is recorded when
    // the last one ends.
    EXPECT_EQ(System().TakeCursorRecord(), (std::vector<uint32_t>{kIdcWait, 5011}));
    // An end without a begin changes nothing.
    System().EndWaitCursor();
    EXPECT_EQ(System().GetCursor(), 5011u);
    {
        WaitCursor again;
    }
    // The wait cursor shows again at the first begin, so the extra end before it has not upset the
    // count.
    EXPECT_EQ(System().TakeCursorRecord(), (std::vector<uint32_t>{kIdcWait, 5011}));
}

TEST_F(WindowInputTest, ChildrenAreHitBeforeTheirParentAndByZOrder)
{
    RecordingWindow lower;
    RecordingWindow upper;
    ASSERT_TRUE(lower.Create("lower", kWsChild | kWsVisible, {10, 10, 60, 60}, left.GetHandle()));
    ASSERT_TRUE(upper.Create("upper", kWsChild | kWsVisible, {40, 40, 90, 90}, left.GetHandle()));
    EXPECT_EQ(System().WindowFromPoint({5, 5}), left.GetHandle());
    // The children overlap from 40 to 60 in both directions; there the one created later lies on
    // top until the other is raised.
    EXPECT_EQ(System().WindowFromPoint({50, 50}), upper.GetHandle());
    lower.BringToTop();
    EXPECT_EQ(System().WindowFromPoint({50, 50}), lower.GetHandle());
    EXPECT_EQ(lower.ClientToScreen({1, 2}), (WindowPoint{11, 12}));
    // Children move along with their parent. The lower child's corner goes from (10, 10) to (15,
    // 15), so the screen point (16, 17) becomes (1, 2).
    left.Move({5, 5, 105, 105});
    EXPECT_EQ(lower.ScreenToClient({16, 17}), (WindowPoint{1, 2}));
    // The point (55, 55) lies in both children after the move, so the upper one is found only once
    // the lower one is hidden.
    lower.Show(false);
    EXPECT_EQ(System().WindowFromPoint({55, 55}), upper.GetHandle());
    left.Show(false);
    // This child was not hidden itself; a hidden parent makes it invisible and takes it out of hit
    // testing.
    EXPECT_FALSE(upper.IsVisible());
    EXPECT_EQ(System().WindowFromPoint({55, 55}), 0u);
}

TEST_F(WindowInputTest, ReparentingMovesTheWindowUnderItsNewParent)
{
    RecordingWindow child;
    ASSERT_TRUE(child.Create("child", kWsChild | kWsVisible, {0, 0, 10, 10}, 0));
    EXPECT_EQ(child.GetParentWindow(), nullptr);
    // The child keeps its rectangle, which now counts from the new parent's corner, so its left
    // edge moves from 0 to 200 on the screen.
    child.SetParent(right.GetHandle());
    EXPECT_EQ(child.GetParentWindow(), &right);
    EXPECT_EQ(child.GetScreenRect(), (WindowRect{200, 0, 210, 10}));
    // A foreign parent (the host's window) sits at the offscreen screen's origin.
    child.SetParent(0x7777);
    EXPECT_EQ(child.GetParent(), 0x7777u);
    EXPECT_EQ(child.GetScreenRect(), (WindowRect{0, 0, 10, 10}));
    // The former parent must no longer list the child.
    EXPECT_TRUE(right.GetChildren().empty());
}

TEST_F(WindowInputTest, KeysGoToTheFocusWindowWithRepeatAndTransitionFlags)
{
    left.SetFocus();
    System().InjectKey('A', true);
    // A second press without a release between them stands for a held key, and its message carries
    // the flag for a key that was already down.
    System().InjectKey('A', true);
    System().InjectKey('A', false);
    std::vector<testsupport::RecordedMessage> downs = left.Of(kWmKeyDown);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].value, uint32_t('A'));
    // For key messages the recorded point holds the repeat count in x and the flags in y.
    EXPECT_EQ(downs[0].point, (WindowPoint{1, 0}));
    EXPECT_EQ(downs[1].point.y & int32_t(kKeyFlagPrevious), int32_t(kKeyFlagPrevious));
    std::vector<testsupport::RecordedMessage> ups = left.Of(kWmKeyUp);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].point.y, int32_t(kKeyFlagPrevious | kKeyFlagTransition));
    // Each press also types a character, the repeated one included; the release types none.
    EXPECT_EQ(left.Of(kWmChar).size(), 2u);
    EXPECT_EQ(left.Of(kWmChar)[0].value, uint32_t('a'));
    EXPECT_TRUE(right.Of(kWmKeyDown).empty());
}

TEST_F(WindowInputTest, ModifiersChangeTheKeyStateAndTheCharacters)
{
    left.SetFocus();
    System().InjectKey(kVkLShift, true);
    EXPECT_TRUE(IsKeyDown(kVkShift));
    EXPECT_TRUE(IsKeyDown(kVkLShift));
    EXPECT_FALSE(IsKeyDown(kVkRShift));
    // The message names the general Shift key, while the key state marks the general key and the
    // left one.
    EXPECT_EQ(left.Of(kWmKeyDown)[0].value, kVkShift);
    System().InjectKey('2', true);
    EXPECT_EQ(left.Of(kWmChar).back().value, uint32_t('@'));
    EXPECT_EQ(System().GetMouseKeyFlags(), kMkShift);
    System().InjectKey(kVkLShift, false);
    EXPECT_FALSE(IsKeyDown(kVkShift));
    EXPECT_EQ(TranslateVirtualKey('2'), '2');
}

TEST_F(WindowInputTest, FocusChangesAreTold)
{
    left.SetFocus();
    right.SetFocus();
    // Gaining the focus is recorded before losing it; the right window has only the gain, since it
    // is destroyed after this check.
    EXPECT_EQ(left.Ids(), (std::vector<uint32_t>{kWmSetFocus, kWmKillFocus}));
    EXPECT_EQ(right.Ids(), (std::vector<uint32_t>{kWmSetFocus}));
    right.Destroy();
    // Destroying the window that has the focus must not leave its handle behind as the focus.
    EXPECT_EQ(System().GetFocus(), 0u);
}

TEST_F(WindowInputTest, InputFiltersMaySwallowOrRedirect)
{
    left.SetFocus();
    // A filter that returns true ends the message there, so no window receives it.
    uint32_t swallow = System().AddInputFilter(
        [](InputMessage& message)
        { return message.message == kWmKeyDown && message.wParam == kVkShift; });
    // Filters get the message by reference. Changing its window and returning false sends it on to
    // the new target.
    uint32_t redirect = System().AddInputFilter(
        [this](InputMessage& message)
        {
            if (message.message == kWmMouseWheel)
                message.window = right.GetHandle();
            return false;
        });
    System().InjectKey(kVkShift, true);
    EXPECT_TRUE(left.Of(kWmKeyDown).empty());
    // The left window has the focus and would receive this wheel step if the filter did not
    // redirect it.
    System().InjectMouseWheel(kWheelDelta, {10, 10});
    EXPECT_TRUE(left.Of(kWmMouseWheel).empty());
    EXPECT_EQ(right.Of(kWmMouseWheel).size(), 1u);
    System().RemoveInputFilter(swallow);
    System().RemoveInputFilter(redirect);
    System().InjectKey(kVkShift, true);
    // With both filters removed, the same key reaches the focus window again.
    EXPECT_EQ(left.Of(kWmKeyDown).size(), 1u);
}

// Timers, messages and painting -------------------------------------------------------------

TEST_F(WindowLayerTest, WindowTimersFireInOrderUnderTheClock)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("w", kWsPopup, {0, 0, 10, 10}, 0));
    window.SetTimer(1, 30);
    window.SetTimer(2, 20);
    Advance(60);
    // Timer 2 fires at 20, timer 1 at 30 and timer 2 at 40. At 60 both are due, and timer 1 comes
    // first.
    EXPECT_EQ(window.timers, (std::vector<uint32_t>{2, 1, 2, 1, 2}));
    window.KillTimer(2);
    Advance(30);
    EXPECT_EQ(window.timers.back(), 1u);
    // In the next 30 ms timer 1 fires once, at 90, and makes the sixth entry.
    EXPECT_EQ(window.timers.size(), 6u);
    // The same id again replaces the timer.
    window.SetTimer(1, 5);
    EXPECT_EQ(window.GetTimerCount(), 1u);
    window.Destroy();
    // The timers must leave the GUI thread with their window, or they would fire for one that no
    // longer exists.
    EXPECT_EQ(GuiThread::Get().GetTimerCount(), 0u);
}

TEST_F(WindowLayerTest, PostedMessagesRunOnTheNextPump)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("w", kWsPopup, {0, 0, 10, 10}, 0));
    System().PostMessage(window.GetHandle(), kWmUser + 1, 7, 0);
    EXPECT_TRUE(window.Of(kWmUser + 1).empty());
    Pump();
    ASSERT_EQ(window.Of(kWmUser + 1).size(), 1u);
    EXPECT_EQ(window.Of(kWmUser + 1)[0].value, 7u);
    // Unlike a posted message, a sent one runs its handler during the call and returns the
    // handler's result.
    EXPECT_EQ(System().SendMessage(window.GetHandle(), kWmUser + 2, 0, 0), 0);
    EXPECT_EQ(window.Of(kWmUser + 2).size(), 1u);
}

TEST_F(WindowLayerTest, QueuedMessagesOfOneKindAreTakenOffOneWindowsQueue)
{
    RecordingWindow window;
    RecordingWindow other;
    ASSERT_TRUE(window.Create("w", kWsPopup, {0, 0, 10, 10}, 0));
    ASSERT_TRUE(other.Create("o", kWsPopup, {20, 0, 30, 10}, 0));
    // The wheel delta travels in the high word of the first parameter.
    const uint64_t notch = uint64_t(kWheelDelta) << 16;
    System().PostMessage(window.GetHandle(), kWmMouseWheel, notch, MakePointParam({5, 5}));
    System().PostMessage(window.GetHandle(), kWmUser + 1, 7, 0);
    System().PostMessage(window.GetHandle(), kWmMouseWheel, notch, MakePointParam({5, 5}));
    System().PostMessage(other.GetHandle(), kWmMouseWheel, notch, MakePointParam({25, 5}));
    // Both window and message id must match: the other window's wheel step and this window's user
    // message stay queued.
    System().RemoveQueuedMessages(window.GetHandle(), kWmMouseWheel);
    Pump();
    EXPECT_TRUE(window.Of(kWmMouseWheel).empty());
    EXPECT_EQ(window.Of(kWmUser + 1).size(), 1u);
    EXPECT_EQ(other.Of(kWmMouseWheel).size(), 1u);
}

// Counts its own destruction through a reference, so the counter must outlive the payload.
struct CountedPayload : NotifyPayload
{
    explicit CountedPayload(int& count) : m_count(count) {}
    ~CountedPayload() override { ++m_count; }
    int& m_count;
};

// The payload arrives as a reference to its owning pointer. Moving from it takes the payload over;
// left alone, it is freed after the handler returns.
class KeepingWindow : public RecordingWindow
{
public:
    std::unique_ptr<NotifyPayload> kept;
    bool keep = false;

protected:
    intptr_t OnNotify(uint32_t controlId, std::unique_ptr<NotifyPayload>& payload) override
    {
        Record(kWmNotify, controlId);
        if (keep)
            kept = std::move(payload);
        return 1;
    }
};

TEST_F(WindowLayerTest, NotificationsHandThePayloadToTheReceiver)
{
    // Declared before the window, which may still hold a payload that counts here when it is
    // destroyed.
    int freed = 0;
    KeepingWindow window;
    ASSERT_TRUE(window.Create("w", kWsPopup, {0, 0, 10, 10}, 0));
    EXPECT_EQ(
        System().SendNotify(window.GetHandle(), 99001, std::make_unique<CountedPayload>(freed)), 1);
    EXPECT_EQ(freed, 1);

    window.keep = true;
    System().PostNotify(window.GetHandle(), 99003, std::make_unique<CountedPayload>(freed));
    // This one message is from the earlier send; the posted notification still waits for the pump.
    EXPECT_TRUE(window.Of(kWmNotify).size() == 1u);
    Pump();
    ASSERT_EQ(window.Of(kWmNotify).size(), 2u);
    EXPECT_EQ(window.Of(kWmNotify)[1].value, 99003u);
    // The window has taken the payload, so delivering the message does not free it.
    EXPECT_EQ(freed, 1);
    window.kept.reset();
    EXPECT_EQ(freed, 2);

    // A window gone before the pump: the payload is freed all the same.
    System().PostNotify(window.GetHandle(), 99000, std::make_unique<CountedPayload>(freed));
    window.Destroy();
    Pump();
    EXPECT_EQ(freed, 3);
}

TEST_F(WindowLayerTest, InvalidatedAreasPaintOnceOnTheNextPass)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("w", kWsPopup | kWsVisible, {0, 0, 20, 10}, 0));
    Pump();
    // A window created visible gets its first paint without being invalidated.
    EXPECT_EQ(window.paints, 1);
    EXPECT_EQ(window.GetSurface().GetPixel(19, 9), 0xFF204080u);

    window.fill = 0xFF00FF00;
    window.InvalidateRect({0, 0, 5, 5});
    window.InvalidateRect({10, 5, 20, 10});
    // Two marked areas merge into the rectangle around both, here the whole window, and one paint
    // covers them.
    EXPECT_EQ(window.GetDirtyRect(), (WindowRect{0, 0, 20, 10}));
    Pump();
    EXPECT_EQ(window.paints, 2);
    EXPECT_FALSE(window.NeedsPaint());

    // A synchronous update paints at once, and only the marked part.
    window.fill = 0xFFFF0000;
    window.InvalidateRect({0, 0, 5, 5});
    window.Update();
    EXPECT_EQ(window.paints, 3);
    EXPECT_EQ(window.GetSurface().GetPixel(0, 0), 0xFFFF0000u);
    // The handler fills the whole window, but this pixel lies outside the marked part and keeps
    // the green of the previous paint.
    EXPECT_EQ(window.GetSurface().GetPixel(10, 0), 0xFF00FF00u);
    Pump();
    // The synchronous update used up the marked area, so the pump finds nothing to paint.
    EXPECT_EQ(window.paints, 3);
}

TEST_F(WindowLayerTest, HiddenWindowsWaitWithTheirPaint)
{
    RecordingWindow window;
    ASSERT_TRUE(window.Create("w", kWsPopup, {0, 0, 20, 10}, 0));
    window.Invalidate();
    Pump();
    // The request is kept, not dropped: the paint follows once the window is shown.
    EXPECT_EQ(window.paints, 0);
    window.Show(true);
    Pump();
    EXPECT_EQ(window.paints, 1);
}

TEST_F(WindowLayerTest, GraphicsOutsidePaintDrawsOnTheWindow)
{
    // The window system takes ownership. This raw pointer is for reading the present count and is
    // valid until the backend is replaced at the end of the test.
    auto* backend = new OffscreenBackend();
    System().SetBackend(std::unique_ptr<IWindowBackend>(backend));
    RecordingWindow window;
    ASSERT_TRUE(window.Create("w", kWsPopup, {0, 0, 8, 8}, 0));
    {
        std::unique_ptr<Graphics> graphics = window.GetGraphics();
        graphics->Clear(Color(0xFF112233));
        EXPECT_EQ(backend->GetPresentCount(), 0);
    }
    // Drawing reaches the screen when the graphics object is destroyed at the end of the block,
    // once for all that was drawn through it.
    EXPECT_EQ(backend->GetPresentCount(), 1);
    EXPECT_EQ(window.GetSurface().GetPixel(7, 7), 0xFF112233u);
    // The window goes first, while the backend it was created under is still set.
    window.Destroy();
    System().SetBackend(nullptr);
}

TEST_F(WindowLayerTest, ComposedImageShowsVisibleChildren)
{
    RecordingWindow parent;
    RecordingWindow child;
    RecordingWindow hidden;
    parent.fill = 0xFF0000FF;
    child.fill = 0xFFFF0000;
    hidden.fill = 0xFF00FF00;
    ASSERT_TRUE(parent.Create("p", kWsPopup | kWsVisible, {0, 0, 20, 20}, 0));
    ASSERT_TRUE(child.Create("c", kWsChild | kWsVisible, {5, 5, 10, 10}, parent.GetHandle()));
    ASSERT_TRUE(hidden.Create("h", kWsChild, {12, 12, 18, 18}, parent.GetHandle()));
    Pump();
    std::unique_ptr<Bitmap> image = System().ComposeImage(parent.GetHandle());
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image->GetPixel(7, 7), 0xFFFF0000u);
    // The hidden child covers this point, yet the parent's blue shows there.
    EXPECT_EQ(image->GetPixel(14, 14), 0xFF0000FFu);
}

TEST_F(WindowLayerTest, DestroyingAParentDestroysItsChildren)
{
    RecordingWindow parent;
    RecordingWindow child;
    ASSERT_TRUE(parent.Create("p", kWsPopup, {0, 0, 20, 20}, 0));
    ASSERT_TRUE(child.Create("c", kWsChild, {5, 5, 10, 10}, parent.GetHandle()));
    // Gives the child something that its parent's destruction has to clear away as well.
    child.SetTimer(3, 10);
    EXPECT_EQ(System().GetWindowCount(), 2u);
    parent.Destroy();
    EXPECT_FALSE(child.Exists());
    EXPECT_EQ(System().GetWindowCount(), 0u);
    EXPECT_EQ(GuiThread::Get().GetTimerCount(), 0u);
}

class RefusingWindow : public Window
{
protected:
    // Returning false makes Create fail, and the half-made window must be removed again.
    bool OnCreate() override { return false; }
};

TEST_F(WindowLayerTest, RefusedCreationLeavesNoWindow)
{
    RefusingWindow window;
    EXPECT_FALSE(window.Create("r", kWsPopup, {0, 0, 5, 5}, 0));
    EXPECT_FALSE(window.Exists());
    EXPECT_EQ(System().GetWindowCount(), 0u);
}

// Keyboard tables ---------------------------------------------------------------------------

struct CharacterCase
{
    uint32_t virtualKey;
    bool shift;
    bool control;
    // The character code the key types, or 0 if it types none.
    int character;
};

TEST(UsLayout, KeysTypeTheirCharacters)
{
    // Control with a letter gives the letter's place in the alphabet, so C gives 3.
    const CharacterCase cases[] = {
        {'A', false, false, 'a'},       {'A', true, false, 'A'},       {'C', false, true, 3},
        {'1', true, false, '!'},        {0xBA, false, false, ';'},     {0xBA, true, false, ':'},
        {0xDE, true, false, '"'},       {kVkSpace, false, false, ' '}, {0x70, false, false, 0},
        {kVkReturn, false, true, '\r'},
    };
    for (const CharacterCase& c : cases)
    {
        // The function reads the key state it is handed, so no key has to be injected.
        uint8_t state[256] = {};
        state[kVkShift] = c.shift ? kKeyStateDown : 0;
        state[kVkControl] = c.control ? kKeyStateDown : 0;
        EXPECT_EQ(ToAsciiUs(c.virtualKey, state), c.character) << c.virtualKey;
    }
}

TEST(UsLayout, CharactersScanToTheirKeys)
{
    EXPECT_EQ(VkKeyScanUs('a'), 'A');
    // 0x100 added to the key code says that Shift is needed.
    EXPECT_EQ(VkKeyScanUs('A'), 0x100 | 'A');
    EXPECT_EQ(VkKeyScanUs('!'), 0x100 | '1');
    EXPECT_EQ(VkKeyScanUs('.'), 0xBE);
    EXPECT_EQ(VkKeyScanUs(' '), 0x20);
    // -1 stands for a character that no key types.
    EXPECT_EQ(VkKeyScanUs('\x7f'), -1);
    EXPECT_EQ(VkKeyScanUs('\xe9'), -1);
}

TEST_F(WindowInputTest, AKeyForTheRootAncestorGoesToOurTopLevelWindowOnce)
{
    RecordingWindow top;
    RecordingWindow child;
    ASSERT_TRUE(top.Create("top", kWsVisible, {0, 0, 200, 200}, 0));
    ASSERT_TRUE(child.Create("child", kWsChild | kWsVisible, {10, 10, 50, 50}, top.GetHandle()));
    // Packs the repeat count into the low word and the key flags into the high word.
    const int64_t keyData = 1 | (int64_t(kKeyFlagPrevious) << 16);
    System().SendKeyToRootAncestor(child.GetHandle(), kWmKeyUp, 'B', keyData);
    ASSERT_EQ(top.Of(kWmKeyUp).size(), 1u);
    EXPECT_EQ(top.Of(kWmKeyUp)[0].value, uint32_t('B'));
    // The handler receives the two parts separately, as count 1 and the flags.
    EXPECT_EQ(top.Of(kWmKeyUp)[0].point, (WindowPoint{1, int32_t(kKeyFlagPrevious)}));
    EXPECT_TRUE(child.Of(kWmKeyUp).empty());
    // A window that is its own top sends nothing on.
    System().SendKeyToRootAncestor(top.GetHandle(), kWmKeyDown, 'B', 1);
    EXPECT_TRUE(top.Of(kWmKeyDown).empty());
}

} // namespace
