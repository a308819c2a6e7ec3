// The text-editor kit's buffer: edits, undo and redo, line breaks kept as given, and line
// flags that stay with their lines.

#include "platform/ui/TextBuffer.h"

#include <gtest/gtest.h>

namespace
{

using platform::TextBuffer;
using platform::TextPosition;

TEST(TextBuffer, KeepsEveryKindOfLineBreak)
{
    TextBuffer buffer;
    EXPECT_EQ(buffer.GetLineCount(), 1);
    buffer.SetText("ab\r\ncd\nef\rgh");
    EXPECT_EQ(buffer.GetLineCount(), 4);
    EXPECT_EQ(buffer.GetLine(2), "ef");
    EXPECT_EQ(buffer.GetText(), "ab\r\ncd\nef\rgh");
    EXPECT_EQ(buffer.GetText({0, 1}, {1, 1}), "b\r\nc");
    const std::pair<int32_t, TextPosition> offsets[] = {
        {0, {0, 0}}, {2, {0, 2}}, {3, {0, 2}}, {4, {1, 0}}, {6, {1, 2}}, {7, {2, 0}}, {40, {3, 2}}};
    for (const auto& [offset, position] : offsets)
        EXPECT_EQ(buffer.PositionOf(offset), position) << offset;
    EXPECT_EQ(buffer.OffsetOf({2, 1}), 8);
}

TEST(TextBuffer, EditsUndoAndRedo)
{
    TextBuffer buffer;
    buffer.SetText("one\r\ntwo");
    TextPosition end = buffer.Insert({0, 3}, " and\r\nhalf");
    EXPECT_EQ(end, (TextPosition{1, 4}));
    EXPECT_EQ(buffer.GetText(), "one and\r\nhalf\r\ntwo");
    buffer.Delete({0, 2}, {1, 2});
    EXPECT_EQ(buffer.GetText(), "onlf\r\ntwo");
    TextPosition caret;
    ASSERT_TRUE(buffer.Undo(caret));
    EXPECT_EQ(buffer.GetText(), "one and\r\nhalf\r\ntwo");
    ASSERT_TRUE(buffer.Undo(caret));
    EXPECT_EQ(buffer.GetText(), "one\r\ntwo");
    EXPECT_EQ(caret, (TextPosition{0, 3}));
    EXPECT_FALSE(buffer.Undo(caret));
    ASSERT_TRUE(buffer.Redo(caret));
    ASSERT_TRUE(buffer.Redo(caret));
    EXPECT_EQ(buffer.GetText(), "onlf\r\ntwo");
    EXPECT_FALSE(buffer.CanRedo());
    // A new edit forgets what could be redone.
    buffer.Undo(caret);
    buffer.Insert({0, 0}, "x");
    EXPECT_FALSE(buffer.CanRedo());
}

TEST(TextBuffer, GroupsUndoAsOneStep)
{
    TextBuffer buffer;
    buffer.SetText("abc");
    buffer.BeginUndoGroup();
    buffer.Delete({0, 0}, {0, 3});
    buffer.Insert({0, 0}, "xyz");
    buffer.EndUndoGroup();
    TextPosition caret;
    buffer.Undo(caret);
    EXPECT_EQ(buffer.GetText(), "abc");
    buffer.Redo(caret);
    EXPECT_EQ(buffer.GetText(), "xyz");
}

TEST(TextBuffer, LineFlagsStayWithTheirLines)
{
    TextBuffer buffer;
    buffer.SetText("a\r\nb\r\nc\r\nd");
    buffer.SetLineFlags(1, 5);
    buffer.SetLineFlags(3, 9);
    // Lines inserted above move the flags down with their lines.
    buffer.Insert({0, 0}, "new\r\n");
    EXPECT_EQ(buffer.GetLineFlags(2), 5u);
    EXPECT_EQ(buffer.GetLineFlags(4), 9u);
    EXPECT_EQ(buffer.GetLineFlags(0), 0u);
    // Joining lines keeps the first line's flags; undo brings the removed ones back.
    buffer.Delete({1, 1}, {3, 1});
    EXPECT_EQ(buffer.GetText(), "new\r\na\r\nd");
    EXPECT_EQ(buffer.GetLineFlags(1), 0u);
    EXPECT_EQ(buffer.GetLineFlags(2), 9u);
    TextPosition caret;
    buffer.Undo(caret);
    EXPECT_EQ(buffer.GetLineFlags(2), 5u);
    EXPECT_EQ(buffer.GetLineFlags(4), 9u);
    buffer.SetLineFlag(2, 0x100, true, true);
    buffer.SetLineFlag(4, 0x100, true, true);
    EXPECT_EQ(buffer.GetLineFlags(2), 5u);
    EXPECT_EQ(buffer.FindLineWithFlag(0x100), 4);
    EXPECT_EQ(buffer.FindLineWithFlag(0x200), -1);
}

} // namespace

// A lone CR before an empty line that ends in LF would join into one CR LF: undoing the
// deletion of both must bring back both lines, and every later step stays within the text.
TEST(TextBuffer, UndoBringsBackLinesWhoseBreaksJoinIntoAnother)
{
    TextBuffer buffer;
    buffer.SetText("ab");
    buffer.Insert({0, 1}, "\r");
    buffer.Insert({1, 0}, "\n");
    ASSERT_EQ(buffer.GetLineCount(), 3);
    buffer.Delete({0, 0}, {2, 1});
    EXPECT_EQ(buffer.GetText(), "");
    platform::TextPosition caret;
    ASSERT_TRUE(buffer.Undo(caret));
    EXPECT_EQ(buffer.GetLineCount(), 3);
    EXPECT_EQ(buffer.GetText(), "a\r\nb");
    ASSERT_TRUE(buffer.Undo(caret));
    ASSERT_TRUE(buffer.Undo(caret));
    EXPECT_EQ(buffer.GetText(), "ab");
    ASSERT_TRUE(buffer.Redo(caret));
    ASSERT_TRUE(buffer.Redo(caret));
    ASSERT_TRUE(buffer.Redo(caret));
    EXPECT_EQ(buffer.GetText(), "");
}
