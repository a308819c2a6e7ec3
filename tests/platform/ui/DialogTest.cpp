/*
 * Tests dialogs as a model of controls, with and without a drawn window. Members are copied into
 * the controls when the dialog opens and back when OK is accepted; in between, user actions change
 * controls and reach the dialog as commands. Modal tests must queue a script before DoModal, which
 * runs it in place of a user and cancels if the script leaves the dialog open. Window tests
 * instead send mouse and key input or read pixels from the surface. The script queue is shared by
 * the process and is reset around each test.
 */
#include "platform/ui/Dialog.h"
#include "WindowTestSupport.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/DialogModelWindow.h"
#include "platform/ui/OffscreenResponder.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace platform;
using testsupport::WindowLayerTest;

namespace
{

constexpr uint32_t kCheckId = 10;
constexpr uint32_t kEditId = 11;
constexpr uint32_t kListId = 12;
constexpr uint32_t kTabsId = 13;
constexpr uint32_t kProgressId = 14;
constexpr uint32_t kApplyId = 15;
constexpr uint32_t kStaticId = 16;
constexpr uint32_t kPageOneEditId = 17;

// A dialog with one control of every kind; the check box enables the edit.
class SampleDialog : public Dialog
{
public:
    SampleDialog() : Dialog(900, "Sample", 400, 260)
    {
        // Rectangles are left, top, right, bottom in client coordinates; the drawing and clicking
        // tests below repeat these numbers and must change with them.
        Add({kCheckId, DialogControlKind::CheckBox, "Enable name", {10, 10, 200, 30}});
        Add({kEditId, DialogControlKind::Edit, "", {10, 40, 200, 60}});
        DialogControl list{kListId, DialogControlKind::DropList, "", {10, 70, 200, 90}};
        list.items = {"Low", "Mid", "High"};
        Add(list);
        DialogControl tabs{kTabsId, DialogControlKind::TabPages, "", {210, 10, 390, 150}};
        tabs.items = {"First", "Second"};
        Add(tabs);
        DialogControl pageOne{kPageOneEditId, DialogControlKind::Edit, "", {220, 40, 380, 60}};
        // Ties the edit to the second tab: pages count from zero, so it is hidden until the tab
        // control's value is 1.
        pageOne.page = 1;
        Add(pageOne);
        Add({kProgressId, DialogControlKind::ProgressBar, "", {10, 100, 200, 115}});
        Add({kApplyId, DialogControlKind::Button, "Apply", {10, 125, 90, 148}});
        Add({kStaticId, DialogControlKind::Static, "Label", {10, 160, 200, 180}});
    }

    int32_t m_enabled = 1;
    std::string m_name = "first";
    int32_t m_level = 1;
    // Each command as id and code, in order of arrival, so that tests can also prove that a
    // refused action sent nothing.
    std::vector<std::pair<uint32_t, uint32_t>> m_commands;
    bool m_refuseSave = false;

protected:
    void Add(DialogControl control) { AddControl(std::move(control)); }
    bool OnInitDialog() override
    {
        Dialog::OnInitDialog();
        // The data exchange carries the check mark but not the enabled state of the edit, so that
        // is derived here once and afterwards kept up by OnCommand.
        EnableControl(kEditId, m_enabled != 0);
        return true;
    }
    // The same calls serve both directions: into the controls on opening, back into the members on
    // saving. A new member therefore needs one line here, not two.
    void DoDataExchange(DataExchange& exchange) override
    {
        exchange.Check(kCheckId, m_enabled);
        exchange.Text(kEditId, m_name);
        exchange.Selection(kListId, m_level);
        // The refusal applies to saving only; failing the first load would keep the dialog from
        // opening properly.
        if (exchange.IsSaving() && m_refuseSave)
            exchange.Fail();
    }
    void OnCommand(uint32_t id, uint32_t code) override
    {
        // Recorded before the reaction, so the list keeps the order in which the user acted.
        m_commands.emplace_back(id, code);
        if (id == kCheckId)
            EnableControl(kEditId, GetCheck(kCheckId) != 0);
    }
};

// Resetting on both sides keeps a script left unused by one test from answering a dialog in the
// next.
class DialogTest : public WindowLayerTest
{
protected:
    DialogTest() { OffscreenResponder::Get().Reset(); }
    ~DialogTest() override { OffscreenResponder::Get().Reset(); }
};

TEST_F(DialogTest, MembersGoIntoTheControlsAndBackOnOk)
{
    SampleDialog dialog;
    // Only queued here; it runs inside DoModal, once the controls have been filled.
    OffscreenResponder::Get().QueueDialogScript(
        [](Dialog& shown)
        {
            EXPECT_EQ(shown.GetCheck(kCheckId), 1);
            EXPECT_EQ(shown.GetText(kEditId), "first");
            EXPECT_EQ(shown.GetSelection(kListId), 1);
            EXPECT_EQ(shown.GetText(kListId), "Mid");
            EXPECT_TRUE(shown.TypeText(kEditId, "second"));
            EXPECT_TRUE(shown.Choose(kListId, 2));
            EXPECT_TRUE(shown.Click(kIdOk));
        });
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(dialog.m_name, "second");
    EXPECT_EQ(dialog.m_level, 2);
    EXPECT_EQ(dialog.m_enabled, 1);
    // Exactly two entries: filling the controls on opening sends no commands, and OK does not
    // arrive through OnCommand.
    EXPECT_EQ(dialog.m_commands, (std::vector<std::pair<uint32_t, uint32_t>>{
                                     {kEditId, 0x0300}, {kListId, kCbnSelChange}}));
    EXPECT_EQ(OffscreenResponder::Get().TakeShownDialogs(), (std::vector<int>{900}));
}

TEST_F(DialogTest, CancelAndNoAnswerLeaveTheMembers)
{
    // The second round queues no script, which must end the same way as an explicit Cancel.
    for (bool answered : {true, false})
    {
        SampleDialog dialog;
        if (answered)
            OffscreenResponder::Get().QueueDialogScript(
                [](Dialog& shown)
                {
                    shown.TypeText(kEditId, "changed");
                    shown.Click(kIdCancel);
                });
        EXPECT_EQ(dialog.DoModal(), kIdCancel);
        EXPECT_EQ(dialog.m_name, "first");
    }
}

TEST_F(DialogTest, AFailedExchangeKeepsTheDialogOpen)
{
    SampleDialog dialog;
    dialog.m_refuseSave = true;
    // Starts as true so that the test also fails if the script never runs.
    bool endedAfterOk = true;
    OffscreenResponder::Get().QueueDialogScript(
        [&](Dialog& shown)
        {
            shown.Click(kIdOk);
            endedAfterOk = shown.IsEnded();
        });
    // The script finishes with the dialog still open, so the modal call falls back to Cancel.
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_FALSE(endedAfterOk);
}

TEST_F(DialogTest, DisabledControlsAndControlsOfOtherPagesRefuseTheUser)
{
    SampleDialog dialog;
    // Starts with the box clear and the edit disabled, the opposite of the defaults.
    dialog.m_enabled = 0;
    OffscreenResponder::Get().QueueDialogScript(
        [](Dialog& shown)
        {
            EXPECT_FALSE(shown.IsControlEnabled(kEditId));
            EXPECT_FALSE(shown.TypeText(kEditId, "x"));
            // The check box enables the edit through its notification.
            EXPECT_TRUE(shown.Click(kCheckId));
            EXPECT_TRUE(shown.TypeText(kEditId, "x"));
            // The page-one edit waits for its page.
            EXPECT_FALSE(shown.IsControlShown(*shown.GetDlgItem(kPageOneEditId)));
            EXPECT_FALSE(shown.TypeText(kPageOneEditId, "y"));
            EXPECT_TRUE(shown.Choose(kTabsId, 1));
            EXPECT_TRUE(shown.TypeText(kPageOneEditId, "y"));
            // The tab control has two entries, so 2 is one past the last; like the -1 below it is
            // refused and changes nothing.
            EXPECT_FALSE(shown.Choose(kTabsId, 2));
            EXPECT_FALSE(shown.Choose(kListId, -1));
            // Statics report clicks only with their notify style; progress bars never.
            EXPECT_FALSE(shown.Click(kStaticId));
            // The style is read at the time of the click, so changing it on an open dialog takes
            // effect at once.
            shown.GetDlgItem(kStaticId)->style |= kSsNotify;
            EXPECT_TRUE(shown.Click(kStaticId));
            EXPECT_FALSE(shown.Click(kProgressId));
            EXPECT_TRUE(shown.Click(kApplyId));
            shown.EnableControl(kApplyId, false);
            EXPECT_FALSE(shown.Click(kApplyId));
            // An id that no control has is refused quietly, not treated as an error.
            EXPECT_FALSE(shown.Click(999));
            shown.Click(kIdOk);
        });
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    // Six entries for the six accepted actions. The refused ones left no trace, and Apply appears
    // once because its second click came after it was disabled.
    EXPECT_EQ(dialog.m_commands,
              (std::vector<std::pair<uint32_t, uint32_t>>{{kCheckId, kBnClicked},
                                                          {kEditId, 0x0300},
                                                          {kTabsId, kTcnSelChange},
                                                          {kPageOneEditId, 0x0300},
                                                          {kStaticId, kBnClicked},
                                                          {kApplyId, kBnClicked}}));
    EXPECT_EQ(dialog.m_name, "x");
    // The click on the check box travelled back into the member, which began as 0.
    EXPECT_EQ(dialog.m_enabled, 1);
}

TEST_F(DialogTest, ProgressIsKeptInsideItsRange)
{
    SampleDialog dialog;
    // The range is 0 to 100: -5 is raised to 0 and 250 is cut to 100.
    const std::pair<int32_t, int32_t> cases[] = {{50, 50}, {-5, 0}, {250, 100}};
    for (auto [set, expected] : cases)
    {
        dialog.SetProgress(kProgressId, set);
        EXPECT_EQ(dialog.GetDlgItem(kProgressId)->value, expected);
    }
}

// A handler that takes the static's clicks and draws it in its own colour.
class Reflecting : public IDialogControlHandler
{
public:
    int clicks = 0;
    bool OnCtlColor(DialogControl&, DialogControlPaint& paint) override
    {
        paint.textColour = 0xFFFF0000;
        return true;
    }
    // Returning true marks the notification as handled, which keeps it from the dialog's own
    // OnCommand.
    bool OnReflectedNotify(DialogControl&, uint32_t) override
    {
        ++clicks;
        return true;
    }
    uint32_t OnSetCursor(DialogControl&) override { return kIdcHand; }
};

TEST_F(DialogTest, ASubclassingHandlerHearsItsControlFirst)
{
    SampleDialog dialog;
    Reflecting handler;
    DialogControl* label = dialog.GetDlgItem(kStaticId);
    // The control holds a plain pointer, so the handler must live as long as the dialog may use
    // it.
    label->handler = &handler;
    // Without this style a static reports no clicks, and the handler would hear nothing.
    label->style = kSsNotify;
    OffscreenResponder::Get().QueueDialogScript(
        [](Dialog& shown)
        {
            shown.Click(kStaticId);
            shown.Click(kIdOk);
        });
    dialog.DoModal();
    EXPECT_EQ(handler.clicks, 1);
    // The handler took the click, so the dialog was never told.
    EXPECT_TRUE(dialog.m_commands.empty());
}

TEST_F(DialogTest, AControlFontIsSetOnceAndRedrawn)
{
    SampleDialog dialog;
    int changes = 0;
    dialog.SetProgramChangeListener([&changes] { ++changes; });
    const DialogFont font{"Tahoma", 13, 700};
    dialog.SetControlFont(kStaticId, font);
    dialog.SetControlFont(kStaticId, font);
    dialog.SetControlFont(999, font);
    // Three calls, one change: the second sets an equal font and the third names no control.
    // Skipping equal fonts saves needless redraws.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dialog.GetDlgItem(kStaticId)->font, font);
    // The font belongs to one control; a height of 0 is the state of a control that was never
    // given one.
    EXPECT_EQ(dialog.GetDlgItem(kApplyId)->font.height, 0);
}

// A handler that asks for a filled background and drawing from the top-left corner.
class Filling : public Reflecting
{
public:
    bool transparent = false;
    bool atTopLeft = true;
    bool OnCtlColor(DialogControl& control, DialogControlPaint& paint) override
    {
        // The base sets the text colour first; the lines after it add the background settings and
        // leave that colour alone.
        Reflecting::OnCtlColor(control, paint);
        paint.transparent = transparent;
        paint.backgroundColour = 0xFF00FF00;
        paint.atTopLeft = atTopLeft;
        return true;
    }
};

// Pixels of the static's rectangle {10, 160, 200, 180} that meet the test, row by row.
std::vector<int> RowsOfStatic(DialogModelWindow& window, const std::function<bool(uint32_t)>& test)
{
    // The window draws from the model only after being told of a change, so both calls must come
    // before pixels are read.
    window.ShowModelChange();
    window.Update();
    std::vector<int> rows;
    // The right and bottom edges are exclusive: 20 rows of 190 pixels, each row giving one count.
    for (int32_t y = 160; y < 180; ++y)
    {
        int count = 0;
        for (int32_t x = 10; x < 200; ++x)
            count += test(window.GetSurface().GetPixel(x, y)) ? 1 : 0;
        rows.push_back(count);
    }
    return rows;
}

int Sum(const std::vector<int>& rows)
{
    int sum = 0;
    for (int count : rows)
        sum += count;
    return sum;
}

TEST_F(DialogTest, AStaticIsDrawnInItsFontOnItsBackgroundFromItsCorner)
{
    const auto green = [](uint32_t pixel) { return pixel == 0xFF00FF00u; };
    // Pixels nearer to the red text than to a light or green background: low blue and high red.
    // Softened edge pixels count as well, for example 0xFFFF4040, so this measures how much text
    // was laid down.
    const auto ink = [](uint32_t pixel)
    { return (pixel & 0xFF) < 0x80 && ((pixel >> 16) & 0xFF) > 0x80; };
    // The filled area covers the text line, not the whole control. Drawn from the top left it
    // reaches the first row but not the last; otherwise it touches neither edge; a transparent one
    // fills nothing. Checking the first and last rows thus shows where the text was placed.
    struct Case
    {
        bool transparent;
        bool atTopLeft;
        bool topRowFilled;
        bool bottomRowFilled;
    } cases[] = {
        {false, true, true, false}, {false, false, false, false}, {true, true, false, false}};
    for (const Case& c : cases)
    {
        SampleDialog dialog;
        Filling handler;
        handler.transparent = c.transparent;
        handler.atTopLeft = c.atTopLeft;
        dialog.GetDlgItem(kStaticId)->handler = &handler;
        // The window is built straight on the model, without DoModal, so the test keeps control
        // and can read the surface.
        DialogModelWindow window(dialog);
        ASSERT_TRUE(window.Open("Sample"));
        const std::vector<int> filled = RowsOfStatic(window, green);
        EXPECT_EQ(filled.front() > 0, c.topRowFilled) << c.transparent << c.atTopLeft;
        EXPECT_EQ(filled.back() > 0, c.bottomRowFilled) << c.transparent << c.atTopLeft;
        EXPECT_EQ(Sum(filled) > 0, !c.transparent);
    }
    // The control's own font: a larger bold font lays more ink.
    SampleDialog dialog;
    Reflecting handler;
    dialog.GetDlgItem(kStaticId)->handler = &handler;
    DialogModelWindow window(dialog);
    ASSERT_TRUE(window.Open("Sample"));
    const int plain = Sum(RowsOfStatic(window, ink));
    dialog.SetControlFont(kStaticId, {"Arial", 15, 700});
    const int bold = Sum(RowsOfStatic(window, ink));
    EXPECT_GT(plain, 0);
    // The bold text must lay more than one and a half times the ink: 100 plain pixels call for at
    // least 151. The check above keeps this from passing on an empty drawing.
    EXPECT_GT(bold, plain * 3 / 2);
}

// The drawn dialog, offscreen: clicks on its controls act on the model.
TEST_F(DialogTest, TheDrawnDialogTurnsClicksAndTypingIntoUserActions)
{
    SampleDialog dialog;
    dialog.m_enabled = 0;
    Reflecting handler;
    dialog.GetDlgItem(kStaticId)->handler = &handler;
    DialogModelWindow window(dialog);
    ASSERT_TRUE(window.Open("Sample"));
    window.Update();
    // Input is injected in screen coordinates, so the window's position is added to each client
    // point.
    const WindowRect frame = window.GetRect();
    auto click = [&](WindowPoint client)
    {
        WindowPoint screen{frame.left + client.x, frame.top + client.y};
        // A click needs both halves, the press and the release, at the same point.
        System().InjectMouseButton(MouseButton::Left, true, screen);
        System().InjectMouseButton(MouseButton::Left, false, screen);
    };
    // The check box enables the edit, which then takes typed keys.
    click({15, 20});
    EXPECT_EQ(dialog.GetCheck(kCheckId), 1);
    EXPECT_TRUE(dialog.IsControlEnabled(kEditId));
    ASSERT_NE(window.GetEdit(kEditId), nullptr);
    // Typed keys go to the window that has the focus, so the edit must get it before any are sent.
    window.GetEdit(kEditId)->SetFocus();
    for (char c : std::string("AB"))
    {
        // Key codes for letters equal their capitals; with no Shift held, the keys A and B type
        // "ab".
        System().InjectKey(uint32_t(c), true);
        System().InjectKey(uint32_t(c), false);
    }
    EXPECT_EQ(dialog.GetText(kEditId), "ab");
    // The drop list opens its entries as a menu.
    OffscreenResponder::Get().QueueMenuChoice(3);
    click({50, 80});
    // Menu choices count from one and list entries from zero, so choice 3 selects entry 2.
    EXPECT_EQ(dialog.GetSelection(kListId), 2);
    // A page name changes the page and shows its edit.
    EXPECT_FALSE(window.GetEdit(kPageOneEditId)->IsShown());
    // The tab's place is asked from the window class, not written as numbers, because it depends
    // on how the names are laid out.
    WindowRect second = DialogModelWindow::GetTabRect(*dialog.GetDlgItem(kTabsId), 1);
    click({second.left + 5, second.top + 5});
    EXPECT_EQ(dialog.GetDlgItem(kTabsId)->value, 1);
    EXPECT_TRUE(window.GetEdit(kPageOneEditId)->IsShown());
    // The static's colour comes from its handler.
    window.Update();
    // One pixel of the exact colour is enough: text edges are blended, but the inside of a stroke
    // keeps the handler's red.
    bool red = false;
    for (int32_t y = 160; y < 180; ++y)
        for (int32_t x = 10; x < 60; ++x)
            red = red || window.GetSurface().GetPixel(x, y) == 0xFFFF0000u;
    EXPECT_TRUE(red);
    // OK ends the dialog through the model.
    WindowRect ok = window.GetOkRect();
    click({ok.left + 5, ok.top + 5});
    // The window and the model must agree that the dialog is over; the result is then read from
    // the model.
    EXPECT_TRUE(window.IsFinished());
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.GetResult(), kIdOk);
}

} // namespace
