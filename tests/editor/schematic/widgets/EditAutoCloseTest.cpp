/*
 * Drives the self-closing edit control with injected keys and mouse buttons, then checks what its
 * owner heard, in which order, and whether the window is gone. The fixture makes two separate
 * windows and focuses the first; Open creates the edit as its child, fills, focuses and selects
 * it, and drops the events recorded so far, so a test compares just what its own input caused.
 * Input goes through the window system, so focus, capture and screen position decide who receives
 * it.
 */
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/widgets/EditorOwner.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/WindowTestSupport.h"

#include <string>
#include <vector>

using namespace platform;
using testsupport::RecordingWindow;
using testsupport::WindowLayerTest;

namespace
{

// What an owner hears, in order: "change:<text>" and "finish:<start>|<final>|<next>|<second>".
class RecordingOwner : public IEditorOwner
{
public:
    std::vector<std::string> events;

    void OnEditChanged(const std::string& text) override { events.push_back("change:" + text); }
    void OnEditFinished(const std::string& startText, const std::string& finalText, bool moveNext,
                        bool second) override
    {
        events.push_back("finish:" + startText + "|" + finalText + "|" + (moveNext ? "1" : "0") +
                         "|" + (second ? "1" : "0"));
    }
    size_t Finishes() const
    {
        // A match is accepted at position 0 alone, so a change event whose text happens to contain
        // finish: is not counted.
        size_t count = 0;
        for (const std::string& event : events)
            count += event.rfind("finish:", 0) == 0 ? 1 : 0;
        return count;
    }
};

class EditAutoCloseTest : public WindowLayerTest
{
protected:
    EditAutoCloseTest()
    {
        // Clipboard and responder are shared by the tests, so leftovers of one could change the
        // result of the next.
        EmptyClipboard();
        OffscreenResponder::Get().Reset();
        EXPECT_TRUE(m_parent.Create("parent", kWsVisible, {0, 0, 300, 200}, 0));
        EXPECT_TRUE(m_other.Create("other", kWsVisible, {400, 0, 600, 200}, 0));
        // A closing edit hands the focus back to the window that had it before, so the parent must
        // hold it before Open runs.
        m_parent.SetFocus();
    }
    ~EditAutoCloseTest() override
    {
        EmptyClipboard();
        OffscreenResponder::Get().Reset();
    }

    void Press(uint32_t key)
    {
        System().InjectKey(key, true);
        System().InjectKey(key, false);
    }
    void PressWith(uint32_t modifier, uint32_t key)
    {
        System().InjectKey(modifier, true);
        Press(key);
        System().InjectKey(modifier, false);
    }
    void TypeText(const std::string& text)
    {
        // The mask keeps the low byte, the key itself, and no modifier is sent along. The helper
        // therefore suits characters typed without Shift, such as the lower-case letters used
        // here.
        for (char c : text)
            Press(uint32_t(VkKeyScanUs(c) & 0xFF));
    }
    void Click(WindowPoint screen, MouseButton button = MouseButton::Left)
    {
        System().InjectMouseButton(button, true, screen);
        System().InjectMouseButton(button, false, screen);
    }
    // Opens the edit as owners do: window, text, focus, everything selected.
    void Open(CEditAutoClose& edit, RecordingOwner& owner, const std::string& text,
              uint32_t style = kEsAutoHScroll, WindowRect rect = {10, 10, 210, 40})
    {
        ASSERT_TRUE(edit.CreateEdit(style | kWsVisible, rect, m_parent.GetHandle(), 7));
        edit.SetText(text);
        edit.SetFocus();
        // With everything selected, the first typed character replaces the old text: typing new
        // over old reports n, ne, new and not oldn.
        edit.SelectAll();
        owner.events.clear();
    }

    RecordingWindow m_parent;
    RecordingWindow m_other;
    RecordingOwner m_owner;
    // Declared after the owner and the windows because members are destroyed in reverse order: the
    // edit goes first, while the owner it points to still exists.
    CEditAutoClose m_edit{&m_owner};
};

TEST_F(EditAutoCloseTest, EnterAndTabFinishOnceAndCloseTheWindow)
{
    struct Case
    {
        uint32_t key;
        const char* finish;
    };
    const Case cases[] = {{kVkReturn, "finish:old|new|0|0"}, {kVkTab, "finish:old|new|1|0"}};
    for (const Case& c : cases)
    {
        Open(m_edit, m_owner, "old");
        TypeText("new");
        Press(c.key);
        EXPECT_EQ(m_owner.events,
                  (std::vector<std::string>{"change:n", "change:ne", "change:new", c.finish}));
        EXPECT_FALSE(m_edit.Exists());
        EXPECT_EQ(CEditAutoClose::GetActiveEdit(), nullptr);
    }
}

TEST_F(EditAutoCloseTest, EscapePutsTheStartingTextBackThenFinishes)
{
    // Putting the text back counts as a change and is reported before the finish, so an owner that
    // follows the typing ends on old again.
    Open(m_edit, m_owner, "old");
    TypeText("x");
    Press(kVkEscape);
    EXPECT_EQ(m_owner.events,
              (std::vector<std::string>{"change:x", "change:old", "finish:old|old|0|0"}));
    EXPECT_FALSE(m_edit.Exists());
}

TEST_F(EditAutoCloseTest, MultiLineEnterInsertsALineAndEscapeStillCloses)
{
    Open(m_edit, m_owner, "a", kEsMultiline | kEsWantReturn, {10, 10, 210, 100});
    // End drops the selection made by Open. Otherwise the line break would replace the selected a
    // instead of following it.
    Press(kVkEnd);
    Press(kVkReturn);
    Press(kVkTab);
    EXPECT_EQ(m_edit.GetText(), "a\r\n\t");
    EXPECT_EQ(m_owner.Finishes(), 0u);
    Press(kVkEscape);
    EXPECT_EQ(m_owner.events.back(), "finish:a|a|0|0");
    EXPECT_EQ(m_owner.Finishes(), 1u);
}

TEST_F(EditAutoCloseTest, CanCommitFalseKeepsTheEditOpenOnEnter)
{
    class Refusing : public CEditAutoClose
    {
    public:
        using CEditAutoClose::CEditAutoClose;
        bool CanCommit() override { return false; }
    };
    Refusing edit(&m_owner);
    Open(edit, m_owner, "a");
    Press(kVkReturn);
    Press(kVkTab);
    EXPECT_TRUE(edit.Exists());
    EXPECT_EQ(edit.GetText(), "a");
    // An empty list means that the refused keys were not inserted either: one of them would have
    // replaced the selected a and reported a change.
    EXPECT_TRUE(m_owner.events.empty());
}

TEST_F(EditAutoCloseTest, APressOnAnotherOfOurWindowsClosesWithTheCurrentText)
{
    struct Case
    {
        const char* name;
        WindowPoint screen;
        MouseButton button;
        bool closes;
    };
    // The parent starts at the screen's origin, so the edit covers (10, 10) to (210, 40) on the
    // screen. (50, 20) falls inside it, (250, 150) on the parent beside it and (450, 50) on the
    // other window, which starts at x 400.
    const Case cases[] = {
        {"inside", {50, 20}, MouseButton::Left, false},
        {"parent, left", {250, 150}, MouseButton::Left, true},
        {"other window, right", {450, 50}, MouseButton::Right, true},
        {"other window, middle", {450, 50}, MouseButton::Middle, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        CEditAutoClose edit(&owner);
        Open(edit, owner, "old");
        TypeText("ab");
        Click(c.screen, c.button);
        EXPECT_EQ(edit.Exists(), !c.closes);
        EXPECT_EQ(owner.Finishes(), c.closes ? 1u : 0u);
        if (c.closes)
        {
            EXPECT_EQ(owner.events.back(), "finish:old|ab|0|0");
            // The focus went back to the window that had it before the edit.
            EXPECT_EQ(System().GetFocus(), m_parent.GetHandle());
        }
        // The inside case is still open here, the others have lost their window already. Focusing
        // the parent again restores the state that the focus check above depends on.
        edit.Destroy();
        m_parent.SetFocus();
    }
}

TEST_F(EditAutoCloseTest, APressWhileAnotherWindowHoldsTheCaptureLeavesTheEditOpen)
{
    Open(m_edit, m_owner, "old");
    m_other.SetCapture();
    Click({250, 150});
    EXPECT_TRUE(m_edit.Exists());
    EXPECT_EQ(m_owner.Finishes(), 0u);
    m_other.ReleaseCapture();
    // The same click that did nothing before now closes the edit, so the capture alone made the
    // difference.
    Click({250, 150});
    EXPECT_FALSE(m_edit.Exists());
}

TEST_F(EditAutoCloseTest, OpeningASecondEditClosesTheFirstBeforeItTakesOver)
{
    RecordingOwner secondOwner;
    CEditAutoClose second(&secondOwner);
    Open(m_edit, m_owner, "first");
    Open(second, secondOwner, "second", kEsAutoHScroll, {10, 50, 210, 80});
    EXPECT_EQ(m_owner.events, (std::vector<std::string>{"finish:first|first|0|0"}));
    EXPECT_FALSE(m_edit.Exists());
    // Closing the first edit must not wipe out the second one's registration, whichever of the two
    // steps runs last.
    EXPECT_EQ(CEditAutoClose::GetActiveEdit(), &second);
    EXPECT_EQ(second.GetStartText(), "second");
    Press(kVkReturn);
    EXPECT_EQ(secondOwner.events.back(), "finish:second|second|0|0");
}

TEST_F(EditAutoCloseTest, AnEditCanBeOpenedAgainAfterItClosed)
{
    Open(m_edit, m_owner, "one");
    Press(kVkReturn);
    Open(m_edit, m_owner, "two");
    EXPECT_FALSE(m_edit.IsClosed());
    Press(kVkTab);
    EXPECT_EQ(m_owner.events, (std::vector<std::string>{"finish:two|two|1|0"}));
}

TEST_F(EditAutoCloseTest, CtrlBackspaceDeletesTheWordBeforeTheCaretOrClearsTheSelection)
{
    struct Case
    {
        const char* text;
        size_t selectionStart;
        size_t selectionEnd;
        const char* after;
    };
    // With a bare caret the key removes the blanks before it, the word before those and the blanks
    // in front of that word: from caret 8 in the first text, two spaces, cd and two more spaces go
    // and ab stays. At caret 0 there is nothing to remove. With a selection the word search is
    // skipped: positions 4 to 6 hold just cd, so the four spaces around it remain.
    const Case cases[] = {
        {"ab  cd  ", 8, 8, "ab"},       {"ab  cd", 6, 6, "ab"},       {"cd", 2, 2, ""},
        {"ab  cd  ", 0, 0, "ab  cd  "}, {"ab  cd  ", 4, 6, "ab    "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        RecordingOwner owner;
        CEditAutoClose edit(&owner);
        Open(edit, owner, c.text);
        edit.SetSelection(c.selectionStart, c.selectionEnd);
        PressWith(kVkControl, kVkBack);
        EXPECT_EQ(edit.GetText(), c.after);
        edit.Destroy();
    }
}

TEST_F(EditAutoCloseTest, TheWheelOverAnOpenEditDoesNothing)
{
    Open(m_edit, m_owner, "text");
    System().InjectMouseWheel(kWheelDelta, {50, 20});
    EXPECT_TRUE(m_parent.Of(kWmMouseWheel).empty());
    EXPECT_TRUE(m_edit.Exists());
    EXPECT_TRUE(m_owner.events.empty());
}

TEST_F(EditAutoCloseTest, UndoCutCopyAndPasteGoThroughTheClipboard)
{
    Open(m_edit, m_owner, "hello world");
    m_edit.SetSelection(0, 5);
    PressWith(kVkControl, 'X');
    EXPECT_EQ(m_edit.GetText(), " world");
    EXPECT_EQ(GetClipboardText().value_or(""), "hello");
    PressWith(kVkControl, 'Z');
    EXPECT_EQ(m_edit.GetText(), "hello world");
    m_edit.SetSelection(11, 11);
    PressWith(kVkControl, 'V');
    EXPECT_EQ(m_edit.GetText(), "hello worldhello");
    m_edit.SetSelection(0, 5);
    PressWith(kVkControl, 'C');
    // The clipboard is overwritten first, so the last check passes only if EditCopy itself put the
    // six characters from 5 to 11 there.
    SetClipboardText("x");
    m_edit.SetSelection(5, 11);
    m_edit.EditCopy();
    EXPECT_EQ(GetClipboardText().value_or(""), " world");
}

// The enabled commands of the context menu: one bit per command, 5101 in the lowest.
uint32_t EnabledCommands(const PopupMenu& menu)
{
    uint32_t bits = 0;
    // The bit is the id's distance from undo, so undo gives 1 and the sixth command 32; the
    // constants of the menu test rely on this order. An entry missing from the menu counts the
    // same as a grayed one.
    for (uint32_t id = CEditStyled::kCommandUndo; id <= CEditStyled::kCommandSelectAll; ++id)
    {
        const PopupMenu::Item* item = menu.FindCommand(id);
        if (item != nullptr && !item->IsGrayed())
            bits |= 1u << (id - CEditStyled::kCommandUndo);
    }
    return bits;
}

TEST_F(EditAutoCloseTest, ContextMenuEnablesItsCommandsByTheRules)
{
    constexpr uint32_t undo = 1, cut = 2, copy = 4, paste = 8, clear = 16, all = 32;
    struct Case
    {
        const char* name;
        const char* text;
        size_t start;
        size_t end;
        bool typed;
        bool readOnly;
        bool clipboard;
        uint32_t enabled;
    };
    // Cut, copy and clear need a selection, paste needs clipboard text, and select all needs text
    // that is not fully selected yet. Read-only takes away whatever would change the text, which
    // leaves copy and select all.
    const Case cases[] = {
        {"empty", "", 0, 0, false, false, false, 0},
        {"empty with clipboard text", "", 0, 0, false, false, true, paste},
        {"caret only", "abc", 1, 1, false, false, false, all},
        {"part selected", "abc", 0, 2, false, false, false, cut | copy | clear | all},
        {"all selected", "abc", 0, 3, false, false, true, cut | copy | paste | clear},
        {"after typing", "abc", 3, 3, true, false, false, undo | all},
        {"read-only selection", "abc", 0, 2, false, true, true, copy | all},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        CEditAutoClose edit(&owner);
        Open(edit, owner, c.text);
        if (c.clipboard)
            SetClipboardText("clip");
        else
            EmptyClipboard();
        if (c.typed)
        {
            // Leaves something to undo while the text still reads as the case says, since
            // Backspace takes the y out again. The selection is set afterwards because typing
            // moves the caret.
            edit.SetSelection(0, 0);
            TypeText("x");
            edit.SetText(c.text);
            TypeText("y");
            Press(kVkBack);
        }
        edit.SetReadOnly(c.readOnly);
        edit.SetSelection(c.start, c.end);
        PopupMenu menu = CEditStyled::LoadContextMenu();
        edit.UpdatePopupMenu(menu);
        EXPECT_EQ(EnabledCommands(menu), c.enabled);
        edit.Destroy();
    }
}

TEST_F(EditAutoCloseTest, RightClickShowsMenu5100AndItsChoiceRunsOnTheEdit)
{
    Open(m_edit, m_owner, "abc");
    m_edit.SetSelection(1, 1);
    // The answer has to be waiting before the click, because the menu is shown and answered while
    // the click is being handled.
    OffscreenResponder::Get().QueueMenuChoice(CEditStyled::kCommandSelectAll);
    Click({60, 20}, MouseButton::Right);
    std::vector<OffscreenResponder::ShownMenu> menus = OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].owner, m_edit.GetHandle());
    EXPECT_EQ(menus[0].point, (WindowPoint{60, 20}));
    ASSERT_EQ(menus[0].menu.GetItemCount(), 8u);
    EXPECT_EQ(menus[0].menu.GetItems()[0].text, "&Undo\tCtrl+Z");
    EXPECT_TRUE(menus[0].menu.GetItems()[1].IsSeparator());
    EXPECT_EQ(menus[0].menu.GetItems()[7].text, "Select &All\tCtrl+A");
    EXPECT_EQ(m_edit.GetModel().GetSelectionStart(), 0u);
    EXPECT_EQ(m_edit.GetModel().GetSelectionEnd(), 3u);
    EXPECT_TRUE(m_edit.Exists());
}

// With no mouse position to go by, the menu opens in the middle of the edit: 10 + 200 / 2 = 110
// and 10 + 30 / 2 = 25.
TEST_F(EditAutoCloseTest, TheMenuKeyShowsTheMenuAtTheEditsCentre)
{
    Open(m_edit, m_owner, "abc");
    Press(0x5D);
    std::vector<OffscreenResponder::ShownMenu> menus = OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(menus.size(), 1u);
    // The edit's client area is 200 by 30 at (10, 10) of a window at the screen's origin.
    EXPECT_EQ(menus[0].point, (WindowPoint{110, 25}));
}

TEST_F(EditAutoCloseTest, StylesColoursAndFontComeFromTheOpener)
{
    Open(m_edit, m_owner, "abc");
    m_edit.SetBackgroundColor(0x80102030);
    m_edit.SetTextColor(0x00A0B0C0);
    m_edit.SetFontSpec("Courier New", 1, 14.0f);
    // The alpha is not used.
    EXPECT_EQ(m_edit.GetBackgroundColour(), 0xFF102030u);
    EXPECT_EQ(m_edit.GetTextColour(), 0xFFA0B0C0u);
    // The surface is read after Update has painted it. Pixel (199, 2) is in the last column of the
    // 200 wide edit, well to the right of the short text.
    m_edit.Update();
    EXPECT_EQ(m_edit.GetSurface().GetPixel(199, 2), 0xFF102030u);
}

TEST_F(EditAutoCloseTest, AnEditWithoutOwnerClosesQuietly)
{
    CEditAutoClose edit(nullptr);
    RecordingOwner unused;
    Open(edit, unused, "x");
    Press(kVkReturn);
    EXPECT_FALSE(edit.Exists());
}

TEST_F(EditAutoCloseTest, DestroyingAnOpenEditObjectLeavesNoActiveEdit)
{
    {
        RecordingOwner owner;
        CEditAutoClose edit(&owner);
        Open(edit, owner, "x");
        EXPECT_EQ(CEditAutoClose::GetActiveEdit(), &edit);
    }
    EXPECT_EQ(CEditAutoClose::GetActiveEdit(), nullptr);
    // Presses where an open edit would close; the handling must no longer reach the object
    // destroyed above.
    Click({250, 150});
}

} // namespace
