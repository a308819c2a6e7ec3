/*
 * Holds the machine code of the assembler's x86 instructions as short encoding texts and turns a
 * matched instruction into bytes. On first use the texts are parsed into rows, while a table built
 * at compile time gives each row an encoder function of its own; the shared row index ties the two
 * together. Such a function looks up its parsed row and passes it to Encode, which reads the
 * operands recorded in the assembler and appends prefix, REX byte, opcode, ModRM with its address,
 * and immediate, in that order. The operands must therefore be recorded before an encoder runs. A
 * malformed text shows up as an exception when the rows are first parsed, not at compile time.
 */
#include "asm/AsmEncoders.h"

#include "asm/AsmCompiler.h"
#include "asm/AsmInstructionTable.h"
#include "asm/CompiledCode.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

// One row of the source table. The views point at string literals, so the tables built from them
// can copy the views without owning any text.
struct EncodingText
{
    std::string_view mnemonic;
    AsmForm form;
    // Tokens separated by spaces, with hexadecimal in upper case: opcode bytes, /0 to /7 for a
    // fixed reg field, /r for a register in that field, +r or +i for a number added to the opcode
    // byte, and ib, id, io or rel for the trailing field. ParseAsmEncoding sets the exact rules.
    std::string_view encoding;
};

using F = AsmForm;

// Every encoder of the language, one per mnemonic and operand form. Synonyms, the
// double-precision pseudo-mnemonics' register forms and the other shared forms are not
// listed: the instruction table points them at the row of their owner.
constexpr EncodingText kEncodingTexts[] = {
    // Integer arithmetic and logic; the 64-bit forms exist with 64-bit operands only.
    {"add", F::kRm32Imm32, "81 /0 id"},
    {"add", F::kR32Rm32, "03 /r"},
    {"add", F::kRm32R32, "01 /r"},
    {"add", F::kRm64Imm32, "REX.W 81 /0 id"},
    {"add", F::kR64Rm64, "REX.W 03 /r"},
    {"add", F::kRm64R64, "REX.W 01 /r"},
    {"sub", F::kRm32Imm32, "81 /5 id"},
    {"sub", F::kR32Rm32, "2B /r"},
    {"sub", F::kRm32R32, "29 /r"},
    {"sub", F::kRm64Imm32, "REX.W 81 /5 id"},
    {"sub", F::kR64Rm64, "REX.W 2B /r"},
    {"sub", F::kRm64R64, "REX.W 29 /r"},
    {"cmp", F::kRm32Imm32, "81 /7 id"},
    {"cmp", F::kR32Rm32, "3B /r"},
    {"cmp", F::kRm32R32, "39 /r"},
    {"cmp", F::kRm64Imm32, "REX.W 81 /7 id"},
    {"cmp", F::kR64Rm64, "REX.W 3B /r"},
    {"cmp", F::kRm64R64, "REX.W 39 /r"},
    {"and", F::kRm32Imm32, "81 /4 id"},
    {"and", F::kR32Rm32, "23 /r"},
    {"and", F::kRm32R32, "21 /r"},
    {"or", F::kRm32Imm32, "81 /1 id"},
    {"or", F::kR32Rm32, "0B /r"},
    {"or", F::kRm32R32, "09 /r"},
    {"xor", F::kRm32Imm32, "81 /6 id"},
    {"xor", F::kR32Rm32, "33 /r"},
    {"xor", F::kRm32R32, "31 /r"},
    {"test", F::kRm32Imm32, "F7 /0 id"},
    {"test", F::kRm32R32, "85 /r"},

    // Moves. The byte forms move cl; a register in their r/m field is the byte register of
    // the same number.
    {"mov", F::kClRm32, "8A /r"},
    {"mov", F::kRm32Cl, "88 /r"},
    {"mov", F::kRm32Imm32, "C7 /0 id"},
    {"mov", F::kR32Rm32, "8B /r"},
    {"mov", F::kRm32R32, "89 /r"},
    {"mov", F::kR64Imm64, "REX.W B8+r io"},
    {"mov", F::kR64Rm64, "REX.W 8B /r"},
    {"mov", F::kRm64R64, "REX.W 89 /r"},
    {"movsxd", F::kR32Rm32, "63 /r"},
    {"movsxd", F::kR64Rm32, "REX.W 63 /r"},
    {"xchg", F::kR32Rm32, "87 /r"},
    {"xchg", F::kRm32R32, "87 /r"},
    {"xchg", F::kR64Rm64, "REX.W 87 /r"},
    {"xchg", F::kRm64R64, "REX.W 87 /r"},

    // Conditional moves, by condition code; the synonyms share these.
    {"cmovo", F::kR32Rm32, "0F 40 /r"},
    {"cmovno", F::kR32Rm32, "0F 41 /r"},
    {"cmovb", F::kR32Rm32, "0F 42 /r"},
    {"cmovae", F::kR32Rm32, "0F 43 /r"},
    {"cmove", F::kR32Rm32, "0F 44 /r"},
    {"cmovne", F::kR32Rm32, "0F 45 /r"},
    {"cmovna", F::kR32Rm32, "0F 46 /r"},
    {"cmova", F::kR32Rm32, "0F 47 /r"},
    {"cmovs", F::kR32Rm32, "0F 48 /r"},
    {"cmovns", F::kR32Rm32, "0F 49 /r"},
    {"cmovp", F::kR32Rm32, "0F 4A /r"},
    {"cmovpo", F::kR32Rm32, "0F 4B /r"},
    {"cmovl", F::kR32Rm32, "0F 4C /r"},
    {"cmovnl", F::kR32Rm32, "0F 4D /r"},
    {"cmovle", F::kR32Rm32, "0F 4E /r"},
    {"cmovg", F::kR32Rm32, "0F 4F /r"},

    // One-operand arithmetic, multiplication and shifts: no short or 8-bit immediate forms.
    {"inc", F::kRm32, "FF /0"},
    {"dec", F::kRm32, "FF /1"},
    {"mul", F::kRm32, "F7 /4"},
    {"idiv", F::kRm32, "F7 /7"},
    {"imul", F::kRm32, "F7 /5"},
    {"imul", F::kR32Imm32, "69 /r id"}, // the register in both the reg and the r/m field
    {"imul", F::kR32Rm32, "0F AF /r"},
    {"imul", F::kR32Rm32Imm32, "69 /r id"},
    {"shl", F::kRm32Imm8, "C1 /4 ib"},
    {"shl", F::kRm32Cl, "D3 /4"},
    {"shr", F::kRm32Imm8, "C1 /5 ib"},
    {"shr", F::kRm32Cl, "D3 /5"},
    {"sar", F::kRm32Imm8, "C1 /7 ib"},
    {"sar", F::kRm32Cl, "D3 /7"},
    {"cdq", F::kNone, "99"},

    // Stack, jumps, calls and others. A jump or call to an immediate stores the number in
    // its rel field as it is.
    {"push", F::kImm32, "68 id"},
    {"push", F::kRm3264, "50+r | FF /6"},
    {"pop", F::kRm3264, "58+r | 8F /0"},
    {"call", F::kLabel, "E8 rel"},
    {"call", F::kImm32, "E8 id"},
    {"call", F::kRm3264, "FF /2"},
    {"jmp", F::kLabel, "E9 rel"},
    {"jmp", F::kImm32, "E9 id"},
    {"jmp", F::kRm32, "FF /4"},
    {"jo", F::kLabel, "0F 80 rel"},
    {"jo", F::kImm32, "0F 80 id"},
    {"jno", F::kLabel, "0F 81 rel"},
    {"jno", F::kImm32, "0F 81 id"},
    {"jb", F::kLabel, "0F 82 rel"},
    {"jb", F::kImm32, "0F 82 id"},
    {"jae", F::kLabel, "0F 83 rel"},
    {"jae", F::kImm32, "0F 83 id"},
    {"je", F::kLabel, "0F 84 rel"},
    {"je", F::kImm32, "0F 84 id"},
    {"jne", F::kLabel, "0F 85 rel"},
    {"jne", F::kImm32, "0F 85 id"},
    {"jbe", F::kLabel, "0F 86 rel"},
    {"jbe", F::kImm32, "0F 86 id"},
    {"ja", F::kLabel, "0F 87 rel"},
    {"ja", F::kImm32, "0F 87 id"},
    {"js", F::kLabel, "0F 88 rel"},
    {"js", F::kImm32, "0F 88 id"},
    {"jns", F::kLabel, "0F 89 rel"},
    {"jns", F::kImm32, "0F 89 id"},
    {"jp", F::kLabel, "0F 8A rel"},
    {"jp", F::kImm32, "0F 8A id"},
    {"jnp", F::kLabel, "0F 8B rel"},
    {"jnp", F::kImm32, "0F 8B id"},
    {"jl", F::kLabel, "0F 8C rel"},
    {"jl", F::kImm32, "0F 8C id"},
    {"jge", F::kLabel, "0F 8D rel"},
    {"jge", F::kImm32, "0F 8D id"},
    {"jle", F::kLabel, "0F 8E rel"},
    {"jle", F::kImm32, "0F 8E id"},
    {"jg", F::kLabel, "0F 8F rel"},
    {"jg", F::kImm32, "0F 8F id"},
    {"ret", F::kNone, "C3"},
    {"rdtsc", F::kNone, "0F 31"},

    // SSE and SSE2 arithmetic and logic, single precision and double precision (66).
    {"addps", F::kXmmXmmM, "0F 58 /r"},
    {"addpd", F::kXmmXmmM, "66 0F 58 /r"},
    {"subps", F::kXmmXmmM, "0F 5C /r"},
    {"subpd", F::kXmmXmmM, "66 0F 5C /r"},
    {"mulps", F::kXmmXmmM, "0F 59 /r"},
    {"mulpd", F::kXmmXmmM, "66 0F 59 /r"},
    {"divps", F::kXmmXmmM, "0F 5E /r"},
    {"divpd", F::kXmmXmmM, "66 0F 5E /r"},
    {"minps", F::kXmmXmmM, "0F 5D /r"},
    {"minpd", F::kXmmXmmM, "66 0F 5D /r"},
    {"maxps", F::kXmmXmmM, "0F 5F /r"},
    {"maxpd", F::kXmmXmmM, "66 0F 5F /r"},
    {"sqrtps", F::kXmmXmmM, "0F 51 /r"},
    {"sqrtpd", F::kXmmXmmM, "66 0F 51 /r"},
    {"rcpps", F::kXmmXmmM, "0F 53 /r"},
    {"andps", F::kXmmXmmM, "0F 54 /r"},
    {"andpd", F::kXmmXmmM, "66 0F 54 /r"},
    {"andnps", F::kXmmXmmM, "0F 55 /r"},
    {"andnpd", F::kXmmXmmM, "66 0F 55 /r"},
    {"orps", F::kXmmXmmM, "0F 56 /r"},
    {"orpd", F::kXmmXmmM, "66 0F 56 /r"},
    {"xorps", F::kXmmXmmM, "0F 57 /r"},
    {"xorpd", F::kXmmXmmM, "66 0F 57 /r"},
    {"unpcklps", F::kXmmXmmM, "0F 14 /r"},
    {"unpckhps", F::kXmmXmmM, "0F 15 /r"},
    {"comiss", F::kXmmXmmM, "0F 2F /r"},
    {"comisd", F::kXmmXmmM, "66 0F 2F /r"},
    {"ucomiss", F::kXmmXmmM, "0F 2E /r"},
    {"ucomisd", F::kXmmXmmM, "66 0F 2E /r"},
    {"shufps", F::kXmmXmmMImm8, "0F C6 /r ib"},
    {"shufpd", F::kXmmXmmMImm8, "66 0F C6 /r ib"},

    // Compares: the predicate as an operand, or built into the mnemonic.
    {"cmpps", F::kXmmXmmMPredicate, "0F C2 /r ib"},
    {"cmppd", F::kXmmXmmMPredicate, "66 0F C2 /r ib"},
    {"cmpeqps", F::kXmmXmmM, "0F C2 /r 00"},
    {"cmpltps", F::kXmmXmmM, "0F C2 /r 01"},
    {"cmpleps", F::kXmmXmmM, "0F C2 /r 02"},
    {"cmpunordps", F::kXmmXmmM, "0F C2 /r 03"},
    {"cmpneqps", F::kXmmXmmM, "0F C2 /r 04"},
    {"cmpnltps", F::kXmmXmmM, "0F C2 /r 05"},
    {"cmpnleps", F::kXmmXmmM, "0F C2 /r 06"},
    {"cmpordps", F::kXmmXmmM, "0F C2 /r 07"},
    {"cmpeqpd", F::kXmmXmmM, "66 0F C2 /r 00"},
    {"cmpltpd", F::kXmmXmmM, "66 0F C2 /r 01"},
    {"cmplepd", F::kXmmXmmM, "66 0F C2 /r 02"},
    {"cmpunordpd", F::kXmmXmmM, "66 0F C2 /r 03"},
    {"cmpneqpd", F::kXmmXmmM, "66 0F C2 /r 04"},
    {"cmpnltpd", F::kXmmXmmM, "66 0F C2 /r 05"},
    {"cmpnlepd", F::kXmmXmmM, "66 0F C2 /r 06"},
    {"cmpordpd", F::kXmmXmmM, "66 0F C2 /r 07"},

    // Integer SSE2 operations.
    {"paddd", F::kXmmXmmM, "66 0F FE /r"},
    {"psubd", F::kXmmXmmM, "66 0F FA /r"},
    {"pmuludq", F::kXmmXmmM, "66 0F F4 /r"},
    {"pand", F::kXmmXmmM, "66 0F DB /r"},
    {"pandn", F::kXmmXmmM, "66 0F DF /r"},
    {"por", F::kXmmXmmM, "66 0F EB /r"},
    {"pxor", F::kXmmXmmM, "66 0F EF /r"},
    {"pcmpeqd", F::kXmmXmmM, "66 0F 76 /r"},
    {"pcmpgtd", F::kXmmXmmM, "66 0F 66 /r"},
    {"pslld", F::kXmmXmmM, "66 0F F2 /r"},
    {"pslld", F::kXmmImm8, "66 0F 72 /6 ib"},
    {"psrld", F::kXmmXmmM, "66 0F D2 /r"},
    {"psrld", F::kXmmImm8, "66 0F 72 /2 ib"},
    {"psrad", F::kXmmXmmM, "66 0F E2 /r"},
    {"psrad", F::kXmmImm8, "66 0F 72 /4 ib"},

    // SSE moves, load form then store form.
    {"movaps", F::kXmmXmmM, "0F 28 /r"},
    {"movaps", F::kXmmMXmm, "0F 29 /r"},
    {"movapd", F::kXmmXmmM, "66 0F 28 /r"},
    {"movapd", F::kXmmMXmm, "66 0F 29 /r"},
    {"movups", F::kXmmXmmM, "0F 10 /r"},
    {"movups", F::kXmmMXmm, "0F 11 /r"},
    {"movupd", F::kXmmXmmM, "66 0F 10 /r"},
    {"movupd", F::kXmmMXmm, "66 0F 11 /r"},
    {"movss", F::kXmmXmmM, "F3 0F 10 /r"},
    {"movss", F::kXmmMXmm, "F3 0F 11 /r"},
    {"movsd", F::kXmmXmmM, "F2 0F 10 /r"},
    {"movsd", F::kMemXmm, "F2 0F 11 /r"},
    {"movlps", F::kXmmMem, "0F 12 /r"}, // with two registers: movhlps
    {"movlps", F::kMemXmm, "0F 13 /r"},
    {"movlpd", F::kXmmMem, "66 0F 12 /r"},
    {"movlpd", F::kMemXmm, "66 0F 13 /r"},
    {"movhps", F::kXmmMem, "0F 16 /r"}, // with two registers: movlhps
    {"movhps", F::kMemXmm, "0F 17 /r"},
    {"movhpd", F::kXmmMem, "66 0F 16 /r"},
    {"movhpd", F::kMemXmm, "66 0F 17 /r"},
    {"movd", F::kXmmRm32, "66 0F 6E /r"},
    {"movd", F::kRm32Xmm, "66 0F 7E /r"},

    // Conversions.
    {"cvtdq2ps", F::kXmmXmmM, "0F 5B /r"},
    {"cvtps2dq", F::kXmmXmmM, "66 0F 5B /r"},
    {"cvttps2dq", F::kXmmXmmM, "F3 0F 5B /r"},
    {"cvtdq2pd", F::kXmmXmmM, "F3 0F E6 /r"},
    {"cvtpd2dq", F::kXmmXmmM, "F2 0F E6 /r"},
    {"cvttpd2dq", F::kXmmXmmM, "66 0F E6 /r"},
    {"cvtps2pd", F::kXmmXmmM, "0F 5A /r"},
    {"cvtpd2ps", F::kXmmXmmM, "66 0F 5A /r"},
    {"cvtss2sd", F::kXmmXmmM, "F3 0F 5A /r"},
    {"cvtsd2ss", F::kXmmXmmM, "F2 0F 5A /r"},
    {"cvtsi2ss", F::kXmmRm32, "F3 0F 2A /r"},
    {"cvtsi2sd", F::kXmmRm32, "F2 0F 2A /r"},
    {"cvtss2si", F::kR32XmmM, "F3 0F 2D /r"},
    {"cvttss2si", F::kR32XmmM, "F3 0F 2C /r"},
    {"cvtsd2si", F::kR32XmmM, "F2 0F 2D /r"},
    {"cvttsd2si", F::kR32XmmM, "F2 0F 2C /r"},

    // x87 arithmetic: without operands (also the popping mnemonics' form without operands),
    // st(0), st(i), st(i), st(0), a float in memory, and the popping form. The
    // double-precision pseudo-mnemonics differ in their memory form only.
    {"fadd", F::kNone, "DE C1"},
    {"fadd", F::kStI, "D8 C0+i"},
    {"fadd", F::kStISt0, "DC C0+i"},
    {"fadd", F::kMem, "D8 /0"},
    {"dfadd", F::kMem, "DC /0"},
    {"faddp", F::kStISt0, "DE C0+i"},
    {"fmul", F::kNone, "DE C9"},
    {"fmul", F::kStI, "D8 C8+i"},
    {"fmul", F::kStISt0, "DC C8+i"},
    {"fmul", F::kMem, "D8 /1"},
    {"dfmul", F::kMem, "DC /1"},
    {"fmulp", F::kStISt0, "DE C8+i"},
    {"fsub", F::kNone, "DE E9"},
    {"fsub", F::kStI, "D8 E0+i"},
    {"fsub", F::kStISt0, "DC E8+i"},
    {"fsub", F::kMem, "D8 /4"},
    {"dfsub", F::kMem, "DC /4"},
    {"fsubp", F::kStISt0, "DE E8+i"},
    {"fsubr", F::kNone, "DE E1"},
    {"fsubr", F::kStI, "D8 E8+i"},
    {"fsubr", F::kStISt0, "DC E0+i"},
    {"fsubr", F::kMem, "D8 /5"},
    {"dfsubr", F::kMem, "DC /5"},
    {"fsubrp", F::kStISt0, "DE E0+i"},
    {"fdiv", F::kNone, "DE F9"},
    {"fdiv", F::kStI, "D8 F0+i"},
    {"fdiv", F::kStISt0, "DC F8+i"},
    {"fdiv", F::kMem, "D8 /6"},
    {"dfdiv", F::kMem, "DC /6"},
    {"fdivp", F::kStISt0, "DE F8+i"},
    {"fdivr", F::kNone, "DE F1"},
    {"fdivr", F::kStI, "D8 F8+i"},
    {"fdivr", F::kStISt0, "DC F0+i"},
    {"fdivr", F::kMem, "D8 /7"},
    {"dfdivr", F::kMem, "DC /7"},
    {"fdivrp", F::kStISt0, "DE F0+i"},

    // x87 loads, stores, exchange and compares.
    {"fld", F::kStI, "D9 C0+i"},
    {"fld", F::kMem, "D9 /0"},
    {"dfld", F::kMem, "DD /0"},
    {"fst", F::kStI, "DD D0+i"},
    {"fst", F::kMem, "D9 /2"},
    {"dfst", F::kMem, "DD /2"},
    {"fstp", F::kStI, "DD D8+i"},
    {"fstp", F::kMem, "D9 /3"},
    {"dfstp", F::kMem, "DD /3"},
    {"fxch", F::kNone, "D9 C9"},
    {"fxch", F::kStI, "D9 C8+i"},
    {"fcomi", F::kStI, "DB F0+i"},
    {"fcomip", F::kStI, "DF F0+i"},
    {"fucomi", F::kStI, "DB E8+i"},
    {"fucomip", F::kStI, "DF E8+i"},

    // x87 operations on a 32-bit integer in memory.
    {"fild", F::kMem, "DB /0"},
    {"fisttp", F::kMem, "DB /1"},
    {"fist", F::kMem, "DB /2"},
    {"fistp", F::kMem, "DB /3"},
    {"fiadd", F::kMem, "DA /0"},
    {"fimul", F::kMem, "DA /1"},
    {"fisub", F::kMem, "DA /4"},
    {"fisubr", F::kMem, "DA /5"},
    {"fidiv", F::kMem, "DA /6"},
    {"fidivr", F::kMem, "DA /7"},

    // x87 operations without operands.
    {"fld1", F::kNone, "D9 E8"},
    {"fldl2t", F::kNone, "D9 E9"},
    {"fldl2e", F::kNone, "D9 EA"},
    {"fldpi", F::kNone, "D9 EB"},
    {"fldlg2", F::kNone, "D9 EC"},
    {"fldln2", F::kNone, "D9 ED"},
    {"fldz", F::kNone, "D9 EE"},
    {"f2xm1", F::kNone, "D9 F0"},
    {"fyl2x", F::kNone, "D9 F1"},
    {"fptan", F::kNone, "D9 F2"},
    {"fxtract", F::kNone, "D9 F4"},
    {"fprem1", F::kNone, "D9 F5"},
    {"fprem", F::kNone, "D9 F8"},
    {"fyl2xp1", F::kNone, "D9 F9"},
    {"fsqrt", F::kNone, "D9 FA"},
    {"fsincos", F::kNone, "D9 FB"},
    {"frndint", F::kNone, "D9 FC"},
    {"fscale", F::kNone, "D9 FD"},
    {"fsin", F::kNone, "D9 FE"},
    {"fcos", F::kNone, "D9 FF"},
};

// Sizes the index sequence from which the encoder functions are made, so a row added to the table
// gets its function without further changes.
constexpr std::size_t kRowCount = std::size(kEncodingTexts);

// Gives -1 for anything that is not a digit, lower-case a to f included, so that opcode bytes have
// a single spelling.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A byte written as two upper-case hexadecimal digits; -1 for anything else.
int ParseHexByte(std::string_view token)
{
    // The size is tested first, which keeps the two index accesses in range for empty and
    // one-character tokens.
    if (token.size() != 2 || HexDigit(token[0]) < 0 || HexDigit(token[1]) < 0)
        return -1;
    // "C6" gives 12 * 16 + 6 = 198, so results run from 0 to 255 and never collide with the -1 of
    // a failure.
    return HexDigit(token[0]) * 16 + HexDigit(token[1]);
}

// The tokens are views into the text and must not outlive it. Runs of spaces and spaces at either
// end give no empty tokens, so callers may read a token's first character unchecked.
std::vector<std::string_view> SplitTokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t position = 0;
    while (position < text.size())
    {
        std::size_t end = text.find(' ', position);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > position)
            tokens.push_back(text.substr(position, end - position));
        // Steps over the space. After the last token this is one past the size, which still ends
        // the loop.
        position = end + 1;
    }
    return tokens;
}

// Row i here belongs to kEncodingTexts[i], and EncodeRow relies on that: the rows must not be
// sorted or filtered.
const std::vector<AsmEncodingRow>& EncodingRows()
{
    // Parsed once, on the first call. If a text is malformed the exception leaves the
    // initialisation incomplete, so the caller sees it and the next call parses again.
    static const std::vector<AsmEncodingRow> rows = []
    {
        std::vector<AsmEncodingRow> result;
        result.reserve(kRowCount);
        for (const EncodingText& text : kEncodingTexts)
            result.push_back(
                {text.mnemonic, text.form, text.encoding, ParseAsmEncoding(text.encoding)});
        return result;
    }();
    return rows;
}

// Writes the low 32 bits of the immediate, so -1 becomes FF FF FF FF. With a symbol the number is
// not written directly but goes along as a signed offset to the symbol.
void EmitImmediate32(CAsmCompiler& assembler)
{
    const CAsmOperands& operands = assembler.GetOperands();
    const auto low = static_cast<std::uint32_t>(operands.m_imm);
    if (!operands.m_immSymbol.empty())
        assembler.GetCode().EmitReference(operands.m_immSymbol, static_cast<std::int32_t>(low));
    else
        assembler.EmitDword(low);
}

// A plain number keeps its 64 bits, but an offset to a symbol is still cut to a signed 32-bit
// value.
void EmitImmediate64(CAsmCompiler& assembler)
{
    const CAsmOperands& operands = assembler.GetOperands();
    if (!operands.m_immSymbol.empty())
        assembler.GetCode().EmitReference64(operands.m_immSymbol,
                                            static_cast<std::int32_t>(operands.m_imm));
    else
        assembler.GetCode().EmitQword(static_cast<std::uint64_t>(operands.m_imm));
}

// Appends one instruction. The order of the steps below is the order the processor expects, so
// they cannot be rearranged. The form is needed only for /r encodings, to decide which operand
// goes into which ModRM field.
void Encode(CAsmCompiler& assembler, AsmForm form, const AsmEncoding& encoding)
{
    const CAsmOperands& operands = assembler.GetOperands();
    const std::uint8_t first = operands.m_reg1;
    const std::uint8_t second = operands.m_reg2;

    // A register operand takes the one-byte form and nothing else is emitted: push ecx (register
    // 1) gives 50 + 1 = 51. With a memory operand there is no first register, and the code goes on
    // to the long form, FF /6 for push.
    if (encoding.shortRegisterOpcode != 0 && first != CAsmOperands::kNone)
    {
        assembler.EmitByte(static_cast<std::uint8_t>(encoding.shortRegisterOpcode + first));
        return;
    }

    // The mandatory prefix has to come before a REX byte, because the processor ignores a REX byte
    // that does not stand directly before the opcode.
    if (encoding.prefix != 0)
        assembler.EmitByte(encoding.prefix);
    // 0x48 is REX with only the W bit set. The bits that extend register numbers stay clear, so
    // the encodings reach registers 0 to 7 only.
    if (encoding.rexW)
        assembler.EmitByte(0x48);
    for (int i = 0; i < encoding.opcodeSize; ++i)
    {
        std::uint8_t byte = encoding.opcode[i];
        // The register or stack index goes into the last opcode byte only: fadd with st(3) is D8
        // C0+i and gives D8 C3, and a 64-bit mov to register 1 gives 48 B9 before its immediate.
        if (i + 1 == encoding.opcodeSize)
        {
            if (encoding.addend == AsmOpcodeAddend::kRegister)
                byte = static_cast<std::uint8_t>(byte + first);
            else if (encoding.addend == AsmOpcodeAddend::kFpuIndex)
                byte = static_cast<std::uint8_t>(byte + operands.m_fpuIndex);
        }
        assembler.EmitByte(byte);
    }

    // With /0 to /7 the digit fills the reg field and the first operand is the r/m. For sub ecx
    // with an immediate, 81 /5, the ModRM byte is C0 + 5 * 8 + 1 = E9. When no first register is
    // recorded, EncodeModRM takes the memory operand instead.
    if (encoding.modRM >= 0)
        EncodeModRM(assembler, static_cast<std::uint8_t>(encoding.modRM), first);
    else if (encoding.modRM == AsmEncoding::kRegisterField)
    {
        // A store has its destination in r/m, so the two registers swap fields: mov with first 1
        // and second 2 gives D1 after 89, but CA after 8B. The two-operand imul with an immediate
        // names its register once and needs it in both fields, so register 1 gives 69 C9.
        if (IsStoreForm(form))
            EncodeModRM(assembler, second, first);
        else if (GetAsmFormShape(form).operandCount == 1 || form == AsmForm::kR32Imm32)
            EncodeModRM(assembler, first, first);
        else
            EncodeModRM(assembler, first, second);
    }

    // The trailing field comes after the ModRM byte and any displacement, which is why the parser
    // accepts it as the last token only.
    switch (encoding.immediate)
    {
    case AsmImmediate::kNone:
        break;
    case AsmImmediate::kImm8:
        // Keeps the low byte only: 257 would be written as 01. The predicate operand of cmpps and
        // cmppd also arrives through m_imm.
        assembler.EmitByte(static_cast<std::uint8_t>(operands.m_imm));
        break;
    case AsmImmediate::kImm32:
        EmitImmediate32(assembler);
        break;
    case AsmImmediate::kImm64:
        EmitImmediate64(assembler);
        break;
    case AsmImmediate::kLabel:
        // The target of a jump may be defined later in the text, so only a reference is recorded
        // for the 32-bit field here.
        assembler.EmitLabelReference();
        break;
    case AsmImmediate::kFixed:
        // The byte is part of the mnemonic, not an operand: cmpltps always ends in 01.
        assembler.EmitByte(encoding.fixedByte);
        break;
    }
}

// An encoder receives nothing but the assembler, so the row number is built in as a template
// argument. One instantiation per row lets a plain function pointer stand for a mnemonic and form.
template <std::size_t Row> void EncodeRow(CAsmCompiler& assembler)
{
    const AsmEncodingRow& row = EncodingRows()[Row];
    Encode(assembler, row.form, row.encoding);
}

// Expands the index sequence into one table entry per row, in table order, pairing the mnemonic
// and form with the address of that row's EncodeRow.
template <std::size_t... Rows>
constexpr std::array<AsmEncoderRow, sizeof...(Rows)> MakeEncoderRows(std::index_sequence<Rows...>)
{
    return {{{kEncodingTexts[Rows].mnemonic, kEncodingTexts[Rows].form, &EncodeRow<Rows>}...}};
}

// Built at compile time, so it can be read before any encoding text has been parsed.
constexpr auto kEncoderRows = MakeEncoderRows(std::make_index_sequence<kRowCount>());

} // namespace

// Does not parse the texts, so a malformed one goes unnoticed here.
std::span<const AsmEncoderRow> GetAsmEncoderRows()
{
    return kEncoderRows;
}

// Same rows in the same order as GetAsmEncoderRows, but with the parsed encodings. The first call
// parses the whole table and throws std::invalid_argument if a text breaks the rules.
std::span<const AsmEncodingRow> GetAsmEncodingRows()
{
    return EncodingRows();
}

// Reads the tokens from left to right and throws std::invalid_argument at the first one that is
// unknown or out of place. Besides the token itself, the decisions depend on how many opcode bytes
// have been stored and on whether the ModRM token has passed.
AsmEncoding ParseAsmEncoding(std::string_view text)
{
    // Builds the exception but leaves the throw to the caller, so that each check reads as a throw
    // where it fails.
    auto fail = [text](const char* why)
    { return std::invalid_argument("encoding \"" + std::string(text) + "\": " + why); };

    AsmEncoding encoding;
    std::vector<std::string_view> tokens = SplitTokens(text);
    std::size_t start = 0;

    // "XX+r | ...": the short form of a register operand, then the form of the others.
    if (tokens.size() > 2 && tokens[1] == "|")
    {
        std::string_view shortForm = tokens[0];
        int byte = ParseHexByte(shortForm.substr(0, 2));
        // The size is checked first, so substr(2) is not reached with a token shorter than two
        // characters, where it would throw a different exception.
        if (shortForm.size() != 4 || shortForm.substr(2) != "+r" || byte < 0)
            throw fail("the short form is not XX+r");
        // Zero means that there is no short form, so an opcode of 00 cannot be given one.
        encoding.shortRegisterOpcode = static_cast<std::uint8_t>(byte);
        start = 2;
    }

    // Changes the meaning of a hexadecimal byte: before the ModRM token it is a prefix or opcode,
    // after it a fixed trailing byte.
    bool afterModRM = false;
    for (std::size_t i = start; i < tokens.size(); ++i)
    {
        std::string_view token = tokens[i];
        bool last = i + 1 == tokens.size();
        if (token == "REX.W")
        {
            // A prefix is not counted in opcodeSize, so 66, F2 or F3 may stand before REX.W,
            // matching the order in which Encode writes them.
            if (encoding.opcodeSize != 0)
                throw fail("REX.W after the opcode");
            encoding.rexW = true;
        }
        else if (token == "/r" ||
                 (token.size() == 2 && token[0] == '/' && token[1] >= '0' && token[1] <= '7'))
        {
            // The ModRM byte follows the opcode and occurs once, so a second /r or /digit is
            // refused as well.
            if (encoding.opcodeSize == 0 || afterModRM)
                throw fail("misplaced ModRM");
            // The digit is stored as its value, 0 to 7, while /r is stored as a negative marker;
            // Encode tells them apart by the sign.
            encoding.modRM = token == "/r" ? AsmEncoding::kRegisterField
                                           : static_cast<std::int8_t>(token[1] - '0');
            afterModRM = true;
        }
        else if (token == "id" || token == "ib" || token == "io" || token == "rel")
        {
            if (!last || encoding.opcodeSize == 0)
                throw fail("misplaced immediate");
            encoding.immediate = token == "id"   ? AsmImmediate::kImm32
                                 : token == "ib" ? AsmImmediate::kImm8
                                 : token == "io" ? AsmImmediate::kImm64
                                                 : AsmImmediate::kLabel;
        }
        else if (token.size() == 4 && (token.substr(2) == "+r" || token.substr(2) == "+i"))
        {
            int byte = ParseHexByte(token.substr(0, 2));
            // The test for three stored bytes comes before the store below and keeps it inside the
            // opcode array.
            if (byte < 0 || afterModRM || encoding.opcodeSize == 3)
                throw fail("misplaced opcode");
            encoding.opcode[encoding.opcodeSize++] = static_cast<std::uint8_t>(byte);
            encoding.addend =
                token[3] == 'r' ? AsmOpcodeAddend::kRegister : AsmOpcodeAddend::kFpuIndex;
            // Encode adds the number to the last opcode byte, so no further opcode byte may
            // follow. A 64-bit immediate is the one token allowed after it, as in B8+r io.
            if (!last && tokens[i + 1] != "io")
                throw fail("+r or +i not on the last opcode byte");
        }
        else if (int byte = ParseHexByte(token); byte >= 0)
        {
            // In 0F C2 /r 01 the 01 lands here and becomes the fixed byte. Without a ModRM token
            // before it, a byte is a prefix only if it is 66, F2 or F3, comes first and is not the
            // whole text. In 66 0F 66 /r the first 66 is therefore the prefix and the second,
            // after 0F, an opcode byte.
            if (afterModRM)
            {
                if (!last)
                    throw fail("more than one byte after the ModRM byte");
                encoding.immediate = AsmImmediate::kFixed;
                encoding.fixedByte = static_cast<std::uint8_t>(byte);
            }
            else if (encoding.opcodeSize == 0 && !encoding.rexW && !last &&
                     (byte == 0x66 || byte == 0xF2 || byte == 0xF3))
                encoding.prefix = static_cast<std::uint8_t>(byte);
            else if (encoding.opcodeSize == 3)
                throw fail("more than three opcode bytes");
            else
                encoding.opcode[encoding.opcodeSize++] = static_cast<std::uint8_t>(byte);
        }
        else
            throw fail("unknown token");
    }
    // Catches an empty text and one that holds nothing but REX.W.
    if (encoding.opcodeSize == 0)
        throw fail("no opcode");
    // The short form covers register operands only, so a memory operand needs the long form. The
    // marker for /r is negative too, so only /0 to /7 satisfies this.
    if (encoding.shortRegisterOpcode != 0 && encoding.modRM < 0)
        throw fail("a short register form needs a ModRM form beside it");
    return encoding;
}

// True for the forms whose first operand, the destination, is the r/m and whose second is the
// register. A new form of this kind must be added here, or Encode would put its registers into the
// wrong fields.
bool IsStoreForm(AsmForm form)
{
    // The shifts by cl share kRm32Cl with the byte store of mov, but their /4, /5 and /7 take the
    // other branch of Encode, which never asks this function.
    switch (form)
    {
    case AsmForm::kRm32R32:
    case AsmForm::kRm64R64:
    case AsmForm::kRm3264R3264:
    case AsmForm::kRm32Cl:
    case AsmForm::kXmmMXmm:
    case AsmForm::kMemXmm:
    case AsmForm::kRm32Xmm:
        return true;
    default:
        return false;
    }
}

// Writes the ModRM byte and, for memory, the SIB byte and 32-bit displacement that go with it.
// regField is a register number or opcode digit from 0 to 7. An rm of kNoRegister selects the
// recorded memory operand; there is only one, so an instruction cannot have two.
void EncodeModRM(CAsmCompiler& assembler, std::uint8_t regField, std::uint8_t rm)
{
    // Mod 11 means a register operand: regField 1 and rm 2 give C0 + 8 + 2 = CA.
    if (rm != CAsmMemOperand::kNoRegister)
    {
        assembler.EmitByte(static_cast<std::uint8_t>(0xC0 + regField * 8 + rm));
        return;
    }

    constexpr std::uint8_t kNo = CAsmMemOperand::kNoRegister;
    constexpr std::uint8_t kEbp = 5;
    const CAsmMemOperand& mem = assembler.GetOperands().m_mem;
    bool needsDisplacement =
        !mem.m_name.empty() || mem.m_displacement != 0 || !mem.m_symbol.empty();
    // Variables live in the data block, which ebp points at while generated code runs.
    const std::uint8_t base = mem.m_name.empty() ? mem.m_base : kEbp;

    // The 8-bit displacement form is never used; ebp has no form without displacement.
    std::uint8_t mod = 0;
    if (needsDisplacement && base != kNo)
        mod = 2;
    else if (!needsDisplacement && base == kEbp)
    {
        mod = 2;
        needsDisplacement = true;
    }

    // 4 announces a SIB byte and 5 with mod 00 a bare 32-bit address. With esp as base the field
    // is 4 as well, which is right, because esp can be encoded as a base only through a SIB byte.
    std::uint8_t rmField = mem.m_index != kNo ? 4 : base == kNo ? 5 : base;
    // In 64-bit code mod 00 r/m 101 is relative to the instruction pointer: an absolute
    // address takes a SIB byte with neither base nor index instead.
    if (rmField == 5 && base == kNo && assembler.GetCode().m_target == kTargetX64)
        rmField = 4;
    assembler.EmitByte(static_cast<std::uint8_t>(mod * 64 + regField * 8 + rmField));

    if (rmField == 4)
    {
        // In a SIB byte with mod 00, base 5 means no base but a 32-bit displacement. That
        // displacement must then be written even if it is zero: [ecx*4] gives 04 8D 00 00 00 00
        // with regField 0.
        const std::uint8_t sibBase = base == kNo ? kEbp : base;
        if (sibBase == kEbp)
            needsDisplacement = true;
        // The scale is kept as a character and stored as a power of two. Anything but '2', '4' or
        // '8', such as an unset scale, counts as 1.
        const std::uint8_t scale = mem.m_scale == '2'   ? 1
                                   : mem.m_scale == '4' ? 2
                                   : mem.m_scale == '8' ? 3
                                                        : 0;
        // Index 4 means no index, so [esp] gives 04 24 with regField 0, and an absolute address in
        // 64-bit code gives 04 25 and its displacement.
        const std::uint8_t index = mem.m_index == kNo ? 4 : mem.m_index;
        assembler.EmitByte(static_cast<std::uint8_t>(scale * 64 + index * 8 + sibBase));
    }

    // At most one of these branches runs, and it must agree with the mod and r/m chosen above, or
    // the processor would read the following bytes as part of the address. The last one writes a
    // zero displacement where the form demands one; its second condition covers address 0 in
    // 32-bit code, where needsDisplacement is still false.
    if (!mem.m_name.empty())
        assembler.GetCode().EmitConstReference(mem.m_name, mem.m_displacement);
    else if (!mem.m_symbol.empty())
        assembler.GetCode().EmitReference(mem.m_symbol, mem.m_displacement);
    else if (mem.m_displacement != 0)
        assembler.EmitDword(static_cast<std::uint32_t>(mem.m_displacement));
    else if (needsDisplacement || (mem.m_base == kNo && mem.m_index == kNo))
        assembler.EmitDword(0);
}
