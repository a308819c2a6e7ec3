// The assembly highlighter: the spans of each element in the order they are recorded, the
// offset of the first item that does not parse, and the cross-check against the assembler.
#include "HighlightSupport.h"

#include "asm/AsmCompiler.h"
#include "asm/AsmInstructionTable.h"
#include "asm/CompiledCode.h"
#include "editor/code/highlight/AsmFormatter.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// Runs assembly texts through HighlightAsmCode and compares two results with the expected ones:
// the returned offset of the stop, which is -1 for a text that parses to its end, and the recorded
// spans. Two tables of cases feed one parameterised body, the first with programs and
// declarations, the second with instructions and addresses. StyledTextsOf turns spans into pairs
// of text and style, so a row can name what is coloured without counting offsets. Separate tests
// cover the log line of a stop and the reset between parses. The last test builds its texts from
// the instruction table and requires the same stop from CAsmCompiler::AssembleCode.
class AsmHighlight : public ::testing::TestWithParam<HighlightCase>
{
};

// Runs once for each row of both tables. The row's description becomes the test's name through
// CaseName, since GoogleTest takes only letters, digits and underscores there: "rsp is no base"
// becomes rsp_is_no_base. Two rows of one table must therefore not end up with the same name.
TEST_P(AsmHighlight, RecordsTheElementsAndFindsTheStop)
{
    const HighlightCase& c = GetParam();
    CSpanList list;
    // The offset is where the failing item begins, not the character that broke it. In "float
    // a;\r\nfloat a;" the first declaration takes 8 characters and the line break 2, so the
    // repeated name stops the parse at 10.
    EXPECT_EQ(HighlightAsmCode(c.text.c_str(), list), c.errorOffset);
    // A row that leaves the spans empty passes whatever was recorded, so it tests the offset
    // alone.
    if (!c.spans.empty())
    {
        // The lists are compared element by element, so a row has to give the spans in recording
        // order. The same text may occur twice with different styles, as the two 4s of "float v[4]
        // = {1,2,3,4};" do: one is the array size, the other the fourth value.
        EXPECT_EQ(StyledTextsOf(c.text, list), c.spans);
    }
}

// Programs and their structure.
INSTANTIATE_TEST_SUITE_P(
    Program, AsmHighlight,
    ::testing::Values(
        HighlightCase{"an empty text", "", -1, {}},
        HighlightCase{"only comments and blanks",
                      "  // c\r\n /* b */ ",
                      -1,
                      {{"// c\r\n", 0}, {"/* b */", 1}}},
        HighlightCase{"a statement of an x86-64-only section is inactive",
                      "x86_64;\r\nret;",
                      -1,
                      {{"x86_64;", 3}, {"ret;", 4}}},
        HighlightCase{"a later shared section is active again",
                      "x86_64;\r\nret;\r\nx86;\r\nret;",
                      -1,
                      {{"x86_64;", 3}, {"ret;", 4}, {"x86;", 3}, {"ret", 5}}},
        HighlightCase{"a declaration of an x86-64-only section is highlighted",
                      "x86_64;\r\nfloat f;",
                      -1,
                      {{"x86_64;", 3}, {"float", 17}, {"f", 18}}},
        HighlightCase{"a name declared twice", "float a;\r\nfloat a;", 10, {}},
        HighlightCase{"a wave-table name is reserved", "float sine;", 0, {}},
        HighlightCase{"the directive frees the wave-table names",
                      "#COMPATIBILITY_3_0_8\r\nfloat sine;",
                      -1,
                      {{"#COMPATIBILITY_3_0_8", 2}, {"float", 17}, {"sine", 18}}},
        HighlightCase{"a built-in name is a known variable",
                      "movss xmm0, _PI;",
                      -1,
                      {{"movss", 5}, {"xmm0", 32}, {"_PI", 6}}},
        HighlightCase{"with the directive a built-in name is undeclared",
                      "#COMPATIBILITY_3_0_8\r\nmovss xmm0, _PI;",
                      -1,
                      {{"#COMPATIBILITY_3_0_8", 2}, {"movss", 5}, {"xmm0", 32}, {"_PI", 7}}},
        HighlightCase{
            "four initial values",
            "float v[4] = {1,2,3,4};",
            -1,
            {{"float", 17}, {"v", 18}, {"4", 25}, {"1", 21}, {"2", 22}, {"3", 23}, {"4", 24}}},
        HighlightCase{"three initial values", "float v[4] = {1,2,3};", 0, {}},
        HighlightCase{"a random initialiser",
                      "int r[2] = rand(1, 5);",
                      -1,
                      {{"int", 17}, {"r", 18}, {"2", 25}, {"rand", 19}, {"1", 26}, {"5", 27}}},
        HighlightCase{"a random initialiser without arguments", "int r[2] = rand();", -1, {}},
        HighlightCase{"a random initialiser with one argument", "int r[2] = rand(1);", -1, {}},
        HighlightCase{"no random initialiser for bools", "bool b[2] = rand(1, 2);", 0, {}},
        HighlightCase{"an array size of 0", "float z[0];", 0, {}},
        HighlightCase{"an array size of -1", "float z[-1];", 0, {}},
        HighlightCase{"an array size with a plus sign",
                      "float z[+4];",
                      -1,
                      {{"float", 17}, {"z", 18}, {"+4", 25}}},
        HighlightCase{"a constant", "__const K;", -1, {{"__const", 17}, {"K", 28}}},
        HighlightCase{"a stage line", "stage2;", -1, {{"stage2;", 15}}},
        HighlightCase{"a stage line with blanks", "stage 2 ;", -1, {{"stage 2 ;", 15}}},
        HighlightCase{"stage 4", "stage4;", 0, {}},
        HighlightCase{"a label definition", "lbl:", -1, {{"lbl:", 14}}},
        HighlightCase{"a register is no label", "eax:", 0, {}},
        HighlightCase{"an open comment after the last item", "ret;\r\n/* open", 6, {}},
        HighlightCase{"an open comment inside a statement", "mov eax, /* x", 0, {}},
        HighlightCase{
            "a directive after a declaration", "float a;\r\n#COMPATIBILITY_3_0_8", 10, {}}),
    [](const auto& info) { return CaseName(info.param.what); });

// Instructions, operands and addresses.
INSTANTIATE_TEST_SUITE_P(
    Instructions, AsmHighlight,
    ::testing::Values(
        HighlightCase{"two registers", "mov eax, ebx;", -1, {{"mov", 5}, {"eax", 32}, {"ebx", 33}}},
        HighlightCase{
            "a 64-bit and a 32-bit register in a shared section", "mov rax, eax;", -1, {}},
        HighlightCase{"a 64-bit and a 32-bit register in an x86-64-only section",
                      "x86_64;\r\nmov rax, eax;",
                      9,
                      {}},
        HighlightCase{"a table name as immediate",
                      "add eax, sine;",
                      -1,
                      {{"add", 5}, {"eax", 32}, {"sine", 31}}},
        HighlightCase{"a table name as immediate of an x86-64-only section",
                      "x86_64;\r\nadd eax, sine;",
                      9,
                      {}},
        HighlightCase{"an address of base, scaled index and displacement",
                      "mov eax, [ebx+ecx*4+8];",
                      -1,
                      {{"mov", 5}, {"eax", 32}, {"ebx", 8}, {"ecx", 9}, {"4", 10}, {"+8", 12}}},
        HighlightCase{"a blank between the displacement's sign and its digits",
                      "mov eax, [ebx+ecx*4+ 8];",
                      0,
                      {}},
        HighlightCase{"blanks around the plus before a displacement", "mov eax, [eax + 8];", 0, {}},
        HighlightCase{"a displacement first",
                      "mov eax, [8 + eax];",
                      -1,
                      {{"mov", 5}, {"eax", 32}, {"8", 12}, {"eax", 8}}},
        HighlightCase{"rsp is no base", "mov eax, [rsp];", 0, {}},
        HighlightCase{"a table in an address",
                      "fld [sine+eax*4];",
                      -1,
                      {{"fld", 5}, {"sine", 13}, {"eax", 9}, {"4", 10}}},
        HighlightCase{"a table in an address of an x86-64-only section",
                      "x86_64;\r\nfld [sine+eax*4];",
                      9,
                      {}},
        HighlightCase{"a shift by cl", "shl eax, cl;", -1, {{"shl", 5}, {"eax", 32}, {"cl", 33}}},
        HighlightCase{"two stack registers",
                      "fadd st(0), st(3);",
                      -1,
                      {{"fadd", 5}, {"st(0)", 34}, {"st(3)", 34}}},
        HighlightCase{"a jump to a label", "jmp done;", -1, {{"jmp", 5}, {"done", 29}}},
        HighlightCase{"a call of a table name", "call sine;", -1, {{"call", 5}, {"sine", 31}}},
        HighlightCase{
            "a call of a table name in an x86-64-only section", "x86_64;\r\ncall sine;", 9, {}},
        HighlightCase{"a predicate",
                      "cmpps xmm0, xmm1, 3;",
                      -1,
                      {{"cmpps", 5}, {"xmm0", 32}, {"xmm1", 33}, {"3", 30}}},
        HighlightCase{"a predicate of 8", "cmpps xmm0, xmm1, 8;", 0, {}},
        HighlightCase{"a variable named before its declaration",
                      "movss xmm0, v;\r\nfloat v;",
                      -1,
                      {{"movss", 5}, {"xmm0", 32}, {"v", 7}, {"float", 17}, {"v", 18}}},
        HighlightCase{"a variable named after its declaration",
                      "float v;\r\nmovss xmm0, v;",
                      -1,
                      {{"float", 17}, {"v", 18}, {"movss", 5}, {"xmm0", 32}, {"v", 6}}},
        HighlightCase{"a bare name in brackets", "float v;\r\nmovss xmm0, [v];", 10, {}},
        HighlightCase{"no mnemonic", "bogus eax;", 0, {}}),
    [](const auto& info) { return CaseName(info.param.what); });

// A stop writes one line, a prefix followed by the text from the stop to its end. "ret;" and the
// line break take 6 characters, so the logged part begins at offset 6. The accepted parse of
// "ret;" must add nothing, which comparing the whole vector shows.
TEST(AsmHighlight, AStopIsWrittenToTheLogWithTheRestOfTheText)
{
    std::vector<std::string> lines;
    // SetLogSink hands back the sink that was in place. The new one refers to the local vector, so
    // it must be replaced again before the vector goes out of scope.
    platform::LogSink previous =
        platform::SetLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // Longer than any fixed buffer would hold.
    const std::string rest = "bogus eax; // " + std::string(5000, 'x');
    // The comment of 5000 characters stands behind the faulty statement and so belongs to the
    // logged rest, which is 5014 characters long.
    const std::string text = "ret;\r\n" + rest;
    CSpanList list;
    EXPECT_EQ(HighlightAsmCode(text.c_str(), list), 6);
    CSpanList accepted;
    EXPECT_EQ(HighlightAsmCode("ret;", accepted), -1);
    // The expectations above don't leave the test when they fail, so this line is reached and the
    // old sink returns in that case too.
    platform::SetLogSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"ASM Code Error near: " + rest});
}

// Each leftover would show as a stop in the second parse. A remembered a would make the first line
// a name declared twice and stop at 0. A remembered x86_64 section would refuse "mov rax, eax;",
// which begins at 10 + 12 = 22, because that pair of registers is accepted only outside such a
// section.
TEST(AsmHighlight, EveryParseStartsFromTheResetState)
{
    CSpanList list;
    // This parse has to reach the end of its text. If it stopped earlier, the platform word might
    // never be read, and the second parse would prove nothing about its reset.
    ASSERT_EQ(HighlightAsmCode("float a;\r\n__const K;\r\nx86_64;", list), -1);
    // The variable, the constant and the platform word of the last parse are gone.
    EXPECT_EQ(HighlightAsmCode("float a;\r\n__const K;\r\nmov rax, eax;", list), -1);
}

// A text for each operand kind: the first sample of each list is the one tried first.
std::vector<std::string> OperandSamples(AsmOperand operand, bool first)
{
    // The flag tells whether the operand is the first of its form. It keeps two operands of one
    // kind apart: kR32 twice gives eax and ebx. Kinds that ignore it give the same samples in
    // every place.
    switch (operand)
    {
    // This is no sample at all, which differs from an empty one: if such an operand were counted
    // in a form, FormTexts would end without any text for that form.
    case AsmOperand::kNone:
        return {};
    case AsmOperand::kR32:
        return {first ? "eax" : "ebx"};
    case AsmOperand::kR64:
        return {first ? "rax" : "rbx"};
    case AsmOperand::kR3264:
        // The width changes with the place here, not just the register: ecx has 32 bits, rdx has
        // 64.
        return {first ? "ecx" : "rdx"};
    case AsmOperand::kCl:
        return {"cl"};
    case AsmOperand::kXmm:
        return {first ? "xmm1" : "xmm2"};
    case AsmOperand::kStI:
        return {"st(2)"};
    case AsmOperand::kSt0:
        return {"st(0)"};
    case AsmOperand::kMem:
        // The name v is the variable that the last test declares at the head of its texts. The
        // second sample reaches memory through a register, so both ways of writing an address are
        // tried.
        return {"v", "[esi+8]"};
    case AsmOperand::kRm32:
        return {"edi", "v"};
    case AsmOperand::kRm64:
        return {"rsi", "v[eax]"};
    case AsmOperand::kRm3264:
        return {"rdi", "[ebx]"};
    case AsmOperand::kXmmM:
        return {"xmm3", "v"};
    case AsmOperand::kImm32:
        // The table name depends on the section: "add eax, sine;" is accepted in a shared section
        // and refused in an x86-64-only one, while a plain number such as 7 carries no such
        // condition.
        return {"7", "sine"};
    case AsmOperand::kImm64:
        // The first value needs 33 bits and so can't be held in 32, while -3 can. Forms that
        // differ only in the width of their immediate are told apart by the first one.
        return {"0x123456789", "-3"};
    case AsmOperand::kImm8:
        return {"5"};
    case AsmOperand::kPredicate:
        return {"2"};
    case AsmOperand::kLabel:
        return {"done"};
    }
    return {};
}

// Every operand text a form can take, one sample per operand.
std::vector<std::string> FormTexts(const AsmFormShape& shape)
{
    // The list starts with one empty text, not empty. It is the seed that the samples are appended
    // to, and it is also the result for a form without operands, so "ret" is tried as "ret;".
    std::vector<std::string> texts{""};
    for (int index = 0; index < shape.operandCount; ++index)
    {
        // The list grows by one operand per pass. For kRm32 followed by kImm32 it goes from one
        // empty text to " edi" and " v", then to " edi, 7", " edi, sine", " v, 7" and " v, sine".
        std::vector<std::string> longer;
        for (const std::string& text : texts)
            for (const std::string& sample : OperandSamples(shape.operands[index], index == 0))
                longer.push_back(text + (index == 0 ? " " : ", ") + sample);
        texts = longer;
    }
    return texts;
}

TEST(AsmHighlight, AcceptsEveryInstructionFormExactlyWhenTheAssemblerDoes)
{
    // Every mnemonic meets the operands of every form of the table, in each kind of section.
    // The highlighter reads the text as the assembler does for the 32-bit target: x86-64-only
    // sections with the 64-bit operand forms, all others with the 32-bit ones.
    std::set<std::string> operandTexts;
    // Every number from 0 up to kCount is taken as a form. The texts go into a set because forms
    // with equal operand kinds give equal texts, and each text needs only one try per mnemonic and
    // section.
    for (int form = 0; form < int(AsmForm::kCount); ++form)
        for (const std::string& text : FormTexts(GetAsmFormShape(AsmForm(form))))
            operandTexts.insert(text);
    const char* const sections[] = {"x86_32;", "x86_64;", "x86;"};
    // The two counters guard against a run that compares nothing. With an empty table or an empty
    // set of texts the loops would pass without a single expectation.
    int accepted = 0;
    int refused = 0;
    for (const AsmInstruction& instruction : GetAsmInstructions())
        for (const std::string& operands : operandTexts)
            for (const char* section : sections)
            {
                // The declaration comes before the section word, so v is known in each kind of
                // section. It takes 10 characters with its line break. With "x86;" and another
                // break the instruction begins at 16, with the longer "x86_64;" at 19.
                const std::string text = "float v;\r\n" + std::string(section) + "\r\n" +
                                         std::string(instruction.mnemonic) + operands + ";";
                // The starting value is 0, not -1, so an accepted text matches only if the
                // assembler writes -1 itself.
                int assemblerStop = 0;
                // The compiled code is not looked at, but the test owns it. The unique_ptr frees
                // it at the end of each pass, so results don't pile up over the three nested
                // loops.
                std::unique_ptr<CCompiledCode> code(
                    CAsmCompiler::AssembleCode(text.c_str(), 1, &assemblerStop));
                CSpanList list;
                const int32_t highlighterStop = HighlightAsmCode(text.c_str(), list);
                // Comparing offsets asks for more than the same verdict: a refused text must stop
                // both sides at the same place.
                EXPECT_EQ(highlighterStop, assemblerStop) << text;
                ++(highlighterStop < 0 ? accepted : refused);
            }
    // Each form of the table is met by its own operands at least once.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 10000);
}

} // namespace
