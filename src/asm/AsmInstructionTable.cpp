/*
 * Expands groups of mnemonics and operand forms into one lookup table and links each form to its
 * encoder. Table() builds it on first use: MakeGroups supplies the groups, EncoderOf turns each
 * mnemonic and form into the pair that owns the encoder, and that pair is looked up among the rows
 * from GetAsmEncoderRows. The public lookups then read the finished table, so the pointers and
 * spans they return stay valid until static objects are destroyed. The form shapes are a separate
 * constant array, indexed directly by the enum value.
 */
#include "asm/AsmInstructionTable.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

using enum AsmOperand;
using Cond = AsmFormCondition;

// GetAsmFormShape uses the enum value as the index, so the rows must stand in the order of
// AsmForm. A new form goes at the same position in both lists.
const AsmFormShape kFormShapes[] = {
    {AsmForm::kNone, "none", {}, 0},
    {AsmForm::kRm32Imm32, "r/m32, imm32", {kRm32, kImm32}, 2},
    {AsmForm::kR32Rm32, "r32, r/m32", {kR32, kRm32}, 2},
    {AsmForm::kRm32R32, "r/m32, r32", {kRm32, kR32}, 2},
    {AsmForm::kRm64Imm32, "r64 or m, imm32", {kRm64, kImm32}, 2},
    {AsmForm::kR64Rm64, "r64, r64 or m", {kR64, kRm64}, 2},
    {AsmForm::kRm64R64, "r64 or m, r64", {kRm64, kR64}, 2},
    {AsmForm::kRm3264Imm32, "r32/64 or m, imm32", {kRm3264, kImm32}, 2},
    {AsmForm::kR3264Rm3264, "r32/64, r32/64 or m", {kR3264, kRm3264}, 2},
    {AsmForm::kRm3264R3264, "r32/64 or m, r32/64", {kRm3264, kR3264}, 2},
    {AsmForm::kClRm32, "cl, r/m32", {kCl, kRm32}, 2},
    {AsmForm::kRm32Cl, "r/m32, cl", {kRm32, kCl}, 2},
    {AsmForm::kR64Imm64, "r64, imm64", {kR64, kImm64}, 2},
    {AsmForm::kR64Rm32, "r64, r/m32", {kR64, kRm32}, 2},
    {AsmForm::kRm32, "r/m32", {kRm32}, 1},
    {AsmForm::kR32Imm32, "r32, imm32", {kR32, kImm32}, 2},
    {AsmForm::kR32Rm32Imm32, "r32, r/m32, imm32", {kR32, kRm32, kImm32}, 3},
    {AsmForm::kRm32Imm8, "r/m32, imm8", {kRm32, kImm8}, 2},
    {AsmForm::kImm32, "imm32", {kImm32}, 1},
    {AsmForm::kRm3264, "r32/64 or m", {kRm3264}, 1},
    {AsmForm::kLabel, "label", {kLabel}, 1},
    {AsmForm::kXmmXmmM, "xmm, xmm or m", {kXmm, kXmmM}, 2},
    {AsmForm::kXmmXmmMPredicate, "xmm, xmm or m, predicate", {kXmm, kXmmM, kPredicate}, 3},
    {AsmForm::kXmmXmmMImm8, "xmm, xmm or m, imm8", {kXmm, kXmmM, kImm8}, 3},
    {AsmForm::kXmmImm8, "xmm, imm8", {kXmm, kImm8}, 2},
    {AsmForm::kXmmMXmm, "xmm or m, xmm", {kXmmM, kXmm}, 2},
    {AsmForm::kMemXmm, "m, xmm", {kMem, kXmm}, 2},
    {AsmForm::kXmmMem, "xmm, m", {kXmm, kMem}, 2},
    {AsmForm::kXmmXmm, "xmm, xmm", {kXmm, kXmm}, 2},
    {AsmForm::kXmmRm32, "xmm, r/m32", {kXmm, kRm32}, 2},
    {AsmForm::kRm32Xmm, "r/m32, xmm", {kRm32, kXmm}, 2},
    {AsmForm::kR32XmmM, "r32, xmm or m", {kR32, kXmmM}, 2},
    {AsmForm::kStI, "st(i)", {kStI}, 1},
    {AsmForm::kSt0StI, "st(0), st(i)", {kSt0, kStI}, 2},
    {AsmForm::kStISt0, "st(i), st(0)", {kStI, kSt0}, 2},
    {AsmForm::kMem, "m", {kMem}, 1},
};
// kCount is the last enumerator and so equals the number of forms. This catches a missing or extra
// row, but not two rows that have changed places.
static_assert(std::size(kFormShapes) == static_cast<std::size_t>(AsmForm::kCount));

// One form offered by a group, with the condition under which it is offered. The encoder form
// differs from the matched form only where one encoder serves several operand shapes.
struct FormSpec
{
    AsmForm form;
    Cond condition = Cond::kAlways;
    AsmForm encoderForm = AsmForm::kCount; // kCount: the form's own
};

// The table gets the full product of both lists: each mnemonic receives all the forms, in the
// order written. A mnemonic that needs a different list must go into another group.
struct Group
{
    std::vector<std::string_view> mnemonics;
    std::vector<FormSpec> forms;
};

using F = AsmForm;

// Forms that take both register widths without 64-bit operands use the 32-bit encoders.
const std::vector<FormSpec> kWithout64Forms = {
    {F::kRm3264Imm32, Cond::kWithout64BitOperands, F::kRm32Imm32},
    {F::kR3264Rm3264, Cond::kWithout64BitOperands, F::kR32Rm32},
    {F::kRm3264R3264, Cond::kWithout64BitOperands, F::kRm32R32},
};

// Takes the first list by value, so it can be extended and returned without touching the caller's.
// The forms of the first list stay ahead of those of the second, and this order reaches the
// finished table.
std::vector<FormSpec> Concat(std::vector<FormSpec> a, const std::vector<FormSpec>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The order of groups, mnemonics and forms here is the order of the finished table. A mnemonic
// should appear in one group only, because the lookup index keeps just the first entry of a name.
std::vector<Group> MakeGroups()
{
    const auto w64 = Cond::kWith64BitOperands;
    // Joined with kWithout64Forms this gives "add" nine forms: six offered with 64-bit operands
    // and three without. The conditions exclude each other, so the two sets are never offered
    // together.
    const std::vector<FormSpec> addForms64 = {
        {F::kRm32Imm32, w64}, {F::kR32Rm32, w64}, {F::kRm32R32, w64},
        {F::kRm64Imm32, w64}, {F::kR64Rm64, w64}, {F::kRm64R64, w64},
    };
    // Differs from the list above in one place: a 64-bit register takes a full 64-bit immediate
    // here, where "add" and its kin take a 32-bit one with a 64-bit register or memory operand.
    const std::vector<FormSpec> movForms64 = {
        {F::kRm32Imm32, w64}, {F::kR32Rm32, w64}, {F::kRm32R32, w64},
        {F::kR64Imm64, w64},  {F::kR64Rm64, w64}, {F::kRm64R64, w64},
    };
    const std::vector<FormSpec> x87Arith = {
        {F::kNone}, {F::kStI}, {F::kSt0StI}, {F::kStISt0}, {F::kMem}};

    return {
        // General-purpose instructions.
        {{"add", "cmp", "sub"}, Concat(addForms64, kWithout64Forms)},
        {{"and", "or", "xor"}, {{F::kRm32Imm32}, {F::kR32Rm32}, {F::kRm32R32}}},
        {{"test"}, {{F::kRm32Imm32}, {F::kRm32R32}}},
        {{"mov"}, Concat(Concat({{F::kClRm32}, {F::kRm32Cl}}, movForms64), kWithout64Forms)},
        {{"movsxd"}, {{F::kR32Rm32}, {F::kR64Rm32}}},
        {{"xchg"}, {{F::kR32Rm32}, {F::kRm32R32}, {F::kR64Rm64}, {F::kRm64R64}}},
        {{"imul"}, {{F::kRm32}, {F::kR32Imm32}, {F::kR32Rm32}, {F::kR32Rm32Imm32}}},
        {{"dec", "idiv", "inc", "mul"}, {{F::kRm32}}},
        {{"sal", "sar", "shl", "shr"}, {{F::kRm32Imm8}, {F::kRm32Cl}}},
        {{"push"}, {{F::kImm32}, {F::kRm3264}}},
        {{"pop"}, {{F::kRm3264}}},
        {{"call"}, {{F::kLabel}, {F::kImm32}, {F::kRm3264}}},
        {{"jmp"}, {{F::kLabel}, {F::kImm32}, {F::kRm32}}},
        {{"ja",  "jae",  "jb",  "jbe",  "jc",  "je",  "jg",  "jge",  "jl",  "jle",
          "jna", "jnae", "jnb", "jnbe", "jnc", "jne", "jng", "jnge", "jnl", "jnle",
          "jno", "jnp",  "jns", "jnz",  "jo",  "jp",  "js",  "jz"},
         {{F::kLabel}, {F::kImm32}}},
        {{"cmovo",  "cmovno", "cmovb",  "cmovnae", "cmovc",  "cmovae", "cmovnb", "cmovnc",
          "cmove",  "cmovz",  "cmovne", "cmovnz",  "cmovna", "cmovbe", "cmova",  "cmovnbe",
          "cmovs",  "cmovns", "cmovp",  "cmovpe",  "cmovpo", "cmovnp", "cmovl",  "cmovnge",
          "cmovnl", "cmovge", "cmovle", "cmovng",  "cmovg",  "cmovnle"},
         {{F::kR32Rm32}}},
        {{"cdq", "rdtsc", "ret"}, {{F::kNone}}},

        // SSE and SSE2 instructions.
        {{"addpd",     "addps",      "andnpd",   "andnps",   "andpd",      "andps",    "cmpeqpd",
          "cmplepd",   "cmpltpd",    "cmpneqpd", "cmpnlepd", "cmpgtpd",    "cmpnltpd", "cmpgtepd",
          "cmpordpd",  "cmpunordpd", "cmpeqps",  "cmpleps",  "cmpltps",    "cmpneqps", "cmpnleps",
          "cmpgtps",   "cmpnltps",   "cmpgteps", "cmpordps", "cmpunordps", "comisd",   "comiss",
          "cvtdq2pd",  "cvtdq2ps",   "cvtpd2dq", "cvtpd2ps", "cvtps2dq",   "cvtps2pd", "cvttpd2dq",
          "cvttps2dq", "cvtsd2ss",   "cvtss2sd", "divpd",    "divps",      "maxpd",    "maxps",
          "minpd",     "minps",      "mulpd",    "mulps",    "orpd",       "orps",     "paddd",
          "pand",      "pandn",      "pcmpeqd",  "pcmpgtd",  "pmuludq",    "por",      "psubd",
          "pxor",      "rcpps",      "sqrtpd",   "sqrtps",   "subpd",      "subps",    "ucomisd",
          "ucomiss",   "unpckhps",   "unpcklps", "xorpd",    "xorps"},
         {{F::kXmmXmmM}}},
        {{"cmppd", "cmpps"}, {{F::kXmmXmmMPredicate}}},
        {{"shufpd", "shufps"}, {{F::kXmmXmmMImm8}}},
        {{"pslld", "psrad", "psrld"}, {{F::kXmmXmmM}, {F::kXmmImm8}}},
        {{"movapd", "movaps", "movupd", "movups", "movss"}, {{F::kXmmXmmM}, {F::kXmmMXmm}}},
        {{"movsd"}, {{F::kXmmXmmM}, {F::kMemXmm}}},
        {{"movhpd", "movhps", "movlpd", "movlps"}, {{F::kXmmMem}, {F::kMemXmm}}},
        {{"movhlps", "movlhps"}, {{F::kXmmXmm}}},
        {{"movd"}, {{F::kXmmRm32}, {F::kRm32Xmm}}},
        {{"cvtsi2ss", "cvtsi2sd"}, {{F::kXmmRm32}}},
        {{"cvtss2si", "cvttss2si", "cvtsd2si", "cvttsd2si"}, {{F::kR32XmmM}}},

        // x87 instructions.
        {{"fadd", "fsub", "fsubr", "fmul", "fdiv", "fdivr", "dfadd", "dfsub", "dfsubr", "dfmul",
          "dfdiv", "dfdivr"},
         x87Arith},
        {{"faddp", "fsubp", "fsubrp", "fmulp", "fdivp", "fdivrp", "dfaddp", "dfsubp", "dfsubrp",
          "dfmulp", "dfdivp", "dfdivrp"},
         {{F::kNone}, {F::kStISt0}}},
        {{"fld", "fst", "fstp", "dfld", "dfst", "dfstp"}, {{F::kStI}, {F::kMem}}},
        {{"fcomi", "fcomip", "fucomi", "fucomip"}, {{F::kStI}, {F::kSt0StI}}},
        {{"fxch"}, {{F::kNone}, {F::kStI}}},
        {{"fiadd", "fisub", "fisubr", "fimul", "fidiv", "fidivr", "fild", "fist", "fistp",
          "fisttp"},
         {{F::kMem}}},
        {{"f2xm1", "fcos",    "fld1",  "fldl2e",  "fldl2t", "fldlg2",  "fldln2",
          "fldpi", "fldz",    "fprem", "fprem1",  "fptan",  "frndint", "fscale",
          "fsin",  "fsincos", "fsqrt", "fxtract", "fyl2x",  "fyl2xp1"},
         {{F::kNone}}},
    };
}

// Condition-code synonyms and the other mnemonics that use another mnemonic's encoders.
const std::map<std::string_view, std::string_view> kSynonyms = {
    {"jnbe", "ja"},
    {"jnb", "jae"},
    {"jnc", "jae"},
    {"jc", "jb"},
    {"jnae", "jb"},
    {"jna", "jbe"},
    {"jz", "je"},
    {"jnle", "jg"},
    {"jnl", "jge"},
    {"jnge", "jl"},
    {"jng", "jle"},
    {"jnz", "jne"},
    {"cmovnae", "cmovb"},
    {"cmovc", "cmovb"},
    {"cmovnb", "cmovae"},
    {"cmovnc", "cmovae"},
    {"cmovz", "cmove"},
    {"cmovnz", "cmovne"},
    {"cmovbe", "cmovna"},
    {"cmovnbe", "cmova"},
    {"cmovpe", "cmovp"},
    {"cmovnp", "cmovpo"},
    {"cmovnge", "cmovl"},
    {"cmovge", "cmovnl"},
    {"cmovng", "cmovle"},
    {"cmovnle", "cmovg"},
    {"sal", "shl"},
    {"cmpgtpd", "cmpnlepd"},
    {"cmpgtepd", "cmpnltpd"},
    {"cmpgtps", "cmpnleps"},
    {"cmpgteps", "cmpnltps"},
};

// The length test comes first, so the two characters can be read from a word of any length. No
// ordinary mnemonic of the table starts with "df", so the prefix alone is enough.
bool IsDoublePseudo(std::string_view mnemonic)
{
    return mnemonic.size() > 2 && mnemonic[0] == 'd' && mnemonic[1] == 'f';
}

bool IsPoppingArithmetic(std::string_view mnemonic)
{
    // The names are listed because a final "p" proves nothing: "fstp" and "fcomip" end in it too.
    // The "df" variants are absent because EncoderOf has already removed their "d" when it asks.
    static const std::string_view kNames[] = {"faddp", "fsubp", "fsubrp",
                                              "fmulp", "fdivp", "fdivrp"};
    for (std::string_view name : kNames)
        if (name == mnemonic)
            return true;
    return false;
}

// Which encoder a mnemonic's form calls.
std::pair<std::string_view, AsmForm> EncoderOf(std::string_view mnemonic, const FormSpec& spec)
{
    // The steps below build on each other. For "dfaddp" without operands the "d" goes first,
    // giving "faddp"; only then does the popping test match and drop the "p", giving "fadd" with
    // kNone. With a memory operand "dfadd" keeps its name, since its operand has another size.
    AsmForm form = spec.encoderForm == AsmForm::kCount ? spec.form : spec.encoderForm;
    // One lookup is enough because no target in kSynonyms is itself a key. A new synonym must
    // therefore name the final owner, not another synonym.
    if (auto synonym = kSynonyms.find(mnemonic); synonym != kSynonyms.end())
        mnemonic = synonym->second;
    // The double-precision pseudo-mnemonics differ from their x87 twins in memory only.
    if (IsDoublePseudo(mnemonic) && form != AsmForm::kMem)
        mnemonic.remove_prefix(1);
    // The operand-less popping arithmetic is the same instruction as the plain one.
    if (form == AsmForm::kNone && IsPoppingArithmetic(mnemonic))
        mnemonic.remove_suffix(1);
    // A leading st(0) adds no information, so "fadd st(0), st(2)" uses the encoder of "fadd
    // st(2)". The reverse order, st(i), st(0), keeps its own form because the result goes to a
    // different register.
    if (form == AsmForm::kSt0StI)
        form = AsmForm::kStI;
    // On x86 the register form of this opcode is "movhlps" and the memory form is "movlps", so one
    // encoder serves both. The same holds for "movlhps" and "movhps" below.
    if (mnemonic == "movhlps" && form == AsmForm::kXmmXmm)
        return {"movlps", AsmForm::kXmmMem};
    if (mnemonic == "movlhps" && form == AsmForm::kXmmXmm)
        return {"movhps", AsmForm::kXmmMem};
    return {mnemonic, form};
}

// Owns the storage behind the spans in the instructions. A copy would still point into the forms
// of the original, so the table is handed out by reference only.
struct InstructionTable
{
    std::vector<AsmInstructionForm> forms;
    std::vector<AsmInstruction> instructions;
    std::unordered_map<std::string_view, std::size_t> byMnemonic;

    InstructionTable()
    {
        // Keyed by mnemonic and form together, since one mnemonic has an encoder for each of
        // several forms. If a pair occurred twice, the later row would replace the earlier one.
        std::map<std::pair<std::string_view, AsmForm>, AsmEncoder> encoders;
        for (const AsmEncoderRow& row : GetAsmEncoderRows())
            encoders[{row.mnemonic, row.form}] = row.encode;

        const std::vector<Group> groups = MakeGroups();
        // Start and length of each instruction's forms, parallel to the instructions. Offsets are
        // stored because the forms vector may reallocate while it grows, which would leave spans
        // taken now dangling.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (const Group& group : groups)
        {
            for (std::string_view mnemonic : group.mnemonics)
            {
                std::size_t start = forms.size();
                for (const FormSpec& spec : group.forms)
                {
                    auto [encoderMnemonic, encoderForm] = EncoderOf(mnemonic, spec);
                    auto encoder = encoders.find({encoderMnemonic, encoderForm});
                    // Keeps the matched form beside the encoder's form, as they can differ: the
                    // driver matches operands by the first, while the second only names the
                    // encoder. A pair without a row is stored with a null encoder and does not
                    // stop the build.
                    forms.push_back({spec.form, spec.condition, encoderMnemonic, encoderForm,
                                     encoder == encoders.end() ? nullptr : encoder->second});
                }
                instructions.push_back({mnemonic, {}});
                ranges.emplace_back(start, forms.size() - start);
            }
        }
        // The forms vector has reached its final size here, so spans into it remain valid. Nothing
        // may be added to it after this loop.
        for (std::size_t i = 0; i < instructions.size(); ++i)
        {
            instructions[i].forms = std::span(forms).subspan(ranges[i].first, ranges[i].second);
            // Stores an index, which leads back to the row in the instructions vector. For a
            // repeated mnemonic, emplace would keep the first index.
            byMnemonic.emplace(instructions[i].mnemonic, i);
        }
    }
};

// A local static is built once, even when several threads make the first call. That call needs
// kSynonyms and kWithout64Forms to be constructed already, so it must not come from the
// initialiser of a global in another source file.
const InstructionTable& Table()
{
    static const InstructionTable table;
    return table;
}

} // namespace

// The index is not checked: the argument must be a real form, below kCount.
const AsmFormShape& GetAsmFormShape(AsmForm form)
{
    return kFormShapes[static_cast<std::size_t>(form)];
}

std::span<const AsmInstruction> GetAsmInstructions()
{
    return Table().instructions;
}

const AsmInstruction* FindAsmInstruction(std::string_view mnemonic)
{
    const InstructionTable& table = Table();
    // The search compares the whole word as given, so "ADD" does not find "add".
    auto found = table.byMnemonic.find(mnemonic);
    return found == table.byMnemonic.end() ? nullptr : &table.instructions[found->second];
}
