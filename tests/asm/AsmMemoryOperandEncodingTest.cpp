// Memory operands, references to variables, symbols and labels, and the encoding table's
// own reading of its texts.

#include "asm/AsmCompiler.h"
#include "asm/AsmEncoders.h"
#include "asm/AsmInstructionTable.h"
#include "asm/CompiledCode.h"

#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

std::unique_ptr<CCompiledCode> Assemble(const std::string& text, int target)
{
    return std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(text.c_str(), target));
}

std::string Bytes(const CCompiledCode& code, int slot = 1)
{
    std::string text;
    const std::uint8_t* bytes = code.GetStageCode(slot);
    for (std::uint32_t i = 0; i < code.GetStageSize(slot); ++i)
    {
        if (i != 0)
            text += ' ';
        text += platform::Format("%02X", bytes[i]);
    }
    return text;
}

std::uint32_t Dword(const CCompiledCode& code, int offset)
{
    std::uint32_t value;
    std::memcpy(&value, code.GetStageCode(1) + offset, 4);
    return value;
}

std::uint64_t Qword(const CCompiledCode& code, int offset)
{
    std::uint64_t value;
    std::memcpy(&value, code.GetStageCode(1) + offset, 8);
    return value;
}

struct MemoryCase
{
    const char* operand;
    const char* bytes1; // of "mov eax, operand;" for target 1
    const char* bytes2; // and for target 2; null: as for target 1
};

// A bare displacement is mod 00 r/m 101 for target 1 and r/m 100 with SIB 0x25 for target 2,
// where mod 00 r/m 101 would be relative to the instruction pointer.
const MemoryCase kMemoryCases[] = {
    {"[ebp]", "8B 85 00 00 00 00", nullptr},
    {"[esp]", "8B 04 24", nullptr},
    {"[eax]", "8B 00", nullptr},
    {"[ecx+edx*4]", "8B 04 91", nullptr},
    {"[edx*4+16]", "8B 04 95 10 00 00 00", nullptr},
    {"[8*esi]", "8B 04 F5 00 00 00 00", nullptr},
    {"[ecx*1]", "8B 04 0D 00 00 00 00", nullptr},
    {"[ebp+ecx*2]", "8B 84 4D 00 00 00 00", nullptr},
    {"[ebp+8]", "8B 85 08 00 00 00", nullptr},
    {"[ebx-8]", "8B 83 F8 FF FF FF", nullptr},
    {"[esp+16]", "8B 84 24 10 00 00 00", nullptr},
    {"[esp+ebx]", "8B 04 1C", nullptr},
    {"[rbx+rcx*8+4]", "8B 84 CB 04 00 00 00", nullptr},
    {"[16]", "8B 05 10 00 00 00", "8B 04 25 10 00 00 00"},
    {"[0]", "8B 05 00 00 00 00", "8B 04 25 00 00 00 00"},
    {"[-8]", "8B 05 F8 FF FF FF", "8B 04 25 F8 FF FF FF"},
    {"[0x12345678]", "8B 05 78 56 34 12", "8B 04 25 78 56 34 12"},
};

class AsmMemoryOperands : public testing::TestWithParam<MemoryCase>
{
};

TEST_P(AsmMemoryOperands, EncodeForBothTargets)
{
    const MemoryCase& c = GetParam();
    const std::string text = std::string("mov eax, ") + c.operand + ";";
    auto code1 = Assemble(text, kTargetX86);
    auto code2 = Assemble(text, kTargetX64);
    EXPECT_EQ(Bytes(*code1), c.bytes1) << text;
    EXPECT_EQ(Bytes(*code2), c.bytes2 ? c.bytes2 : c.bytes1) << text;
}

INSTANTIATE_TEST_SUITE_P(Operands, AsmMemoryOperands, testing::ValuesIn(kMemoryCases));

TEST(AsmMemoryOperandEncoding, BareDisplacementOfOtherInstructionsTakesTheSibForm)
{
    struct Case
    {
        const char* text;
        const char* bytes1;
        const char* bytes2;
    };
    const Case cases[] = {
        {"movss xmm3, [0x100];", "F3 0F 10 1D 00 01 00 00", "F3 0F 10 1C 25 00 01 00 00"},
        {"dfld [64];", "DD 05 40 00 00 00", "DD 04 25 40 00 00 00"},
        {"push [4];", "FF 35 04 00 00 00", "FF 34 25 04 00 00 00"},
        {"add [8], 1;", "81 05 08 00 00 00 01 00 00 00", "81 04 25 08 00 00 00 01 00 00 00"},
        {"movaps [32], xmm7;", "0F 29 3D 20 00 00 00", "0F 29 3C 25 20 00 00 00"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Bytes(*Assemble(c.text, kTargetX86)), c.bytes1) << c.text;
        EXPECT_EQ(Bytes(*Assemble(c.text, kTargetX64)), c.bytes2) << c.text;
    }
}

// Variables are addressed relative to ebp with a 32-bit field that binding fills with the
// variable's offset plus the element displacement; never as an absolute address.
TEST(AsmMemoryOperandEncoding, VariablesAreEbpRelativeFieldsForBothTargets)
{
    struct Case
    {
        const char* text;
        const char* bytes; // before binding
        int fieldAt;
        const char* name;
        std::uint32_t bound; // the field once name is bound to offset 0x3100
    };
    const Case cases[] = {
        {"float x; mov eax, x;", "8B 85 00 00 00 00", 2, "x", 0x3100},
        {"float x; mov eax, x[2];", "8B 85 00 00 00 00", 2, "x", 0x3108},
        {"double d; mov eax, d[2];", "8B 85 00 00 00 00", 2, "d", 0x3110},
        {"float x; mov eax, x[6 byte];", "8B 85 00 00 00 00", 2, "x", 0x3106},
        {"double d; dfld d;", "DD 85 00 00 00 00", 2, "d", 0x3100},
        {"double d; fld d;", "D9 85 00 00 00 00", 2, "d", 0x3100},
        {"float x; push x;", "FF B5 00 00 00 00", 2, "x", 0x3100},
        {"float x; movaps x, xmm2;", "0F 29 95 00 00 00 00", 3, "x", 0x3100},
        {"float a[4]; mov eax, a[ecx*4];", "8B 84 8D 00 00 00 00", 3, "a", 0x3100},
        {"float a[4]; mov eax, a[ecx*4+1];", "8B 84 8D 00 00 00 00", 3, "a", 0x3104},
        {"float x; jmp x;", "FF A5 00 00 00 00", 2, "x", 0x3100},
    };
    for (int target : {kTargetX86, kTargetX64})
    {
        for (const Case& c : cases)
        {
            auto code = Assemble(c.text, target);
            ASSERT_FALSE(code->m_hasError) << c.text;
            EXPECT_EQ(Bytes(*code), c.bytes) << c.text;
            code->BindVar(c.name, 0x3100);
            EXPECT_EQ(Dword(*code, c.fieldAt), c.bound) << c.text;
        }
    }
}

TEST(AsmMemoryOperandEncoding, BuiltinOffsetsAndConstantsAreFieldsToo)
{
    // A built-in offset is a number at once; a built-in constant becomes a variable.
    auto code = Assemble("mov eax, _CHANNEL_GATE_OFFSET; movaps xmm0, _PI;", kTargetX64);
    ASSERT_FALSE(code->m_hasError);
    EXPECT_EQ(Bytes(*code).substr(0, 5), "8B 85");
    EXPECT_EQ(Dword(*code, 2), 4112u);
    EXPECT_EQ(Bytes(*code).substr(18, 8), "0F 28 85");
    code->BindVar("_PI", 0x4000);
    EXPECT_EQ(Dword(*code, 9), 0x4000u);
}

// Symbols give 32-bit fields that hold the symbol's value plus the number once bound; a jump
// or call to a symbol stores the value itself, not a distance.
TEST(AsmMemoryOperandEncoding, SymbolFieldsHoldTheBoundValuePlusTheAddend)
{
    struct Case
    {
        const char* text;
        const char* bytes;
        int fieldAt;
        std::uint32_t bound; // with S bound to 0x10000
    };
    const Case cases[] = {
        {"__const S; call S;", "E8 00 00 00 00", 1, 0x10000},
        {"__const S; jmp S+16;", "E9 10 00 00 00", 1, 0x10010},
        {"__const S; ja S;", "0F 87 00 00 00 00", 2, 0x10000},
        {"__const S; push S+8;", "68 08 00 00 00", 1, 0x10008},
        {"__const S; mov eax, S-4;", "C7 C0 FC FF FF FF", 2, 0xFFFC},
        {"__const S; add [ebx], 4+S;", "81 03 04 00 00 00", 2, 0x10004},
        {"__const S; mov eax, [S];", "8B 05 00 00 00 00", 2, 0x10000},
        {"__const S; mov eax, [ebx+S+12];", "8B 83 0C 00 00 00", 2, 0x1000C},
        {"__const S; mov eax, [ecx*4+S];", "8B 04 8D 00 00 00 00", 3, 0x10000},
    };
    for (const Case& c : cases)
    {
        auto code = Assemble(c.text, kTargetX86);
        ASSERT_FALSE(code->m_hasError) << c.text;
        EXPECT_EQ(Bytes(*code), c.bytes) << c.text;
        code->BindSymbol("S", 0x10000);
        EXPECT_EQ(Dword(*code, c.fieldAt), c.bound) << c.text;
    }
}

TEST(AsmMemoryOperandEncoding, SixtyFourBitImmediateSymbolGetsTheFullAddress)
{
    auto code = Assemble("__const S; mov rax, S; mov rcx, S-4;", kTargetX64);
    ASSERT_FALSE(code->m_hasError);
    EXPECT_EQ(Bytes(*code), "48 B8 00 00 00 00 00 00 00 00 48 B9 FC FF FF FF FF FF FF FF");
    code->BindSymbol("S", 0x123456789A0ull);
    EXPECT_EQ(Qword(*code, 2), 0x123456789A0ull);
    EXPECT_EQ(Qword(*code, 12), 0x1234567899Cull);
}

TEST(AsmMemoryOperandEncoding, LabelFieldsHoldTheDistanceFromTheirEnd)
{
    auto forward = Assemble("jmp l; mov eax, ebx; mov ecx, edx; l: ret;", kTargetX86);
    EXPECT_EQ(Bytes(*forward), "E9 04 00 00 00 8B C3 8B CA C3");
    auto backward = Assemble("l: inc eax; jne l; call l;", kTargetX64);
    EXPECT_EQ(Bytes(*backward), "FF C0 0F 85 F8 FF FF FF E8 F3 FF FF FF");
}

TEST(AsmMemoryOperandEncoding, CodeGoesToTheSelectedStage)
{
    auto code = Assemble("ret; stage 1; cdq; stage 3; rdtsc;", kTargetX64);
    EXPECT_EQ(Bytes(*code, 1), "C3");
    EXPECT_EQ(Bytes(*code, 2), "99");
    EXPECT_EQ(Bytes(*code, 3), "0F 31");
}

TEST(AsmEncodingTable, EveryFormOfTheLanguageHasAnEncoder)
{
    for (const AsmInstruction& instruction : GetAsmInstructions())
        for (const AsmInstructionForm& form : instruction.forms)
            EXPECT_NE(form.encoder, nullptr)
                << instruction.mnemonic << " " << GetAsmFormShape(form.form).text;
}

TEST(AsmEncodingTable, RowsAreReadFromTheirTexts)
{
    const auto rows = GetAsmEncodingRows();
    ASSERT_EQ(rows.size(), GetAsmEncoderRows().size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].mnemonic, GetAsmEncoderRows()[i].mnemonic);
        EXPECT_EQ(rows[i].form, GetAsmEncoderRows()[i].form);
    }

    AsmEncoding cmpltps = ParseAsmEncoding("66 0F C2 /r 01");
    EXPECT_EQ(cmpltps.prefix, 0x66);
    EXPECT_FALSE(cmpltps.rexW);
    ASSERT_EQ(cmpltps.opcodeSize, 2);
    EXPECT_EQ(cmpltps.opcode[0], 0x0F);
    EXPECT_EQ(cmpltps.opcode[1], 0xC2);
    EXPECT_EQ(cmpltps.modRM, AsmEncoding::kRegisterField);
    EXPECT_EQ(cmpltps.immediate, AsmImmediate::kFixed);
    EXPECT_EQ(cmpltps.fixedByte, 0x01);

    AsmEncoding movImm64 = ParseAsmEncoding("REX.W B8+r io");
    EXPECT_TRUE(movImm64.rexW);
    EXPECT_EQ(movImm64.opcode[0], 0xB8);
    EXPECT_EQ(movImm64.addend, AsmOpcodeAddend::kRegister);
    EXPECT_EQ(movImm64.modRM, AsmEncoding::kNoModRM);
    EXPECT_EQ(movImm64.immediate, AsmImmediate::kImm64);

    AsmEncoding push = ParseAsmEncoding("50+r | FF /6");
    EXPECT_EQ(push.shortRegisterOpcode, 0x50);
    EXPECT_EQ(push.opcode[0], 0xFF);
    EXPECT_EQ(push.modRM, 6);

    AsmEncoding fadd = ParseAsmEncoding("DC C0+i");
    EXPECT_EQ(fadd.opcodeSize, 2);
    EXPECT_EQ(fadd.addend, AsmOpcodeAddend::kFpuIndex);
}

TEST(AsmEncodingTable, MalformedTextsAreRefused)
{
    for (const char* text : {"", "/r", "0F /r /r", "0F /r 01 02", "id 0F", "0F 58 /8", "0F 58 /x",
                             "0f 58", "0F 0F 0F 0F", "C0+i 01", "0F B8+q", "58+r | 8F",
                             "5+r | FF /6", "81 /0 id 01", "0F REX.W 03 /r"})
        EXPECT_THROW(ParseAsmEncoding(text), std::invalid_argument) << '"' << text << '"';
}

} // namespace
