#pragma once
// The seam between the assembler driver and the instruction encoders: the driver calls the
// encoder of the form it matched; the encoder reads the operand record of the assembler and
// appends the instruction's bytes to the current stage slot of its code object.
//
// The encoders are one table: each row names a mnemonic, an operand form and the form's
// encoding in the notation of the x86 manuals ("66 0F 58 /r", "REX.W 81 /0 id", "D8 C0+i").
// The text is read once into an AsmEncoding, which one function turns into bytes.

#include <cstdint>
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

// What follows the opcode bytes.
enum class AsmOpcodeAddend : std::uint8_t
{
    kNone,
    kRegister, // "+r": the first operand's register number is added to the last opcode byte
    kFpuIndex, // "+i": the i of st(i) is added to the last opcode byte
};

enum class AsmImmediate : std::uint8_t
{
    kNone,
    kImm8,  // "ib": the low byte of the immediate
    kImm32, // "id": 32 bits, or a symbol field
    kImm64, // "io": 64 bits, or a 64-bit symbol field
    kLabel, // "rel": the field of a jump or call to a label
    kFixed, // a byte written after the ModRM byte: the predicate of "cmpltps" and its kin
};

// An encoding read from its text.
struct AsmEncoding
{
    static constexpr std::int8_t kRegisterField = -1; // "/r"
    static constexpr std::int8_t kNoModRM = -2;

    std::uint8_t prefix = 0; // mandatory prefix 66, F2 or F3; 0 for none
    bool rexW = false;       // "REX.W": the byte 48 before the opcode
    std::uint8_t opcode[3] = {};
    std::uint8_t opcodeSize = 0;
    AsmOpcodeAddend addend = AsmOpcodeAddend::kNone;
    std::int8_t modRM = kNoModRM; // the digit n of "/n", kRegisterField or kNoModRM
    AsmImmediate immediate = AsmImmediate::kNone;
    std::uint8_t fixedByte = 0;
    // "50+r | FF /6": a register operand takes this byte plus its number and nothing else;
    // 0 when the form has no such short register encoding.
    std::uint8_t shortRegisterOpcode = 0;
};

struct AsmEncodingRow
{
    std::string_view mnemonic;
    AsmForm form;
    std::string_view text; // as the manuals write it
    AsmEncoding encoding;
};

// The rows of the encoder table, in the order of GetAsmEncoderRows.
std::span<const AsmEncodingRow> GetAsmEncodingRows();

// Reads an encoding text; throws std::invalid_argument for a text it cannot read.
AsmEncoding ParseAsmEncoding(std::string_view text);

// Which operand of a form goes into the reg field of a "/r" ModRM byte and which into the
// r/m field: in forms whose first operand is a register to be loaded the first operand is
// the reg field; in forms that store into their first operand the second one is.
bool IsStoreForm(AsmForm form);

// Appends the ModRM byte, the SIB byte when one is needed and the displacement field of the
// operand rm (a register number, or 0xFF for the memory operand of the operand record).
// regField is a register number or an opcode digit.
void EncodeModRM(CAsmCompiler& assembler, std::uint8_t regField, std::uint8_t rm);
