// The code component's editors coloured by the highlighters: the line records and the error
// line of correct and faulty code, and the translator's programs read by the DSP highlighter.
#include "DspTestPrograms.h"
#include "StreamComponentFixture.h"
#include "editor/code/highlight/HighlightSupport.h"

#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineEditor.h"
#include "editor/code/highlight/DspFormatter.h"
#include "support/ThreadCpuTime.h"

#include <gtest/gtest.h>

namespace
{

// Checks how both editors of a code component colour their text and mark its faulty line. A
// value-parameterised test sets a text through SetData and compares each editor's spans and error
// line with records written out by hand. Another runs the DSP highlighter directly over the
// translator's test programs, and a last one times a reparse of a very long text. A span is {first
// column, last column, style}, both columns inclusive and counted within the line; style -1 marks
// uncoloured characters, and the line break gets no span.
struct EditorCase
{
    const char* what;
    int16_t typeId;
    std::string text;
    // Zero-based line of the first error, or -1 for correct code.
    int32_t errorLine;
    std::vector<LineRecord> lines;
};

class CodeComponentHighlight : public ::testing::TestWithParam<EditorCase>
{
};

TEST_P(CodeComponentHighlight, TheEditorsShowTheErrorLineAndTheSpansOfEachLine)
{
    const EditorCase& c = GetParam();
    TestSchematic schematic;
    auto* code = new CInstStreamCode(c.typeId, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(code);
    CMultiLineStateData state;
    state.text = c.text;
    code->SetData(&state);
    for (CMultiLineEditor* editor : {&code->GetDisplayEditor(), &code->GetEditingEditor()})
    {
        EXPECT_EQ(editor->GetErrorLine(), c.errorLine);
        // A text that ends in a line break may give one more line than the case lists, so only a
        // lower bound is asked. It has to be an ASSERT, because the loop below indexes up to
        // c.lines.size().
        ASSERT_GE(editor->GetLineSpans().size(), c.lines.size());
        for (size_t line = 0; line < c.lines.size(); ++line)
            EXPECT_EQ(editor->GetLineSpans()[line], c.lines[line]) << "line " << line;
    }
    EXPECT_EQ(code->HasError(), c.errorLine >= 0);
}

// Colouring stops at the fault. In "out = = 1;" the second "=" stands at column 5, so columns 5 to
// 9 form one uncoloured span; "bogus xmm0;" fails at its first word and is a single span 0 to 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeComponentHighlight,
    ::testing::Values(
        EditorCase{"correct DSP code",
                   kTypeIdDspCode,
                   "streamout out;\r\nout = 0.5;",
                   -1,
                   {{{0, 8, 4}, {9, 9, -1}, {10, 12, 6}, {13, 13, 2}},
                    {{0, 2, 16}, {3, 3, -1}, {4, 4, 2}, {5, 5, -1}, {6, 8, 10}, {9, 9, 2}}}},
        EditorCase{"faulty DSP code",
                   kTypeIdDspCode,
                   "streamout out;\r\nout = = 1;\r\n",
                   1,
                   {{{0, 8, 4}, {9, 9, -1}, {10, 12, 6}, {13, 13, 2}},
                    {{0, 2, 16}, {3, 3, -1}, {4, 4, 2}, {5, 9, -1}}}},
        EditorCase{"correct assembly code",
                   kTypeIdAsmCode,
                   "streamout out;\r\nmovaps out, xmm0;",
                   -1,
                   {{{0, 8, 16}, {9, 9, -1}, {10, 12, 18}, {13, 13, -1}},
                    {{0, 5, 5}, {6, 6, -1}, {7, 9, 6}, {10, 11, -1}, {12, 15, 33}, {16, 16, -1}}}},
        EditorCase{"faulty assembly code",
                   kTypeIdAsmCode,
                   "streamout out;\r\nbogus xmm0;\r\n",
                   1,
                   {{{0, 8, 16}, {9, 9, -1}, {10, 12, 18}, {13, 13, -1}}, {{0, 10, -1}}}}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(DspHighlighter, ReadsEveryProgramOfTheTranslatorsTestsWithoutError)
{
    for (const auto& cases :
         {OperatorTextCases(), ComparisonTextCases(), FunctionTextCases(), ArrayTextCases()})
        for (const DspTextCase& program : cases)
        {
            // A new list for each program, so that the emptiness check below cannot be met by
            // spans of an earlier one.
            CSpanList list;
            EXPECT_EQ(HighlightDspCode(program.source.c_str(), list), -1) << program.source;
            EXPECT_FALSE(list.IsEmpty()) << program.source;
        }
}

} // namespace

// The editor's check of a text takes time in proportion to it: a line of 28,000 spans above
// 300,000 blank lines took minutes when every line looked at every span of the text.
TEST(CodeComponentHighlightTime, ManyLinesUnderManySpansAreCheckedInLinearTime)
{
    TestSchematic schematic;
    auto* code = new CInstStreamCode(kTypeIdDspCode, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(code);
    std::string text = "streamout out;\r\n";
    constexpr int kStatements = 4000;
    for (int statement = 0; statement < kStatements; ++statement)
        text += "out = 0.5; ";
    text += "\r\n";
    constexpr int kBlankLines = 300000;
    for (int line = 0; line < kBlankLines; ++line)
        text += " \r\n";
    CMultiLineEditor& editor = code->GetEditingEditor();
    // The clock starts after the text is built, so only SetText and Reparse are measured.
    const double start = ThreadCpuSeconds();
    editor.SetText(text);
    editor.Reparse();
    // A few seconds of the thread's own time in the instrumented tree; minutes before.
    EXPECT_LT(ThreadCpuSeconds() - start, 30.0);
    EXPECT_EQ(editor.GetErrorLine(), -1);
    // The extra three are the declaration line, the statement line and the empty line after the
    // last line break.
    ASSERT_EQ(editor.GetLineSpans().size(), size_t(kBlankLines + 3));
    const LineRecord& statements = editor.GetLineSpans()[1];
    // "out = 0.5; " splits into seven spans: name, blank, "=", blank, number, semicolon, blank.
    ASSERT_EQ(statements.size(), size_t(7 * kStatements));
    EXPECT_EQ(
        LineRecord(statements.begin(), statements.begin() + 7),
        (LineRecord{
            {0, 2, 16}, {3, 3, -1}, {4, 4, 2}, {5, 5, -1}, {6, 8, 10}, {9, 9, 2}, {10, 10, -1}}));
    // Blank lines occupy indices 2 to kBlankLines + 1, so this is the last of them, holding one
    // uncoloured blank.
    EXPECT_EQ(editor.GetLineSpans()[kBlankLines + 1], (LineRecord{{0, 0, -1}}));
}
