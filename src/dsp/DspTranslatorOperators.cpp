// Code generation for the operators, the comparisons and the conditional.

#include "dsp/DspTranslator.h"

#include "platform/Format.h"

#include <cmath>

namespace
{

// Register forms of the two-operand operators by common type.
struct SimpleOperationRow
{
    // In this table '~' is the two-operand exclusive or; AddUnaryOperation handles '~' with one
    // operand as bit inversion.
    char operatorCharacter;
    const char* floatMnemonic;
    const char* doubleMnemonic;
    const char* intMnemonic; // nullptr: a scalar lane sequence
};

// An operator without a row leaves AddSimpleOperation with no mnemonic and makes it throw. Modulo,
// power and the shifts have no row because AddSimpleOperation hands them to their own methods
// before the lookup.
const SimpleOperationRow kSimpleOperations[] = {
    {'+', "addps", "addpd", "paddd"}, {'-', "subps", "subpd", "psubd"},
    {'*', "mulps", "mulpd", nullptr}, {'/', "divps", "divpd", nullptr},
    {'&', "andps", "andpd", "pand"},  {'|', "orps", "orpd", "por"},
    {'~', "xorps", "xorpd", "pxor"},
};

// Shifts: the immediate form for a constant count, the general-register form per lane.
struct ShiftRow
{
    char operatorCharacter;
    const char* immediateMnemonic;
    // Takes its count from cl and works on one lane in memory, so it can shift each lane by a
    // different amount.
    const char* laneMnemonic;
};

// '>' fills with zeros and '}' copies the sign bit: -8 shifted right by 1 gives 2147483644 with
// psrld and -4 with psrad.
const ShiftRow kShifts[] = {
    {'<', "pslld", "shl"},
    {'>', "psrld", "shr"},
    {'}', "psrad", "sar"},
};

// Conditional moves of the int comparisons by predicate.
struct ComparisonRow
{
    int predicate;
    // Swapping the operands turns less-than into greater-than, so 1 pairs with 6 and 2 with 5,
    // while 0 and 4 stay themselves.
    int mirrored; // the predicate with the operands swapped
    const char* conditionalMove;
};

// The predicates are the immediate values of cmpps and cmppd, so the float path can emit them as
// they are. 3 and 7, the unordered and ordered tests, have no row, and an int comparison with them
// throws.
const ComparisonRow kComparisons[] = {
    {0, 0, "cmove"},  {1, 6, "cmovl"},  {2, 5, "cmovle"},
    {4, 4, "cmovne"}, {5, 2, "cmovge"}, {6, 1, "cmovg"},
};

const ComparisonRow* FindComparison(int predicate)
{
    for (const ComparisonRow& row : kComparisons)
        if (row.predicate == predicate)
            return &row;
    return nullptr;
}

// Mnemonics of the bitwise select of the conditional by value type.
struct SelectMnemonics
{
    const char* move;
    const char* exclusiveOr;
    const char* inclusiveOr;
    const char* conjunction;
};

// The four instructions of one row stay within one type, and the default row serves int and
// whatever else is neither float nor double.
SelectMnemonics SelectMnemonicsOf(int type)
{
    switch (type)
    {
    case kDspDouble:
        return {"movapd", "xorpd", "orpd", "andpd"};
    case kDspFloat:
        return {"movaps", "xorps", "orps", "andps"};
    default:
        return {"movaps", "pxor", "por", "pand"};
    }
}

// "ps" or "pd": the packed suffix of a float or double operation.
std::string PackedSuffix(int type)
{
    return type == kDspDouble ? "pd" : "ps";
}

} // namespace

// The index selects a lane in memory, so the operand must not be in an xmm register.
// StageLaneOperands stores such operands first.
std::string CDspTranslator::LaneName(const DspStackItem& item, int lane)
{
    return platform::Format("%s[%d]", item.name.c_str(), lane);
}

// Works on the two top stack positions, with the left operand at 1 and the right at 0, and leaves
// one result in their place. Folding is tried first; code is emitted only when it declines.
void CDspTranslator::AddSimpleOperation(int operatorCharacter)
{
    switch (operatorCharacter)
    {
    case '<':
        Append("\r\n// '<<' Operator");
        break;
    case '>':
        Append("\r\n// '>>' Operator");
        break;
    case '}':
        Append("\r\n// '>>>' Operator");
        break;
    default:
        Append(platform::Format("\r\n// '%c' Operator", operatorCharacter));
        break;
    }
    if (FoldSimpleOperation(operatorCharacter))
        return;
    // Ends the line of the emitted comment; without it the first instruction would become part of
    // that comment.
    Append("\r\n");
    switch (operatorCharacter)
    {
    case '%':
        return AddModulo();
    case '<':
    case '>':
    case '}':
        return AddShift(operatorCharacter);
    case '^':
        return AddPower();
    default:
        break;
    }

    // After balancing, both operands share one type, which is why the type of position 1 alone
    // selects the mnemonic below.
    BalanceOperandTypes(0, 1, operatorCharacter == '&' || operatorCharacter == '|');
    const int type = GetOperand(1).type;
    const SimpleOperationRow* row = nullptr;
    for (const SimpleOperationRow& candidate : kSimpleOperations)
        if (candidate.operatorCharacter == operatorCharacter)
            row = &candidate;
    const char* mnemonic = nullptr;
    if (type == kDspFloat)
        mnemonic = row ? row->floatMnemonic : nullptr;
    else if (type == kDspDouble)
        mnemonic = row ? row->doubleMnemonic : nullptr;
    else if (type == kDspInt)
    {
        // A row without an int mnemonic means multiplication or division, which go lane by lane
        // through the general registers.
        if (row && !row->intMnemonic)
            return AddIntLaneOperation(operatorCharacter);
        mnemonic = row ? row->intMnemonic : nullptr;
    }
    else
        throw DspInternalError("Unsupported Value Type");
    if (!mnemonic)
        throw DspInternalError("Unsupported Simple Operation type");

    const DspStackItem left = GetOperand(1);
    const DspStackItem right = GetOperand(0);
    // The SSE forms overwrite their first operand. A left operand already in a register therefore
    // becomes the result, and dropping position 0 brings it to the top.
    if (left.kind == SI_XMM)
    {
        EmitInstruction(mnemonic, left, right);
        PopOperand(0);
    }
    else if (operatorCharacter == '-' || operatorCharacter == '/' || right.kind != SI_XMM)
    {
        const DspStackItem result = AllocXmm(type);
        // Allocation may have spilled an operand: read them afterwards.
        EmitInstruction("movaps", result, GetOperand(1));
        EmitInstruction(mnemonic, result, GetOperand(0));
        PopOperand(1);
        SetOperand(0, result);
    }
    else
    {
        // Only operators whose operands may change places get here, so the right register can
        // collect the result.
        EmitInstruction(mnemonic, right, left);
        PopOperand(1);
    }
}

// Gives both operands a memory form whose lanes can be named, and returns the temporary for the
// result. The operand stack is left alone, so callers pop and set it themselves. The result may
// share its memory with left or right, so a caller must read lane k of both operands before it
// writes lane k of the result.
DspStackItem CDspTranslator::StageLaneOperands(int type, DspStackItem& left, DspStackItem& right)
{
    const DspStackItem result = DspStackItem::Variable(GetStackTemp(type), type);
    left = GetOperand(1);
    right = GetOperand(0);
    const bool leftInRegisters = left.kind == SI_XMM;
    if (leftInRegisters)
    {
        EmitInstruction("movaps", result, left);
        left = result;
    }
    if (right.kind == SI_XMM)
    {
        // The first operand stored borrows the result temporary. Only when the left one has taken
        // it does the right one need "tmp"; sharing a single place would overwrite the left value.
        const DspStackItem store =
            leftInRegisters ? DspStackItem::Variable(GetNamedTemp("tmp", type), type) : result;
        EmitInstruction("movaps", store, right);
        right = store;
    }
    return result;
}

// Int multiplication and division, lane by lane with the general registers. A division by
// zero, or of the most negative integer by -1, traps; the guard around generated code catches
// the trap and abandons that call.
void CDspTranslator::AddIntLaneOperation(int operatorCharacter)
{
    DspStackItem left, right;
    const DspStackItem result = StageLaneOperands(kDspInt, left, right);
    const bool division = operatorCharacter == '/';
    // The sequence gives the general registers back as it found them. The two-operand imul changes
    // only eax, while cdq and idiv also write edx, so edx is saved just for division and popped
    // first.
    Append("push eax;\r\n");
    if (division)
        Append("push edx;\r\n");
    for (int k = 0; k < 4; ++k)
    {
        const std::string l = LaneName(left, k);
        const std::string r = LaneName(right, k);
        const std::string s = LaneName(result, k);
        // cdq extends the sign of eax into edx, since idiv divides the 64-bit pair. The quotient
        // is cut toward zero: -7 / 2 stores -3. The store comes last because the result lane may
        // be the same memory as an operand lane.
        if (division)
            Append("mov eax," + l + "; cdq; idiv " + r + "; mov " + s + ",eax; \r\n");
        else
            Append("mov eax," + l + "; imul eax," + r + "; mov " + s + ",eax; \r\n");
    }
    if (division)
        Append("pop edx;\r\n");
    Append("pop eax;\r\n");
    PopOperand(1);
    SetOperand(0, result);
}

void CDspTranslator::AddModulo()
{
    BalanceOperandTypes(0, 1, false);
    const int type = GetOperand(1).type;
    if (type == kDspInt)
    {
        // The remainder takes the sign of the dividend; a zero divisor traps like '/'.
        DspStackItem left, right;
        const DspStackItem result = StageLaneOperands(kDspInt, left, right);
        Append("push eax;\r\n");
        Append("push edx;\r\n");
        // The same sequence as int division, but it stores edx, where idiv leaves the remainder:
        // -7 % 3 stores -1.
        for (int k = 0; k < 4; ++k)
            Append("mov eax," + LaneName(left, k) + "; cdq; idiv " + LaneName(right, k) + "; mov " +
                   LaneName(result, k) + ",edx; \r\n");
        Append("pop edx;\r\n");
        Append("pop eax;\r\n");
        PopOperand(1);
        SetOperand(0, result);
        return;
    }
    if (type != kDspFloat && type != kDspDouble)
        throw DspInternalError("Unsupported Value Type");

    // l - trunc(l / r) * r, the quotient truncated to 32-bit integers.
    const std::string x = PackedSuffix(type);
    // With the suffix the names become movaps, cvttps2dq and cvtdq2ps for float, or movapd,
    // cvttpd2dq and cvtdq2pd for double. For 7.5 % 2 the steps give 3.75, then 3, then 6, and
    // finally 7.5 - 6 = 1.5.
    const std::string move = "mova" + x;
    const std::string divide = "div" + x;
    const std::string toInt = "cvtt" + x + "2dq";
    const std::string fromInt = "cvtdq2" + x;
    const std::string multiply = "mul" + x;
    const std::string subtract = "sub" + x;
    // With the left operand in memory, u holds a copy of it that becomes the result, and t carries
    // the quotient. The operands are read through GetOperand after both allocations, as either may
    // have spilled one.
    if (GetOperand(1).kind != SI_XMM)
    {
        const DspStackItem t = AllocXmm(type);
        const DspStackItem u = AllocXmm(type);
        EmitInstruction(move, t, GetOperand(1));
        EmitInstruction(move, u, t);
        EmitInstruction(divide, t, GetOperand(0));
        EmitInstruction(toInt, t, t);
        EmitInstruction(fromInt, t, t);
        EmitInstruction(multiply, t, GetOperand(0));
        EmitInstruction(subtract, u, t);
        // t was never put on the operand stack, so no pop would release it.
        FreeXmm(t);
        PopOperand(1);
        SetOperand(0, u);
        return;
    }
    // A left operand in a register takes the subtraction itself, so one scratch register is enough
    // and the right operand is simply dropped.
    const DspStackItem t = AllocXmm(type);
    EmitInstruction(move, t, GetOperand(1));
    EmitInstruction(divide, t, GetOperand(0));
    EmitInstruction(toInt, t, t);
    EmitInstruction(fromInt, t, t);
    EmitInstruction(multiply, t, GetOperand(0));
    EmitInstruction(subtract, GetOperand(1), t);
    FreeXmm(t);
    PopOperand(0);
}

void CDspTranslator::AddPower()
{
    // Both forms work lane by lane on memory operands, so the result always ends up in a temporary
    // and not in an xmm register.
    BalanceOperandTypes(0, 1, false);
    const int type = GetOperand(1).type;
    if (type != kDspInt && type != kDspFloat && type != kDspDouble)
        throw DspInternalError("Unsupported Value Type");
    DspStackItem left, right;
    const DspStackItem result = StageLaneOperands(type, left, right);
    Append("\r\n");
    if (type == kDspInt)
    {
        // Square and multiply over the bits of the exponent. An exponent of 0 or less leaves
        // the loop at once with 1: a negative one would never reach zero by the arithmetic
        // shift and would hold the audio thread for ever.
        Append("push eax;\r\npush ebx;\r\npush ecx;\r\npush edx;\r\n\r\n");
        for (int i = 0; i < 4; ++i)
        {
            // Lanes that IsLaneWritten rejects get no code, which saves a whole loop for each;
            // their part of the result is not computed.
            if (!IsLaneWritten(i))
                continue;
            // The label number is the size of m_code, so the labels of two lanes differ as long as
            // the code has grown in between.
            const std::string label = platform::Format("_pow%d", static_cast<int>(m_code.size()));
            // eax collects the result, edx holds the current square and ecx the remaining
            // exponent. For 3 to the power 5, eax goes 1, 3, 3, 243 while edx goes 3, 9, 81 and
            // ecx 5, 2, 1, 0. The product is formed in ebx before the bit test because imul
            // changes the flags that cmovne reads.
            const std::string lines[] = {
                platform::Format("// SSE Channel %d\r\n", i + 1),
                "mov eax,1;\r\n",
                "mov edx," + LaneName(left, i) + ";\r\n",
                "mov ecx," + LaneName(right, i) + ";\r\n",
                label + "_begin:\r\n",
                "test ecx,ecx;\r\n",
                "jle " + label + "_end;\r\n",
                "mov ebx,eax;\r\n",
                "imul ebx,edx;\r\n",
                "test ecx,1;\r\n",
                "cmovne eax,ebx;\r\n",
                "sar ecx,1;\r\n",
                "imul edx,edx;\r\n",
                "jmp " + label + "_begin;\r\n",
                label + "_end:\r\n",
                "mov " + LaneName(result, i) + ",eax;\r\n\r\n",
            };
            for (const std::string& line : lines)
                Append("\t" + line);
        }
        Append("pop edx;\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n");
    }
    else
    {
        // 2 to the power y * log2(x), split into its integer and fractional parts.
        const std::string p = type == kDspDouble ? "d" : "";
        const DspStackItem half = DspStackItem::Variable(GetConstantName("0.5", type), type);
        for (int i = 0; i < 4; ++i)
        {
            if (!IsLaneWritten(i))
                continue;
            // With e = y * log2(x), n is e - 0.5 rounded to an integer. That keeps e - n between 0
            // and 1, inside the range f2xm1 accepts. The result is 2^(e-n) * 2^n, the second
            // factor coming from fscale. For 2 to the power 3, e is 3, n is 2 (2.5 rounds to even)
            // and 2 * 4 gives 8. Each lane pops all it pushed, so the eight x87 registers do not
            // fill up over the lanes.
            const std::string lines[] = {
                platform::Format("// SSE Channel %d\r\n", i + 1),
                p + "fld " + LaneName(right, i) + ";\r\n",
                p + "fld " + LaneName(left, i) + "; \r\n",
                "fyl2x;\r\n",
                "fld st(0);\r\n",
                p + "fld " + LaneName(half, i) + ";\r\n",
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
                p + "fstp " + LaneName(result, i) + ";\r\n\r\n",
            };
            for (const std::string& line : lines)
                Append("\t" + line);
        }
    }
    PopOperand(1);
    SetOperand(0, result);
}

// A constant count shifts all lanes with one packed instruction. Any other count may differ from
// lane to lane, and is applied to each lane in memory.
void CDspTranslator::AddShift(int operatorCharacter)
{
    const ShiftRow* row = nullptr;
    for (const ShiftRow& candidate : kShifts)
        if (candidate.operatorCharacter == operatorCharacter)
            row = &candidate;
    if (!row)
        throw DspInternalError("Unsupported Simple Operation type");
    CastOperand(0, kDspInt);
    CastOperand(1, kDspInt);
    Append("\r\n");

    const DspStackItem count = GetOperand(0);
    if (count.kind == SI_CONST)
    {
        // Converting a non-finite or too large double to int is undefined in C++, so such a count
        // becomes 0. The mask keeps the count within the one byte of the immediate: 3.7 gives 3
        // and -1 gives 255.
        const double truncated = std::trunc(count.value);
        const int bits = std::isfinite(truncated) && std::fabs(truncated) < 2147483648.0
                             ? static_cast<int>(truncated) & 255
                             : 0;
        const std::string countText = platform::Format("%d", bits);
        if (GetOperand(1).kind == SI_XMM)
        {
            Append(std::string(row->immediateMnemonic) + " " + GetName(GetOperand(1), 0) + "," +
                   countText + ";\r\n");
            PopOperand(0);
            return;
        }
        // The packed shift needs a register as its destination, so a left operand in memory is
        // copied first and read only after the allocation.
        const DspStackItem t = AllocXmm(kDspInt);
        EmitInstruction("movaps", t, GetOperand(1));
        Append(std::string(row->immediateMnemonic) + " " + GetName(t, 0) + "," + countText +
               ";\r\n");
        PopOperand(1);
        SetOperand(0, t);
        return;
    }

    // The move below reads the left operand by name, so a constant has to be written out before
    // it.
    MakeConstantOperand(1, kDspInt);
    // The lane shifts work in place, so the left operand is copied to the result first. A copy
    // from memory to memory has to pass through a register, here u.
    const DspStackItem result = DspStackItem::Variable(GetStackTemp(kDspInt), kDspInt);
    if (GetOperand(1).kind != SI_XMM)
    {
        const DspStackItem u = AllocXmm(kDspInt);
        EmitInstruction("movaps", u, GetOperand(1));
        EmitInstruction("movaps", result, u);
        FreeXmm(u);
    }
    else
        EmitInstruction("movaps", result, GetOperand(1));
    // Read only now, because allocating u may have moved the count from its register to memory.
    DspStackItem countOperand = GetOperand(0);
    if (countOperand.kind == SI_XMM)
    {
        const DspStackItem stored = DspStackItem::Variable(GetNamedTemp("tmp", kDspInt), kDspInt);
        EmitInstruction("movaps", stored, countOperand);
        countOperand = stored;
    }
    // A variable count can only be given in cl, so ecx is saved around the lanes. The processor
    // uses the low five bits of cl, so a count of 33 shifts by 1.
    Append("push ecx;\r\n");
    for (int k = 0; k < 4; ++k)
        Append("mov cl," + LaneName(countOperand, k) + "; " + row->laneMnemonic + " " +
               LaneName(result, k) + ",cl;\r\n");
    Append("pop ecx;\r\n");
    PopOperand(1);
    SetOperand(0, result);
}

// Leaves a mask in each compared lane, all ones for true and zero for false, which is the form
// AddConditional combines with its choices.
void CDspTranslator::AddComparison(int predicate)
{
    Append("\r\n// Comparison");
    if (FoldComparison(predicate))
        return;
    BalanceOperandTypes(0, 1, false);
    Append("\r\n");
    const int type = GetOperand(1).type;
    const ComparisonRow* row = FindComparison(predicate);

    if (type == kDspFloat || type == kDspDouble)
    {
        const std::string compare = "cmp" + PackedSuffix(type);
        const DspStackItem left = GetOperand(1);
        const DspStackItem right = GetOperand(0);
        // The compare overwrites its first operand with the mask, so a left operand in a register
        // is reused and the right one dropped.
        if (left.kind == SI_XMM)
        {
            EmitInstruction(compare, left, right, std::to_string(predicate));
            PopOperand(0);
        }
        else if (right.kind == SI_XMM)
        {
            // The right register becomes the destination, so the operands change places and the
            // predicate has to be mirrored with them: 1 is emitted as 6. A predicate without a row
            // is emitted unchanged.
            const int mirrored = row ? row->mirrored : predicate;
            EmitInstruction(compare, right, left, std::to_string(mirrored));
            PopOperand(1);
        }
        else
        {
            const DspStackItem t = AllocXmm(type);
            EmitInstruction("mova" + PackedSuffix(type), t, GetOperand(1));
            EmitInstruction(compare, t, GetOperand(0), std::to_string(predicate));
            PopOperand(1);
            SetOperand(0, t);
        }
        return;
    }
    if (type != kDspInt)
        throw DspInternalError("Unsupported Value Type");
    // Only the int path needs the row, for its conditional move; the float path above emits the
    // number itself.
    if (!row)
        throw DspInternalError("Unsupported Comparison type");

    DspStackItem left, right;
    const DspStackItem result = StageLaneOperands(kDspInt, left, right);
    // edx holds the mask for true throughout all lanes, since a conditional move cannot take an
    // immediate value.
    Append("\r\npush eax;\r\npush ecx;\r\npush edx;\r\nmov edx,0xffffffff;\r\n");
    for (int i = 0; i < 4; ++i)
    {
        if (!IsLaneWritten(i))
            continue;
        // ecx starts as false and is replaced by edx when the condition holds: 3 < 5 with cmovl
        // stores 0xffffffff, and 5 < 3 leaves 0. The load of 0 stands before the compare, so
        // nothing comes between the flags and their use.
        const std::string lines[] = {
            platform::Format("// SSE Channel %d\r\n", i + 1),
            "mov eax," + LaneName(left, i) + ";\r\n",
            "mov ecx,0;\r\n",
            "cmp eax," + LaneName(right, i) + ";\r\n",
            std::string(row->conditionalMove) + " ecx,edx; \r\n",
            "mov " + LaneName(result, i) + ",ecx;\r\n",
        };
        Append("\r\n");
        for (const std::string& line : lines)
            Append("\t" + line);
    }
    Append("\r\npop edx;\r\npop ecx;\r\npop eax;\r\n");
    PopOperand(1);
    SetOperand(0, result);
}

// Replaces the top operand and leaves the depth of the stack unchanged.
void CDspTranslator::AddUnaryOperation(int operatorCharacter)
{
    Append(platform::Format("\r\n// '%c' Unary Operator", operatorCharacter));
    if (FoldUnaryOperation(operatorCharacter))
        return;
    Append("\r\n");
    // This copy describes the operand before any allocation. The branches that call AllocXmm read
    // GetOperand(0) again, since the operand may have been spilled.
    const DspStackItem x = GetOperand(0);
    const int type = x.type;

    if (type == kDspBool)
    {
        // Logical negation: true where the mask was clear.
        const DspStackItem t = AllocXmm(kDspBool);
        // A set lane is all ones, which read as a float is NaN and equals nothing, so comparing
        // with zero yields 0 there. A clear lane equals zero and yields all ones.
        EmitInstruction("xorps", t, t);
        EmitInstruction("cmpps", t, GetOperand(0), "0");
        SetOperand(0, t);
        return;
    }
    if (type != kDspFloat && type != kDspDouble && type != kDspInt)
        throw DspInternalError("Unsupported Value type");

    if (operatorCharacter == '-')
    {
        // SSE has no packed negation, so 0 - x is computed in a cleared register. This also serves
        // a float or double that is still in memory, as the result needs a register anyway.
        if (type == kDspInt || x.kind != SI_XMM)
        {
            const char* clear = type == kDspInt ? "pxor" : type == kDspDouble ? "xorpd" : "xorps";
            const char* subtract = type == kDspInt      ? "psubd"
                                   : type == kDspDouble ? "subpd"
                                                        : "subps";
            const DspStackItem t = AllocXmm(type);
            EmitInstruction(clear, t, t);
            EmitInstruction(subtract, t, GetOperand(0));
            SetOperand(0, t);
            return;
        }
        const bool isDouble = type == kDspDouble;
        // For a value already in a register, flipping the sign bit is enough and needs no second
        // register: 1.5 is 0x3fc00000 and becomes 0xbfc00000, which is -1.5.
        const DspStackItem sign = DspStackItem::Variable(
            GetConstantName(isDouble ? "0x8000000000000000" : "0x80000000", type), type);
        EmitInstruction(isDouble ? "xorpd" : "xorps", x, sign);
        return;
    }
    // Operators other than '-' and '~' emit nothing here and keep the operand as it is.
    if (operatorCharacter != '~')
        return;

    // Exclusive or with all ones inverts every bit. On float and double it works on the bit
    // pattern and not on the number, so a true mask becomes a false one.
    const char* invert = type == kDspInt ? "pxor" : type == kDspDouble ? "xorpd" : "xorps";
    const DspStackItem ones = DspStackItem::Variable(
        GetConstantName(type == kDspDouble ? "0xffffffffffffffff" : "0xffffffff", type), type);
    if (x.kind == SI_XMM)
    {
        EmitInstruction(invert, x, ones);
        return;
    }
    // A memory operand cannot be the destination, so the ones are loaded into a register and the
    // operand is applied to them; the order makes no difference to exclusive or.
    const DspStackItem t = AllocXmm(type);
    EmitInstruction(type == kDspDouble ? "movapd" : "movaps", t, ones);
    EmitInstruction(invert, t, GetOperand(0));
    SetOperand(0, t);
}

// Selects without a jump as (c and a) or (not c and b), so both choices have been computed before
// the selection. Each lane of c must be all ones or all zero; a partly set lane would mix the bits
// of a and b.
void CDspTranslator::AddConditional()
{
    Append("\r\n// Conditional");
    if (FoldConditional())
        return;
    // c ? a : b with c at position 2, a at 1 and b at 0.
    if (GetOperand(1).kind == SI_CONST && GetOperand(0).kind == SI_CONST)
        MakeConstantOperand(0, GetDeclaredType(m_targetName));
    BalanceOperandTypes(0, 1, false);
    const int type = GetOperand(1).type;
    CastOperand(2, type, true);
    // A constant condition is a mask like any other: written out with the choices' type.
    MakeConstantOperand(2, type);

    const SelectMnemonics mnemonics = SelectMnemonicsOf(type);
    const DspStackItem allOnes = DspStackItem::Variable(
        GetConstantName(type == kDspDouble ? "0xffffffffffffffff" : "0xffffffff", type), type);
    Append("\r\n");
    // m = b where c is clear.
    const DspStackItem m = AllocXmm(type);
    EmitInstruction(mnemonics.move, m, allOnes);
    EmitInstruction(mnemonics.exclusiveOr, m, GetOperand(2));
    EmitInstruction(mnemonics.conjunction, m, GetOperand(0));

    // Read after m is allocated, since that may have spilled either one. The branches then reuse
    // whichever of c and a is still in a register.
    const DspStackItem c = GetOperand(2);
    const DspStackItem a = GetOperand(1);
    if (c.kind == SI_XMM)
    {
        EmitInstruction(mnemonics.conjunction, c, a);
        EmitInstruction(mnemonics.inclusiveOr, c, m);
        // The first pop removes b and the second removes a, which has moved up to position 0; c
        // stays as the result.
        PopOperand(0);
        PopOperand(0);
    }
    else if (a.kind == SI_XMM)
    {
        // The conjunction works either way round, so a can collect the result. Once b is popped, a
        // is at position 0 and c at 1, hence the different second pop.
        EmitInstruction(mnemonics.conjunction, a, c);
        EmitInstruction(mnemonics.inclusiveOr, a, m);
        PopOperand(0);
        PopOperand(1);
    }
    else
    {
        const DspStackItem t = AllocXmm(type);
        EmitInstruction(mnemonics.move, t, GetOperand(2));
        EmitInstruction(mnemonics.conjunction, t, GetOperand(1));
        EmitInstruction(mnemonics.inclusiveOr, t, m);
        PopOperand(0);
        PopOperand(0);
        // After the two pops only c is left, and t takes its place.
        SetOperand(0, t);
    }
    // m never stood on the operand stack, so it has to be released by hand.
    FreeXmm(m);
}
