// Code generation for the maths functions of the language.

#include "dsp/DspTranslator.h"

#include "platform/Format.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace
{

// Emits assembly text for the language's maths functions, four lanes at a time. AddFunction picks
// an emitter. The emitter appends a title, tries to fold a constant operand with the small double
// functions below, and otherwise writes instructions suited to the operand's type. Operand 0 is
// the top of a shared operand stack and holds the argument before and the result after. Folding
// comes ahead of casts and loads because it needs the operand still in constant form. XMM
// registers taken as scratch go back through FreeXmm, while a result register is handed over with
// SetOperand.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Takes the sign bit alone, so the result is never 0: 0.0 gives 1 and -0.0 gives -1. AddSign's
// floating-point code builds its result from the same bit.
double SignOf(double value)
{
    return std::copysign(1.0, value);
}
// Angles are in turns, not radians: 0.25 gives sin(pi/2) = 1. The folded value must use the same
// unit as the table index in AddSinCos.
double SineOfTurns(double value)
{
    return std::sin(kTwoPi * value);
}
double CosineOfTurns(double value)
{
    return std::cos(kTwoPi * value);
}
double TangentOfTurns(double value)
{
    return std::tan(kTwoPi * value);
}
// Fold for conversions and functions that leave a constant's value as it is, so that
// FoldFunctionValue still reports the call as handled.
double Unchanged(double value)
{
    return value;
}
double RoundHalfAway(double value)
{
    return std::round(value);
}
double Truncate(double value)
{
    return std::trunc(value);
}
double SquareRoot(double value)
{
    return std::sqrt(value);
}
double Exponential(double value)
{
    return std::exp(value);
}
double NaturalLogarithm(double value)
{
    return std::log(value);
}
double Logarithm10(double value)
{
    return std::log10(value);
}
double Logarithm2(double value)
{
    return std::log2(value);
}
// Truth values are bit masks here: zero, including -0.0, gives no bits set, and any other value,
// NaN included, gives all 64 bits set.
double AsMask(double value)
{
    if (value == 0.0)
        return 0.0;
    const uint64_t allOnes = UINT64_MAX;
    double mask;
    // Copies the bit pattern. A numeric conversion would store about 1.8e19 instead of a mask.
    std::memcpy(&mask, &allOnes, sizeof mask);
    return mask;
}

} // namespace

// Every case returns, so the throw at the end is reached just by a value without a case. A new
// function needs its case here as well as its emitter.
void CDspTranslator::AddFunction(DspFunction function)
{
    switch (function)
    {
    case DspFunction::Abs:
        return AddAbs();
    case DspFunction::Sign:
        return AddSign();
    case DspFunction::Sqrt:
        return AddSqrt();
    case DspFunction::Exp:
        return AddExp();
    case DspFunction::Ln:
        // The title is written here because AddLogarithm serves three functions and is told only
        // which constant to load.
        Append("\r\n// 'Ln' Function");
        return AddLogarithm("fldln2");
    case DspFunction::Log10:
        Append("\r\n// 'Log10' Function");
        return AddLogarithm("fldlg2");
    case DspFunction::Log2:
        Append("\r\n// 'Log2' Function");
        return AddLogarithm("fld1");
    case DspFunction::Floor:
        return AddFloorCeil(false);
    case DspFunction::Ceil:
        return AddFloorCeil(true);
    case DspFunction::Sin:
        return AddSin();
    case DspFunction::Cos:
        return AddCos();
    case DspFunction::Tan:
        return AddTan();
    case DspFunction::Trunc:
        return AddTrunc();
    case DspFunction::RndInt:
        return AddRndInt();
    case DspFunction::Denorm:
        return AddDenorm();
    case DspFunction::Int:
        return AddInt();
    case DspFunction::Float:
        return AddFloat();
    case DspFunction::Double:
        return AddDouble();
    case DspFunction::Bool:
        return AddBool();
    case DspFunction::Max:
        // 18 and 19 are the codes AddMinMax passes on to FoldTwoOperandFunction. It also tests for
        // 18 to tell Max from Min.
        return AddMinMax(18);
    case DspFunction::Min:
        return AddMinMax(19);
    case DspFunction::Pow:
        return AddSimpleOperation('^');
    }
    throw DspInternalError("Unsupported function");
}

// Makes sure an operand sits in a register that the caller may overwrite. A memory operand is
// copied into a new register, which then replaces it on the stack, so later in-place instructions
// leave the variable itself unchanged.
DspStackItem CDspTranslator::LoadOperand(int position)
{
    const DspStackItem operand = GetOperand(position);
    if (operand.kind == SI_XMM)
        return operand;
    const DspStackItem loaded = AllocXmm(operand.type);
    // Fetches the operand again after the allocation instead of reusing the earlier copy, so
    // nothing depends on AllocXmm leaving the stack entry as it was.
    EmitInstruction("movaps", loaded, GetOperand(position));
    SetOperand(position, loaded);
    return loaded;
}

// Computes the function at translation time if operand 0 is a constant. On true the result is
// already on the stack and the caller must return without emitting code; on false nothing has
// changed.
bool CDspTranslator::FoldFunctionValue(double (*function)(double))
{
    const DspStackItem operand = GetOperand(0);
    if (operand.kind != SI_CONST)
        return false;
    // The new constant takes the place of one operand and is given that operand's type.
    ReplaceByFoldedConstant(1, function(GetConstantValue(operand)), operand.type);
    return true;
}

void CDspTranslator::AddAbs()
{
    Append("\r\n// 'Abs' Function");
    if (FoldSingleOperandFunction(0))
        return;
    Append("\r\n");
    const DspStackItem x = LoadOperand(0);
    if (x.type == kDspInt)
    {
        // The sign mask flips the negative lanes and adds one to them.
        const DspStackItem t = AllocXmm(kDspInt);
        const std::string tName = GetName(t, 0);
        const DspStackItem current = GetOperand(0);
        EmitInstruction("movaps", t, current);
        // psrad treats a count above 31 as a full sign fill, so -5 becomes -1 (all bits set) and 5
        // becomes 0.
        Append("psrad " + tName + ",32;\r\n");
        EmitInstruction("pxor", current, t);
        // For -5 the pxor gives 4, and subtracting the mask -1 gives 5. For 5 the mask is 0 and
        // both steps change nothing. The smallest 32-bit integer has no positive counterpart and
        // stays as it is.
        EmitInstruction("psubd", current, t);
        FreeXmm(t);
    }
    else if (x.type == kDspDouble)
        EmitInstruction("andpd", x, DspStackItem::Variable("_DABS", kDspDouble));
    else
        Append("andps " + GetName(x, 0) + ",_ABS;\r\n");
}

void CDspTranslator::AddSign()
{
    Append("\r\n// 'Sign' Function");
    if (FoldFunctionValue(SignOf))
        return;
    Append("\r\n");
    const DspStackItem x = LoadOperand(0);
    if (x.type == kDspInt)
    {
        // -1 for negative lanes, 1 for the others.
        Append("psrad " + GetName(x, 0) + ",31;\r\n");
        // After the shift a lane is -1 or 0. Setting the lowest bit leaves -1 alone and turns 0
        // into 1, so an integer zero counts as positive.
        Append("por " + GetName(x, 0) + "," + GetConstantName("1", kDspInt) + ";\r\n");
        return;
    }
    // The sign bit of each lane on 1.0.
    const int constantType = x.type == kDspDouble ? kDspDouble : kDspFloat;
    const bool isDouble = constantType == kDspDouble;
    const DspStackItem sign = DspStackItem::Variable(
        GetConstantName(isDouble ? "0x8000000000000000" : "0x80000000", constantType),
        constantType);
    // Leaves just the sign bit, which the following or joins to the bits of 1.0: -3.5 becomes -0.0
    // and then -1.0.
    EmitInstruction(isDouble ? "andpd" : "andps", x, sign);
    const DspStackItem one =
        DspStackItem::Variable(GetConstantName("1", constantType), constantType);
    EmitInstruction(isDouble ? "orpd" : "orps", x, one);
}

void CDspTranslator::AddSqrt()
{
    Append("\r\n// 'Sqrt' Function");
    if (FoldFunctionValue(SquareRoot))
        return;
    // The square root instructions read floating-point lanes, so integers must be converted first.
    // Double keeps its precision and uses sqrtpd.
    if (GetOperand(0).type == kDspInt)
        CastOperand(0, kDspFloat);
    Append("\r\n");
    const DspStackItem x = GetOperand(0);
    const char* mnemonic = x.type == kDspDouble ? "sqrtpd" : "sqrtps";
    if (x.kind == SI_XMM)
    {
        EmitInstruction(mnemonic, x, x);
        return;
    }
    // The square root can read its source from memory, so no separate load is needed and the
    // variable is not overwritten.
    const DspStackItem r = AllocXmm(x.type);
    EmitInstruction(mnemonic, r, GetOperand(0));
    SetOperand(0, r);
}

// Computes e^x lane by lane on the x87 stack, which exchanges values with memory and not with XMM
// registers; hence the three temporaries. The operand is cast to Float first, so a Double argument
// also gives a Float result.
void CDspTranslator::AddExp()
{
    Append("\r\n// 'Exp' Function");
    if (FoldFunctionValue(Exponential))
        return;
    CastOperand(0, kDspFloat);
    Append("\r\n");
    const std::string base = GetNamedTemp("tmp", kDspFloat);
    const std::string argument = GetNamedTemp("tmp2", kDspFloat);
    const std::string power = GetNamedTemp("tmp3", kDspFloat);

    // base holds e and argument the argument, in all four lanes.
    DspStackItem loaded;
    const bool inRegister = GetOperand(0).kind == SI_XMM;
    if (!inRegister)
    {
        // movaps cannot copy from memory to memory, so both values pass through this register,
        // which later receives the result.
        loaded = AllocXmm(kDspFloat);
        const std::string r = GetName(loaded, 0);
        Append("movaps " + r + ",_E;\r\n");
        Append("movaps " + base + "," + r + ";\r\n");
        Append("movaps " + r + "," + GetName(GetOperand(0), 0) + ";\r\n");
        Append("movaps " + argument + "," + r + ";\r\n\r\n");
    }
    else
    {
        const std::string x = GetName(GetOperand(0), 0);
        // The argument must be saved before the next instruction overwrites its register with _E.
        Append("movaps " + argument + "," + x + ";\r\n");
        Append("movaps " + x + ",_E;\r\n");
        Append("movaps " + base + "," + x + ";\r\n\r\n");
    }

    const std::string half = GetConstantName("0.5", kDspFloat);
    for (int i = 0; i < 4; ++i)
    {
        // A skipped lane of the power temporary is never stored, yet the final movaps copies all
        // four lanes. Its content must not be relied on.
        if (!IsLaneWritten(i))
            continue;
        auto lane = [i](const std::string& name)
        { return platform::Format("%s[%d]", name.c_str(), i); };
        // f2xm1 accepts only -1 to 1, so y = x * log2(e) is split into n = round(y - 0.5) and f =
        // y - n, and the result is 2^f * 2^n. For x = 1, y is about 1.443, n = 1 and f = 0.443;
        // 1.359 * 2 gives 2.718. The no-operand fsub, fadd and fmul pop one value, which leaves
        // the x87 stack empty after each lane.
        const std::string lines[] = {
            platform::Format("// SSE Channel %d\r\n", i + 1),
            "fld " + lane(argument) + ";\r\n",
            "fld " + lane(base) + ";\r\n",
            "fyl2x;\r\n",
            "fld st(0);\r\n",
            "fld " + lane(half) + ";\r\n",
            "fsub;\r\n",
            "frndint;\r\n",
            "fxch;\r\n",
            "fld st(1);\r\n",
            "fsub;\r\n",
            "f2xm1;\r\n",
            "fld1;\r\n",
            "fadd;\r\n",
            "fxch;\r\n",
            "fld1;\r\n",
            "fscale;\r\n",
            "fstp st(1);\r\n",
            "fmul;\r\n",
            "fstp " + lane(power) + ";\r\n\r\n",
        };
        for (const std::string& line : lines)
            Append("\t" + line);
    }

    if (inRegister)
        Append("movaps " + GetName(GetOperand(0), 0) + "," + power + ";\r\n");
    else
    {
        Append("movaps " + GetName(loaded, 0) + "," + power + ";\r\n");
        SetOperand(0, loaded);
    }
}

// The instruction name selects both the emitted constant and the matching fold. Any text other
// than "fldln2" or "fldlg2" folds as a base 2 logarithm, so a new base needs a branch here too.
void CDspTranslator::AddLogarithm(const std::string& constantInstruction)
{
    const std::string scratch = GetNamedTemp("tmp", kDspFloat);
    double (*fold)(double) = constantInstruction == "fldln2"   ? NaturalLogarithm
                             : constantInstruction == "fldlg2" ? Logarithm10
                                                               : Logarithm2;
    if (FoldFunctionValue(fold))
        return;
    CastOperand(0, kDspFloat);
    Append("\r\n");

    // fyl2x computes y * log2(x) with y = ln 2, log10 2 or 1 from the constant instruction.
    const DspStackItem x = GetOperand(0);
    std::string source;
    DspStackItem result;
    if (x.kind == SI_XMM)
    {
        // fld cannot read an XMM register, so the lanes go through memory. Each lane is read from
        // the scratch before its result is stored in the same place.
        Append("movaps " + scratch + "," + GetName(x, 0) + ";\r\n");
        source = scratch;
        result = x;
    }
    else
    {
        result = AllocXmm(kDspFloat);
        // A memory operand is read lane by lane where it lies; only the scratch is written.
        source = x.name;
        SetOperand(0, result);
    }
    // The constant is loaded first because fyl2x multiplies st(1) by the logarithm of st(0). For
    // log10 of 100 that is 0.30103 * 6.64386 = 2.
    for (int i = 0; i < 4; ++i)
        if (IsLaneWritten(i))
            Append(platform::Format("%s; fld %s[%d]; fyl2x; fstp %s[%d];\r\n",
                                    constantInstruction.c_str(), source.c_str(), i, scratch.c_str(),
                                    i));
    Append("movaps " + GetName(GetOperand(0), 0) + "," + scratch + ";\r\n");
}

void CDspTranslator::AddSin()
{
    Append("\r\n// 'Sin' Function");
    if (FoldFunctionValue(SineOfTurns))
        return;
    AddSinCos(false);
}

void CDspTranslator::AddCos()
{
    Append("\r\n// 'Cos' Function");
    if (FoldFunctionValue(CosineOfTurns))
        return;
    AddSinCos(true);
}

// The argument in turns becomes an index into the 65536-entry sine table (a quarter turn on for
// the cosine), taken modulo 65536 so that every argument, NaN included, reads inside the table.
void CDspTranslator::AddSinCos(bool cosine)
{
    CastOperand(0, kDspFloat);
    Append("\r\n");
    // The scaling and masking below work in place, so the argument must be in a register of its
    // own and not in the variable's memory.
    const std::string x = GetName(LoadOperand(0), 0);
    const std::string scratch = GetNamedTemp("tmp", kDspFloat);
    // One turn is 65536 steps: 0.25 gives index 16384. The cosine then adds another 16384, so
    // cos(0) reads the entry for sin(0.25).
    Append("mulps " + x + "," + GetConstantName("65536", kDspFloat) + ";\r\n");
    if (cosine)
        Append("addps " + x + "," + GetConstantName("16384", kDspFloat) + ";\r\n");
    Append("cvttps2dq " + x + "," + x + ";\r\n");
    // Keeping the low 16 bits wraps negative angles too: -0.25 gives -16384, which becomes 49152,
    // three quarters of a turn. The fraction was already dropped, so there is no interpolation
    // between entries.
    Append("pand " + x + "," + GetConstantName("65535", kDspInt) + ";\r\n");
    // The indices go to memory so that ecx can fetch them one at a time. Each sine then overwrites
    // its own index, while a skipped lane keeps the integer index bits.
    Append("movaps " + scratch + "," + x + ";\r\n");

    // ecx is used as the index register in both variants below, so it is saved here and restored
    // after them.
    Append("push ecx;\r\n");
    // Both variants are written on every call, each under its marker. This one loads the table
    // address into rax first; the 32-bit one uses the address directly in the operand. The factor
    // 4 is the byte size of a table entry. A change to one loop normally belongs in the other as
    // well.
    Append("\r\nx86_64;\r\n");
    Append("\tpush eax;\r\n");
    for (int i = 0; i < 4; ++i)
    {
        if (!IsLaneWritten(i))
            continue;
        const std::string lane = platform::Format("%s[%d]", scratch.c_str(), i);
        if (cosine)
            Append("\tmov ecx," + lane + "; \tmov rax,sine; fld [ecx*4+rax];\tfstp " + lane +
                   ";\r\n");
        else
            Append("\tmov ecx," + lane + "; mov rax,sine; fld [ecx*4+rax];fstp " + lane + "; \r\n");
    }
    Append("\tpop eax;\r\n");
    Append("\r\nx86_32;\r\n");
    for (int i = 0; i < 4; ++i)
    {
        if (!IsLaneWritten(i))
            continue;
        const std::string lane = platform::Format("%s[%d]", scratch.c_str(), i);
        if (cosine)
            Append("\tmov ecx," + lane + "; \tfld [ecx*4+sine]; \tfstp " + lane + ";\r\n");
        else
            Append("\tmov ecx," + lane + "; fld [ecx*4+sine]; fstp " + lane + "; \r\n");
    }
    Append("\r\nx86;\r\n");
    Append("pop ecx;\r\n");
    Append("movaps " + x + "," + scratch + ";\r\n");
}

// Built as sine divided by cosine from the other emitters, so their titles and code appear nested
// between the braces of this title.
void CDspTranslator::AddTan()
{
    Append("\r\n// 'Tan' Function {");
    if (FoldFunctionValue(TangentOfTurns))
        return;
    CastOperand(0, kDspFloat);
    Append("\r\n");
    DspStackItem copy = GetOperand(0);
    // AddSin overwrites an argument held in a register, so the cosine needs its own copy. A memory
    // operand needs none, because LoadOperand copies it before any change.
    if (copy.kind == SI_XMM)
    {
        const DspStackItem r = AllocXmm(kDspFloat);
        Append("movaps " + GetName(r, 0) + "," + GetName(GetOperand(0), 0) + ";\r\n");
        copy = r;
    }
    AddSin();
    // The sine is now operand 0. Pushing the saved argument above it lets AddCos work on the top
    // entry, leaving sine below cosine, the order the division needs.
    PushOperand(copy);
    AddCos();
    AddSimpleOperation('/');
    Append("// } 'Tan' Function\r\n");
}

// The result is an Int for Float and Double operands. An Int needs no code, and a Bool is only
// cast.
void CDspTranslator::AddFloorCeil(bool ceiling)
{
    Append(platform::Format("\r\n// '%s' Function", ceiling ? "Ceil" : "Floor"));
    // 7 and 8 are the codes for Floor and Ceil in FoldSingleOperandFunction, just as AddAbs passes
    // 0.
    if (FoldSingleOperandFunction(ceiling ? 8 : 7))
        return;
    const int type = GetOperand(0).type;
    if (type == kDspInt)
    {
        Append(" -> optimized out");
        return;
    }
    if (type == kDspBool)
    {
        CastOperand(0, kDspInt);
        return;
    }
    if (type != kDspFloat && type != kDspDouble)
        throw DspInternalError("Unsupported Value Type");

    // Truncation, corrected by one where the truncated value lies on the wrong side.
    Append("\r\n");
    // The truncated value is the left side of the comparison. Floor of -1.5 truncates to -1, and
    // -1 > -1.5 sets the mask, so -1 is added to give -2. Ceil of 1.5 truncates to 1, and 1 < 1.5
    // adds 1 to give 2.
    const std::string compare = ceiling ? "cmplt" : "cmpgt";
    const std::string correction = GetConstantName(ceiling ? "1" : "-1", kDspInt);
    if (type == kDspFloat)
    {
        const DspStackItem h = AllocXmm(kDspInt);
        const DspStackItem t = AllocXmm(kDspFloat);
        const std::string hName = GetName(h, 0);
        const std::string tName = GetName(t, 0);
        const std::string x = GetName(GetOperand(0), 0);
        Append("cvttps2dq " + hName + "," + x + ";\r\n");
        Append("cvtdq2ps " + tName + "," + hName + ";\r\n");
        Append(compare + "ps " + tName + "," + x + ";\r\n");
        // The comparison leaves all bits set or none, so the and yields either the whole integer
        // correction or 0.
        Append("pand " + tName + "," + correction + ";\r\n");
        Append("paddd " + hName + "," + tName + ";\r\n");
        SetOperand(0, h);
        FreeXmm(t);
        return;
    }
    // Four doubles fill two registers, named by lanes 0 and 2. Each half is converted on its own
    // and the integers are gathered in t.
    const DspStackItem t = AllocXmm(kDspInt);
    DspStackItem h = AllocXmm(kDspInt);
    const std::string tName = GetName(t, 0);
    const DspStackItem x = GetOperand(0);
    Append("cvttpd2dq " + tName + "," + GetName(x, 0) + ";\r\n");
    Append("cvttpd2dq " + GetName(h, 0) + "," + GetName(x, 2) + ";\r\n");
    // Selector 68 keeps the two low lanes of t and puts the two low lanes of h above them, giving
    // the integers in order 0, 1, 2, 3.
    Append("shufps " + tName + "," + GetName(h, 0) + ",68;\r\n");
    // h was a single integer register up to here. It is taken again as a Double to get both halves
    // for the comparison.
    FreeXmm(h);
    h = AllocXmm(kDspDouble);
    const DspStackItem current = GetOperand(0);
    const std::string h0 = GetName(h, 0);
    const std::string h2 = GetName(h, 2);
    Append("cvtdq2pd " + h0 + "," + tName + ";\r\n");
    // cvtdq2pd reads just the two low integers, so lanes 2 and 3 are first moved down.
    Append("movhlps " + h2 + "," + tName + ";\r\n");
    Append("cvtdq2pd " + h2 + "," + h2 + ";\r\n");
    Append(compare + "pd " + h0 + "," + GetName(current, 0) + ";\r\n");
    Append(compare + "pd " + h2 + "," + GetName(current, 2) + ";\r\n");
    // The double comparisons give 64-bit masks. Selector 136 takes the low 32 bits of each,
    // packing four masks to match the integers in t.
    Append("shufps " + h0 + "," + h2 + ",136;\r\n");
    Append("pand " + h0 + "," + correction + ";\r\n");
    Append("paddd " + tName + "," + h0 + ";\r\n");
    SetOperand(0, t);
    FreeXmm(h);
}

void CDspTranslator::AddRndInt()
{
    Append("\r\n// 'RndInt' Function");
    if (FoldFunctionValue(RoundHalfAway))
        return;
    const int type = GetOperand(0).type;
    if (type == kDspInt)
    {
        Append(" -> optimized out");
        return;
    }
    if (type == kDspBool)
    {
        CastOperand(0, kDspInt);
        return;
    }
    // The conversion rounds by the processor's rounding mode (nearest, halves to even).
    Append("\r\n");
    const DspStackItem t = AllocXmm(kDspInt);
    const std::string tName = GetName(t, 0);
    if (type == kDspDouble)
    {
        const DspStackItem u = AllocXmm(kDspInt);
        const DspStackItem x = GetOperand(0);
        Append("cvtpd2dq " + tName + "," + GetName(x, 0) + ";\r\n");
        Append("cvtpd2dq " + GetName(u, 0) + "," + GetName(x, 2) + ";\r\n");
        // Joins the two converted pairs in lane order, as in AddFloorCeil.
        Append("shufps " + tName + "," + GetName(u, 0) + ",68;\r\n");
        SetOperand(0, t);
        FreeXmm(u);
        return;
    }
    Append("cvtps2dq " + tName + "," + GetName(GetOperand(0), 0) + ";\r\n");
    SetOperand(0, t);
}

// The conversion functions: folded on constants, nothing to do on a value of the target type,
// else a cast.
void CDspTranslator::AddConversionFunction(const char* name, double (*fold)(double), int type)
{
    Append(std::string("\r\n// '") + name + "' Function");
    if (FoldFunctionValue(fold))
        return;
    if (GetOperand(0).type == type)
        Append(" -> optimized out");
    else
        CastOperand(0, type);
}

void CDspTranslator::AddInt()
{
    // Int and Trunc differ only in their titles: both drop the fraction of a constant, so -2.7
    // becomes -2, and cast other operands to Int.
    AddConversionFunction("Int", Truncate, kDspInt);
}

void CDspTranslator::AddTrunc()
{
    AddConversionFunction("Trunc", Truncate, kDspInt);
}

void CDspTranslator::AddFloat()
{
    AddConversionFunction("Float", Unchanged, kDspFloat);
}

void CDspTranslator::AddDouble()
{
    AddConversionFunction("Double", Unchanged, kDspDouble);
}

void CDspTranslator::AddBool()
{
    AddConversionFunction("Bool", AsMask, kDspBool);
}

void CDspTranslator::AddDenorm()
{
    Append("\r\n// 'Denorm' Function");
    if (FoldFunctionValue(Unchanged))
        return;
    Append("\r\n");
    const int type = GetOperand(0).type;
    // Int and Bool have no denormals, so they keep their operand and get no instructions.
    if (type != kDspFloat && type != kDspDouble)
        return;
    // Adding and removing a tiny constant flushes denormal lanes to zero.
    const DspStackItem x = LoadOperand(0);
    if (type == kDspFloat)
    {
        // The two steps must stay separate and in this order, since the flush comes from rounding
        // in the intermediate sum. Cancelling them as a pair would remove the effect.
        Append("addps " + GetName(x, 0) + ",_DENORM;\r\n");
        Append("subps " + GetName(x, 0) + ",_DENORM;\r\n");
        return;
    }
    const DspStackItem tiny = DspStackItem::Variable("_DDENORM", kDspDouble);
    EmitInstruction("addpd", x, tiny);
    EmitInstruction("subpd", x, tiny);
}

void CDspTranslator::AddMinMax(int function)
{
    const bool maximum = function == 18;
    Append(platform::Format("\r\n// '%s' Function", maximum ? "Max" : "Min"));
    if (FoldTwoOperandFunction(function))
        return;
    BalanceOperandTypes(0, 1, false);
    Append("\r\n");
    // The operands have been brought to a common type, so the type of the left one decides for
    // both.
    const int type = GetOperand(1).type;
    if (type == kDspFloat || type == kDspDouble)
    {
        const std::string op =
            std::string(maximum ? "max" : "min") + (type == kDspDouble ? "pd" : "ps");
        const DspStackItem left = GetOperand(1);
        const DspStackItem right = GetOperand(0);
        if (left.kind == SI_XMM)
        {
            EmitInstruction(op, left, right);
            // Removing the right operand leaves the left register, which holds the result, on top.
            PopOperand(0);
        }
        else if (right.kind == SI_XMM)
        {
            // Swapping the roles saves a load, since order does not matter for the larger or
            // smaller of two numbers. The left entry is then removed from beneath the result.
            EmitInstruction(op, right, left);
            PopOperand(1);
        }
        else
        {
            // With neither operand in a register, a copy takes the result so that no variable is
            // overwritten.
            const DspStackItem t = AllocXmm(type);
            EmitInstruction("movaps", t, GetOperand(0));
            EmitInstruction(op, t, GetOperand(1));
            PopOperand(1);
            SetOperand(0, t);
        }
        return;
    }
    if (type != kDspInt)
        throw DspInternalError("Unsupported Value Type");

    // t: the lanes where left - right is negative; u: the others.
    const DspStackItem t = AllocXmm(kDspInt);
    const DspStackItem u = AllocXmm(kDspInt);
    const DspStackItem left = GetOperand(1);
    const DspStackItem right = GetOperand(0);
    const std::string tName = GetName(t, 0);
    const std::string uName = GetName(u, 0);
    EmitInstruction("movaps", t, left);
    EmitInstruction("psubd", t, right);
    // As in AddAbs, a count of 32 spreads the sign over the lane. With left 3 and right 5 the
    // difference -2 becomes all ones.
    Append("psrad " + tName + ",32;\r\n");
    Append("movaps " + uName + "," + GetConstantName("-1", kDspInt) + ";\r\n");
    // Exclusive or with all ones inverts t, so exactly one of the two masks is set in each lane.
    EmitInstruction("pxor", u, t);
    if (maximum)
    {
        EmitInstruction("pand", t, right);
        EmitInstruction("pand", u, left);
    }
    else
    {
        EmitInstruction("pand", t, left);
        EmitInstruction("pand", u, right);
    }
    // Each lane has been cleared in one of the two registers, so the or merges the choices. For 3
    // and 5, Max keeps 5 from t and Min keeps 3, with u zero in both cases.
    EmitInstruction("por", t, u);
    PopOperand(1);
    // t becomes the result and stays allocated; u was only scratch and is released.
    SetOperand(0, t);
    FreeXmm(u);
}
