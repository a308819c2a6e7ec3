#pragma once
// The instruction table of the assembly language: every mnemonic with its operand forms in
// the order the grammar tries them, which forms depend on the target, and which encoder each
// form calls (synonyms and double-precision pseudo-mnemonics share encoders).

#include "asm/AsmEncoders.h"

#include <cstdint>
#include <span>
#include <string_view>

// One operand position of a form.
enum class AsmOperand : std::uint8_t
{
    kNone,
    kR32,       // a 32-bit register name
    kR64,       // a 64-bit register name
    kR3264,     // a register name of either width
    kCl,        // the shift-count register "cl"
    kXmm,       // "xmm0" to "xmm7"
    kStI,       // st(i)
    kSt0,       // st(0)
    kMem,       // a memory operand
    kRm32,      // r32, else a memory operand
    kRm64,      // r64, else a memory operand
    kRm3264,    // a register name of either width, else a memory operand
    kXmmM,      // xmm, else a memory operand
    kImm32,     // an immediate number, symbol or both
    kImm64,     // a 64-bit immediate
    kImm8,      // a byte literal
    kPredicate, // the predicate digit of a compare
    kLabel,     // a label name
};

// The operand shapes of the language. The encoder of an instruction is named by its
// mnemonic and one of these forms.
enum class AsmForm : std::uint8_t
{
    kNone,
    kRm32Imm32,
    kR32Rm32,
    kRm32R32,
    kRm64Imm32,
    kR64Rm64,
    kRm64R64,
    kRm3264Imm32,
    kR3264Rm3264,
    kRm3264R3264,
    kClRm32,
    kRm32Cl,
    kR64Imm64,
    kR64Rm32,
    kRm32,
    kR32Imm32,
    kR32Rm32Imm32,
    kRm32Imm8,
    kImm32,
    kRm3264,
    kLabel,
    kXmmXmmM,
    kXmmXmmMPredicate,
    kXmmXmmMImm8,
    kXmmImm8,
    kXmmMXmm,
    kMemXmm,
    kXmmMem,
    kXmmXmm,
    kXmmRm32,
    kRm32Xmm,
    kR32XmmM,
    kStI,
    kSt0StI,
    kStISt0,
    kMem,
    kCount
};

struct AsmFormShape
{
    AsmForm form;
    const char* text; // as the instruction tables write it, e.g. "r/m32, imm32"
    AsmOperand operands[3];
    int operandCount;
};

// When a form is offered, by the condition "64-bit operands" of the assembler.
enum class AsmFormCondition : std::uint8_t
{
    kAlways,
    kWith64BitOperands,
    kWithout64BitOperands,
};

struct AsmInstructionForm
{
    AsmForm form;
    AsmFormCondition condition;
    std::string_view encoderMnemonic; // the mnemonic whose encoder this form calls
    AsmForm encoderForm;              // and the form of that encoder
    AsmEncoder encoder;               // resolved from the encoder table; null when missing
};

struct AsmInstruction
{
    std::string_view mnemonic;
    std::span<const AsmInstructionForm> forms;
};

const AsmFormShape& GetAsmFormShape(AsmForm form);

// The 243 mnemonics of the language, in the table's order; built once.
std::span<const AsmInstruction> GetAsmInstructions();
// The row of a mnemonic (exact, case-sensitive); null for a word that is no mnemonic.
const AsmInstruction* FindAsmInstruction(std::string_view mnemonic);
