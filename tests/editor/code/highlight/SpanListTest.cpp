// Span lists: the recorders merge nested matches of one style, lines are cut from a text's
// list, and lists are completed with unstyled gaps.
#include "editor/code/highlight/SpanList.h"
#include "HighlightSupport.h"
#include "editor/code/highlight/SpanRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using Spans = std::vector<CSpan>;

// One match handed to a recorder: [first, last) in text offsets, with its style.
struct Match
{
    int32_t first;
    // One past the last character, whereas the end of a span is its last character: a match with
    // last 5 gives a span with end 4.
    int32_t last;
    int32_t style;
};

struct RecordCase
{
    const char* what;
    std::vector<Match> matches;
    Spans expected;
};

class SpanRecording : public ::testing::TestWithParam<RecordCase>
{
};

// Both recorders get the same matches and must give the same spans, so the merging rule can't
// differ between the two languages.
TEST_P(SpanRecording, MergesOnlyWhereTheMatchStartsInsideTheLastSpanOfItsStyle)
{
    const RecordCase& c = GetParam();
    // Matches are handed over as pointers into this buffer and come back as offsets from its
    // start. 64 characters are enough, as the largest offset in the table is 10.
    const std::string text(64, 'x');
    for (CSpanRecorder* recorder : {&GetDspSpanRecorder(), &GetAsmSpanRecorder()})
    {
        CSpanList list;
        recorder->Begin(&list, text.c_str());
        for (const Match& match : c.matches)
        {
            // Each recording function writes to its own recorder, so the address decides which one
            // to call.
            if (recorder == &GetDspSpanRecorder())
                RecordDspSpan(text.c_str() + match.first, text.c_str() + match.last, match.style);
            else
                RecordAsmSpan(text.c_str() + match.first, text.c_str() + match.last, match.style);
        }
        // The recorder knows the list by its address and has to let go before the list is
        // destroyed at the end of the pass.
        recorder->End();
        EXPECT_EQ(list.GetSpans(), c.expected) << c.what;
    }
}

// A match of the last span's style that starts before that span's end moves the end and keeps the
// start. {4, 6} gives 4 to 5, then {0, 9} moves the end to 8 and the start stays 4. {3, 6} after
// {0, 3} starts past the end 2, so it is appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpanRecording,
    ::testing::Values(
        RecordCase{"one match", {{2, 5, 3}}, {{2, 4, 3}}},
        RecordCase{"adjacent matches stay apart", {{0, 3, 1}, {3, 6, 1}}, {{0, 2, 1}, {3, 5, 1}}},
        RecordCase{"an enclosing outer match extends", {{4, 6, 2}, {0, 9, 2}}, {{4, 8, 2}}},
        RecordCase{"a match inside shortens", {{0, 10, 2}, {3, 5, 2}}, {{0, 4, 2}}},
        RecordCase{"another style appends", {{0, 5, 1}, {2, 4, 2}}, {{0, 4, 1}, {2, 3, 2}}},
        RecordCase{"only the last span is looked at",
                   {{0, 5, 1}, {6, 8, 2}, {1, 9, 1}},
                   {{0, 4, 1}, {6, 7, 2}, {1, 8, 1}}}),
    [](const auto& info) { return CaseName(info.param.what); });

// Matches are dropped both during a recording begun with a null list and after a recording has
// ended.
TEST(SpanRecording, WithoutAListNothingIsRecorded)
{
    const char text[] = "abc";
    GetDspSpanRecorder().Begin(nullptr, text);
    RecordDspSpan(text, text + 2, 1);
    GetDspSpanRecorder().End();
    CSpanList list;
    GetDspSpanRecorder().Begin(&list, text);
    GetDspSpanRecorder().End();
    RecordDspSpan(text, text + 2, 1);
    EXPECT_TRUE(list.IsEmpty());
}

struct CutCase
{
    const char* what;
    Spans source;
    int32_t first;
    int32_t last;
    Spans expected;
};

class SpanCutting : public ::testing::TestWithParam<CutCase>
{
};

// Both ends of the range are included, so last = first - 1 means an empty line. Results count from
// first: {12, 13} cut by 10 to 15 becomes 2 to 3, with style -1 around it.
TEST_P(SpanCutting, CoversTheRangeOnceWithRunsOfEqualStyle)
{
    const CutCase& c = GetParam();
    EXPECT_EQ(CutSpanRange(CSpanList(c.source), c.first, c.last).GetSpans(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanCutting,
    ::testing::Values(
        CutCase{"no span touches", {{0, 5, 1}}, 10, 14, {{0, 4, -1}}},
        CutCase{"empty line", {{0, 100, 3}}, 10, 9, {}},
        CutCase{"span inside", {{12, 13, 2}}, 10, 15, {{0, 1, -1}, {2, 3, 2}, {4, 5, -1}}},
        CutCase{"span over the range", {{0, 100, 7}}, 10, 12, {{0, 2, 7}}},
        CutCase{"later spans win",
                {{10, 13, 1}, {11, 11, 5}},
                10,
                13,
                {{0, 0, 1}, {1, 1, 5}, {2, 3, 1}}},
        CutCase{"equal styles meet", {{10, 10, 4}, {11, 12, 4}}, 10, 12, {{0, 2, 4}}},
        CutCase{"one character", {{3, 3, 6}}, 3, 3, {{0, 0, 6}}}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(SpanCompletion, FillsGapsAndTheTailWithUnstyledSpans)
{
    struct Case
    {
        Spans spans;
        int32_t length;
        Spans expected;
    };
    // The third row also shows the sorting: 3 to 4 comes in before 0 to 1 and leaves after it,
    // with position 2 and the tail 5 to 7 filled in.
    const Case cases[] = {
        {{}, 0, {}},
        {{}, 5, {{0, 4, -1}}},
        {{{3, 4, 7}, {0, 1, 2}}, 8, {{0, 1, 2}, {2, 2, -1}, {3, 4, 7}, {5, 7, -1}}},
        {{{0, 7, 1}}, 8, {{0, 7, 1}}},
        {{{2, 3, 1}}, 3, {{0, 1, -1}, {2, 3, 1}}},
        // Overlaps stay.
        {{{0, 4, 1}, {2, 3, 2}}, 6, {{0, 4, 1}, {2, 3, 2}, {4, 5, -1}}},
    };
    for (const Case& c : cases)
    {
        CSpanList list(c.spans);
        list.CompleteSpanList(c.length);
        EXPECT_EQ(list.GetSpans(), c.expected);
    }
}

TEST(SpanList, ReadingCopyingAndFreeing)
{
    CSpanList list;
    list.AddSpan({0, 3, 1});
    list.AddSpan({4, 9, 2});
    EXPECT_EQ(list.GetSpanAt(1), (CSpan{4, 9, 2}));
    // An index outside the list gives a default span and not a failure.
    EXPECT_EQ(list.GetSpanAt(-1), (CSpan{-1, -1, -1}));
    EXPECT_EQ(list.GetSpanAt(2), (CSpan{-1, -1, -1}));
    EXPECT_EQ(CSpan{}, (CSpan{-1, -1, -1}));
    CSpanList copy = CopySpanList(list);
    EXPECT_EQ(copy, list);
    // Changing the copy must not reach the original, whose last span still ends at 9.
    copy.Back().end = 5;
    EXPECT_EQ(list.GetSpanAt(1).end, 9);
    FreeSpanList(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0u);
}

} // namespace
