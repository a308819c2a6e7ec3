// The DSP highlighter: the spans of each element in the order they are recorded, and the
// offset where a faulty text stops.
#include "HighlightSupport.h"

#include "editor/code/highlight/DspFormatter.h"
#include "editor/code/highlight/SpanRecorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// Parses DSP texts with HighlightDspCode and checks the offset it returns, -1 for a text read to
// its end, together with the text, style and order of the spans. One table of cases drives the
// parameterised body. The tests after it cover what a single row can't show: empty and null input,
// state left by an earlier parse, and the end at a NUL. The last one drives the recorder directly,
// where a CSpanRecording attaches a list for its own lifetime and RecordDspSpan adds to whatever
// list is attached.
class DspHighlight : public ::testing::TestWithParam<HighlightCase>
{
};

// A stop is reported where the whole statement or block begins. In "stage(0) { b = 1; }" the
// unknown name stands at 11, but the expected offset is 0, because the stage block as a whole is
// what fails.
TEST_P(DspHighlight, RecordsTheElementsAndFindsTheStop)
{
    const HighlightCase& c = GetParam();
    CSpanList list;
    // In "float x; hop(3) { x = 1; }" the declaration and the blank take 9 characters, so a
    // refused hop size gives 9, the offset of the word hop.
    EXPECT_EQ(HighlightDspCode(c.text.c_str(), list), c.errorOffset);
    // A stop doesn't empty the list: what was recorded before it stays. A refused text can
    // therefore expect spans too, as the row with the undeclared b does, whose spans run up to the
    // opening brace.
    if (!c.spans.empty())
    {
        EXPECT_EQ(StyledTextsOf(c.text, list), c.spans);
    }
}

// Offsets count both characters of a line break. The directive takes 20, so a declaration behind
// it stops at 22, and the statement after "float x; " at 31. A loop count of 0x8000 is 32768, the
// largest taken as a count, with style 22; 0x8001 gets style 10 as an expression. Spans of
// different styles may overlap: in "x = -1.5" the sign is recorded alone and then again as part of
// the number. The braced value comes after its own commas and braces because it is recorded once
// the whole of it has matched.
INSTANTIATE_TEST_SUITE_P(
    Cases, DspHighlight,
    ::testing::Values(
        HighlightCase{"a declaration and a stage block",
                      "float a;\r\nstage(0) { a = 1.5; }",
                      -1,
                      {{"float", 5},
                       {"a", 6},
                       {";", 2},
                       {"stage", 23},
                       {"(", 2},
                       {"0", 24},
                       {")", 2},
                       {"{", 2},
                       {"a", 16},
                       {"=", 2},
                       {"1.5", 10},
                       {";", 2},
                       {"}", 2}}},
        HighlightCase{"an undeclared name stops at the stage block",
                      "stage(0) { b = 1; }",
                      0,
                      {{"stage", 23}, {"(", 2}, {"0", 24}, {")", 2}, {"{", 2}}},
        HighlightCase{"the directive is one span",
                      "# COMPATIBILITY_3_0_8\r\nfloat sine;",
                      -1,
                      {{"# COMPATIBILITY_3_0_8", 3}, {"float", 5}, {"sine", 6}, {";", 2}}},
        HighlightCase{
            "without the directive built-in names are operands", "float x; x = _PI;", -1, {}},
        HighlightCase{"with the directive built-in names are no operands",
                      "#COMPATIBILITY_3_0_8\r\nfloat x; x = _PI;",
                      31,
                      {}},
        HighlightCase{"a wave-table name is reserved without the directive", "float sine;", 0, {}},
        HighlightCase{"a register name is reserved without the directive", "float eax;", 0, {}},
        HighlightCase{"a register name is reserved with the directive",
                      "#COMPATIBILITY_3_0_8\r\nfloat eax;",
                      22,
                      {}},
        HighlightCase{"an array input",
                      "memin m[16];",
                      -1,
                      {{"memin", 4}, {"m", 6}, {"[", 2}, {"16", 7}, {"]", 2}, {";", 2}}},
        HighlightCase{"an array input needs its size", "memin m;", 0, {}},
        HighlightCase{"a signed array size",
                      "memin m[+16];",
                      -1,
                      {{"memin", 4}, {"m", 6}, {"[", 2}, {"+16", 7}, {"]", 2}, {";", 2}}},
        HighlightCase{"a negative array size stops at its declaration", "float f[-16];", 0, {}},
        HighlightCase{"the extreme ints",
                      "int k = -2147483648, j = 2147483647;",
                      -1,
                      {{"int", 5},
                       {"k", 6},
                       {"=", 2},
                       {"-2147483648", 9},
                       {",", 2},
                       {"j", 6},
                       {"=", 2},
                       {"2147483647", 9},
                       {";", 2}}},
        HighlightCase{"an int beyond 32 bits stops at its declaration",
                      "float x;\r\nint k = 2147483648;",
                      10,
                      {}},
        HighlightCase{"a loop count of 0x8000",
                      "float x; loop(0x8000) { x = 1; }",
                      -1,
                      {{"float", 5},
                       {"x", 6},
                       {";", 2},
                       {"loop", 21},
                       {"(", 2},
                       {"0x8000", 22},
                       {")", 2},
                       {"{", 2},
                       {"x", 16},
                       {"=", 2},
                       {"1", 10},
                       {";", 2},
                       {"}", 2}}},
        HighlightCase{"a loop count beyond 32768 is an expression",
                      "float x; loop(0x8001) { x = 1; }",
                      -1,
                      {{"float", 5},
                       {"x", 6},
                       {";", 2},
                       {"loop", 21},
                       {"(", 2},
                       {"0x8001", 10},
                       {")", 2},
                       {"{", 2},
                       {"x", 16},
                       {"=", 2},
                       {"1", 10},
                       {";", 2},
                       {"}", 2}}},
        HighlightCase{"a hop size of 3 stops at hop", "float x; hop(3) { x = 1; }", 9, {}},
        HighlightCase{"a hop size of 2048",
                      "float x; hop(2048) { }",
                      -1,
                      {{"float", 5},
                       {"x", 6},
                       {";", 2},
                       {"hop", 19},
                       {"(", 2},
                       {"2048", 20},
                       {")", 2},
                       {"{", 2},
                       {"}", 2}}},
        HighlightCase{"a read's lane list",
                      "float x, y; x = y{0,1};",
                      -1,
                      {{"float", 5},
                       {"x", 6},
                       {",", 2},
                       {"y", 6},
                       {";", 2},
                       {"x", 16},
                       {"=", 2},
                       {"y", 12},
                       {"{", 2},
                       {"0", 14},
                       {",", 2},
                       {"1", 14},
                       {"}", 2},
                       {";", 2}}},
        HighlightCase{"a target's lane selector",
                      "float x, y; x(2) = y;",
                      -1,
                      {{"float", 5},
                       {"x", 6},
                       {",", 2},
                       {"y", 6},
                       {";", 2},
                       {"x", 16},
                       {"(", 2},
                       {"2", 18},
                       {")", 2},
                       {"=", 2},
                       {"y", 12},
                       {";", 2}}},
        HighlightCase{"a braced initial value is recorded after its parts",
                      "float v = {1,2,3,4};",
                      -1,
                      {{"float", 5},
                       {"v", 6},
                       {"=", 2},
                       {"{", 2},
                       {",", 2},
                       {",", 2},
                       {",", 2},
                       {"}", 2},
                       {"{1,2,3,4}", 9},
                       {";", 2}}},
        HighlightCase{"a random initialiser and a function call",
                      "float a[4] = rand(0, 1);\r\nstage(2) { a[0] = abs(a[1]); }",
                      -1,
                      {{"float", 5}, {"a", 6},  {"[", 2}, {"4", 7},    {"]", 2},  {"=", 2},
                       {"rand", 8},  {"(", 2},  {",", 2}, {")", 2},    {";", 2},  {"stage", 23},
                       {"(", 2},     {"2", 24}, {")", 2}, {"{", 2},    {"a", 16}, {"[", 2},
                       {"0", 10},    {"]", 2},  {"=", 2}, {"abs", 25}, {"(", 2},  {"a", 13},
                       {"[", 2},     {"1", 10}, {"]", 2}, {")", 2},    {";", 2},  {"}", 2}}},
        HighlightCase{"a sign written at the number belongs to it",
                      "float x; x = -1.5;",
                      -1,
                      {{"float", 5},
                       {"x", 6},
                       {";", 2},
                       {"x", 16},
                       {"=", 2},
                       {"-", 2},
                       {"-1.5", 10},
                       {";", 2}}},
        // As the translator reads it: a sign that blanks part from its digits is neither an
        // operator nor the number's sign, so the statement is the error.
        HighlightCase{
            "a sign apart from its number stops the statement", "float x; x = - 1.5 + x;", 9, {}},
        HighlightCase{
            "a hex constant of nine digits is a double",
            "float x; x = 0x123456789;",
            -1,
            {{"float", 5}, {"x", 6}, {";", 2}, {"x", 16}, {"=", 2}, {"0x123456789", 11}, {";", 2}}},
        HighlightCase{"comments of both kinds",
                      "// line\r\n/* block */ float a;",
                      -1,
                      {{"// line\r\n", 0}, {"/* block */", 1}, {"float", 5}, {"a", 6}, {";", 2}}},
        HighlightCase{"an unterminated block comment stops the parse", "float a; /* open", 9, {}},
        HighlightCase{
            "a declaration after a statement stops the parse", "float a; a = 1; float b;", 16, {}},
        HighlightCase{"an empty text", "", -1, {}},
        HighlightCase{"only comments and blanks",
                      "  // one\r\n /* two */ \r\n",
                      -1,
                      {{"// one\r\n", 0}, {"/* two */", 1}}}),
    [](const auto& info) { return CaseName(info.param.what); });

// A null pointer counts as an empty text: both calls return -1 and leave the list empty.
TEST(DspHighlight, AnEmptyTextRecordsNoSpan)
{
    CSpanList list;
    EXPECT_EQ(HighlightDspCode("", list), -1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(HighlightDspCode(nullptr, list), -1);
    EXPECT_TRUE(list.IsEmpty());
}

// Two kinds of state could leak from one parse into the next, the declared names and the effect of
// the directive. Each is set by a first text and looked for with a second one, using the same list
// throughout.
TEST(DspHighlight, EveryParseStartsWithEmptyTables)
{
    CSpanList list;
    // If this text were refused, a might never have been declared, and the stop expected from the
    // next call would prove nothing.
    ASSERT_EQ(HighlightDspCode("float a;", list), -1);
    // The name declared by the last parse is unknown to the next one.
    EXPECT_EQ(HighlightDspCode("a = 1;", list), 0);
    // The directive lifts the reservation of sine for its own text only. If it were remembered,
    // the declaration without it would be accepted with -1 and not stop at 0.
    ASSERT_EQ(HighlightDspCode("#COMPATIBILITY_3_0_8\r\nfloat sine;", list), -1);
    EXPECT_EQ(HighlightDspCode("float sine;", list), 0);
}

// Parsing ends at the NUL at offset 8, right after the semicolon. The word behind it is no
// complete statement, so reading on would turn the -1 into a stop.
TEST(DspHighlight, TheTextIsReadUpToItsFirstNul)
{
    // An array initialised from the literal keeps the bytes behind the embedded NUL, so there is
    // something to run into.
    const char text[] = "float a;\0 garbage";
    CSpanList list;
    EXPECT_EQ(HighlightDspCode(text, list), -1);
}

// The recording object is destroyed while the exception unwinds the try block, before the handler
// runs. The checks after the handler depend on that: the list must be detached by then, and the
// recorder must be free for another parse.
TEST(SpanRecording, LeavingTheScopeByAnExceptionStopsTheRecordingAndFreesTheLock)
{
    const char text[] = "abc";
    CSpanList list;
    try
    {
        // The object needs a name. An unnamed temporary would be destroyed at the end of this
        // statement, and the match recorded next would find no list. It also has to live inside
        // the try block, or it would still be attached after the handler.
        const CSpanRecording recording(GetDspSpanRecorder(), &list, text);
        // A match is half open while a span includes its end: text to text + 1 is one character
        // and becomes {0, 0, 4}.
        RecordDspSpan(text, text + 1, 4);
        // The handler catches this type alone, so an exception of another kind fails the test and
        // is not swallowed.
        throw std::runtime_error("parse failed");
    }
    catch (const std::runtime_error&)
    {
    }
    // Nothing records into the old list, and the next parse is not kept waiting.
    RecordDspSpan(text, text + 2, 5);
    // The call after the scope uses style 5. Had the list still been attached, a match of another
    // style would have been appended as a second span, so the single span shows that it was
    // dropped.
    EXPECT_EQ(list.GetSpans(), (std::vector<CSpan>{{0, 0, 4}}));
    // A full parse into a fresh list shows that the recorder can be used again after the
    // exception, and that its spans go to the new list.
    CSpanList next;
    EXPECT_EQ(HighlightDspCode("float a;", next), -1);
    EXPECT_FALSE(next.IsEmpty());
}

} // namespace
