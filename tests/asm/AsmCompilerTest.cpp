// The assembler driver: accepted and refused texts, the error line, declarations, labels,
// stages and platform sections.

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "asm/VarArray.h"
#include "asm/VarMemRef.h"
#include "asm/VarScalar.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Stands in for the encoders: keeps each instruction's operands and marks its place in the
// code with one byte, so tests see which instructions were assembled where.
std::vector<CAsmOperands> s_encoded;
// Takes a copy of the operands, so later instructions cannot change what a test looks at. Tests
// that check real machine code use Assemble, which leaves this function out.
void RecordOperands(CAsmCompiler& assembler)
{
    s_encoded.push_back(assembler.GetOperands());
    assembler.EmitByte(0x90);
}

// Gives each test an empty operand list and a log of its own. Tests choose between Record, which
// shows what was parsed, and Assemble, which shows the bytes the real encoders produce.
class AsmCompilerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_encoded.clear();
        m_previousSink =
            platform::SetLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        // The sink's lambda captures this fixture, so the previous sink has to be back before the
        // fixture is destroyed.
        platform::SetLogSink(m_previousSink);
        CAsmCompiler::SetEncoderOverrideForTest(nullptr);
    }

    // Assembles with every instruction recorded instead of encoded.
    std::unique_ptr<CCompiledCode> Record(const std::string& text, int target = 1)
    {
        // The override is static and so applies to every assembly, not to one object. It is set
        // just around this call, so an Assemble later in the same test gets the real encoders
        // again.
        CAsmCompiler::SetEncoderOverrideForTest(RecordOperands);
        std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), target));
        CAsmCompiler::SetEncoderOverrideForTest(nullptr);
        return code;
    }
    std::unique_ptr<CCompiledCode> Assemble(const std::string& text, int target = 1)
    {
        return std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(text.c_str(), target));
    }
    // Copies the bytes of one slot so that they can be compared as a whole. The argument is the
    // slot index, which differs from the stage number written in the text for stages 1 and 2.
    static std::vector<std::uint8_t> Slot(const CCompiledCode& code, int slot)
    {
        const std::uint8_t* bytes = code.GetStageCode(slot);
        return {bytes, bytes + code.GetStageSize(slot)};
    }
    // True when nothing at all was kept: no bytes in any of the four slots and no variables or
    // connectors. Refused texts are checked with it, to show that parts accepted before the error
    // are dropped too.
    static bool IsEmpty(const CCompiledCode& code)
    {
        for (int slot = 0; slot < 4; ++slot)
            if (code.GetStageSize(slot) != 0)
                return false;
        return code.m_vars.empty() && code.m_inputs.empty() && code.m_outputs.empty();
    }

    std::vector<std::string> m_log;
    platform::LogSink m_previousSink;
};

struct DriverCase
{
    const char* text;
    // 1 assembles for x86_32 sections, 2 for x86_64 sections.
    int target;
    // Otherwise the text from the start of the refused statement to the end of the input, not just
    // the statement: "x86_64; foo bar baz; x86_32;" expects "foo bar baz; x86_32;".
    const char* errorRest; // null: the text assembles
};

class AsmDriverTexts : public AsmCompilerTest, public testing::WithParamInterface<DriverCase>
{
};

TEST_P(AsmDriverTexts, AssemblesOrReportsTheRestOfTheText)
{
    const DriverCase& c = GetParam();
    auto code = Record(c.text, c.target);
    // A refused text still yields an object, marked by m_hasError; null is not the error signal.
    ASSERT_NE(code, nullptr);
    if (!c.errorRest)
    {
        EXPECT_FALSE(code->m_hasError) << c.text;
        EXPECT_TRUE(m_log.empty()) << c.text << ": " << (m_log.empty() ? "" : m_log[0]);
        return;
    }
    EXPECT_TRUE(code->m_hasError) << c.text;
    EXPECT_TRUE(IsEmpty(*code)) << c.text;
    // Holds for the refused rows assembled with target 2 as well: the result of a failed text
    // reports target 1, whichever was asked for.
    EXPECT_EQ(code->m_target, 1);
    // One line exactly, as assembly stops at the first error.
    ASSERT_EQ(m_log.size(), 1u) << c.text;
    EXPECT_EQ(m_log[0], std::string("ASM Code Error near: ") + c.errorRest);
}

// No real encoder runs for these rows, so a refusal comes from the parser or its operand checks.
// Many rows come in pairs that mark a limit: a scalar refuses two initial values while a
// two-element array takes four; a __const works as an immediate or in an address for target 1 but
// not for target 2; for target 1 decimal 4294967295 is refused while 0xFFFFFFFF passes. The
// compatibility line frees names such as sine and _PI, but only ahead of the code: after an
// instruction it is an error.
const DriverCase kDriverCases[] = {
    {"mov eax,ebx;", 1, nullptr},
    {"mov  eax ,  ebx ;", 1, nullptr},
    {"mov/*c*/eax, ebx;", 1, nullptr},
    {"mov eax, ebx", 1, "mov eax, ebx"},
    {"", 1, nullptr},
    {"// comment only", 1, nullptr},
    {"mov eax, ebx; /* open", 1, "/* open"},
    {"# COMPATIBILITY_3_0_8\nret;", 1, nullptr},
    {"mov eax, ebx; #COMPATIBILITY_3_0_8", 1, "#COMPATIBILITY_3_0_8"},
    {"fld1;", 1, nullptr},
    {"fld;", 1, "fld;"},
    {"fld st(1); fld st (1); fld st( 1 );", 1, nullptr},
    {"fld st(8);", 1, "fld st(8);"},
    {"float x; float x;", 1, "float x;"},
    {"streamin a; float a;", 1, "float a;"},
    {"__const K; float K;", 1, "float K;"},
    {"streamin eax;", 1, "streamin eax;"},
    {"streamin st; float cl;", 1, nullptr},
    {"streamin sine;", 1, "streamin sine;"},
    {"float _PI;", 1, "float _PI;"},
    {"float _CHANNEL_GATE_OFFSET;", 1, "float _CHANNEL_GATE_OFFSET;"},
    {"#COMPATIBILITY_3_0_8\nstreamin sine; float _PI;", 1, nullptr},
    {"float x = {1, 2};", 1, "float x = {1, 2};"},
    {"float x[2] = {1, 2, 3, 4};", 1, nullptr},
    {"float x[0];", 1, "float x[0];"},
    {"memin m;", 1, "memin m;"},
    {"memin m[4];", 1, nullptr},
    {"__const c = 5;", 1, "__const c = 5;"},
    {"int i[2] = rand();", 1, nullptr},
    {"bool b[2] = rand(0, 1);", 1, "bool b[2] = rand(0, 1);"},
    {"x86_64; mov rax, rbx; x86_32; mov eax, ebx;", 1, nullptr},
    {"x86_64; foo bar baz; x86_32;", 1, "foo bar baz; x86_32;"},
    {"__const K; add eax, K; push K; mov eax, [eax+K];", 1, nullptr},
    {"__const K; add eax, K;", 2, "add eax, K;"},
    {"__const K; push K;", 2, "push K;"},
    {"__const K; mov eax, [eax+K];", 2, "mov eax, [eax+K];"},
    {"mov eax, [rsp+8];", 1, "mov eax, [rsp+8];"},
    {"mov eax, [rsp+8];", 2, "mov eax, [rsp+8];"},
    {"mov eax, [esp+8];", 2, nullptr},
    {"mov rax, 5000000000;", 2, nullptr},
    {"mov eax, 4294967295;", 1, "mov eax, 4294967295;"},
    {"mov eax, 0xFFFFFFFF; mov eax, -2147483648;", 1, nullptr},
    {"cmppd xmm0, xmm1, 8;", 1, "cmppd xmm0, xmm1, 8;"},
    {"shufps xmm0, xmm1, 256;", 1, "shufps xmm0, xmm1, 256;"},
    {"shufps xmm0, xmm1, 0x1b;", 1, nullptr},
    {"movaps xmm0, xmm10;", 1, "movaps xmm0, xmm10;"},
    {"movaps xmm0, xmm8;", 1, nullptr},
    {"loop: jmp loop;", 1, nullptr},
    {"jmp loop; loop: ret;", 1, nullptr},
    {"mov: ret;", 1, nullptr},
    {"eax: ret;", 1, "eax: ret;"},
    {"ret;\nret;\nmov eax;", 1, "mov eax;"},
};

INSTANTIATE_TEST_SUITE_P(Texts, AsmDriverTexts, testing::ValuesIn(kDriverCases));

// Stage 2 shares slot 1 with code that names no stage, and is appended to it: the opening ret and
// the last one make the two 0xC3 bytes there. Stages 0 and 3 keep their own numbers.
TEST_F(AsmCompilerTest, CodeWithoutStageGoesToSlotOneAndStageOneToSlotTwo)
{
    auto code = Assemble("ret; stage 1; ret; ret; stage 0; ret; stage 3; ret; stage 2; ret;");
    ASSERT_FALSE(code->m_hasError);
    EXPECT_EQ(Slot(*code, 1), (std::vector<std::uint8_t>{0xC3, 0xC3}));
    EXPECT_EQ(Slot(*code, 2), (std::vector<std::uint8_t>{0xC3, 0xC3}));
    EXPECT_EQ(Slot(*code, 0), (std::vector<std::uint8_t>{0xC3}));
    EXPECT_EQ(Slot(*code, 3), (std::vector<std::uint8_t>{0xC3}));
}

// With target 1 the x86_64 part is still parsed, so x exists afterwards. Its "stage 0" has no
// lasting effect either: the ret after x86_32 lands in slot 1, the default, and slot 0 stays
// empty.
TEST_F(AsmCompilerTest, SectionThatDoesNotApplyDeclaresButEmitsNothing)
{
    auto code = Assemble("x86_64; float x; ret; stage 0; skipped: ret; x86_32; ret;", 1);
    ASSERT_FALSE(code->m_hasError);
    ASSERT_EQ(code->m_vars.size(), 1u);
    EXPECT_EQ(code->m_vars[0]->GetName(), "x");
    EXPECT_EQ(Slot(*code, 1), std::vector<std::uint8_t>{0xC3});
    EXPECT_EQ(code->GetStageSize(0), 0u);
}

// "x86" ends the selection and applies to both targets, so its ret appears in both results. For
// target 2 the label a sits directly behind the five-byte jump, hence the distance 0.
TEST_F(AsmCompilerTest, SectionsSelectByTarget)
{
    const char* text = "x86_32; ret; x86_64; jmp a; a: x86; ret;";
    auto code32 = Assemble(text, 1);
    auto code64 = Assemble(text, 2);
    EXPECT_EQ(Slot(*code32, 1), (std::vector<std::uint8_t>{0xC3, 0xC3}));
    EXPECT_EQ(Slot(*code64, 1), (std::vector<std::uint8_t>{0xE9, 0, 0, 0, 0, 0xC3}));
    EXPECT_EQ(code64->m_target, 2);
}

struct DisplacementCase
{
    const char* text;
    // Expected offset in bytes, after any scaling by the element size.
    std::int32_t displacement;
};

class AsmDisplacement : public AsmCompilerTest, public testing::WithParamInterface<DisplacementCase>
{
};

TEST_P(AsmDisplacement, CountsElementsOfTheNamedVariable)
{
    auto code = Record(GetParam().text);
    ASSERT_FALSE(code->m_hasError) << GetParam().text;
    ASSERT_FALSE(s_encoded.empty());
    // The last recorded instruction is the one under test, also in the row where a declaration
    // follows it.
    EXPECT_EQ(s_encoded.back().m_mem.m_displacement, GetParam().displacement) << GetParam().text;
}

// A constant index is multiplied by the element size: 8 for double and memrefin, 4 for float and
// int, so m[2] gives 16. The word "byte" turns the scaling off, and an address without a variable
// is in bytes already. The size is settled when the instruction is read: d[1] ahead of "double d"
// counts as 4, not 8. In d[eax*4+1] just the 1 is scaled. 0xFFFFFFF0 wraps to the signed 32-bit
// value -16, and true counts as 0 here, unlike in an immediate.
const DisplacementCase kDisplacementCases[] = {
    {"double d; mov eax, d[1];", 8},
    {"float d; mov eax, d[1];", 4},
    {"int d; mov eax, d[-2];", -8},
    {"double d; mov eax, d[8 byte];", 8},
    {"float d; mov eax, d[8 byte];", 8},
    {"mov eax, d[1]; double d;", 4},
    {"mov eax, _PI[1];", 4},
    {"memrefin m; mov eax, m[2];", 16},
    {"double d; mov eax, d[eax*4+1];", 8},
    {"mov eax, [eax+8];", 8},
    {"mov eax, [eax+8 byte];", 8},
    {"mov eax, [0x10];", 16},
    {"mov eax, [0xFFFFFFF0];", -16},
    {"mov eax, [true];", 0},
    {"mov eax, [true byte];", 0},
    {"float d; mov eax, d[true];", 0},
    {"double d; mov eax, d[true byte];", 0},
    {"mov eax, [eax+true];", 0},
};

INSTANTIATE_TEST_SUITE_P(Operands, AsmDisplacement, testing::ValuesIn(kDisplacementCases));

// The scaled register becomes the index and the other one the base, whatever their order: ebx*2
// gives index 3 and ebp base 5. The scale is kept as the character '2', not the number. K goes to
// m_symbol because it is a __const; m_name is for variables. 0xFF marks a register operand that is
// not there.
TEST_F(AsmCompilerTest, MemoryOperandRecordsBaseIndexScaleAndSymbol)
{
    auto code = Record("__const K; mov eax, [K+ebx*2+ebp-8];");
    ASSERT_FALSE(code->m_hasError);
    const CAsmMemOperand& mem = s_encoded.back().m_mem;
    EXPECT_EQ(mem.m_base, 5);
    EXPECT_EQ(mem.m_index, 3);
    EXPECT_EQ(mem.m_scale, '2');
    EXPECT_EQ(mem.m_displacement, -8);
    EXPECT_EQ(mem.m_symbol, "K");
    EXPECT_EQ(mem.m_name, "");
    EXPECT_EQ(s_encoded.back().m_reg1, 0);
    EXPECT_EQ(s_encoded.back().m_reg2, 0xFF);
}

// true is -1, all bits set. 0xFFFFFFFF stays 4294967295 and is not sign-extended to -1, whereas
// sixteen F digits fill the 64-bit value and do read as -1.
TEST_F(AsmCompilerTest, ImmediatesKeepTheirValue)
{
    auto code = Record("mov eax, true; mov eax, false; mov eax, 0xFFFFFFFF; mov eax, -5;"
                       "x86_64; mov rax, 5000000000; mov rax, 0xFFFFFFFFFFFFFFFF;",
                       2);
    ASSERT_FALSE(code->m_hasError);
    ASSERT_EQ(s_encoded.size(), 6u);
    EXPECT_EQ(s_encoded[0].m_imm, -1);
    EXPECT_EQ(s_encoded[1].m_imm, 0);
    EXPECT_EQ(s_encoded[2].m_imm, 0xFFFFFFFF);
    EXPECT_EQ(s_encoded[3].m_imm, -5);
    EXPECT_EQ(s_encoded[4].m_imm, 5000000000);
    EXPECT_EQ(s_encoded[5].m_imm, -1);
}

// Each instruction sets fields that the next one must not inherit: K from the mov is gone at fld,
// index 3 from fld is 0xFF again at shl, and cl as second register is 0xFF again at cvtsi2ss. The
// undeclared x is recorded by name and its index counts 4 bytes per element, so x[2] gives 8.
TEST_F(AsmCompilerTest, OperandRecordStartsAfreshForEveryInstruction)
{
    auto code = Record("__const K; mov eax, K+4; fld st(3); shl ebx, cl; cvtsi2ss xmm5, x[2];");
    ASSERT_FALSE(code->m_hasError);
    ASSERT_EQ(s_encoded.size(), 4u);
    EXPECT_EQ(s_encoded[0].m_immSymbol, "K");
    EXPECT_EQ(s_encoded[0].m_imm, 4);
    EXPECT_EQ(s_encoded[1].m_fpuIndex, 3);
    EXPECT_EQ(s_encoded[1].m_immSymbol, "");
    EXPECT_EQ(s_encoded[2].m_reg1, 3);
    EXPECT_EQ(s_encoded[2].m_reg2, 1);
    EXPECT_EQ(s_encoded[2].m_fpuIndex, 0xFF);
    EXPECT_EQ(s_encoded[3].m_reg1, 5);
    EXPECT_EQ(s_encoded[3].m_reg2, 0xFF);
    EXPECT_EQ(s_encoded[3].m_mem.m_name, "x");
    EXPECT_EQ(s_encoded[3].m_mem.m_displacement, 8);
}

// Inputs are numbered from 0 among the inputs alone, while m_vars holds inputs and outputs
// together in declaration order. The output p therefore shifts the variables but not the input
// numbers: m is variable 4 and input 3, and w is variable 8 and input 7.
TEST_F(AsmCompilerTest, ConnectorDeclarationsMakeVariablesAndConnectors)
{
    auto code = Assemble("streamin a, b; polyintout p; streamdoublein d; memrefin m;"
                         "floatarrayin f[4]; memarrayrefin r; intarrayin i[2]; memin w[8];");
    ASSERT_FALSE(code->m_hasError);
    std::vector<std::pair<std::string, int>> inputs, outputs;
    for (const CodeConnector& c : code->m_inputs)
        inputs.emplace_back(c.name, c.type);
    for (const CodeConnector& c : code->m_outputs)
        outputs.emplace_back(c.name, c.type);
    // Order, name and type are compared in one go. memin and memrefin share type 35 although they
    // make different variables, a float array and a memory reference.
    EXPECT_EQ(inputs, (std::vector<std::pair<std::string, int>>{{"a", 39},
                                                                {"b", 39},
                                                                {"d", 45},
                                                                {"m", 35},
                                                                {"f", 23},
                                                                {"r", 36},
                                                                {"i", 24},
                                                                {"w", 35}}));
    EXPECT_EQ(outputs, (std::vector<std::pair<std::string, int>>{{"p", 5}}));
    ASSERT_EQ(code->m_vars.size(), 9u);
    EXPECT_NE(dynamic_cast<CVarFloat*>(code->m_vars[0]), nullptr);
    EXPECT_NE(dynamic_cast<CVarFloat*>(code->m_vars[1]), nullptr);
    // p is declared with polyintout, yet its variable is a CVarFloat.
    EXPECT_NE(dynamic_cast<CVarFloat*>(code->m_vars[2]), nullptr);
    EXPECT_NE(dynamic_cast<CVarDouble*>(code->m_vars[3]), nullptr);
    auto* memRef = dynamic_cast<CVarMemRef*>(code->m_vars[4]);
    ASSERT_NE(memRef, nullptr);
    EXPECT_EQ(memRef->m_sourceInput, 3);
    auto* floats = dynamic_cast<CVarFloatArray*>(code->m_vars[5]);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(floats->m_count, 4);
    // An array input is marked as filled from its connector, whose number is in m_sourceInput, and
    // not from an initialiser.
    EXPECT_EQ(floats->m_init, kArrayInitSource);
    EXPECT_EQ(floats->m_sourceInput, 4);
    auto* memArray = dynamic_cast<CVarMemArrayRef*>(code->m_vars[6]);
    ASSERT_NE(memArray, nullptr);
    EXPECT_EQ(memArray->m_sourceInput, 5);
    auto* ints = dynamic_cast<CVarIntArray*>(code->m_vars[7]);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->m_sourceInput, 6);
    auto* mem = dynamic_cast<CVarFloatArray*>(code->m_vars[8]);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->m_count, 8);
    EXPECT_EQ(mem->m_sourceInput, 7);
}

// With no output in between, the input number and the variable index are the same, 2.
TEST_F(AsmCompilerTest, MemRefAfterTwoInputsRecordsInputIndexTwo)
{
    auto code = Assemble("streamin a, b; memrefin m;");
    ASSERT_EQ(code->m_vars.size(), 3u);
    auto* memRef = dynamic_cast<CVarMemRef*>(code->m_vars[2]);
    ASSERT_NE(memRef, nullptr);
    EXPECT_EQ(memRef->m_sourceInput, 2);
}

// A single value is repeated in all four lanes; four values fill them in order. A hexadecimal
// literal for a double is taken as its bit pattern, so 0x3ff0000000000000 is 1.0. A bool is stored
// as an int variable in which any non-zero value becomes -1, so 5 turns into -1. Without an
// initialiser the lanes are zero.
TEST_F(AsmCompilerTest, ScalarInitialisersFillTheLanes)
{
    auto code = Assemble("float f = 1.5; double d = {1, 2, 3, 0x3ff0000000000000};"
                         "int i = {1, -2, 0x10, true}; bool b = {1, 0, 5, 0}; float z;");
    ASSERT_FALSE(code->m_hasError);
    ASSERT_EQ(code->m_vars.size(), 5u);
    auto* f = dynamic_cast<CVarFloat*>(code->m_vars[0]);
    auto* d = dynamic_cast<CVarDouble*>(code->m_vars[1]);
    auto* i = dynamic_cast<CVarInt*>(code->m_vars[2]);
    auto* b = dynamic_cast<CVarInt*>(code->m_vars[3]);
    auto* z = dynamic_cast<CVarFloat*>(code->m_vars[4]);
    // Checks every cast before the pointers are used; a variable of another type would have given
    // null.
    ASSERT_TRUE(f && d && i && b && z);
    EXPECT_EQ(std::vector<float>(f->m_lanes, f->m_lanes + 4),
              (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(std::vector<double>(d->m_lanes, d->m_lanes + 4), (std::vector<double>{1, 2, 3, 1.0}));
    EXPECT_EQ(std::vector<int>(i->m_lanes, i->m_lanes + 4), (std::vector<int>{1, -2, 16, -1}));
    EXPECT_EQ(std::vector<int>(b->m_lanes, b->m_lanes + 4), (std::vector<int>{-1, 0, -1, 0}));
    EXPECT_EQ(std::vector<float>(z->m_lanes, z->m_lanes + 4), (std::vector<float>{0, 0, 0, 0}));
}

// m_init tells how an array is filled: 0 without an initialiser, 1 from the four lanes, 2 at
// random. The range is 0 to 1 unless given, and one argument sets the upper end only, so rand(5)
// is 0 to 5. Four lanes are kept whatever the element count: e has two elements and still holds 1,
// 2, 3, 4.
TEST_F(AsmCompilerTest, ArrayInitialisersAndRandomRanges)
{
    auto code = Assemble("float a[8] = rand(-1, 1); float b[8]; float c[2] = rand(5);"
                         "int d[3] = rand(); double e[2] = {1, 2, 3, 4}; bool f[2] = 3;");
    ASSERT_FALSE(code->m_hasError);
    ASSERT_EQ(code->m_vars.size(), 6u);
    auto* a = dynamic_cast<CVarFloatArray*>(code->m_vars[0]);
    auto* b = dynamic_cast<CVarFloatArray*>(code->m_vars[1]);
    auto* c = dynamic_cast<CVarFloatArray*>(code->m_vars[2]);
    auto* d = dynamic_cast<CVarIntArray*>(code->m_vars[3]);
    auto* e = dynamic_cast<CVarDoubleArray*>(code->m_vars[4]);
    auto* f = dynamic_cast<CVarIntArray*>(code->m_vars[5]);
    ASSERT_TRUE(a && b && c && d && e && f);
    EXPECT_EQ(a->m_count, 8);
    EXPECT_EQ(a->m_init, 2);
    EXPECT_EQ(a->m_randMin, -1.0f);
    EXPECT_EQ(a->m_randMax, 1.0f);
    EXPECT_EQ(b->m_init, 0);
    EXPECT_EQ(b->m_randMin, 0.0f);
    EXPECT_EQ(b->m_randMax, 1.0f);
    EXPECT_EQ(c->m_randMin, 0.0f);
    EXPECT_EQ(c->m_randMax, 5.0f);
    EXPECT_EQ(d->m_init, 2);
    EXPECT_EQ(d->m_randMin, 0);
    EXPECT_EQ(d->m_randMax, 1);
    EXPECT_EQ(e->m_init, 1);
    EXPECT_EQ(std::vector<double>(e->m_initLanes, e->m_initLanes + 4),
              (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(f->m_init, 1);
    EXPECT_EQ(std::vector<int>(f->m_initLanes, f->m_initLanes + 4),
              (std::vector<int>{-1, -1, -1, -1}));
}

// Distances count from the end of the jump. It takes bytes 0 to 4 and four one-byte rets follow,
// so a is at 9 and the distance is 9 - 5 = 4, stored lowest byte first.
TEST_F(AsmCompilerTest, JumpToLaterLabelGetsPositiveDistance)
{
    auto code = Assemble("jmp a; ret; ret; ret; ret; a: ret;");
    ASSERT_FALSE(code->m_hasError);
    EXPECT_EQ(Slot(*code, 1),
              (std::vector<std::uint8_t>{0xE9, 4, 0, 0, 0, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3}));
}

// top is at 0. The six-byte je starts at 1 and ends at 7, giving -7 (0xF9 and three 0xFF); the
// five-byte call ends at 12, giving -12 (0xF4 and three 0xFF).
TEST_F(AsmCompilerTest, JumpBackwardsAndConditionalJumps)
{
    auto code = Assemble("top: ret; je top; call top;");
    ASSERT_FALSE(code->m_hasError);
    EXPECT_EQ(Slot(*code, 1), (std::vector<std::uint8_t>{0xC3, 0x0F, 0x84, 0xF9, 0xFF, 0xFF, 0xFF,
                                                         0xE8, 0xF4, 0xFF, 0xFF, 0xFF}));
}

// The first a is at 5, right behind the jump, and the second at 6. Distance 0 shows that the first
// one counts; the second would give 1.
TEST_F(AsmCompilerTest, SecondDefinitionOfALabelIsIgnored)
{
    auto code = Assemble("jmp a; a: ret; a: ret;");
    ASSERT_FALSE(code->m_hasError);
    EXPECT_EQ(Slot(*code, 1), (std::vector<std::uint8_t>{0xE9, 0, 0, 0, 0, 0xC3, 0xC3}));
}

TEST_F(AsmCompilerTest, LabelsAreReachedOnlyFromTheirOwnStage)
{
    // The jump cannot be completed: the result is empty and says it failed.
    auto code = Assemble("stage 1; a: ret; stage 2; jmp a;");
    EXPECT_TRUE(code->m_hasError);
    // The ret of stage 1 was valid by itself but is dropped as well.
    EXPECT_TRUE(IsEmpty(*code));
    auto undefined = Assemble("jmp nowhere;");
    EXPECT_TRUE(undefined->m_hasError);
    EXPECT_TRUE(IsEmpty(*undefined));
}

// The error comes while a finished stage and a jump still waiting for its label exist; neither may
// survive. The single log line shows that the open jump is not reported on top of the syntax
// error.
TEST_F(AsmCompilerTest, SyntaxErrorInLastLineLeavesNoCodeAtAll)
{
    auto code = Assemble("stage 0; ret;\nstage 2; jmp later; ret;\nbad line;\nlater: ret;");
    EXPECT_TRUE(code->m_hasError);
    EXPECT_TRUE(IsEmpty(*code));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0], "ASM Code Error near: bad line;\nlater: ret;");
}

// The first text leaves four things that would spoil the next ones: x and K would make the new
// declarations duplicates, the x86_64 section would suppress the ret for target 1, and the
// compatibility line would let the third text declare sine.
TEST_F(AsmCompilerTest, NothingCarriesOverToTheNextText)
{
    auto first = Assemble("#COMPATIBILITY_3_0_8\n__const K; float x; x86_64; float sine;");
    ASSERT_FALSE(first->m_hasError);
    auto second = Assemble("float x; float K; ret;");
    EXPECT_FALSE(second->m_hasError);
    EXPECT_EQ(Slot(*second, 1), std::vector<std::uint8_t>{0xC3});
    auto third = Assemble("float sine;");
    EXPECT_TRUE(third->m_hasError);
}

} // namespace
