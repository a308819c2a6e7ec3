/*
 * Tests the text model behind an edit control on its own, without a window. Keys go in through
 * KeyDown and characters through TypeCharacter, and the tests read back text, caret, selection and
 * the result that tells the owner to commit or cancel. Cut, copy and paste go through the shared
 * clipboard, which the fixture empties around each test. Positions are character offsets, and a
 * line break counts as two.
 */
#include "platform/ui/EditText.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WindowMessages.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{

// Win32 virtual-key codes for the caret keys and Delete.
constexpr uint32_t kLeft = 0x25;
constexpr uint32_t kRight = 0x27;
constexpr uint32_t kHome = 0x24;
constexpr uint32_t kEnd = 0x23;
constexpr uint32_t kDown = 0x28;
constexpr uint32_t kDelete = 0x2E;

class EditTextTest : public ::testing::Test
{
protected:
    EditTextTest() { EmptyClipboard(); }
    ~EditTextTest() override { EmptyClipboard(); }

    // Adds to m_changes only when KeyDown reports a changed text. Edits made through Type are not
    // counted, since it drops what TypeCharacter returns.
    EditKeyResult Key(uint32_t key, bool shift = false, bool control = false)
    {
        bool changed = false;
        EditKeyResult result = m_model.KeyDown(key, shift, control, changed);
        m_changes += changed ? 1 : 0;
        return result;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            m_model.TypeCharacter(c);
    }

    EditTextModel m_model;
    int m_changes = 0;
};

TEST_F(EditTextTest, TypingInsertsAtTheCaretAndReplacesTheSelection)
{
    Type("hello");
    EXPECT_EQ(m_model.GetText(), "hello");
    EXPECT_EQ(m_model.GetCaret(), 5u);
    // Selects "ell". The "i" replaces it and "pp" follows at the caret, giving h + ipp + o.
    m_model.SetSelection(1, 4);
    Type("ipp");
    EXPECT_EQ(m_model.GetText(), "hippo");
    // Control characters are keys, not text.
    EXPECT_FALSE(m_model.TypeCharacter('\x7F'));
    EXPECT_FALSE(m_model.TypeCharacter('\r'));
}

TEST_F(EditTextTest, CaretKeysMoveAndShiftExtendsTheSelection)
{
    m_model.SetText("one two three");
    Key(kEnd);
    EXPECT_EQ(m_model.GetCaret(), 13u);
    // Ctrl+Left goes to the start of a word: from 13 to 8, before "three", and then with Shift to
    // 4, which selects "two " with its trailing space.
    Key(kLeft, false, true);
    EXPECT_EQ(m_model.GetCaret(), 8u);
    Key(kLeft, true, true);
    EXPECT_EQ(m_model.GetSelectedText(), "two ");
    // Left without Shift collapses the selection to its start.
    Key(kLeft);
    EXPECT_FALSE(m_model.HasSelection());
    EXPECT_EQ(m_model.GetCaret(), 4u);
    Key(kHome, true);
    EXPECT_EQ(m_model.GetSelectedText(), "one ");
    // Shift+Home left the caret at 0; Ctrl+Right lands on 4, the start of "two".
    Key(kRight, false, true);
    EXPECT_EQ(m_model.GetCaret(), 4u);
}

TEST_F(EditTextTest, BackspaceAndDeleteRemoveOneCharacterOrTheSelection)
{
    m_model.SetText("abcd");
    m_model.SetSelection(2, 2);
    // Backspace takes the "b" before the caret and moves it to 1, so Delete then takes the "c"
    // after it.
    Key(kVkBack);
    EXPECT_EQ(m_model.GetText(), "acd");
    Key(kDelete);
    EXPECT_EQ(m_model.GetText(), "ad");
    m_model.SelectAll();
    Key(kDelete);
    EXPECT_EQ(m_model.GetText(), "");
    EXPECT_EQ(m_changes, 3);
    // Nothing left to remove: no change.
    Key(kVkBack);
    EXPECT_EQ(m_changes, 3);
}

TEST_F(EditTextTest, UndoIsOneLevelAndUndoingTwiceRedoes)
{
    m_model.SetText("text");
    // SetText is a fresh start and cannot be undone.
    EXPECT_FALSE(m_model.CanUndo());
    m_model.SetSelection(4, 4);
    Type("!");
    Type("?");
    // Each typed character is a step of its own, so only "?" goes. Undo swaps the text with the
    // one kept state, which is why a second Undo brings "?" back.
    EXPECT_TRUE(m_model.Undo());
    EXPECT_EQ(m_model.GetText(), "text!");
    EXPECT_TRUE(m_model.Undo());
    EXPECT_EQ(m_model.GetText(), "text!?");
    Key('Z', false, true);
    EXPECT_EQ(m_model.GetText(), "text!");
}

TEST_F(EditTextTest, CutCopyPasteGoThroughTheClipboard)
{
    m_model.SetText("alpha beta");
    m_model.SetSelection(0, 5);
    Key('C', false, true);
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("alpha"));
    // Selects "beta". The cut leaves the space behind, and pasting at Home puts the word in front
    // with the caret after it, at 4.
    m_model.SetSelection(6, 10);
    Key('X', false, true);
    EXPECT_EQ(m_model.GetText(), "alpha ");
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("beta"));
    Key(kHome);
    Key('V', false, true);
    EXPECT_EQ(m_model.GetText(), "betaalpha ");
    EXPECT_EQ(m_model.GetCaret(), 4u);
}

TEST_F(EditTextTest, PasteIntoASingleLineTakesTheFirstLineOnly)
{
    SetClipboardText("first\r\nsecond");
    Key('V', false, true);
    EXPECT_EQ(m_model.GetText(), "first");
    m_model.SetMultiLine(true);
    // The caret stands at 5 after the first paste, so the full two lines are added behind "first".
    Key('V', false, true);
    EXPECT_EQ(m_model.GetText(), "firstfirst\r\nsecond");
}

TEST_F(EditTextTest, ReadOnlyRefusesEveryChange)
{
    m_model.SetText("fixed");
    m_model.SetReadOnly(true);
    // Text on the clipboard and a full selection give paste, cut and Delete something to work on,
    // so a refusal can only come from the read-only state.
    SetClipboardText("new");
    m_model.SelectAll();
    EXPECT_FALSE(m_model.CanPaste());
    EXPECT_FALSE(m_model.Paste());
    EXPECT_FALSE(m_model.Cut());
    EXPECT_FALSE(m_model.TypeCharacter('x'));
    Key(kDelete);
    Key(kVkBack, false, true);
    EXPECT_EQ(m_model.GetText(), "fixed");
    // Copying reads only.
    EXPECT_TRUE(m_model.Copy());
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("fixed"));
}

TEST_F(EditTextTest, PasswordShowsBulletsAndCopiesNothing)
{
    m_model.SetText("secret");
    m_model.SetPasswordCharacter('*');
    EXPECT_EQ(m_model.GetDisplayText(), "******");
    m_model.SelectAll();
    EXPECT_FALSE(m_model.CanCopy());
    EXPECT_FALSE(m_model.CanCut());
    Key('C', false, true);
    // The fixture emptied the clipboard, so any text here would have come from the refused copy.
    EXPECT_FALSE(ClipboardHasText());
}

TEST_F(EditTextTest, EnterTabAndEscapeEndASingleLineEdit)
{
    m_model.SetText("start");
    // Remembers "start" as the text that Escape brings back.
    m_model.MarkStart();
    m_model.SelectAll();
    Type("typed");
    // Enter and Tab only report how the edit ends and leave the text alone; acting on the result
    // is up to the caller.
    EXPECT_EQ(Key(kVkReturn), EditKeyResult::Commit);
    EXPECT_EQ(Key(kVkTab), EditKeyResult::CommitNext);
    EXPECT_EQ(m_model.GetText(), "typed");
    int before = m_changes;
    EXPECT_EQ(Key(kVkEscape), EditKeyResult::Cancel);
    EXPECT_EQ(m_model.GetText(), "start");
    EXPECT_EQ(m_changes, before + 1);
}

TEST_F(EditTextTest, MultiLineEnterAndTabInsertAndEscapeStillCancels)
{
    m_model.SetMultiLine(true);
    m_model.MarkStart();
    Type("a");
    EXPECT_EQ(Key(kVkReturn), EditKeyResult::Handled);
    EXPECT_EQ(Key(kVkTab), EditKeyResult::Handled);
    Type("b");
    EXPECT_EQ(m_model.GetText(), "a\r\n\tb");
    EXPECT_EQ(m_model.GetLineCount(), 2u);
    // The line break is passed over whole.
    Key(kHome);
    Key(kLeft);
    EXPECT_EQ(m_model.GetCaret(), 1u);
    // Down keeps the column: column 1 of the second line is 3 + 1 = 4.
    Key(kDown);
    EXPECT_EQ(m_model.GetCaret(), 4u);
    EXPECT_EQ(Key(kVkEscape), EditKeyResult::Cancel);
    // MarkStart was called on the empty text, so cancelling empties it again.
    EXPECT_EQ(m_model.GetText(), "");
}

TEST_F(EditTextTest, ControlBackspaceDeletesTheWordBeforeTheCaret)
{
    struct Case
    {
        const char* text;
        size_t anchor;
        size_t caret;
        const char* result;
    };
    // Spaces before the caret, the word, and the spaces in front of that word all go. For "ab  cd
    // " at 8 that is "  ", "cd" and "  ", which leaves "ab". Text after the caret stays, and at 0
    // nothing happens.
    const Case cases[] = {
        {"ab  cd  ", 8, 8, "ab"},
        {"ab  cd", 6, 6, "ab"},
        {"word", 4, 4, ""},
        {"ab  cd", 2, 2, "  cd"},
        // A selection is only cleared.
        {"ab  cd", 4, 6, "ab  "},
        {"ab", 0, 0, "ab"},
    };
    for (const Case& c : cases)
    {
        m_model.SetText(c.text);
        m_model.SetSelection(c.anchor, c.caret);
        Key(kVkBack, false, true);
        EXPECT_EQ(m_model.GetText(), c.result) << c.text << " " << c.caret;
    }
}

TEST_F(EditTextTest, SelectAllRules)
{
    // False when there is no text and also when all of it is already selected.
    EXPECT_FALSE(m_model.CanSelectAll());
    m_model.SetText("abc");
    EXPECT_TRUE(m_model.CanSelectAll());
    Key('A', false, true);
    EXPECT_EQ(m_model.GetSelectedText(), "abc");
    EXPECT_FALSE(m_model.CanSelectAll());
}

} // namespace
