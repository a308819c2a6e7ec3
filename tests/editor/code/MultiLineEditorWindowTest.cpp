// The code editor as a window of the window layer (offscreen): typing reports changes, a click
// on another window of ours commits once while a click inside does not, Escape restores the
// received text; and its windowless painting in the owner's span colours and margin.

#include "editor/code/MultiLineEditor.h"
#include "editor/code/MultiLineEditorOwner.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowMessages.h"

#include "../../platform/ui/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

using testsupport::RecordingWindow;
using testsupport::WindowLayerTest;

// Styles 0 and 1 of the checker: 0 has a red text and no background, 1 keeps both defaults.
class SpanColourOwner : public IMultiLineEditorOwner
{
public:
    class Parser : public CMultiLineEditorParser
    {
    public:
        void Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans) override
        {
            // Each line gets two spans with inclusive ends: characters 0 to 1 in style 0 and 2 to
            // 40 in style 1. The second may reach past the end of the line: "abcdef" is cut into
            // "ab" and "cdef", while "xy" leaves nothing for it.
            for (int32_t line = 0; line < editor.GetLineCount(); ++line)
                lineSpans.push_back({{0, 1, 0}, {2, 40, 1}});
        }
    };

    CMultiLineEditorParser* GetParser() override { return &parser; }
    float GetFontHeight() override { return 12; }
    void OnEditChanged() override { ++changes; }
    void OnEditFinished(const CMultiLineStateData& oldState,
                        const CMultiLineStateData& newState) override
    {
        finished.push_back({oldState, newState});
    }
    uint32_t GetColor(int index) override
    {
        // Colours other than the text colour are 0, which has no alpha; the margin test at the end
        // relies on this.
        return index == platform::kTextColorText ? textColour : 0;
    }
    uint32_t GetFormatColor(int style, bool background) override
    {
        if (style == 0 && !background)
            return 0xFFFF0000;
        return 0x00FFFFFF;
    }

    // With menu items set, the owner's entries and its commands.
    bool LoadContextMenu(platform::PopupMenu* menu) override
    {
        // Returning false tells the editor that the owner has no entries, and then no menu opens.
        if (!withMenu)
            return false;
        menu->AppendItem(0, 61100, "template");
        menu->AppendSeparator();
        return true;
    }
    void OnMenuCommand(int commandId) override
    {
        // The command is recorded before the hook runs, so it is noted even if the hook changes
        // the editor.
        commands.push_back(commandId);
        if (onCommand)
            onCommand();
    }

    Parser parser;
    bool withMenu = false;
    // Lets a test edit the text from inside a menu command, as an owner that inserts a template
    // would.
    std::function<void()> onCommand;
    std::vector<int> commands;
    uint32_t textColour = 0;
    int changes = 0;
    std::vector<std::pair<CMultiLineStateData, CMultiLineStateData>> finished;
};

CMultiLineStateData EditorState(const std::string& text)
{
    CMultiLineStateData state;
    state.text = text;
    return state;
}

// Picks the text records out of the recorded drawing and returns their colours in painting order,
// so a test can compare the sequence of spans.
std::vector<uint32_t> SpanTextColours(const platform::RecordingGraphics& graphics)
{
    std::vector<uint32_t> colours;
    for (const auto& record : graphics.GetRecords())
        if (record.kind == platform::RecordingGraphics::Kind::Text)
            colours.push_back(record.color.GetValue());
    return colours;
}

class CodeEditorWindow : public WindowLayerTest
{
protected:
    CodeEditorWindow()
    {
        schematic.Create("schematic", platform::kWsVisible, {0, 0, 400, 300}, 0);
        // Lies to the right of the schematic window, which ends at 400, so a click on it cannot
        // hit the editor or its parent.
        other.Create("other", platform::kWsVisible, {500, 0, 600, 100}, 0);
        // Set before the window opens: this is the text that Escape restores and that commits
        // report as the old one.
        editor.SetState(EditorState("alpha\r\nbeta"));
        EXPECT_TRUE(editor.CreateEditor({10, 10, 310, 110}, schematic.GetHandle()));
        Pump();
    }

    // Sends a press and a release through the window system in screen coordinates, so focus
    // changes and the watch for presses outside take part. Pump then lets the messages be handled
    // before the test looks at the result.
    void Click(platform::WindowPoint screen)
    {
        System().InjectMouseButton(platform::MouseButton::Left, true, screen);
        System().InjectMouseButton(platform::MouseButton::Left, false, screen);
        Pump();
    }

    void Type(const std::string& text)
    {
        // Characters go straight to the window procedure, past the queue, so no Pump is needed.
        // The cast keeps bytes above 127 from becoming negative and being widened to a huge
        // parameter.
        for (char c : text)
            editor.WindowProc(platform::kWmChar, uint8_t(c), 0);
    }

    RecordingWindow schematic;
    RecordingWindow other;
    SpanColourOwner owner;
    // Declared last and so destroyed first, while its owner and its parent window still exist.
    CMultiLineEditor editor{&owner};
};

TEST_F(CodeEditorWindow, OpensAsAFocusedChildWithTheOwnersFont)
{
    EXPECT_TRUE(editor.HasWindow());
    EXPECT_EQ(editor.GetParent(), schematic.GetHandle());
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), &editor);
    EXPECT_EQ(editor.GetLineHeight(), 12);
    EXPECT_EQ(editor.GetTabWidth(), 4);
    // 300 pixels are wider than 20 lines of 12 pixels: the margin shows.
    EXPECT_TRUE(editor.IsSelectionMarginShown());
}

TEST_F(CodeEditorWindow, TheOwnersMenuEntriesComeBeforeTheEditingCommands)
{
    // The responder is shared by the whole process, so menus and choices left by an earlier test
    // are dropped first.
    platform::OffscreenResponder::Get().Reset();
    // Without entries of the owner there is no menu.
    editor.WindowProc(platform::kWmRButtonDown, 0, platform::MakePointParam({5, 5}));
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownMenus().empty());

    owner.withMenu = true;
    // Queues the answer beforehand, because the menu is run and answered within the right button
    // message below.
    platform::OffscreenResponder::Get().QueueMenuChoice(61100);
    editor.WindowProc(platform::kWmRButtonDown, 0, platform::MakePointParam({5, 5}));
    const auto menus = platform::OffscreenResponder::Get().TakeShownMenus();
    ASSERT_EQ(menus.size(), 1u);
    const auto& items = menus[0].menu.GetItems();
    ASSERT_GT(items.size(), 3u);
    EXPECT_EQ(items[0].commandId, 61100u);
    EXPECT_TRUE(items[1].IsSeparator());
    // The owner's entry and separator come first, and the editing commands follow from index 2.
    EXPECT_EQ(items[2].commandId, platform::kTextCommandUndo);
    EXPECT_NE(menus[0].menu.FindCommand(platform::kTextCommandSelectAll), nullptr);
    // A chosen id that belongs to the owner is passed back to its OnMenuCommand.
    EXPECT_EQ(owner.commands, std::vector<int>{61100});
    platform::OffscreenResponder::Get().Reset();
}

// Menus that take the focus while they run, as those on a display do, and choose a command.
class FocusTakingMenus : public platform::OffscreenBackend
{
public:
    explicit FocusTakingMenus(uint32_t choice) : m_choice(choice) {}
    uint32_t TrackMenu(const platform::PopupMenu& menu, platform::WindowPoint point,
                       platform::WindowHandle) override
    {
        // Runs a real menu session instead of just returning the choice, so the focus moves as it
        // would for a user. It is read between Start and Choose, while the menu is still open; 0
        // means that nothing was chosen.
        platform::MenuSession session(menu);
        if (!session.Start(point))
            return 0;
        focusWhileOpen = platform::WindowSystem::Get().GetFocus();
        session.Choose(m_choice);
        return session.GetChoice();
    }

    platform::WindowHandle focusWhileOpen = 0;

private:
    uint32_t m_choice;
};

TEST_F(CodeEditorWindow, TheViewsOwnMenuKeepsTheEditOpenSoItsCommandIsPartOfOneEdit)
{
    struct Case
    {
        uint32_t command;
        const char* committed;
    };
    // The "x" is typed at the start of the text and the command inserts behind it, so both changes
    // have to appear in one committed text. The first case runs through the owner's hook, the
    // second through the editor's own paste.
    const Case cases[] = {
        {61100, "xsnippet alpha\r\nbeta"},
        {platform::kTextCommandPaste, "xpasted alpha\r\nbeta"},
    };
    owner.withMenu = true;
    owner.onCommand = [this] { editor.InsertText("snippet "); };
    platform::SetClipboardText("pasted ");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        owner.finished.clear();
        // Starts each case from the same saved text; otherwise the second would build on the first
        // one's edit.
        editor.SetState(EditorState("alpha\r\nbeta"));
        editor.SetFocus();
        editor.SetSelection({0, 0}, {0, 0});
        Type("x");
        // The window system takes ownership of the backend; the raw pointer is kept to read the
        // recorded focus.
        auto* menus = new FocusTakingMenus(c.command);
        System().SetBackend(std::unique_ptr<platform::IWindowBackend>(menus));
        editor.WindowProc(platform::kWmRButtonDown, 0, platform::MakePointParam({5, 5}));
        // Copied before the backend is replaced, since the pointer must not be used after that.
        const platform::WindowHandle focusWhileOpen = menus->focusWhileOpen;
        System().SetBackend(nullptr);
        // Proves that the focus really went to another window while the menu was open; without it
        // the checks below would show nothing about the menu.
        EXPECT_NE(focusWhileOpen, 0u);
        EXPECT_NE(focusWhileOpen, editor.GetHandle());
        EXPECT_TRUE(editor.HasFocus());
        EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), &editor);
        // Losing the focus to the editor's own menu does not count as the end of the edit.
        EXPECT_TRUE(owner.finished.empty());
        // The edit ends once, with the command's change in it.
        Click(other.ClientToScreen({10, 10}));
        EXPECT_FALSE(editor.HasFocus());
        ASSERT_EQ(owner.finished.size(), 1u);
        EXPECT_EQ(owner.finished[0].first.text, "alpha\r\nbeta");
        EXPECT_EQ(owner.finished[0].second.text, c.committed);
    }
    // The clipboard outlives the test, so the text is not left for others.
    platform::EmptyClipboard();
}

TEST_F(CodeEditorWindow, InsertedTextReplacesTheSelectionAsOneEdit)
{
    editor.SetSelection({0, 0}, {0, 5});
    // Empty text neither reports a change nor deletes the selection: "alpha" is still there to be
    // replaced by the next call.
    editor.InsertText("");
    EXPECT_EQ(owner.changes, 0);
    editor.InsertText("def x\r\nend");
    EXPECT_EQ(editor.GetText(), "def x\r\nend\r\nbeta");
    EXPECT_EQ(owner.changes, 1);
    // The caret ends behind the last inserted character, which is column 3 of the new line "end".
    EXPECT_EQ(editor.GetCaret(), (platform::TextPosition{1, 3}));
    // A single undo brings "alpha" back, so removing the selection and inserting the text form one
    // step.
    EXPECT_TRUE(editor.ExecuteCommand(platform::kTextCommandUndo));
    EXPECT_EQ(editor.GetText(), "alpha\r\nbeta");
}

TEST_F(CodeEditorWindow, TypingReportsEveryChange)
{
    editor.SetSelection({1, 4}, {1, 4});
    Type("!?");
    EXPECT_EQ(owner.changes, 2);
    EXPECT_EQ(editor.GetText(), "alpha\r\nbeta!?");
    // Return arrives as a key press, not as a character, and inserts a CR LF that counts as one
    // change.
    editor.WindowProc(platform::kWmKeyDown, platform::kVkReturn, 0);
    EXPECT_EQ(editor.GetText(), "alpha\r\nbeta!?\r\n");
    EXPECT_EQ(owner.changes, 3);
    // Undo and redo are edits too.
    EXPECT_TRUE(editor.ExecuteCommand(platform::kTextCommandUndo));
    EXPECT_EQ(editor.GetText(), "alpha\r\nbeta!?");
    EXPECT_TRUE(editor.ExecuteCommand(platform::kTextCommandRedo));
    // Two characters, one Return, one undo and one redo make five reports.
    EXPECT_EQ(owner.changes, 5);
    EXPECT_TRUE(owner.finished.empty());
}

TEST_F(CodeEditorWindow, ClickOnAnotherWindowCommitsOnceAndInsideDoesNot)
{
    Type("x");
    // The point (50, 20) lies well within the editor's 300 by 100 pixels.
    const platform::WindowPoint inside = editor.ClientToScreen({50, 20});
    Click(inside);
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_TRUE(owner.finished.empty());
    Click(other.ClientToScreen({10, 10}));
    EXPECT_FALSE(editor.HasFocus());
    ASSERT_EQ(owner.finished.size(), 1u);
    EXPECT_EQ(owner.finished[0].first.text, "alpha\r\nbeta");
    EXPECT_EQ(owner.finished[0].second.text, "xalpha\r\nbeta");
    EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), nullptr);
    // The edit is over: further clicks report nothing.
    Click(schematic.ClientToScreen({380, 280}));
    EXPECT_EQ(owner.finished.size(), 1u);
}

TEST_F(CodeEditorWindow, EscapeRestoresTheReceivedTextAndReportsIt)
{
    Type("changed ");
    const int changes = owner.changes;
    editor.WindowProc(platform::kWmKeyDown, platform::kVkEscape, 0);
    EXPECT_EQ(editor.GetText(), "alpha\r\nbeta");
    // Putting the text back counts as one change, however many characters had been typed.
    EXPECT_EQ(owner.changes, changes + 1);
    EXPECT_FALSE(editor.HasFocus());
    ASSERT_EQ(owner.finished.size(), 1u);
    // The owner is told of the end even though nothing changed: the old and the new state are
    // equal.
    EXPECT_TRUE(owner.finished[0].first.IsSameAs(owner.finished[0].second));
}

TEST_F(CodeEditorWindow, AnEditorDestroyedWithItsOwnerReportsNothing)
{
    auto doomed = std::make_unique<CMultiLineEditor>(&owner);
    ASSERT_TRUE(doomed->CreateEditor({10, 120, 310, 200}, schematic.GetHandle()));
    ASSERT_TRUE(doomed->HasFocus());
    // Counted after the new editor has taken the focus, so a report by the fixture's editor on
    // losing it is not mistaken for one from the destruction.
    const size_t finished = owner.finished.size();
    doomed.reset();
    EXPECT_EQ(owner.finished.size(), finished);
    // The focused editor is held in a static place, which must be cleared or it would point to a
    // destroyed object.
    EXPECT_EQ(CMultiLineEditor::GetFocusedEditor(), nullptr);
}

// Destroying an editor without the focus leaves the focused editor's watch for presses outside.
TEST_F(CodeEditorWindow, DestroyingAnotherEditorKeepsTheWatchForPressesOutside)
{
    // A separate owner keeps the idle editor's reports out of the count taken below.
    SpanColourOwner idleOwner;
    auto idle = std::make_unique<CMultiLineEditor>(&idleOwner);
    ASSERT_TRUE(idle->CreateEditor({10, 120, 310, 200}, schematic.GetHandle()));
    // Opening the idle editor gave it the focus; the fixture's editor takes it back, so the one
    // destroyed next is not the focused one.
    editor.SetFocus();
    Pump();
    ASSERT_EQ(CMultiLineEditor::GetFocusedEditor(), &editor);
    idle.reset();
    const size_t finished = owner.finished.size();
    Click(other.ClientToScreen({10, 10}));
    EXPECT_FALSE(editor.HasFocus());
    EXPECT_EQ(owner.finished.size(), finished + 1);
}

TEST(CodeEditorPainting, SpansTakeTheOwnersColoursAndAlphaZeroIsNoColour)
{
    SpanColourOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(EditorState("abcdef\r\n\r\nxy"));
    editor.Reparse();
    editor.SetSelectionMargin(false);
    platform::RecordingGraphics graphics;
    editor.PaintLines(graphics, {0, 0, 200, 100});
    // Per line: the red span, then the rest in the owner's text colour, which has no alpha: no
    // colour, the white it stands for, not the kit's black; the empty line draws nothing; the
    // last line's second span is empty.
    EXPECT_EQ(SpanTextColours(graphics),
              (std::vector<uint32_t>{0xFFFF0000, 0xFFFFFFFF, 0xFFFF0000}));

    owner.textColour = 0xFF0000FF;
    // Records pile up over paintings, so the old ones are removed before the second comparison.
    graphics.ClearRecords();
    // No new Reparse is needed: spans hold styles, and the owner is asked for the colours while
    // painting.
    editor.PaintLines(graphics, {0, 0, 200, 100});
    EXPECT_EQ(SpanTextColours(graphics),
              (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF, 0xFFFF0000}));
}

TEST(CodeEditorPainting, TextStartsHalfACharacterInWhileTheMarginIsHidden)
{
    SpanColourOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(EditorState("abc"));
    editor.SetSelectionMargin(false);
    platform::RecordingGraphics graphics;
    editor.PaintLines(graphics, {0, 0, 200, 100});
    // Whole pixels, as both the cast and the division drop the fraction: a width of 7.2 gives 7 /
    // 2 = 3.
    const float indent = float(int32_t(editor.GetCharWidth()) / 2);
    ASSERT_GT(indent, 0.0f);
    // Stays at -1 when no text was drawn, and the comparison with a positive indent then fails.
    float left = -1;
    for (const auto& record : graphics.GetRecords())
        if (record.kind == platform::RecordingGraphics::Kind::Text)
        {
            left = record.textBounds.X;
            break;
        }
    EXPECT_NEAR(left, indent, 0.5f);
}

TEST(CodeEditorPainting, MarginShowsOnlyOnLargeBodiesAndPaintsEachLinesFlags)
{
    SpanColourOwner owner;
    CMultiLineEditor editor(&owner);
    CMultiLineStateData state = EditorState("a\r\nb\r\nc");
    state.markers = {{1, 7}};
    editor.SetState(state);
    std::vector<std::pair<int32_t, uint32_t>> painted;
    std::vector<float> widths;
    editor.SetMarginPainter(
        [&](platform::Graphics&, const platform::RectF& margin, int32_t line, uint32_t flags)
        {
            widths.push_back(margin.Width);
            painted.push_back({line, flags});
        });
    // Every row of the body gets its margin, hidden or shown; the rows below the text as
    // line -1.
    const auto expected = [&editor]
    {
        std::vector<std::pair<int32_t, uint32_t>> rows{{0, 0}, {1, 7}, {2, 0}};
        // Rounded up because a partly visible last row gets a margin too: with lines of 12 pixels,
        // 100 / 12 gives nine rows, three of text and six with line -1. The height is read when
        // the lambda is called, after Draw.
        const int32_t count = int32_t(std::ceil(100 / editor.GetLineHeight()));
        while (int32_t(rows.size()) < count)
            rows.push_back({-1, 0});
        return rows;
    };
    platform::RecordingGraphics graphics;
    editor.Draw(&graphics, 0, 0, 200, 100, 5);
    EXPECT_FALSE(editor.IsSelectionMarginShown());
    EXPECT_EQ(painted, expected());
    // The painter is called while the margin is hidden as well, but with the narrower strip.
    // Building the list from the painted count also checks that each row got one width.
    EXPECT_EQ(widths, std::vector<float>(painted.size(), editor.GetHiddenMarginWidth()));
    painted.clear();
    widths.clear();
    // One pixel more in width brings out the margin. The changed size also forces a new painting;
    // with the old picture kept, the painter would not be called and the lists would stay empty.
    editor.Draw(&graphics, 0, 0, 201, 100, 5);
    EXPECT_TRUE(editor.IsSelectionMarginShown());
    EXPECT_EQ(painted, expected());
    EXPECT_EQ(widths, std::vector<float>(painted.size(), editor.GetMarginWidth()));
}

TEST(CodeEditorPainting, AMarginOfAnOwnerColourWithoutAlphaIsWhiteNotTheDefault)
{
    // The owner answers 0 for the margin's colours: the margin is painted white, not in the
    // fixed grey of a view without an owner.
    SpanColourOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(EditorState("a\r\nb"));
    editor.SetSelectionMargin(true);
    platform::Bitmap image(200, 100);
    {
        platform::Graphics graphics(&image);
        editor.PaintLines(graphics, {0, 0, 200, 100});
    }
    EXPECT_EQ(image.GetPixel(1, 1), 0xFFFFFFFFu);
    // Row 90 lies far below the two lines of text, so the white has to cover the margin down the
    // body and not just beside the text.
    EXPECT_EQ(image.GetPixel(1, 90), 0xFFFFFFFFu);
}

} // namespace
