/*
 * Turns x86 machine code back into assembler text, moving forward through a byte range whose last
 * address is inclusive. Decode reads the opcode and either prints a short form itself or finds a
 * row in the constant tables; the row's OperandForm then tells Operands how to read the ModRM
 * byte, displacement and immediate in the order they lie in memory. Reads are checked against the
 * range first, and a failure moves the position 10 bytes past the end, which is how
 * ListMachineCode recognises it. A REX.W prefix reaches the register names through the
 * thread-local flag, not through an argument.
 */
#include "asm/Disassembler.h"

#include "asm/AsmLiterals.h"
#include "asm/AsmMemOperand.h"
#include "platform/Format.h"

#include <cstring>
#include <optional>

namespace
{

// While set, register operands print with their 64-bit names: the instruction being decoded
// follows a REX.W prefix. Kept per thread, so that listings on two threads do not disturb
// each other.
thread_local bool t_rexW = false;

// Takes the place of an operand whose bytes run past the range. ErrorBlock spells the same marker
// in its own literal, so a change here has to be made there too.
constexpr const char* kErrorText = "<-ERROR->";

// Operand forms: what follows the opcode and how it prints. "reg" is the register of the
// ModRM reg field, "rm" the ModRM operand; each text ends with ";".
enum OperandForm : std::uint8_t
{
    kImm32 = 0,         // imm32
    kRm32 = 1,          // rm32
    kR32Rm32 = 3,       // reg32,rm32
    kRm32R32 = 4,       // rm32,reg32
    kRm32Cl = 5,        // rm32,cl
    kClRm32 = 6,        // cl,rm32
    kRm32Imm8 = 7,      // rm32,imm8
    kRm32Imm32 = 8,     // rm32,imm32
    kR64Rm32 = 9,       // reg32/64,rm32: movsxd, whose source stays 32 bits behind REX.W
    kR32Rm32Imm32 = 10, // reg32,rm32,imm32
    // From here to kXmmImm8 the values must stay contiguous: Operands tests this span to choose
    // xmm registers, so a form added inside it prints xmm names unless rmKind or regKind overrides
    // that.
    kR32XmmM = 11,      // reg32,rm(xmm)
    kXmmXmm = 12,       // reg(xmm),rm(xmm)
    kXmmXmmM = 13,      // reg(xmm),rm(xmm)
    kXmmMem = 14,       // reg(xmm),rm(xmm)
    kXmmMXmm = 15,      // rm(xmm),reg(xmm)
    kMemXmm = 16,       // rm(xmm),reg(xmm)
    kXmmXmmMPred = 17,  // reg(xmm),rm(xmm),imm8
    kXmmXmmMImm8 = 18,  // reg(xmm),rm(xmm),imm8
    kXmmImm8 = 19,      // rm(xmm),imm8
    kXmmRm32 = 20,      // reg(xmm),rm32
    kRm32Xmm = 21,      // rm32,reg(xmm)
    kStI = 22,          // rm(x87)
    kStISt0 = 23,       // rm(x87),st(0)
    kFixedText = 0xFF,  // no operands: the mnemonic is the whole text
};

struct OpcodeEntry
{
    std::uint8_t opcode;
    // Printed as it stands for kFixedText rows, which is why those carry their own ";" in the
    // table; for the other forms Operands adds it.
    const char* mnemonic;
    OperandForm form;
};

// One-byte opcodes whose form does not depend on the ModRM reg field.
constexpr OpcodeEntry kOneByteOpcodes[] = {
    {0x01, "add", kRm32R32},    {0x03, "add", kR32Rm32},    {0x09, "or", kRm32R32},
    {0x0B, "or", kR32Rm32},     {0x21, "and", kRm32R32},    {0x23, "and", kR32Rm32},
    {0x29, "sub", kRm32R32},    {0x2B, "sub", kR32Rm32},    {0x31, "xor", kRm32R32},
    {0x33, "xor", kR32Rm32},    {0x39, "cmp", kRm32R32},    {0x3B, "cmp", kR32Rm32},
    {0x63, "movsxd", kR64Rm32}, {0x68, "push", kImm32},     {0x69, "imul", kR32Rm32Imm32},
    {0x85, "test", kRm32R32},   {0x87, "xchg", kR32Rm32},   {0x88, "mov", kRm32Cl},
    {0x89, "mov", kRm32R32},    {0x8A, "mov", kClRm32},     {0x8B, "mov", kR32Rm32},
    {0x99, "cdq;", kFixedText}, {0xC3, "ret;", kFixedText}, {0xE8, "call", kImm32},
    {0xE9, "jmp", kImm32},
};

// Opcodes whose ModRM reg field selects the operation: one row per value of that field.
// The x87 rows apply to the ModRM bytes that the x87 byte table below does not name.
struct GroupEntry
{
    std::uint8_t opcode;
    std::uint8_t digit;
    const char* mnemonic;
    OperandForm form;
};

constexpr GroupEntry kGroupOpcodes[] = {
    {0x81, 0, "add", kRm32Imm32}, {0x81, 1, "or", kRm32Imm32},  {0x81, 4, "and", kRm32Imm32},
    {0x81, 5, "sub", kRm32Imm32}, {0x81, 6, "xor", kRm32Imm32}, {0x81, 7, "cmp", kRm32Imm32},
    {0x8F, 0, "pop", kRm32},      {0xC1, 4, "shl", kRm32Imm8},  {0xC1, 5, "shr", kRm32Imm8},
    {0xC1, 7, "sar", kRm32Imm8},  {0xC7, 0, "mov", kRm32Imm32}, {0xD3, 4, "shl", kRm32Cl},
    {0xD3, 5, "shr", kRm32Cl},    {0xD3, 7, "sar", kRm32Cl},    {0xF7, 0, "test", kRm32Imm32},
    {0xF7, 4, "mul", kRm32},      {0xF7, 5, "imul", kRm32},     {0xF7, 7, "idiv", kRm32},
    {0xFF, 0, "inc", kRm32},      {0xFF, 1, "dec", kRm32},      {0xFF, 2, "call", kRm32},
    {0xFF, 4, "jmp", kRm32},      {0xFF, 6, "push", kRm32},     {0xD8, 0, "fadd", kStI},
    {0xD8, 1, "fmul", kStI},      {0xD8, 4, "fsub", kStI},      {0xD8, 5, "fsubr", kStI},
    {0xD8, 6, "fdiv", kStI},      {0xD8, 7, "fdivr", kStI},     {0xD9, 0, "fld", kStI},
    {0xD9, 2, "fst", kStI},       {0xD9, 3, "fstp", kStI},      {0xDA, 0, "fiadd", kStI},
    {0xDA, 1, "fimul", kStI},     {0xDA, 4, "fisub", kStI},     {0xDA, 5, "fisubr", kStI},
    {0xDA, 6, "fidiv", kStI},     {0xDA, 7, "fidivr", kStI},    {0xDB, 0, "fild", kStI},
    {0xDB, 1, "fisttp", kStI},    {0xDB, 2, "fist", kStI},      {0xDB, 3, "fistp", kStI},
    {0xDC, 0, "dfadd", kStI},     {0xDC, 1, "dfmul", kStI},     {0xDC, 4, "dfsub", kStI},
    {0xDC, 5, "dfsubr", kStI},    {0xDC, 6, "dfdiv", kStI},     {0xDC, 7, "dfdivr", kStI},
    {0xDD, 0, "dfld", kStI},      {0xDD, 2, "dfst", kStI},      {0xDD, 3, "dfstp", kStI},
};

// x87 opcodes by the whole ModRM byte (first to last): a fixed text, or a register form.
struct X87Entry
{
    std::uint8_t opcode;
    std::uint8_t first;
    std::uint8_t last;
    const char* mnemonic;
    OperandForm form;
};

// The first matching row wins, so a one-byte row must stand before the range that contains it: D9
// C9 gives the bare "fxch;", while D9 CA falls to the C8 to CF row and prints its register, number
// 2. ModRM bytes that match no row, among them every memory operand, go on to kGroupOpcodes.
constexpr X87Entry kX87Opcodes[] = {
    {0xD9, 0xC9, 0xC9, "fxch;", kFixedText},
    {0xD9, 0xC8, 0xCF, "fxch", kStI},
    {0xD9, 0xE8, 0xE8, "fld1;", kFixedText},
    {0xD9, 0xE9, 0xE9, "fldl2t;", kFixedText},
    {0xD9, 0xEA, 0xEA, "fldl2e;", kFixedText},
    {0xD9, 0xEB, 0xEB, "fldpi;", kFixedText},
    {0xD9, 0xEC, 0xEC, "fldlg2;", kFixedText},
    {0xD9, 0xED, 0xED, "fldln2;", kFixedText},
    {0xD9, 0xEE, 0xEE, "fldz;", kFixedText},
    {0xD9, 0xF0, 0xF0, "f2xm1;", kFixedText},
    {0xD9, 0xF1, 0xF1, "fyl2x;", kFixedText},
    {0xD9, 0xF2, 0xF2, "fptan;", kFixedText},
    {0xD9, 0xF4, 0xF4, "fxtract;", kFixedText},
    {0xD9, 0xF5, 0xF5, "fprem1;", kFixedText},
    {0xD9, 0xF8, 0xF8, "fprem;", kFixedText},
    {0xD9, 0xF9, 0xF9, "fyl2xp1;", kFixedText},
    {0xD9, 0xFA, 0xFA, "fsqrt;", kFixedText},
    {0xD9, 0xFB, 0xFB, "fsincos;", kFixedText},
    {0xD9, 0xFC, 0xFC, "frndint;", kFixedText},
    {0xD9, 0xFD, 0xFD, "fscale;", kFixedText},
    {0xD9, 0xFE, 0xFE, "fsin;", kFixedText},
    {0xD9, 0xFF, 0xFF, "fcos;", kFixedText},
    {0xDB, 0xF0, 0xF7, "fcomi", kStI},
    {0xDB, 0xE8, 0xEF, "fucomi", kStI},
    {0xDC, 0xC0, 0xC7, "fadd", kStISt0},
    {0xDC, 0xC8, 0xCF, "fmul", kStISt0},
    {0xDC, 0xE0, 0xE7, "fsubr", kStISt0},
    {0xDC, 0xE8, 0xEF, "fsub", kStISt0},
    {0xDC, 0xF0, 0xF7, "fdivr", kStISt0},
    {0xDC, 0xF8, 0xFF, "fdiv", kStISt0},
    {0xDD, 0xD0, 0xD7, "fst", kStI},
    {0xDD, 0xD8, 0xDF, "fstp", kStI},
    {0xDE, 0xC1, 0xC1, "faddp;", kFixedText},
    {0xDE, 0xC9, 0xC9, "fmulp;", kFixedText},
    {0xDE, 0xE1, 0xE1, "fsubrp;", kFixedText},
    {0xDE, 0xE9, 0xE9, "fsubp;", kFixedText},
    {0xDE, 0xF1, 0xF1, "fdivrp;", kFixedText},
    {0xDE, 0xF9, 0xF9, "fdivp;", kFixedText},
    {0xDE, 0xC0, 0xC7, "faddp", kStISt0},
    {0xDE, 0xC8, 0xCF, "fmulp", kStISt0},
    {0xDE, 0xE0, 0xE7, "fsubrp", kStISt0},
    {0xDE, 0xE8, 0xEF, "fsubp", kStISt0},
    {0xDE, 0xF0, 0xF7, "fdivrp", kStISt0},
    {0xDE, 0xF8, 0xFF, "fdivp", kStISt0},
    {0xDF, 0xF0, 0xF7, "fcomip", kStI},
    {0xDF, 0xE8, 0xEF, "fucomip", kStI},
};

// Opcodes after 0F, with the mandatory prefix before them (0 for none).
struct TwoByteEntry
{
    std::uint8_t prefix;
    std::uint8_t opcode;
    const char* mnemonic;
    OperandForm form;
};

// Both prefix and opcode must match, since one opcode names different instructions: 5A is cvtps2pd
// alone, cvtpd2ps after 66, cvtsd2ss after F2 and cvtss2sd after F3. Opcodes 12 and 16 without a
// prefix have no row because DecodeTwoByte settles them from the ModRM byte.
constexpr TwoByteEntry kTwoByteOpcodes[] = {
    {0x00, 0x10, "movups", kXmmXmmM},     {0x00, 0x11, "movups", kXmmMXmm},
    {0x00, 0x13, "movlps", kMemXmm},      {0x00, 0x14, "unpcklps", kXmmXmmM},
    {0x00, 0x15, "unpckhps", kXmmXmmM},   {0x00, 0x17, "movhps", kMemXmm},
    {0x00, 0x28, "movaps", kXmmXmmM},     {0x00, 0x29, "movaps", kXmmMXmm},
    {0x00, 0x2E, "ucomiss", kXmmXmmM},    {0x00, 0x2F, "comiss", kXmmXmmM},
    {0x00, 0x31, "rdtsc;", kFixedText},   {0x00, 0x51, "sqrtps", kXmmXmmM},
    {0x00, 0x53, "rcpps", kXmmXmmM},      {0x00, 0x54, "andps", kXmmXmmM},
    {0x00, 0x55, "andnps", kXmmXmmM},     {0x00, 0x56, "orps", kXmmXmmM},
    {0x00, 0x57, "xorps", kXmmXmmM},      {0x00, 0x58, "addps", kXmmXmmM},
    {0x00, 0x59, "mulps", kXmmXmmM},      {0x00, 0x5A, "cvtps2pd", kXmmXmmM},
    {0x00, 0x5B, "cvtdq2ps", kXmmXmmM},   {0x00, 0x5C, "subps", kXmmXmmM},
    {0x00, 0x5D, "minps", kXmmXmmM},      {0x00, 0x5E, "divps", kXmmXmmM},
    {0x00, 0x5F, "maxps", kXmmXmmM},      {0x00, 0xAF, "imul", kR32Rm32},
    {0x00, 0xC2, "cmpps", kXmmXmmMPred},  {0x00, 0xC6, "shufps", kXmmXmmMImm8},

    {0x66, 0x10, "movupd", kXmmXmmM},     {0x66, 0x11, "movupd", kXmmMXmm},
    {0x66, 0x12, "movlpd", kXmmMem},      {0x66, 0x13, "movlpd", kMemXmm},
    {0x66, 0x16, "movhpd", kXmmMem},      {0x66, 0x17, "movhpd", kMemXmm},
    {0x66, 0x28, "movapd", kXmmXmmM},     {0x66, 0x29, "movapd", kXmmMXmm},
    {0x66, 0x2E, "ucomisd", kXmmXmmM},    {0x66, 0x2F, "comisd", kXmmXmmM},
    {0x66, 0x51, "sqrtpd", kXmmXmmM},     {0x66, 0x54, "andpd", kXmmXmmM},
    {0x66, 0x55, "andnpd", kXmmXmmM},     {0x66, 0x56, "orpd", kXmmXmmM},
    {0x66, 0x57, "xorpd", kXmmXmmM},      {0x66, 0x58, "addpd", kXmmXmmM},
    {0x66, 0x59, "mulpd", kXmmXmmM},      {0x66, 0x5A, "cvtpd2ps", kXmmXmmM},
    {0x66, 0x5B, "cvtps2dq", kXmmXmmM},   {0x66, 0x5C, "subpd", kXmmXmmM},
    {0x66, 0x5D, "minpd", kXmmXmmM},      {0x66, 0x5E, "divpd", kXmmXmmM},
    {0x66, 0x5F, "maxpd", kXmmXmmM},      {0x66, 0x66, "pcmpgtd", kXmmXmmM},
    {0x66, 0x6E, "movd", kXmmRm32},       {0x66, 0x76, "pcmpeqd", kXmmXmmM},
    {0x66, 0x7E, "movd", kRm32Xmm},       {0x66, 0xC2, "cmppd", kXmmXmmMPred},
    {0x66, 0xC6, "shufpd", kXmmXmmMImm8}, {0x66, 0xD2, "psrld", kXmmXmmM},
    {0x66, 0xDB, "pand", kXmmXmmM},       {0x66, 0xDF, "pandn", kXmmXmmM},
    {0x66, 0xE2, "psrad", kXmmXmmM},      {0x66, 0xE6, "cvttpd2dq", kXmmXmmM},
    {0x66, 0xEB, "por", kXmmXmmM},        {0x66, 0xEF, "pxor", kXmmXmmM},
    {0x66, 0xF2, "pslld", kXmmXmmM},      {0x66, 0xF4, "pmuludq", kXmmXmmM},
    {0x66, 0xFA, "psubd", kXmmXmmM},      {0x66, 0xFE, "paddd", kXmmXmmM},

    {0xF2, 0x10, "movsd", kXmmXmmM},      {0xF2, 0x11, "movsd", kXmmMXmm},
    {0xF2, 0x2A, "cvtsi2sd", kXmmRm32},   {0xF2, 0x2C, "cvttsd2si", kR32XmmM},
    {0xF2, 0x2D, "cvtsd2si", kR32XmmM},   {0xF2, 0x5A, "cvtsd2ss", kXmmXmmM},
    {0xF2, 0xE6, "cvtpd2dq", kXmmXmmM},

    {0xF3, 0x10, "movss", kXmmXmmM},      {0xF3, 0x11, "movss", kXmmMXmm},
    {0xF3, 0x2A, "cvtsi2ss", kXmmRm32},   {0xF3, 0x2C, "cvttss2si", kR32XmmM},
    {0xF3, 0x2D, "cvtss2si", kR32XmmM},   {0xF3, 0x5A, "cvtss2sd", kXmmXmmM},
    {0xF3, 0x5B, "cvttps2dq", kXmmXmmM},  {0xF3, 0xE6, "cvtdq2pd", kXmmXmmM},
};

// 66 0F 72 /n: shifts of the lanes by an immediate.
constexpr GroupEntry kShiftImmediateGroup[] = {
    {0x72, 2, "psrld", kXmmImm8},
    {0x72, 4, "psrad", kXmmImm8},
    {0x72, 6, "pslld", kXmmImm8},
};

// 0F 40 to 4F and 0F 80 to 8F, by condition code.
constexpr const char* kConditionalMoves[16] = {
    "cmovo", "cmovno", "cmovb", "cmovae", "cmove", "cmovne", "cmovna", "cmova",
    "cmovs", "cmovns", "cmovp", "cmovpo", "cmovl", "cmovnl", "cmovle", "cmovg"};
constexpr const char* kConditionalJumps[16] = {"jo", "jno", "jc", "jae", "je", "jne", "jbe", "ja",
                                               "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};

// Result of DecodeModRM. The reg field stays a number because its meaning depends on the form: a
// general or xmm register, or nothing more when an opcode group has already used it to pick the
// row.
struct ModRMOperand
{
    std::uint8_t reg; // the reg field
    std::string text; // the r/m operand
};

// Decodes one instruction from a position up to the last byte of a range. Positions are
// kept as addresses, so that "10 bytes past the range" is a value and not a pointer.
class InstructionDecoder
{
public:
    InstructionDecoder(std::uintptr_t position, std::uintptr_t last)
        : m_position(position), m_last(last)
    {
    }

    std::uintptr_t GetPosition() const { return m_position; }

    // The text of the instruction at the position; the error block for one it does not know.
    std::string Instruction()
    {
        const std::uintptr_t start = m_position;
        std::optional<std::string> text = Decode();
        // Text also comes back when only an operand was cut off; it then contains kErrorText, and
        // the position already lies past the range.
        if (text)
            return *text;
        // Decode may have consumed bytes before giving up, so the position goes back first and the
        // block shows the instruction from its first byte. Fail has to come after ErrorBlock,
        // which would otherwise find nothing left to print.
        m_position = start;
        std::string block = ErrorBlock();
        Fail();
        return block;
    }

private:
    bool Available(std::size_t count) const
    {
        // The position test must come first: after Fail the difference would be -10, which wraps
        // to a huge unsigned count. With the position on the last byte the difference is 0 and one
        // byte is available.
        return m_position <= m_last && m_last - m_position + 1 >= count;
    }
    // Peek and Read do no range check; the caller has to have asked Available first.
    std::uint8_t Peek(std::size_t ahead = 0) const
    {
        return *reinterpret_cast<const std::uint8_t*>(m_position + ahead);
    }
    std::uint8_t Read() { return *reinterpret_cast<const std::uint8_t*>(m_position++); }
    // A normal decode ends at most 1 past the last byte, so 10 past it cannot be mistaken for a
    // clean end. Available then refuses every later read, so an immediate that follows a failed
    // operand fails too instead of reading on.
    void Fail() { m_position = m_last + 10; }

    // Five rows of up to ten bytes from the position, cut at the end of the range.
    std::string ErrorBlock() const
    {
        std::string text = "\r\n<-ERROR->\r\n";
        std::uintptr_t address = m_position;
        for (int row = 0; row < 5; ++row)
        {
            for (int column = 0; column < 10 && address <= m_last; ++column, ++address)
                text += platform::Format("%02x ", *reinterpret_cast<const std::uint8_t*>(address));
            text += "\r\n";
        }
        return text;
    }

    // Turns a register number into a name. Only the general kind is widened by t_rexW, so xmm and
    // x87 names are unaffected by the prefix.
    static std::string Register(int number, int kind)
    {
        if (kind == kAsmRegister32 && t_rexW)
            kind = kAsmRegister64;
        return GetRegisterName(number, kind);
    }

    // Reads the ModRM byte, then the optional SIB byte, then the displacement, leaving the
    // position at any immediate. For 44 8A F8, 44 is mod 1, reg 0, rm 4, so a SIB byte follows; 8A
    // is scale bits 2, index 1, base 2; F8 is the displacement -8. The kind matters only when mod
    // is 3, where the operand is a register.
    ModRMOperand DecodeModRM(int kind)
    {
        if (!Available(1))
        {
            Fail();
            return {0, kErrorText};
        }
        const std::uint8_t modRM = Read();
        const int mod = modRM >> 6;
        const std::uint8_t reg = (modRM >> 3) & 7;
        const int rm = modRM & 7;
        if (mod == 3)
            return {reg, Register(rm, kind)};

        CAsmMemOperand mem;
        int base = rm;
        // Index 4 in a SIB byte means no index, so it also serves as the default when there is no
        // SIB byte.
        int index = 4;
        int scaleBits = 0;
        if (rm == 4)
        {
            if (!Available(1))
            {
                Fail();
                return {reg, kErrorText};
            }
            const std::uint8_t sib = Read();
            scaleBits = sib >> 6;
            index = (sib >> 3) & 7;
            base = sib & 7;
        }
        // Tested after a SIB byte has replaced base, so it covers base 5 from either byte. With
        // mod 0 that encoding has no base register and takes a 32-bit displacement instead; with
        // mod 1 or 2, base 5 is an ordinary register.
        const bool noBase = mod == 0 && base == 5;
        if (mod == 2 || noBase)
        {
            if (!Available(4))
            {
                Fail();
                return {reg, kErrorText};
            }
            std::int32_t displacement;
            // The displacement can start at any address, so it is copied out rather than read
            // through an integer pointer.
            std::memcpy(&displacement, reinterpret_cast<const void*>(m_position), 4);
            m_position += 4;
            mem.m_displacement = displacement;
        }
        else if (mod == 1)
        {
            if (!Available(1))
            {
                Fail();
                return {reg, kErrorText};
            }
            // The cast sign-extends: F8 becomes -8, not 248.
            mem.m_displacement = static_cast<std::int8_t>(Read());
        }
        if (!noBase)
            mem.m_base = static_cast<std::uint8_t>(base);
        if (index != 4)
        {
            mem.m_index = static_cast<std::uint8_t>(index);
            mem.SetScaleFromSib(static_cast<unsigned>(scaleBits));
        }
        // A negative displacement reads "-8", not "+-8": the listing assembles back.
        std::string text = mem.GetText();
        if (const std::size_t sign = text.find("+-"); sign != std::string::npos)
            text.erase(sign, 1);
        return {reg, text};
    }

    std::string Immediate32()
    {
        if (!Available(4))
        {
            Fail();
            return kErrorText;
        }
        std::int32_t value;
        std::memcpy(&value, reinterpret_cast<const void*>(m_position), 4);
        m_position += 4;
        return platform::Format("%d", value);
    }

    std::string Immediate64()
    {
        if (!Available(8))
        {
            Fail();
            return kErrorText;
        }
        long long value;
        std::memcpy(&value, reinterpret_cast<const void*>(m_position), 8);
        m_position += 8;
        return platform::Format("%lld", value);
    }

    std::string Immediate8()
    {
        if (!Available(1))
        {
            Fail();
            return kErrorText;
        }
        // Read gives an unsigned byte, so FF prints as 255, whereas the 32-bit and 64-bit
        // immediates print signed.
        return platform::Format("%d", Read());
    }

    std::string Operands(OperandForm form)
    {
        if (!Available(1))
        {
            Fail();
            return kErrorText;
        }
        // This form has no ModRM byte, so it must leave before DecodeModRM takes the first
        // immediate byte for one. Calls and jumps print the stored displacement as it is, not the
        // target address: E8 05 00 00 00 reads "call 5;".
        if (form == kImm32)
            return Immediate32() + ";";

        const int kind = form == kStI || form == kStISt0        ? kAsmRegisterX87
                         : form >= kR32XmmM && form <= kXmmImm8 ? kAsmRegisterXmm
                                                                : kAsmRegister32;
        // Forms 11, 20 and 21 mix a general register with an xmm register.
        const int rmKind = form == kXmmRm32 || form == kRm32Xmm ? kAsmRegister32 : kind;
        const int regKind = form == kR32XmmM || form == kR64Rm32   ? kAsmRegister32
                            : form == kXmmRm32 || form == kRm32Xmm ? kAsmRegisterXmm
                                                                   : kind;
        // movsxd reads 32 bits whatever the width of its destination.
        const bool rexW = t_rexW;
        // The flag is cleared only while the source is decoded and put back before the destination
        // is named, so 48 63 C1 prints register 1 by its 32-bit name and register 0 by its 64-bit
        // name.
        if (form == kR64Rm32)
            t_rexW = false;
        ModRMOperand rm = DecodeModRM(rmKind);
        t_rexW = rexW;
        const std::string reg = Register(rm.reg, regKind);

        switch (form)
        {
        case kRm32:
        case kStI:
            return rm.text + ";";
        case kR32Rm32:
        case kR64Rm32:
        case kR32XmmM:
        case kXmmXmm:
        case kXmmXmmM:
        case kXmmMem:
        case kXmmRm32:
            return reg + "," + rm.text + ";";
        case kRm32R32:
        case kXmmMXmm:
        case kMemXmm:
        case kRm32Xmm:
            return rm.text + "," + reg + ";";
        case kRm32Cl:
            return rm.text + ",cl;";
        case kClRm32:
            return "cl," + rm.text + ";";
        case kRm32Imm8:
        case kXmmImm8:
            return rm.text + "," + Immediate8() + ";";
        case kRm32Imm32:
            return rm.text + "," + Immediate32() + ";";
        case kR32Rm32Imm32:
            return reg + "," + rm.text + "," + Immediate32() + ";";
        case kXmmXmmMPred:
        case kXmmXmmMImm8:
            return reg + "," + rm.text + "," + Immediate8() + ";";
        case kStISt0:
            return rm.text + ",st(0);";
        default:
            return kErrorText;
        }
    }

    std::string WithOperands(const char* mnemonic, OperandForm form)
    {
        // Fixed texts must not enter Operands, which would take the next instruction's first byte
        // for a ModRM byte.
        if (form == kFixedText)
            return mnemonic;
        return std::string(mnemonic) + " " + Operands(form);
    }

    // The row of a group opcode for the reg field of the ModRM byte that follows.
    std::optional<std::string> DecodeGroup(std::uint8_t opcode, const GroupEntry* first,
                                           const GroupEntry* last)
    {
        if (!Available(1))
            return std::nullopt;
        // The ModRM byte is only looked at, because DecodeModRM reads it again for the operand.
        // After 81, the byte EC has reg field 5 and rm 4: the row is "sub" and the operand is
        // register 4.
        const std::uint8_t digit = (Peek() >> 3) & 7;
        for (const GroupEntry* entry = first; entry != last; ++entry)
        {
            if (entry->opcode == opcode && entry->digit == digit)
                return WithOperands(entry->mnemonic, entry->form);
        }
        return std::nullopt;
    }

    std::optional<std::string> DecodeX87(std::uint8_t opcode)
    {
        if (!Available(1))
            return std::nullopt;
        const std::uint8_t modRM = Peek();
        for (const X87Entry& entry : kX87Opcodes)
        {
            if (entry.opcode != opcode || modRM < entry.first || modRM > entry.last)
                continue;
            if (entry.form == kFixedText)
            {
                // No operand decoding follows to consume the ModRM byte, so it is stepped over
                // here; otherwise it would be decoded as the next opcode.
                ++m_position;
                return entry.mnemonic;
            }
            return WithOperands(entry.mnemonic, entry.form);
        }
        return DecodeGroup(opcode, std::begin(kGroupOpcodes), std::end(kGroupOpcodes));
    }

    // After 0F (and its prefix): the opcode byte is at the position.
    std::optional<std::string> DecodeTwoByte(std::uint8_t prefix)
    {
        if (!Available(1))
            return std::nullopt;
        const std::uint8_t opcode = Read();
        if (prefix == 0)
        {
            // The low four bits are the condition: 0F 44 picks entry 4, "cmove", and 0F 84 picks
            // "je".
            if (opcode >= 0x40 && opcode <= 0x4F)
                return WithOperands(kConditionalMoves[opcode - 0x40], kR32Rm32);
            if (opcode >= 0x80 && opcode <= 0x8F)
                return WithOperands(kConditionalJumps[opcode - 0x80], kImm32);
            if (opcode == 0x12 || opcode == 0x16)
            {
                // With a memory operand the low or high half moves; with two registers the
                // halves move between registers.
                const bool memory = Available(1) && (Peek() >> 6) != 3;
                if (memory)
                    return WithOperands(opcode == 0x12 ? "movlps" : "movhps", kXmmMem);
                return WithOperands(opcode == 0x12 ? "movhlps" : "movlhps", kXmmXmm);
            }
        }
        // The reg field picks the shift here, so a row keyed by prefix and opcode could not tell
        // the three apart: 66 0F 72 F1 04 has reg 6 and rm 1, which is pslld on xmm register 1 by
        // 4.
        if (prefix == 0x66 && opcode == 0x72)
            return DecodeGroup(opcode, std::begin(kShiftImmediateGroup),
                               std::end(kShiftImmediateGroup));
        for (const TwoByteEntry& entry : kTwoByteOpcodes)
        {
            if (entry.prefix == prefix && entry.opcode == opcode)
                return WithOperands(entry.mnemonic, entry.form);
        }
        return std::nullopt;
    }

    std::optional<std::string> Decode()
    {
        if (!Available(1))
            return std::nullopt;
        const std::uint8_t opcode = Read();

        // A REX prefix with the W bit set: what follows is decoded as an instruction of its own
        // while the flag is on. Because this goes through Instruction, an unknown opcode after the
        // prefix gives an error block that starts behind the prefix, and Decode returns text
        // rather than no value.
        if (opcode >= 0x48 && opcode <= 0x4F)
        {
            const bool previous = t_rexW;
            t_rexW = true;
            std::string text = Instruction();
            // Restores the earlier value instead of false, so repeated prefixes unwind in order
            // and the next instruction starts without the flag.
            t_rexW = previous;
            return text;
        }
        // The register number is in the opcode's low three bits, and the upper half of the range
        // is pop: 55 pushes register 5 and 5D pops it.
        if (opcode >= 0x50 && opcode <= 0x5F)
            return std::string(opcode < 0x58 ? "push " : "pop ") +
                   Register(opcode & 7, kAsmRegister32) + ";";
        if (opcode >= 0xB8 && opcode <= 0xBF)
            return "mov " + GetRegisterName(opcode & 7, kAsmRegister64) + "," + Immediate64() + ";";
        if (opcode >= 0xD8 && opcode <= 0xDF)
            return DecodeX87(opcode);
        if (opcode == 0x0F)
            return DecodeTwoByte(0);
        if (opcode == 0x66 || opcode == 0xF2 || opcode == 0xF3)
        {
            // These bytes are accepted only as the mandatory prefix of a 0F opcode, so two more
            // bytes must be there: the 0F and the opcode. Anything else after them is reported as
            // unknown.
            if (!Available(2) || Peek() != 0x0F)
                return std::nullopt;
            ++m_position;
            return DecodeTwoByte(opcode);
        }
        for (const OpcodeEntry& entry : kOneByteOpcodes)
        {
            if (entry.opcode == opcode)
                return WithOperands(entry.mnemonic, entry.form);
        }
        return DecodeGroup(opcode, std::begin(kGroupOpcodes), std::end(kGroupOpcodes));
    }

    std::uintptr_t m_position;
    std::uintptr_t m_last;
};

} // namespace

std::string DisassembleInstruction(const std::uint8_t*& position, const std::uint8_t* last)
{
    InstructionDecoder decoder(reinterpret_cast<std::uintptr_t>(position),
                               reinterpret_cast<std::uintptr_t>(last));
    std::string text = decoder.Instruction();
    // Written back on failure too, when it is 10 past last; the caller must compare it with last
    // before reading from it.
    position = reinterpret_cast<const std::uint8_t*>(decoder.GetPosition());
    return text;
}

std::string ListMachineCode(const std::uint8_t* code, std::int32_t size, std::int32_t startOffset,
                            std::int32_t maxCount)
{
    t_rexW = false;
    std::string result;
    if (!code || size <= 0)
        return result;
    const auto first = reinterpret_cast<std::uintptr_t>(code);
    const std::uintptr_t last = first + static_cast<std::intptr_t>(size) - 1;
    // The offset is sign-extended, so a negative one lies below the code and hides nothing.
    const std::uintptr_t firstShown = first + static_cast<std::intptr_t>(startOffset);
    std::uintptr_t position = first;

    int shown = 0;
    while (shown < maxCount)
    {
        if (position > last)
            return result;
        const std::uintptr_t start = position;
        InstructionDecoder decoder(position, last);
        const std::string text = decoder.Instruction();
        position = decoder.GetPosition();
        // After a good decode the position is at most last + 1, after a failed one it is last +
        // 10, and this threshold lies between the two.
        const bool failed = position >= last + 5;
        // Earlier instructions are decoded all the same, since their lengths are known only by
        // walking from the start. A failure is shown even before startOffset, because it ends the
        // listing and the output would otherwise be empty.
        if (start < firstShown && !failed)
            continue;
        // No byte column here: the position no longer marks the instruction's end, and printing up
        // to it would read beyond the range.
        if (failed)
            result += text + "\r\n";
        else
        {
            std::string bytes;
            for (std::uintptr_t address = start; address < position; ++address)
                bytes += platform::Format(" %02x", *reinterpret_cast<const std::uint8_t*>(address));
            result += platform::Format("%-30s\t//%s\r\n", text.c_str(), bytes.c_str());
        }
        ++shown;
    }
    // Counts what is left when maxCount stopped the loop: with 10 bytes and 6 consumed, last -
    // position + 1 is 4. After a failure the position is past last, so no line is added. A
    // maxCount of 0 gives just this line, counting the whole range.
    if (position <= last)
        result += platform::Format("// there are %d more machine codes\r\n",
                                   static_cast<int>(last - position + 1));
    return result;
}
