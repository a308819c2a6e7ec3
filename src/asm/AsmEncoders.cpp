#include "asm/AsmEncoders.h"

#include "asm/AsmCompiler.h"
#include "asm/AsmInstructionTable.h"

namespace
{

void EncodeRet(CAsmCompiler& assembler)
{
    assembler.EmitByte(0xC3);
}

// Jumps and calls to labels: the opcode, then a field that label resolution fills.
template <unsigned char Opcode> void EncodeLabelJump(CAsmCompiler& assembler)
{
    assembler.EmitByte(Opcode);
    assembler.EmitLabelReference();
}

template <unsigned char ConditionCode> void EncodeConditionalLabelJump(CAsmCompiler& assembler)
{
    assembler.EmitByte(0x0F);
    assembler.EmitByte(0x80 + ConditionCode);
    assembler.EmitLabelReference();
}

const AsmEncoderRow kEncoders[] = {
    {"ret", AsmForm::kNone, EncodeRet},
    {"jmp", AsmForm::kLabel, EncodeLabelJump<0xE9>},
    {"call", AsmForm::kLabel, EncodeLabelJump<0xE8>},
    {"jo", AsmForm::kLabel, EncodeConditionalLabelJump<0x0>},
    {"jno", AsmForm::kLabel, EncodeConditionalLabelJump<0x1>},
    {"jb", AsmForm::kLabel, EncodeConditionalLabelJump<0x2>},
    {"jae", AsmForm::kLabel, EncodeConditionalLabelJump<0x3>},
    {"je", AsmForm::kLabel, EncodeConditionalLabelJump<0x4>},
    {"jne", AsmForm::kLabel, EncodeConditionalLabelJump<0x5>},
    {"jbe", AsmForm::kLabel, EncodeConditionalLabelJump<0x6>},
    {"ja", AsmForm::kLabel, EncodeConditionalLabelJump<0x7>},
    {"js", AsmForm::kLabel, EncodeConditionalLabelJump<0x8>},
    {"jns", AsmForm::kLabel, EncodeConditionalLabelJump<0x9>},
    {"jp", AsmForm::kLabel, EncodeConditionalLabelJump<0xA>},
    {"jnp", AsmForm::kLabel, EncodeConditionalLabelJump<0xB>},
    {"jl", AsmForm::kLabel, EncodeConditionalLabelJump<0xC>},
    {"jge", AsmForm::kLabel, EncodeConditionalLabelJump<0xD>},
    {"jle", AsmForm::kLabel, EncodeConditionalLabelJump<0xE>},
    {"jg", AsmForm::kLabel, EncodeConditionalLabelJump<0xF>},
};

} // namespace

std::span<const AsmEncoderRow> GetAsmEncoderRows()
{
    return kEncoders;
}
