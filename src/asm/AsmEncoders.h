#pragma once
// The seam between the assembler driver and the instruction encoders: the driver calls the
// encoder of the form it matched; the encoder reads the operand record of the assembler and
// appends the instruction's bytes to the current stage slot of its code object.

#include <span>
#include <string_view>

class CAsmCompiler;
enum class AsmForm : unsigned char;

using AsmEncoder = void (*)(CAsmCompiler& assembler);

// One encoder, named by the mnemonic and form that own it; forms that share an encoder name
// the owner in the instruction table.
struct AsmEncoderRow
{
    std::string_view mnemonic;
    AsmForm form;
    AsmEncoder encode;
};

// Every encoder of the language.
std::span<const AsmEncoderRow> GetAsmEncoderRows();
