/*
 * Runs an edit control inside a real parent window, with injected keys and mouse, and checks its
 * text, its notifications, the focus, the clipboard and the painted pixels. Input takes the path a
 * user's would, through the window system to the focused or clicked window, and not by calls on
 * the text model. Most tests begin with Open, which leaves the control focused with its whole text
 * selected, so the first typed character replaces that text.
 */
#include "platform/ui/EditControl.h"
#include "WindowTestSupport.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Clipboard.h"

using namespace platform;
using testsupport::RecordingWindow;
using testsupport::WindowLayerTest;

namespace
{

// An edit that records what it tells its owner.
class OwnedEdit : public EditControl
{
public:
    std::vector<std::string> changes;
    std::vector<bool> commits;
    int cancels = 0;

protected:
    // The text is recorded as it stands at the moment of the notification, then the base class
    // does its own handling.
    void OnTextChanged() override
    {
        changes.push_back(GetText());
        EditControl::OnTextChanged();
    }
    // moveNext is false for Enter and true for Tab.
    void OnCommit(bool moveNext) override { commits.push_back(moveNext); }
    void OnCancel() override { ++cancels; }
};

// The clipboard outlives a single test, so it is emptied before and after each. m_edit is declared
// after m_parent and is therefore destroyed first, child before parent.
class EditControlTest : public WindowLayerTest
{
protected:
    EditControlTest()
    {
        EmptyClipboard();
        EXPECT_TRUE(m_parent.Create("parent", kWsVisible, {0, 0, 300, 200}, 0));
    }
    ~EditControlTest() override { EmptyClipboard(); }

    void Press(uint32_t key)
    {
        System().InjectKey(key, true);
        System().InjectKey(key, false);
    }
    // Only the low byte, the key code, is used and Shift is not pressed, so pass only characters
    // that need no Shift.
    void TypeText(const std::string& text)
    {
        for (char c : text)
            Press(uint32_t(VkKeyScanUs(c) & 0xFF));
    }
    // The order matters: the text is set before the focus arrives, because Escape goes back to the
    // text of that moment, and changes is cleared last so that opening leaves no entries. A failed
    // ASSERT here returns from Open only, not from the calling test.
    void Open(uint32_t style, const std::string& text)
    {
        ASSERT_TRUE(
            m_edit.CreateEdit(style | kWsVisible, {10, 10, 210, 40}, m_parent.GetHandle(), 4));
        m_edit.SetText(text);
        m_edit.SetFocus();
        m_edit.SelectAll();
        m_edit.changes.clear();
    }

    RecordingWindow m_parent;
    OwnedEdit m_edit;
};

TEST_F(EditControlTest, TypingChangesTheTextAndNotifiesOwnerAndParent)
{
    Open(kEsAutoHScroll, "old");
    TypeText("abc");
    EXPECT_EQ(m_edit.GetText(), "abc");
    // "old" is selected, so "a" replaces it and the other letters are appended.
    EXPECT_EQ(m_edit.changes, (std::vector<std::string>{"a", "ab", "abc"}));
    std::vector<testsupport::RecordedMessage> commands = m_parent.Of(kWmCommand);
    // At least three, because the parent also receives focus notifications as kWmCommand.
    ASSERT_GE(commands.size(), 3u);
    // The notification code sits in the high 16 bits and the control's id, 4 from Open, in the low
    // 16.
    EXPECT_EQ(commands.back().value, (kEnChange << 16) | 4u);
}

TEST_F(EditControlTest, EnterAndTabCommitASingleLineEdit)
{
    Open(kEsAutoHScroll, "name");
    Press(kVkReturn);
    Press(kVkTab);
    EXPECT_EQ(m_edit.commits, (std::vector<bool>{false, true}));
    // The whole text was selected, so a key that typed anything would have replaced it.
    EXPECT_EQ(m_edit.GetText(), "name");
}

TEST_F(EditControlTest, EscapeRestoresTheTextOfTheFocusAndReportsTheChange)
{
    Open(kEsAutoHScroll, "before");
    TypeText("x");
    Press(kVkEscape);
    EXPECT_EQ(m_edit.GetText(), "before");
    EXPECT_EQ(m_edit.cancels, 1);
    // The restored text is reported like a typed one: "x" first, then "before".
    EXPECT_EQ(m_edit.changes.back(), "before");
}

TEST_F(EditControlTest, MultiLineEnterInsertsALine)
{
    Open(kEsMultiline | kEsAutoVScroll, "");
    TypeText("a");
    Press(kVkReturn);
    TypeText("b");
    // Enter becomes the two characters \r\n and does not commit.
    EXPECT_EQ(m_edit.GetText(), "a\r\nb");
    EXPECT_TRUE(m_edit.commits.empty());
}

TEST_F(EditControlTest, ControlKeysEditThroughTheClipboard)
{
    Open(kEsAutoHScroll, "copy me");
    System().InjectKey(kVkControl, true);
    Press('C');
    System().InjectKey(kVkControl, false);
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("copy me"));
    // Ctrl+Backspace removes the word and types nothing.
    Press(0x23);
    // The key pressed just before is End, which drops the selection and puts the caret at 7. With
    // the text still selected, Ctrl+Backspace would clear all of it instead of one word.
    System().InjectKey(kVkControl, true);
    Press(kVkBack);
    System().InjectKey(kVkControl, false);
    // The space in front of the word goes with it.
    EXPECT_EQ(m_edit.GetText(), "copy");
}

TEST_F(EditControlTest, ReadOnlyRefusesAPaste)
{
    Open(kEsReadOnly, "fixed");
    SetClipboardText("pasted");
    // Both ways in are tried, the direct call and Ctrl+V, with text waiting on the clipboard.
    m_edit.Paste();
    System().InjectKey(kVkControl, true);
    Press('V');
    System().InjectKey(kVkControl, false);
    EXPECT_EQ(m_edit.GetText(), "fixed");
    EXPECT_TRUE(m_edit.changes.empty());
}

TEST_F(EditControlTest, FocusNotificationsAndAClickOutsideTakesTheFocus)
{
    RecordingWindow other;
    // The window covers y 100 to 150, below the edit, which ends at 40. So (50, 20) is inside the
    // edit and (20, 120) inside this window.
    ASSERT_TRUE(
        other.Create("other", kWsChild | kWsVisible, {0, 100, 100, 150}, m_parent.GetHandle()));
    m_edit.SetLoseFocusOnOutsideClick(true);
    Open(kEsAutoHScroll, "text");
    EXPECT_TRUE(m_edit.HasFocus());
    // A click inside keeps it.
    System().InjectMouseButton(MouseButton::Left, true, {50, 20});
    System().InjectMouseButton(MouseButton::Left, false, {50, 20});
    EXPECT_TRUE(m_edit.HasFocus());
    // A click on another window while that window holds the capture does not end it.
    other.SetCapture();
    System().InjectMouseButton(MouseButton::Left, true, {20, 120});
    System().InjectMouseButton(MouseButton::Left, false, {20, 120});
    other.ReleaseCapture();
    EXPECT_TRUE(m_edit.HasFocus());
    System().InjectMouseButton(MouseButton::Left, true, {20, 120});
    // The press alone ends the focus, with no release needed, and hands it to the parent, not to
    // the window that was clicked.
    EXPECT_FALSE(m_edit.HasFocus());
    EXPECT_EQ(System().GetFocus(), m_parent.GetHandle());
    // The press still reached its window.
    EXPECT_FALSE(other.Of(kWmLButtonDown).empty());
    std::vector<uint32_t> codes;
    for (const testsupport::RecordedMessage& m : m_parent.Of(kWmCommand))
        codes.push_back(m.value >> 16);
    EXPECT_NE(std::find(codes.begin(), codes.end(), kEnSetFocus), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), kEnKillFocus), codes.end());
}

TEST_F(EditControlTest, AClickPlacesTheCaretAndADragSelects)
{
    Open(kEsAutoHScroll, "wide text here");
    // Open selected everything; this clears it, so the selection checked at the end comes from the
    // drag.
    m_edit.SetSelection(0, 0);
    WindowPoint origin = m_edit.ClientToScreen({0, 0});
    System().InjectMouseButton(MouseButton::Left, true, {origin.x + 1, origin.y + 5});
    EXPECT_EQ(m_edit.GetModel().GetCaret(), 0u);
    // The button is still down, which makes this a drag. 190 of the control's 200 pixels reaches
    // past the end of the text, so all of it is selected.
    System().InjectMouseMove({origin.x + 190, origin.y + 5});
    System().InjectMouseButton(MouseButton::Left, false, {origin.x + 190, origin.y + 5});
    EXPECT_EQ(m_edit.GetModel().GetSelectedText(), "wide text here");
}

TEST_F(EditControlTest, PaintsItsColoursAndAPasswordShowsNoText)
{
    Open(kEsPassword | kEsAutoHScroll, "secret");
    m_edit.SetBackgroundColour(0xFF00FF00);
    m_edit.SetTextColour(0xFF0000FF);
    // Without a selection the glyphs are plain text in the text colour.
    m_edit.SetSelection(0, 0);
    Pump();
    const Bitmap& surface = m_edit.GetSurface();
    // The corner lies away from the text and shows the background. Setting the alpha bits on the
    // surface pixel leaves only the colour to compare.
    EXPECT_EQ(surface.GetPixel(surface.GetWidth() - 2, surface.GetHeight() - 2) | 0xFF000000,
              0xFF00FF00u);
    bool textPainted = false;
    // One pixel of pure text colour is enough, so the test does not depend on glyph shapes.
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
        for (int32_t x = 5; x < 100; ++x)
            textPainted = textPainted || (surface.GetPixel(x, y) & 0x00FFFFFF) == 0x0000FF;
    EXPECT_TRUE(textPainted);
    EXPECT_EQ(m_edit.GetModel().GetDisplayText(), std::string(6, kPasswordBullet));
}

} // namespace
