// The windowless multi-line editor: its state, lines, picture, scrolling, checker runs and the
// report of a finished edit.
#include "editor/code/MultiLineEditor.h"
#include "editor/code/MultiLineEditorOwner.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/ui/TextBuffer.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Marks every line with one span of its own index as style and records the edits.
class LineNumberParser : public CMultiLineEditorParser
{
public:
    void Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans) override
    {
        ++runs;
        // Appends one record per line without clearing the list, so the editor has to empty it
        // before each run. The line index serves as the style, which lets a test see which line a
        // record belongs to.
        for (int32_t line = 0; line < editor.GetLineCount(); ++line)
            lineSpans.push_back({{0, 0, line}});
    }
    int runs = 0;
};

class TestOwner : public IMultiLineEditorOwner
{
public:
    // Answers null while withParser is false, to show what the editor does without a checker.
    CMultiLineEditorParser* GetParser() override { return withParser ? &parser : nullptr; }
    float GetFontHeight() override { return 20; }
    void OnEditChanged() override {}
    void OnEditFinished(const CMultiLineStateData& oldState,
                        const CMultiLineStateData& newState) override
    {
        finished.push_back({oldState, newState});
    }
    uint32_t GetColor(int) override { return 0; }

    bool withParser = true;
    LineNumberParser parser;
    std::vector<std::pair<CMultiLineStateData, CMultiLineStateData>> finished;
};

std::string Lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + (i + 1 < count ? "\r\n" : "");
    return text;
}

CMultiLineStateData State(const std::string& text, int32_t firstLine = 0)
{
    CMultiLineStateData state;
    state.text = text;
    state.firstLine = firstLine;
    return state;
}

TEST(MultiLineEditor, SetStateTakesTextMarkersAndFirstLineAndSavesThem)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    CMultiLineStateData state = State(Lines(10), 4);
    // Markers map a line index to its flags. The -1 sets every bit of the flags and has to come
    // back unchanged.
    state.markers = {{1, 2}, {3, -1}};
    editor.SetState(state);
    EXPECT_EQ(editor.GetText(), state.text);
    EXPECT_EQ(editor.GetLineCount(), 10);
    EXPECT_EQ(editor.GetFirstVisibleLine(), 4);
    EXPECT_EQ(editor.GetLineMarkers(), state.markers);
    // SetState also makes the received state the saved one, against which a later edit is
    // reported.
    EXPECT_TRUE(editor.GetSavedState().IsSameAs(state));
    CMultiLineStateData back;
    editor.GetState(back);
    EXPECT_TRUE(back.IsSameAs(state));
}

TEST(MultiLineEditor, MarkersBeyondTheTextAreKeptUntilTheTextReachesTheirLines)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    CMultiLineStateData state = State(Lines(3));
    state.markers = {{-2, 8}, {1, 2}, {5, 4}, {9, 1}};
    editor.SetState(state);
    EXPECT_EQ(editor.GetLineMarkers(), state.markers);

    // The text grows to line 5, which has no flags: its kept marker is dropped, the one of
    // line 9 (still beyond the text) and the negative one stay.
    platform::TextBuffer& buffer = *editor.GetBuffer();
    buffer.Insert({2, buffer.GetLineLength(2)}, "\r\nx\r\nx\r\nx");
    ASSERT_EQ(editor.GetLineCount(), 6);
    const std::map<int32_t, int32_t> grown = {{-2, 8}, {1, 2}, {9, 1}};
    EXPECT_EQ(editor.GetLineMarkers(), grown);
}

TEST(MultiLineEditor, FirstLineBeyondTheTextStopsAtTheLastLine)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(State(Lines(3), 50));
    // Three lines have the indices 0 to 2, so the requested 50 becomes 2.
    EXPECT_EQ(editor.GetFirstVisibleLine(), 2);
    editor.ScrollToLine(-4);
    EXPECT_EQ(editor.GetFirstVisibleLine(), 0);
}

TEST(MultiLineEditor, OffsetsMapToTheirLines)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetText("ab\r\ncd\nef");
    EXPECT_EQ(editor.GetLineCount(), 3);
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {2, 0}, {3, 0}, {4, 1}, {6, 1},
                                                 {7, 2}, {8, 2}, {9, 2}, {40, 2}};
    for (const auto& [offset, line] : cases)
        EXPECT_EQ(editor.GetLineOfOffset(offset), line) << offset;
}

TEST(MultiLineEditor, DrawCountsVisibleLinesAndTellsOfMoreText)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(State(Lines(12)));
    platform::RecordingGraphics graphics;
    // Zoom 5: lines of 10 pixels, 100 pixels show 10 of the 12 lines.
    editor.Draw(&graphics, 10, 20, 211, 120, 5);
    EXPECT_TRUE(editor.HasPicture());
    EXPECT_EQ(editor.GetScreenLines(), 10);
    EXPECT_TRUE(editor.HasMoreText());
    // The rectangle is given by its edges, so the body is 211 - 10 = 201 pixels wide, just enough
    // for the margin.
    EXPECT_TRUE(editor.IsSelectionMarginShown());

    // The picture is kept until it is freed.
    editor.ScrollToLine(2);
    editor.Draw(&graphics, 10, 20, 211, 120, 5);
    EXPECT_TRUE(editor.HasMoreText());
    editor.FreeBackBuffer();
    editor.Draw(&graphics, 10, 20, 211, 120, 5);
    EXPECT_FALSE(editor.HasMoreText());
}

TEST(MultiLineEditor, NarrowBodiesHideTheSelectionMargin)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    platform::RecordingGraphics graphics;
    editor.Draw(&graphics, 0, 0, 200, 100, 5);
    EXPECT_FALSE(editor.IsSelectionMarginShown());
    // A new size paints anew.
    editor.Draw(&graphics, 0, 0, 201, 100, 5);
    EXPECT_TRUE(editor.IsSelectionMarginShown());
}

TEST(MultiLineEditor, ClampedScrollingStaysWithinTheLastFullPage)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(State(Lines(30)));
    platform::RecordingGraphics graphics;
    // The clamped scrolling below depends on the page size, which is ten lines for this body.
    editor.Draw(&graphics, 0, 0, 100, 100, 5);
    ASSERT_EQ(editor.GetScreenLines(), 10);
    ScrollViewToLine(editor, 25, true);
    // The last full page of 30 lines starts at 30 - 10 = 20, so 25 is pulled back to 20. Without
    // clamping, further down, 25 stands although the page is then half empty.
    EXPECT_EQ(editor.GetFirstVisibleLine(), 20);
    ScrollViewToLine(editor, -3, true);
    EXPECT_EQ(editor.GetFirstVisibleLine(), 0);
    ScrollViewToLine(editor, 25, false);
    EXPECT_EQ(editor.GetFirstVisibleLine(), 25);
}

TEST(MultiLineEditor, ReparseRefillsTheLineRecordsFromTheOwnersChecker)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(State(Lines(3)));
    editor.Reparse();
    editor.Reparse();
    EXPECT_EQ(owner.parser.runs, 2);
    // Still three records after two runs: the list is emptied before the checker appends to it.
    ASSERT_EQ(editor.GetLineSpans().size(), 3u);
    EXPECT_EQ(editor.GetLineSpans()[2][0].style, 2);

    owner.withParser = false;
    editor.Reparse();
    // Without a checker the old records must go as well, or they would colour a text they no
    // longer describe.
    EXPECT_TRUE(editor.GetLineSpans().empty());
}

TEST(MultiLineEditor, CommitEditReportsTheSavedAndTheCurrentState)
{
    TestOwner owner;
    CMultiLineEditor editor(&owner);
    editor.SetState(State("before"));
    // SetText changes the text but leaves the saved state alone, so the commit can still report
    // "before" as the old text.
    editor.SetText("after");
    editor.CommitEdit();
    ASSERT_EQ(owner.finished.size(), 1u);
    EXPECT_EQ(owner.finished[0].first.text, "before");
    EXPECT_EQ(owner.finished[0].second.text, "after");
}

TEST(MultiLineEditorOwner, DefaultsGiveNoFormatColourAndNoMenu)
{
    TestOwner owner;
    // The default has an alpha of zero, which stands for no colour of its own.
    EXPECT_EQ(owner.GetFormatColor(0, false), 0x00FFFFFFu);
    EXPECT_FALSE(owner.LoadContextMenu(nullptr));
}

} // namespace
