// The instruction table: mnemonics, their operand forms and the encoders they share.

#include "asm/AsmInstructionTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

std::string Encoder(std::string_view mnemonic, AsmForm form)
{
    const AsmInstruction* instruction = FindAsmInstruction(mnemonic);
    if (!instruction)
        return "no mnemonic";
    for (const AsmInstructionForm& f : instruction->forms)
        if (f.form == form)
            return std::string(f.encoderMnemonic) + " " + GetAsmFormShape(f.encoderForm).text;
    return "no form";
}

TEST(AsmInstructionTable, HasExactlyTheLanguagesMnemonics)
{
    std::set<std::string_view> names;
    for (const AsmInstruction& instruction : GetAsmInstructions())
    {
        EXPECT_FALSE(instruction.forms.empty()) << instruction.mnemonic;
        names.insert(instruction.mnemonic);
    }
    EXPECT_EQ(GetAsmInstructions().size(), 243u);
    EXPECT_EQ(names.size(), 243u);
    for (const char* missing : {"lea", "nop", "neg", "not", "fabs", "MOV", "jpe", "jpo"})
        EXPECT_EQ(FindAsmInstruction(missing), nullptr) << missing;
}

TEST(AsmInstructionTable, FormsComeInTheirOrder)
{
    const AsmInstruction* mov = FindAsmInstruction("mov");
    ASSERT_NE(mov, nullptr);
    ASSERT_EQ(mov->forms.size(), 11u);
    EXPECT_EQ(mov->forms[0].form, AsmForm::kClRm32);
    EXPECT_EQ(mov->forms[1].form, AsmForm::kRm32Cl);
    EXPECT_EQ(mov->forms[5].form, AsmForm::kR64Imm64);
    EXPECT_EQ(mov->forms[5].condition, AsmFormCondition::kWith64BitOperands);
    EXPECT_EQ(mov->forms[8].condition, AsmFormCondition::kWithout64BitOperands);

    const AsmInstruction* imul = FindAsmInstruction("imul");
    ASSERT_NE(imul, nullptr);
    ASSERT_EQ(imul->forms.size(), 4u);
    EXPECT_EQ(imul->forms[0].form, AsmForm::kRm32);
    EXPECT_EQ(imul->forms[3].form, AsmForm::kR32Rm32Imm32);

    const AsmInstruction* call = FindAsmInstruction("call");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->forms[0].form, AsmForm::kLabel);
}

TEST(AsmInstructionTable, SharedEncoders)
{
    struct Case
    {
        const char* mnemonic;
        AsmForm form;
        const char* encoder;
    };
    const Case cases[] = {
        {"jnbe", AsmForm::kLabel, "ja label"},
        {"jnc", AsmForm::kImm32, "jae imm32"},
        {"cmovnle", AsmForm::kR32Rm32, "cmovg r32, r/m32"},
        {"cmovge", AsmForm::kR32Rm32, "cmovnl r32, r/m32"},
        {"sal", AsmForm::kRm32Cl, "shl r/m32, cl"},
        {"cmpgteps", AsmForm::kXmmXmmM, "cmpnltps xmm, xmm or m"},
        {"movhlps", AsmForm::kXmmXmm, "movlps xmm, m"},
        {"movlhps", AsmForm::kXmmXmm, "movhps xmm, m"},
        {"fadd", AsmForm::kSt0StI, "fadd st(i)"},
        {"fcomip", AsmForm::kSt0StI, "fcomip st(i)"},
        {"faddp", AsmForm::kNone, "fadd none"},
        {"fdivrp", AsmForm::kStISt0, "fdivrp st(i), st(0)"},
        {"dfaddp", AsmForm::kNone, "fadd none"},
        {"dfsub", AsmForm::kStISt0, "fsub st(i), st(0)"},
        {"dfld", AsmForm::kStI, "fld st(i)"},
        {"dfld", AsmForm::kMem, "dfld m"},
        {"dfmul", AsmForm::kMem, "dfmul m"},
        {"add", AsmForm::kRm3264Imm32, "add r/m32, imm32"},
        {"mov", AsmForm::kR3264Rm3264, "mov r32, r/m32"},
        {"sub", AsmForm::kRm64R64, "sub r64 or m, r64"},
        {"ret", AsmForm::kNone, "ret none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encoder(c.mnemonic, c.form), c.encoder) << c.mnemonic;
}

TEST(AsmInstructionTable, EveryEncoderRowNamesAFormOfTheTable)
{
    for (const AsmEncoderRow& row : GetAsmEncoderRows())
    {
        const AsmInstruction* instruction = FindAsmInstruction(row.mnemonic);
        ASSERT_NE(instruction, nullptr) << row.mnemonic;
        bool used = false;
        for (const AsmInstruction& other : GetAsmInstructions())
            for (const AsmInstructionForm& form : other.forms)
                used |= form.encoderMnemonic == row.mnemonic && form.encoderForm == row.form &&
                        form.encoder == row.encode;
        EXPECT_TRUE(used) << row.mnemonic << " " << GetAsmFormShape(row.form).text;
    }
}

} // namespace
