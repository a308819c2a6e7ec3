// The language as the grammar accepts it, with actions that only record what they saw.

#include "asm/AsmBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Stands in for the real action handler of CAsmBase. The action methods turn each call into text
// in the order the grammar makes it, while Is64BitOperands and SectionApplies are questions whose
// answers steer the parse. Nothing is ever removed from the lists, so calls made during an attempt
// that fails later stay recorded.
struct RecordingActions
{
    // Both predicates below read this, so it has to be set before matching starts; Match does so
    // right after construction.
    int target = CAsmMem::kX86_32;
    std::vector<std::string> events;
    // Kept apart from events, so a test can compare the chosen instruction forms without listing
    // the operand actions around them.
    std::vector<std::string> instructions;

    // The text is the half-open range from first up to last, joined to the action name with a
    // colon: an OnScale call on the "2" of "ebx*2" becomes "OnScale:2".
    void Record(const char* what, const char* first, const char* last)
    {
        events.push_back(std::string(what) + ":" + std::string(first, last));
    }

// Stringizing the name keeps the recorded prefix identical to the method name, so renaming an
// action also changes the strings that the tests below expect.
#define RECORD(name)                                                                               \
    void name(const char* first, const char* last)                                                 \
    {                                                                                              \
        Record(#name, first, last);                                                                \
    }
    RECORD(OnFirstRegister)
    RECORD(OnSecondRegister)
    RECORD(OnImmediate)
    RECORD(OnImmediateSymbol)
    RECORD(OnMemVariable)
    RECORD(OnBaseRegister)
    RECORD(OnIndexRegister)
    RECORD(OnScale)
    RECORD(OnDisplacement)
    RECORD(OnByteMark)
    RECORD(OnMemSymbol)
    RECORD(OnLabelTarget)
    RECORD(OnLabelName)
    RECORD(OnLabelDefinition)
    RECORD(OnStage)
    RECORD(OnDeclKeyword)
    RECORD(OnDeclName)
    RECORD(OnArraySize)
    RECORD(OnSingleValue)
    RECORD(OnLaneValue0)
    RECORD(OnLaneValue1)
    RECORD(OnLaneValue2)
    RECORD(OnLaneValue3)
    RECORD(OnRandomLow)
    RECORD(OnRandomHigh)
    RECORD(OnRandomRange)
    RECORD(OnConnectorInput)
    RECORD(OnConnectorArrayInput)
    RECORD(OnMemRefInput)
    RECORD(OnMemArrayRefInput)
    RECORD(OnConnectorOutput)
    RECORD(OnFloatScalar)
    RECORD(OnFloatArray)
    RECORD(OnDoubleScalar)
    RECORD(OnDoubleArray)
    RECORD(OnIntScalar)
    RECORD(OnIntArray)
    RECORD(OnBoolScalar)
    RECORD(OnBoolArray)
#undef RECORD
    void OnFpuIndex(char c)
    {
        events.push_back(std::string("OnFpuIndex:") + c);
    }
    void OnStageDigit(char c)
    {
        events.push_back(std::string("OnStageDigit:") + c);
    }
    // The two resets leave no trace, which is why tests that compare the whole event list do not
    // have to mention them.
    void OnResetOperands() {}
    void OnResetAddress() {}
    // Writes the mnemonic followed by the shape text of the matched form, for example "imul r32,
    // r/m32". The source range is ignored, so two statements of the same form give equal entries.
    void OnInstruction(const AsmInstruction& instruction, const AsmInstructionForm& form,
                       const char*, const char*)
    {
        instructions.push_back(std::string(instruction.mnemonic) + " " +
                               GetAsmFormShape(form.form).text);
    }
    // A section for kX86_64 alone counts as 64-bit even when the target is 32-bit, so its
    // statements are parsed by 64-bit rules although they do not apply. For other sections the
    // answer is true when the bits shared with the target are exactly kX86_64.
    bool Is64BitOperands(int platform) const
    {
        return platform == CAsmMem::kX86_64 || (target & platform) == CAsmMem::kX86_64;
    }
    // Every bit of the target must be present in the section's platform. With a 32-bit target an
    // x86_64 section fails this test, while a section covering both platforms passes it.
    bool SectionApplies(int platform) const
    {
        return (platform & target) == target;
    }
};

// Names that a text may declare only after the compatibility marker: the table below refuses
// "float _PI;" and accepts the same declaration behind "#COMPATIBILITY_3_0_8".
const std::vector<std::string> kBuiltinNames = {"_PI", "_CHANNEL_GATE_OFFSET"};
// These follow the same rule as the built-in names, as the two "streamin sine;" rows show.
const std::vector<std::string> kWaveTableNames = {"sine",     "dsine",     "cosine",   "dcosine",
                                                  "sawtooth", "dsawtooth", "triangle", "dtriangle"};

// The outcome of one parse, held as copies so that it outlives the grammar and the actions that
// produced it.
struct Matched
{
    bool complete;
    // Everything from the stopping point on, and empty when the whole text matched.
    std::string rest;
    std::vector<std::string> instructions;
    std::vector<std::string> events;
};

// Runs one text through a new grammar and new actions, so no declaration or label carries over
// from one call to the next. The caller gets the lists even when matching stops early, which is
// why most tests check complete before comparing them.
Matched Match(const std::string& text, int target = CAsmMem::kX86_32)
{
    RecordingActions actions;
    actions.target = target;
    // The results are read from actions after matching, so this works because the grammar calls
    // this very object and not a copy of it.
    CAsmBase<RecordingActions> grammar(actions, kBuiltinNames, kWaveTableNames);
    const char* stop = grammar.Match(text.data(), text.data() + text.size());
    // The rest is built from a bare pointer and runs to the terminating null that std::string
    // keeps behind its data. When the match is complete, stop points at that null and the rest is
    // empty.
    return {stop == text.data() + text.size(), stop, actions.instructions, actions.events};
}

// One row of the tables below. Rows are independent, so anything a text relies on, such as a
// declared K, must be declared within that text.
struct LanguageCase
{
    const char* text;
    int target;
    bool accepted;
    const char* rest; // where matching stops for a refused text
};

// Empty because it only ties the row type to the test body; both tables are instantiated on it and
// share the same checks.
class AsmLanguage : public testing::TestWithParam<LanguageCase>
{
};

// Checks the verdict first and then the stopping point. A refused statement is given back whole:
// "float x; float x;" stops at the second "float x;", not at the repeated name inside it.
TEST_P(AsmLanguage, AcceptsOrStopsWhereExpected)
{
    const LanguageCase& c = GetParam();
    Matched matched = Match(c.text, c.target);
    EXPECT_EQ(matched.complete, c.accepted) << c.text << " stopped at: " << matched.rest;
    // Accepted rows carry a null rest, which must not reach the string comparison. The comparison
    // is by content and includes trailing blanks, as in the "lea eax, [ebx]; " row.
    if (!c.accepted && c.rest)
    {
        EXPECT_EQ(matched.rest, c.rest) << c.text;
    }
}

constexpr int k32 = CAsmMem::kX86_32;
constexpr int k64 = CAsmMem::kX86_64;

// Many rows work in pairs that differ in one detail, so change them together. For example
// 4294967295 is refused as a decimal immediate while 0xFFFFFFFF is accepted, "K+4" passes while "K
// + 4" does not, and "add rax, ebx;" passes for the 32-bit target but not for the 64-bit one.
// Acceptance concerns grammar only: undeclared operands and a label defined twice both pass.
const LanguageCase kLanguageCases[] = {
    // Blanks and comments between tokens; ";" ends every statement.
    {"mov eax,ebx;", k32, true, nullptr},
    {"mov  eax ,  ebx ;", k32, true, nullptr},
    {"mov/*c*/eax, ebx;", k32, true, nullptr},
    {"mov eax, ebx", k32, false, "mov eax, ebx"},
    {"", k32, true, nullptr},
    {"// comment only", k32, true, nullptr},
    {"mov eax, ebx; // to the end\r\nret;", k32, true, nullptr},
    {"mov eax, ebx; /* open", k32, false, "/* open"},
    {"ret;;", k32, false, ";"},
    {"MOV eax, ebx;", k32, false, "MOV eax, ebx;"},
    {"mov EAX, ebx;", k32, true, nullptr}, // EAX is a variable name
    // The compatibility marker leads the text or stops it.
    {"# COMPATIBILITY_3_0_8\nret;", k32, true, nullptr},
    {"mov eax, ebx; #COMPATIBILITY_3_0_8", k32, false, "#COMPATIBILITY_3_0_8"},
    // x87 registers and keywords that are prefixes of others.
    {"fld1;", k32, true, nullptr},
    {"fld;", k32, false, "fld;"},
    {"fld st(1);", k32, true, nullptr},
    {"fld st (1);", k32, true, nullptr},
    {"fld st( 1 );", k32, true, nullptr},
    {"fld st(8);", k32, false, "fld st(8);"},
    {"fstp;", k32, false, "fstp;"},
    {"fxch; fadd; faddp;", k32, true, nullptr},
    {"fcomi st(0), st(1);", k32, true, nullptr},
    // Declarations and names.
    {"float x; float x;", k32, false, "float x;"},
    {"streamin a; float a;", k32, false, "float a;"},
    {"__const K; float K;", k32, false, "float K;"},
    {"float a, a;", k32, false, "float a, a;"},
    {"streamin eax;", k32, false, "streamin eax;"},
    {"streamin st;", k32, true, nullptr},
    {"float cl;", k32, true, nullptr},
    {"streamin sine;", k32, false, "streamin sine;"},
    {"#COMPATIBILITY_3_0_8 streamin sine;", k32, true, nullptr},
    {"float _PI;", k32, false, "float _PI;"},
    {"#COMPATIBILITY_3_0_8\nfloat _PI;", k32, true, nullptr},
    {"float x = {1, 2};", k32, false, "float x = {1, 2};"},
    {"float x[2] = {1, 2, 3, 4};", k32, true, nullptr},
    {"float x = 1.5e-3;", k32, true, nullptr},
    {"float x = {.5, 1., -2, 0x3f800000};", k32, true, nullptr},
    {"float x[0];", k32, false, "float x[0];"},
    {"float x[0x10];", k32, true, nullptr},
    {"float x[2147483648];", k32, false, "float x[2147483648];"},
    {"memin m;", k32, false, "memin m;"},
    {"memin m[4];", k32, true, nullptr},
    {"__const c = 5;", k32, false, "__const c = 5;"},
    {"int i[2] = rand();", k32, true, nullptr},
    {"float f[2] = rand(1);", k32, true, nullptr},
    {"double d[2] = rand(1, 2);", k32, true, nullptr},
    {"float f[2] = rand(1,);", k32, false, "float f[2] = rand(1,);"},
    {"bool b[2] = rand(0, 1);", k32, false, "bool b[2] = rand(0, 1);"},
    {"float x = rand(0, 1);", k32, false, "float x = rand(0, 1);"},
    {"bool b = {1, 0, 5, 0};", k32, true, nullptr},
    {"streamin a, b; streamout c; polyintin p; memrefin r; memarrayrefin s;", k32, true, nullptr},
    {"ret; float late;", k32, true, nullptr},
    {"int i = 4294967296;", k32, false, "int i = 4294967296;"},
    // Platform sections: declarations always count, statements only where they apply.
    {"x86_64; mov rax, rbx; x86_32; mov eax, ebx;", k32, true, nullptr},
    {"x86_64; foo bar baz; x86_32;", k32, false, "foo bar baz; x86_32;"},
    {"x86_32_64; ret; x86_64_32; ret; x86; ret;", k32, true, nullptr},
    // Symbols in immediates and addresses only without 64-bit operands.
    {"__const K; add eax, K;", k32, true, nullptr},
    {"__const K; add eax, K;", k64, false, "add eax, K;"},
    {"__const K; push K;", k32, true, nullptr},
    {"__const K; push K;", k64, false, "push K;"},
    {"__const K; mov eax, [eax+K];", k32, true, nullptr},
    {"__const K; mov eax, [eax+K];", k64, false, "mov eax, [eax+K];"},
    {"__const K; mov eax, K+4; mov eax, K-4; mov eax, 4+K; mov eax, 4 + K;", k32, true, nullptr},
    {"__const K; mov eax, K + 4;", k32, false, "mov eax, K + 4;"},
    {"mov eax, [rsp+8];", k32, false, "mov eax, [rsp+8];"},
    {"mov eax, [rsp+8];", k64, false, "mov eax, [rsp+8];"},
    {"mov eax, [esp+8];", k32, true, nullptr},
    // Literals and their ranges.
    {"mov rax, 5000000000;", k64, true, nullptr},
    {"mov eax, 4294967295;", k32, false, "mov eax, 4294967295;"},
    {"mov eax, 0xFFFFFFFF;", k32, true, nullptr},
    {"mov eax, -2147483648;", k32, true, nullptr},
    {"mov eax, 0x1G;", k32, false, "mov eax, 0x1G;"},
    {"mov eax, 0X10;", k32, false, "mov eax, 0X10;"},
    {"mov eax, true; mov eax, false;", k32, true, nullptr},
    {"cmppd xmm0, xmm1, 8;", k32, false, "cmppd xmm0, xmm1, 8;"},
    {"cmppd xmm0, xmm1, 0x7;", k32, true, nullptr},
    {"shufps xmm0, xmm1, 256;", k32, false, "shufps xmm0, xmm1, 256;"},
    {"shufps xmm0, xmm1, 0x1b;", k32, true, nullptr},
    {"movaps xmm0, xmm10;", k32, false, "movaps xmm0, xmm10;"},
    {"movaps xmm0, xmm8;", k32, true, nullptr},
    // Memory operands.
    {"mov eax, [eax + ebx * 4];", k32, true, nullptr},
    {"mov eax, [eax + -8];", k32, false, "mov eax, [eax + -8];"},
    {"mov eax, [eax -8];", k32, true, nullptr},
    {"mov eax, [eax- 8];", k32, false, "mov eax, [eax- 8];"},
    {"mov eax, [8+eax]; mov eax, [ebx*2+eax+8]; mov eax, [eax+ebx*4-8];", k32, true, nullptr},
    {"__const K; mov eax, [K+eax+8]; mov eax, [K];", k32, true, nullptr},
    {"mov eax, [eax]; mov eax, [8]; mov eax, [ebx*4]; mov eax, [4*ebx]; mov eax, [0x8*ebx];", k32,
     true, nullptr},
    {"mov eax, [eax+ebx*2+ecx*4];", k32, false, "mov eax, [eax+ebx*2+ecx*4];"},
    {"mov eax, [eax+ebx+ecx];", k32, false, "mov eax, [eax+ebx+ecx];"},
    {"mov eax, [eax+esp];", k32, false, "mov eax, [eax+esp];"},
    {"mov eax, [8+eax+4];", k32, false, "mov eax, [8+eax+4];"},
    {"mov eax, [eax+8 byte];", k32, true, nullptr},
    {"float x; mov eax, x[eax]; mov eax, x[eax*4]; mov eax, x[4*eax]; mov eax, x[eax+8];", k32,
     true, nullptr},
    {"float x; mov eax, x[eax*4-8]; mov eax, x[8]; mov eax, x[-8]; mov eax, x[+8];", k32, true,
     nullptr},
    {"float x; mov eax, x[8+eax]; mov eax, x[8+eax*4]; mov eax, x[2 byte];", k32, true, nullptr},
    {"float x; mov eax, x[eax + 8];", k32, false, "mov eax, x[eax + 8];"},
    {"float x; mov eax, x[eax +8];", k32, true, nullptr},
    {"float x; mov eax, x[esp];", k32, false, "mov eax, x[esp];"},
    {"mov eax, undeclared;", k32, true, nullptr},
    // Stages and labels.
    {"stage 2; stage0; stage3;", k32, true, nullptr},
    {"stage4;", k32, false, "stage4;"},
    {"loop: jmp loop;", k32, true, nullptr},
    {"jmp loop; loop: ret;", k32, true, nullptr},
    {"mov: ret;", k32, true, nullptr},
    {"eax: ret;", k32, false, "eax: ret;"},
    {"a: b: ret; end:", k32, true, nullptr},
    {"a: a: ret;", k32, true, nullptr},
    // Target-dependent forms.
    {"add rax, 5;", k64, true, nullptr},
    {"add rax, ebx;", k64, false, "add rax, ebx;"},
    {"add rax, ebx;", k32, true, nullptr},
    {"mov cl, x; mov x, cl;", k32, true, nullptr},
    {"shl cl, eax;", k32, false, "shl cl, eax;"},
    {"imul eax, ebx; imul eax, ebx, 4; imul eax; imul eax, 4;", k32, true, nullptr},
    {"movsxd rax, eax; xchg rax, rbx; xchg eax, ebx;", k32, true, nullptr},
    {"lea eax, [ebx]; ", k32, false, "lea eax, [ebx]; "},
};

// GoogleTest names these cases by their index in the table, so a row inserted in the middle
// renumbers all the later ones.
INSTANTIATE_TEST_SUITE_P(Texts, AsmLanguage, testing::ValuesIn(kLanguageCases));

// A displacement after another term has its sign in place of the "+", directly before its
// digits; blanks may stand around a "+" before a register, a scaled index or a hex number.
const LanguageCase kAddressCases[] = {
    {"mov eax, [eax+8];", k32, true, nullptr},
    {"mov eax, [eax +8];", k32, true, nullptr},
    {"mov eax, [eax-8];", k32, true, nullptr},
    {"mov eax, [ eax -8 ];", k32, true, nullptr},
    {"mov eax, [eax + ebx];", k32, true, nullptr},
    {"mov eax, [ 8 + eax ];", k32, true, nullptr},
    {"mov eax, [-8 + eax * 4];", k32, true, nullptr},
    {"mov eax, [ebx+ecx*4+8];", k32, true, nullptr},
    {"mov eax, [ebx + ecx * 4 +8];", k32, true, nullptr},
    {"mov eax, [eax+8+ebx];", k32, true, nullptr},
    {"mov eax, [eax*4-8 + ebx];", k32, true, nullptr},
    {"mov eax, [eax+8 byte];", k32, true, nullptr},
    {"mov eax, [eax+0x10]; mov eax, [eax + 0x10];", k32, true, nullptr},
    {"mov eax, [rax+8]; mov eax, [rbx+rcx*8-16];", k64, true, nullptr},
    {"float x; mov eax, x[eax+8]; mov eax, x[8 + eax];", k32, true, nullptr},
    {"mov eax, [eax+ 8];", k32, false, "mov eax, [eax+ 8];"},
    {"mov eax, [eax + 8];", k32, false, "mov eax, [eax + 8];"},
    {"mov eax, [ebx+ecx*4+ 8];", k32, false, "mov eax, [ebx+ecx*4+ 8];"},
    {"mov eax, [ebx+ecx*4 + 8];", k32, false, "mov eax, [ebx+ecx*4 + 8];"},
    {"mov eax, [eax*4 + 8];", k32, false, "mov eax, [eax*4 + 8];"},
    {"mov eax, [eax + 8 + ebx];", k32, false, "mov eax, [eax + 8 + ebx];"},
    {"mov eax, [eax+ 8 byte];", k32, false, "mov eax, [eax+ 8 byte];"},
    {"mov eax, [eax+/* c */8];", k32, false, "mov eax, [eax+/* c */8];"},
    {"mov eax, [rax + 8];", k64, false, "mov eax, [rax + 8];"},
    {"float x; mov eax, x[eax+ 8];", k32, false, "mov eax, x[eax+ 8];"},
};

// The prefix must differ from "Texts" because both suites instantiate the same fixture.
INSTANTIATE_TEST_SUITE_P(Addresses, AsmLanguage, testing::ValuesIn(kAddressCases));

// Both statements begin with the same two registers, so the form can only be settled by whether a
// third operand follows.
TEST(AsmGrammar, ImulWithTwoRegistersTakesTheRegisterForm)
{
    Matched m = Match("imul eax, ebx; imul eax, ebx, 4;");
    ASSERT_TRUE(m.complete);
    // The extra parentheses keep the macro from splitting the braced list at its commas; lists
    // with one element do without them.
    EXPECT_EQ(m.instructions,
              (std::vector<std::string>{"imul r32, r/m32", "imul r32, r/m32, imm32"}));
}

// The same text can be valid for both targets and still give different forms, which the
// accept-or-refuse tables cannot show.
TEST(AsmGrammar, FormsDependOnTheTarget)
{
    EXPECT_EQ(Match("add rax, 5;", k64).instructions,
              std::vector<std::string>{"add r64 or m, imm32"});
    EXPECT_EQ(Match("add rax, 5;", k32).instructions,
              std::vector<std::string>{"add r32/64 or m, imm32"});
    // 5000000000 is above 4294967295, the largest value 32 bits can hold, so the 64-bit immediate
    // form is the one that fits.
    EXPECT_EQ(Match("mov rax, 5000000000;", k64).instructions,
              std::vector<std::string>{"mov r64, imm64"});
    // The undeclared x is accepted as the r/m32 operand on either side, so the two moves differ
    // only in direction.
    EXPECT_EQ(Match("mov cl, x; mov x, cl;").instructions,
              (std::vector<std::string>{"mov cl, r/m32", "mov r/m32, cl"}));
}

// The meaning of the name depends on the declarations matched before it. Undeclared, x is a jump
// target even though no such label is defined; once declared as a float, it is a memory operand.
TEST(AsmGrammar, JumpToDeclaredVariableIsIndirect)
{
    EXPECT_EQ(Match("jmp x;").instructions, std::vector<std::string>{"jmp label"});
    EXPECT_EQ(Match("float x; jmp x;").instructions, std::vector<std::string>{"jmp r/m32"});
}

// The x86_64 statement must still parse, or the match would stop there, but it may not leave
// anything behind.
TEST(AsmGrammar, SuppressedSectionRunsNoActions)
{
    Matched m = Match("x86_64; mov rax, rbx; x86_32; mov eax, ebx;", k32);
    ASSERT_TRUE(m.complete);
    EXPECT_EQ(m.instructions, std::vector<std::string>{"mov r32/64, r32/64 or m"});
    // The instruction list would not reveal a stray operand action, so each event is searched for
    // the register that occurs only in the suppressed section.
    for (const std::string& event : m.events)
        EXPECT_EQ(event.find("rax"), std::string::npos) << event;
}

// Looking for the event is what proves the declaration: "mov eax, x;" would match even if x were
// unknown, so a complete match alone says nothing about it.
TEST(AsmGrammar, SuppressedSectionStillDeclares)
{
    Matched m = Match("x86_64; float x; x86_32; mov eax, x;", k32);
    ASSERT_TRUE(m.complete);
    EXPECT_NE(std::find(m.events.begin(), m.events.end(), "OnFloatScalar:x"), m.events.end());
}

// A register followed by a scale becomes the index and one without becomes the base, whatever
// their order: here ebx*2 comes first and eax is still the base. The 32-bit default target
// matters, since an address with K is refused for the 64-bit one.
TEST(AsmGrammar, MemoryTermsReachTheirActions)
{
    Matched m = Match("__const K; mov eax, [K+ebx*2+eax-8];");
    ASSERT_TRUE(m.complete);
    std::vector<std::string> memory;
    // A find result of 0 from rfind with start position 0 means that the event begins with the
    // prefix. This drops the events of the declaration and of the destination register.
    for (const std::string& e : m.events)
        if (e.rfind("OnMemSymbol", 0) == 0 || e.rfind("OnIndex", 0) == 0 ||
            e.rfind("OnScale", 0) == 0 || e.rfind("OnBase", 0) == 0 ||
            e.rfind("OnDisplacement", 0) == 0)
            memory.push_back(e);
    // The actions arrive in the order of the terms in the text, and the displacement keeps its
    // sign.
    EXPECT_EQ(memory, (std::vector<std::string>{"OnMemSymbol:K", "OnIndexRegister:ebx", "OnScale:2",
                                                "OnBaseRegister:eax", "OnDisplacement:-8"}));
}

// Compares the complete list, so an additional recorded action would fail it as well. Parts are
// reported before the whole they belong to: both limits, then the rand call, then the declarator,
// whose text leaves out the keyword and the semicolon.
TEST(AsmGrammar, DeclarationActionsSeeKeywordNameAndValues)
{
    Matched m = Match("float f[8] = rand(-1, 1);");
    ASSERT_TRUE(m.complete);
    EXPECT_EQ(m.events, (std::vector<std::string>{"OnDeclKeyword:float", "OnDeclName:f",
                                                  "OnArraySize:8", "OnRandomLow:-1",
                                                  "OnRandomHigh:1", "OnRandomRange:rand(-1, 1)",
                                                  "OnFloatArray:f[8] = rand(-1, 1)"}));
}

// The digit comes first as a single character, so a handler already has the number when OnStage
// arrives with the full statement, semicolon included.
TEST(AsmGrammar, StageMarkerGivesDigitThenText)
{
    Matched m = Match("stage 1;");
    ASSERT_TRUE(m.complete);
    EXPECT_EQ(m.events, (std::vector<std::string>{"OnStageDigit:1", "OnStage:stage 1;"}));
}

// After the instruction rule fails for lack of a second operand, the same line is tried as a
// label. Its name is reported before the missing colon ends that attempt, so OnLabelName does not
// mean that a label was defined; OnLabelDefinition is a separate action.
TEST(AsmGrammar, FailedInstructionLineReachesTheLabelRule)
{
    Matched m = Match("mov eax;");
    EXPECT_FALSE(m.complete);
    EXPECT_EQ(m.events.back(), "OnLabelName:mov");
}

// 0x123456789 has nine digits and needs more than 32 bits, whereas the eight digits of 0xFFFFFFFF
// in the language table still fit a 32-bit operand.
TEST(AsmGrammar, HexImmediateOfMoreThanEightDigitsIsSixtyFourBit)
{
    Matched m = Match("mov rax, 0x123456789;", k64);
    ASSERT_TRUE(m.complete);
    EXPECT_EQ(m.instructions, std::vector<std::string>{"mov r64, imm64"});
}

} // namespace
