// Span lists and line records: every character of a line takes the style of the last span that
// covers it, runs of equal style become one span, and texts are cut into lines at every kind of
// line break.
#include "editor/code/CodeSpan.h"

#include <gtest/gtest.h>

namespace
{

struct LineRecordCase
{
    const char* what;
    CodeSpanList spans;
    int32_t first;
    int32_t last;
    LineRecord expected;
};

class LineRecordBuild : public ::testing::TestWithParam<LineRecordCase>
{
};

TEST_P(LineRecordBuild, CoversTheLineWithRunsOfEqualStyle)
{
    const LineRecordCase& c = GetParam();
    EXPECT_EQ(BuildLineRecord(c.spans, c.first, c.last), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRecordBuild,
    ::testing::Values(
        LineRecordCase{"no spans", {}, 10, 14, {{0, 4, -1}}},
        LineRecordCase{"empty line", {{0, 100, 3}}, 10, 9, {}},
        LineRecordCase{"span inside", {{12, 14, 2}}, 10, 15, {{0, 1, -1}, {2, 3, 2}, {4, 5, -1}}},
        LineRecordCase{"span over the line", {{0, 100, 7}}, 10, 12, {{0, 2, 7}}},
        LineRecordCase{"last span wins",
                       {{10, 14, 1}, {11, 12, 5}},
                       10,
                       13,
                       {{0, 0, 1}, {1, 1, 5}, {2, 3, 1}}},
        LineRecordCase{
            "adjacent equal styles merge", {{10, 11, 4}, {11, 13, 4}}, 10, 12, {{0, 2, 4}}},
        LineRecordCase{"span on another line", {{0, 5, 1}}, 10, 11, {{0, 1, -1}}}),
    [](const auto& info)
    {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(SpanList, CopyIsEqualAndFreeEmpties)
{
    CodeSpanList spans = {{0, 3, 1}, {4, 9, 2}};
    const CodeSpanList copy = CopySpanList(spans);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].end, 9);
    FreeSpanList(spans);
    EXPECT_TRUE(spans.empty());
    EXPECT_EQ(spans.capacity(), 0u);
}

struct SplitCase
{
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> lines;
};

class TextLineSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(TextLineSplit, CutsAtEveryLineBreak)
{
    const SplitCase& c = GetParam();
    const std::vector<TextLine> lines = SplitTextLines(c.text);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].first, c.lines[i].first) << c.text << " line " << i;
        EXPECT_EQ(lines[i].last, c.lines[i].second) << c.text << " line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLineSplit,
                         ::testing::Values(SplitCase{"", {{0, -1}}}, SplitCase{"abc", {{0, 2}}},
                                           SplitCase{"ab\r\ncd", {{0, 1}, {4, 5}}},
                                           SplitCase{"ab\r\n", {{0, 1}, {4, 3}}},
                                           SplitCase{"ab\ncd", {{0, 1}, {3, 4}}},
                                           // A lone carriage return keeps the next character.
                                           SplitCase{"ab\rcd", {{0, 1}, {3, 4}}},
                                           SplitCase{"\r\n\r\n", {{0, -1}, {2, 1}, {4, 3}}}));

TEST(CheckerOffset, PassesOverBlanksAndComments)
{
    const std::string text = "a;  // note\r\n /* block */\tz";
    EXPECT_EQ(SkipBlanksAndComments(text, 2), int32_t(text.find('z')));
    EXPECT_EQ(SkipBlanksAndComments(text, 0), 0);
    EXPECT_EQ(SkipBlanksAndComments("x /* open", 1), 2);
    EXPECT_EQ(SkipBlanksAndComments("x  ", 1), 3);
}

} // namespace
