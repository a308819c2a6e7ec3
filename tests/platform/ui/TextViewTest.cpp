// The text-editor kit's view as a window (offscreen): caret keys and selection, the clipboard
// commands, the context menu with the kit's own commands and the owner's, and tab stops.

#include "platform/ui/TextView.h"
#include "WindowTestSupport.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"

#include <gtest/gtest.h>

namespace
{

using namespace platform;

// Counts edits and keeps the menu commands that are not the kit's.
class CountingView : public TextView
{
public:
    // Goes up once for each OnTextEdited call, so tests can compare it with the number of commands
    // that changed the text.
    int edits = 0;
    std::vector<uint32_t> ownCommands;

protected:
    void OnTextEdited(TextEdit) override { ++edits; }
    // The base class fills the menu first and this adds one more entry, so a single menu offers
    // both the kit's commands and the owner's.
    bool LoadContextMenu(PopupMenu& menu) override
    {
        TextView::LoadContextMenu(menu);
        menu.AppendItem(kMfString, 4711, "Own");
        return true;
    }
    void OnMenuCommand(uint32_t command) override { ownCommands.push_back(command); }
};

class TextViewWindow : public testsupport::WindowLayerTest
{
protected:
    // The responder and the clipboard are shared by the whole process, so both are emptied before
    // the view exists. Focus is set last, once the window has been created.
    TextViewWindow()
    {
        OffscreenResponder::Get().Reset();
        EmptyClipboard();
        buffer.SetText("first line\r\nsecond");
        view.AttachBuffer(&buffer);
        view.Create({}, kWsVisible, {0, 0, 300, 100}, 0);
        view.SetFocus();
    }
    // Releases both modifiers again, so a test that ends early leaves no held key behind for the
    // next one.
    ~TextViewWindow() override
    {
        System().InjectKey(kVkShift, false);
        System().InjectKey(kVkControl, false);
    }

    // Sets the modifier state first, because a key message carries only the key and the view has
    // to learn about Shift and Control from the system. The key itself goes straight to
    // WindowProc.
    void Key(uint32_t key, bool shift = false, bool control = false)
    {
        System().InjectKey(kVkShift, shift);
        System().InjectKey(kVkControl, control);
        view.WindowProc(kWmKeyDown, key, 0);
        System().InjectKey(kVkShift, false);
        System().InjectKey(kVkControl, false);
    }

    // Declared before the view, which holds a pointer to it, and therefore destroyed after it.
    TextBuffer buffer;
    CountingView view;
};

TEST_F(TextViewWindow, CaretKeysMoveAndShiftSelects)
{
    Key(kVkEnd);
    EXPECT_EQ(view.GetCaret(), (TextPosition{0, 10}));
    // From the end of the ten-character line, one step crosses both characters of the CR LF.
    Key(kVkRight);
    EXPECT_EQ(view.GetCaret(), (TextPosition{1, 0}));
    Key(kVkEnd, true);
    EXPECT_EQ(buffer.GetText(view.GetSelectionStart(), view.GetSelectionEnd()), "second");
    Key(kVkHome, false, true);
    EXPECT_EQ(view.GetCaret(), (TextPosition{0, 0}));
    EXPECT_FALSE(view.HasSelection());
    // The word step takes the blank after the word along, hence "first " with six characters.
    Key(kVkRight, true, true);
    EXPECT_EQ(buffer.GetText(view.GetSelectionStart(), view.GetSelectionEnd()), "first ");
    EXPECT_EQ(view.edits, 0);
}

TEST_F(TextViewWindow, ClipboardCommandsAndDeletingKeys)
{
    view.SetSelection({0, 0}, {0, 5});
    Key('X', false, true);
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("first"));
    EXPECT_EQ(buffer.GetLine(0), " line");
    Key(kVkEnd, false, true);
    Key('V', false, true);
    EXPECT_EQ(buffer.GetLine(1), "secondfirst");
    Key(kVkBack);
    Key(kVkBack);
    EXPECT_EQ(buffer.GetLine(1), "secondfir");
    Key(kVkHome, false, true);
    Key(kVkDelete);
    EXPECT_EQ(buffer.GetLine(0), "line");
    // One cut, one paste, two Backspaces and one Delete.
    EXPECT_EQ(view.edits, 5);
    // One undo step per command or key.
    Key('Z', false, true);
    Key('Z', false, true);
    Key('Z', false, true);
    // The three undos took back the Delete and both Backspaces; the paste and the cut still stand.
    EXPECT_EQ(buffer.GetText(), " line\r\nsecondfirst");
    Key('Y', false, true);
    // Redo runs the first Backspace again, which removes the final "t".
    EXPECT_EQ(buffer.GetText(), " line\r\nsecondfirs");
}

TEST_F(TextViewWindow, ContextMenuRunsTheKitsCommandsAndHandsOnTheOwnersOnes)
{
    view.SetSelection({1, 0}, {1, 3});
    // The answer is queued before the click, since the menu takes its choice while the click is
    // being handled.
    OffscreenResponder::Get().QueueMenuChoice(kTextCommandCopy);
    view.WindowProc(kWmRButtonDown, 0, MakePointParam({40, 20}));
    EXPECT_EQ(GetClipboardText(), std::optional<std::string>("sec"));
    std::vector<OffscreenResponder::ShownMenu> menus = OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(menus.size(), 1u);

    OffscreenResponder::Get().QueueMenuChoice(4711);
    view.WindowProc(kWmRButtonDown, 0, MakePointParam({40, 20}));
    EXPECT_EQ(view.ownCommands, std::vector<uint32_t>{4711});
    // Without anything to undo, the kit's Undo is grey and chooses nothing.
    OffscreenResponder::Get().QueueMenuChoice(kTextCommandUndo);
    view.WindowProc(kWmRButtonDown, 0, MakePointParam({40, 20}));
    EXPECT_EQ(view.edits, 0);
    EXPECT_FALSE(view.CanExecute(kTextCommandUndo));
}

TEST_F(TextViewWindow, TabsAdvanceToTheNextStop)
{
    view.SetSelectionMargin(false);
    view.SetTabWidth(4);
    // The laid-out width of the first line's text.
    const auto paintedWidth = [&](const std::string& text)
    {
        buffer.SetText(text);
        RecordingGraphics graphics;
        view.PaintLines(graphics, {0, 0, 300, 100});
        // The first text record belongs to the first line; a paint without text gives zero.
        for (const auto& record : graphics.GetRecords())
            if (record.kind == RecordingGraphics::Kind::Text)
                return record.textBounds.Width;
        return 0.0f;
    };
    // "a", three blanks to the stop, "b": five cells.
    EXPECT_FLOAT_EQ(paintedWidth("a\tb"), paintedWidth("abcde"));
    // Four characters end exactly on a stop, so the tab moves a full four cells on to column 8 and
    // "b" fills the ninth.
    EXPECT_FLOAT_EQ(paintedWidth("abcd\tb"), paintedWidth("abcdefghi"));
    // Typing a tab is an edit like any character.
    buffer.SetText("a\tb");
    view.SetSelection({0, 0}, {0, 0});
    view.WindowProc(kWmChar, '\t', 0);
    EXPECT_EQ(buffer.GetLine(0), "\ta\tb");
    // The direct SetText calls on the buffer were not counted, only the typed tab.
    EXPECT_EQ(view.edits, 1);
}

} // namespace
