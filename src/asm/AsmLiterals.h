#pragma once
// Register names and literal numbers of the assembly language, shared by the assembler,
// the disassembler and the DSP translator. Numbers are read and written in the C locale.

#include <cstdint>
#include <string>
#include <string_view>

enum AsmRegisterKind : int
{
    kAsmRegister8 = 0,
    kAsmRegister32 = 1,
    kAsmRegister64 = 2,
    kAsmRegisterXmm = 3,
    kAsmRegisterX87 = 4,
};

// The name of register number (0 to 7, low byte) of a kind; empty outside the table.
std::string GetRegisterName(int number, int kind);

// The number of a register name as the grammar passes it: "eax".."edi", "rax".."rdi",
// "xmm0".."xmm7" and "cl". Throws std::invalid_argument for a name too short to read.
std::uint8_t ParseRegisterNumber(std::string_view name);

std::string FormatIntLiteral(std::int32_t value);
// "%g" with trailing zeros removed; negative zero, NaN and infinities as their bits in hex.
std::string FormatFloatLiteral(float value);
std::string FormatDoubleLiteral(double value);

// "true" gives all bits set and "false" 0; a text whose second character is 'x' gives the
// bits of the hexadecimal digits from its third character on; anything else is read as a
// decimal number, and text that is no number gives 0.
std::int32_t ParseIntLiteral(std::string_view text);
float ParseFloatLiteral(std::string_view text);
double ParseDoubleLiteral(std::string_view text);
