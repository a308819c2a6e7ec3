// The core of the code generator: operand stack, XMM register bookkeeping, names of scratch
// variables and constants, instruction lines, type balancing and casts, constant folding.

#include "dsp/DspTranslator.h"

#include "asm/AsmLiterals.h"
#include "dsp/DspNames.h"
#include "platform/Format.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

// Keeps the operand stack and the register flags in step while it builds instruction text, and
// holds the helpers for casts and constant folding. An operand is a constant, a named variable or
// a register item; operators first try to fold constants, and otherwise the types are balanced and
// lines are appended to the code text. Names of constants and scratch variables enter the
// declaration list when first needed. Allocating a register can move a stack operand to memory, so
// an operand's name must be read after the allocation, not before.
uint64_t BitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Truncation toward zero to 32 bits as the processor does it: NaN and values out of range
// give the most negative integer.
int32_t TruncateToInt32(double value)
{
    // The lower bound is one below the smallest int because -2147483648.5 still truncates to a
    // valid value. Casting anything outside these bounds would be undefined in C++.
    if (std::isnan(value) || value <= -2147483649.0 || value >= 2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Ranks of the value types for balancing: bool < int < float < double.
int RankOf(int type)
{
    switch (type)
    {
    case kDspBool:
        return 0;
    case kDspInt:
        return 1;
    case kDspFloat:
        return 2;
    default:
        return 3;
    }
}

// A true mask in double form. As a number it is a NaN, which compares unequal even to itself, so
// it has to be handled through its bits.
const double kAllOnes = FromBits(UINT64_MAX);

// The start of a generated name: the lead, the type letter and '_' ("_f_", "__i_").
std::string ScratchPrefix(const char* lead, int type)
{
    std::string prefix = lead;
    // The first letters d, b, i and f differ, so generated names of different types do not
    // collide.
    prefix += CDspTranslator::GetTypeName(type)[0];
    prefix += '_';
    return prefix;
}

} // namespace

DspStackItem DspStackItem::Constant(double value, int type)
{
    DspStackItem item;
    item.kind = SI_CONST;
    item.type = type;
    item.value = value;
    return item;
}

DspStackItem DspStackItem::Variable(const std::string& name, int type)
{
    DspStackItem item;
    item.kind = SI_VAR;
    item.type = type;
    item.name = name;
    return item;
}

// ---- Operand stack ----

int CDspTranslator::Index(int position) const
{
    if (position < 0 || position >= GetStackSize())
        throw DspInternalError("operand stack has no operand at this position");
    // The top is the last vector element: with three operands, position 0 is index 2 and position
    // 2 is index 0.
    return GetStackSize() - 1 - position;
}

void CDspTranslator::MarkRegisters(const DspStackItem& item, bool inUse)
{
    if (item.kind != SI_XMM)
        return;
    // Items that are not double carry the same number in both slots, so it is simply marked twice.
    // The flags hold no count: if two items shared a register, removing one would mark it free for
    // both.
    for (uint16_t number : item.xmm)
        if (number < 8)
            m_xmmInUse[number] = inUse;
}

void CDspTranslator::PushOperand(const DspStackItem& item)
{
    m_stack.push_back(item);
    MarkRegisters(item, true);
}

DspStackItem CDspTranslator::GetOperand(int position) const
{
    return m_stack[Index(position)];
}

// The old registers are released before the new ones are marked, so the new item may use the same
// register, as when CastOperand only changes the type. In the reverse order that register would
// end up free while still in use.
void CDspTranslator::SetOperand(int position, const DspStackItem& item)
{
    DspStackItem& slot = m_stack[Index(position)];
    MarkRegisters(slot, false);
    slot = item;
    MarkRegisters(slot, true);
}

void CDspTranslator::PopOperand(int position)
{
    const int index = Index(position);
    MarkRegisters(m_stack[index], false);
    m_stack.erase(m_stack.begin() + index);
}

void CDspTranslator::InsertOperand(int position, const DspStackItem& item)
{
    // Unlike the other stack methods this accepts a position equal to the stack size, which puts
    // the item at the bottom. Position 0 makes it the new top.
    if (position < 0 || position > GetStackSize())
        throw DspInternalError("operand stack has no operand at this position");
    m_stack.insert(m_stack.end() - position, item);
    MarkRegisters(item, true);
}

void CDspTranslator::ClearOperands()
{
    m_stack.clear();
    // All flags are reset, including those of registers that were allocated but never pushed. An
    // item kept from before this call no longer owns its register.
    for (bool& inUse : m_xmmInUse)
        inUse = false;
}

std::string CDspTranslator::GetName(const DspStackItem& item, int index) const
{
    switch (item.kind)
    {
    case SI_VAR:
        if (index < 0)
            throw DspInternalError("GetName called with negative index for SI_VAR");
        // Index 0 gives the bare name and index 2 gives "name[2]", where the upper two lanes of a
        // double start.
        return index == 0 ? item.name : item.name + "[" + std::to_string(index) + "]";
    case SI_CONST:
        // A constant has no name in the assembly text until MakeConstantOperand has declared it.
        throw DspInternalError("GetName called for SI_CONST");
    default:
        return "xmm" + std::to_string(GetXmm(item, index));
    }
}

int CDspTranslator::GetXmm(const DspStackItem& item, int index) const
{
    if (item.kind != SI_XMM)
        throw DspInternalError("GetXmm called on non XMM");
    if (index == 0)
        return item.xmm[0];
    // Index 2 selects the register that holds lanes 2 and 3, which only a double has; the indexes
    // are lane numbers, not register numbers.
    if (index == 2 && item.type == kDspDouble)
        return item.xmm[1];
    throw DspInternalError("GetXmm called with invalid index?");
}

double CDspTranslator::GetConstantValue(const DspStackItem& item) const
{
    if (item.kind != SI_CONST)
        throw 42;
    return item.value;
}

void CDspTranslator::SetConstantValue(DspStackItem& item, double value) const
{
    if (item.kind != SI_CONST)
        throw 42;
    item.value = value;
}

// ---- Emission ----

void CDspTranslator::EmitInstruction(const std::string& mnemonic, const DspStackItem& destination,
                                     const DspStackItem& source, const std::string& suffix,
                                     int destinationIndex, int sourceIndex)
{
    // A double spans two registers or two 16-byte parts of a variable. Loading v into xmm0 and
    // xmm1 gives "movaps xmm0,v;" and "movaps xmm1,v[2];". If just one side is double, a single
    // line is written.
    const int lines = destination.type == kDspDouble && source.type == kDspDouble ? 2 : 1;
    for (int line = 0; line < lines; ++line)
    {
        std::string text = mnemonic + " " + GetName(destination, destinationIndex + 2 * line) +
                           "," + GetName(source, sourceIndex + 2 * line);
        if (!suffix.empty())
            text += "," + suffix;
        Append(text + ";\r\n");
    }
}

void CDspTranslator::EmitStageSwitch()
{
    // The switch is written only when the stage really changes, so repeated requests for the same
    // stage add no text.
    if (m_requestedStage == m_outputStage)
        return;
    Append(platform::Format("stage%d;\r\n", m_requestedStage));
    m_outputStage = m_requestedStage;
}

bool CDspTranslator::IsLaneWritten(int lane) const
{
    // A selected lane takes precedence over the list because it names the source: AddAssignment
    // then reads only that lane of the value, whichever target lanes are listed.
    if (m_writeSelection.lane >= 0)
        return lane == m_writeSelection.lane;
    if (m_writeSelection.selective)
        return m_writeSelection.flags[lane];
    return true;
}

// ---- Registers ----

// The lowest free register; when all are taken, the deepest register operand of the stack
// goes to a stack scratch variable and gives up its register.
int CDspTranslator::AllocOneRegister()
{
    // The register is marked at once, before any stack item holds it. That keeps two allocations
    // in a row from returning the same number.
    for (int number = 0; number < 8; ++number)
        if (!m_xmmInUse[number])
        {
            m_xmmInUse[number] = true;
            return number;
        }
    // The vector starts with the deepest operand, which is therefore spilled first.
    for (DspStackItem& victim : m_stack)
    {
        if (victim.kind != SI_XMM)
            continue;
        // A copy is kept because the stack entry is overwritten with the variable, while the
        // register numbers are still needed. Spilling a double frees both its registers; the first
        // is taken again for the caller and the second stays available.
        const DspStackItem held = victim;
        const DspStackItem spilled = DspStackItem::Variable(GetStackTemp(held.type), held.type);
        EmitInstruction("movaps", spilled, held);
        MarkRegisters(held, false);
        victim = spilled;
        m_xmmInUse[held.xmm[0]] = true;
        return held.xmm[0];
    }
    // Reached when all eight registers are marked but no stack item holds one, so there is nothing
    // to spill.
    throw DspInternalError("out of registers");
}

DspStackItem CDspTranslator::AllocXmm(int type)
{
    DspStackItem item;
    item.kind = SI_XMM;
    item.type = type;
    item.xmm[0] = static_cast<uint16_t>(AllocOneRegister());
    // A double needs a second register, and this call may spill another operand. The first one
    // cannot be chosen, as it is marked and not on the stack.
    item.xmm[1] = type == kDspDouble ? static_cast<uint16_t>(AllocOneRegister()) : item.xmm[0];
    return item;
}

void CDspTranslator::FreeXmm(const DspStackItem& item)
{
    MarkRegisters(item, false);
}

// ---- Names and declarations ----

std::string CDspTranslator::GetTypeName(int type)
{
    switch (type)
    {
    case kDspDouble:
        return "double";
    case kDspBool:
        return "bool";
    case kDspInt:
        return "int";
    default:
        return "float";
    }
}

// The pointer refers into the declaration vector, so adding a declaration can invalidate it.
DspDeclaration* CDspTranslator::FindDeclaration(const std::string& name)
{
    for (DspDeclaration& declaration : m_declarations)
        if (declaration.name == name)
            return &declaration;
    return nullptr;
}

const DspDeclaration* CDspTranslator::FindDeclaration(const std::string& name) const
{
    for (const DspDeclaration& declaration : m_declarations)
        if (declaration.name == name)
            return &declaration;
    return nullptr;
}

// Does not look for an existing entry of the same name; callers search first.
void CDspTranslator::AddDeclaration(const std::string& name, int type, bool isConstant,
                                    const std::string& initialiser)
{
    DspDeclaration declaration;
    declaration.name = name;
    declaration.typeName = GetTypeName(type);
    declaration.type = type;
    declaration.isConstant = isConstant;
    declaration.initialiser = initialiser;
    m_declarations.push_back(declaration);
}

// A constant of the same type and initialiser text is reused. Otherwise the text is turned into a
// valid name: the float "-1.5" becomes "_f_M1P5" with the initialiser "=-1.5".
std::string CDspTranslator::GetConstantName(const std::string& valueText, int type)
{
    const std::string initialiser = "=" + valueText;
    for (const DspDeclaration& declaration : m_declarations)
        if (declaration.isConstant && declaration.type == type &&
            declaration.initialiser == initialiser)
            return declaration.name;
    std::string name = ScratchPrefix("_", type);
    for (char c : valueText)
    {
        if (c == '.')
            name += 'P';
        else if (c == '-')
            name += 'M';
        else if (c != '+')
            name += c;
    }
    AddDeclaration(name, type, true, initialiser);
    return name;
}

// Lanes 0 and 2 give the name "_m_1010" and the value {0xffffffff,0,0xffffffff,0}, ready for
// andps.
std::string CDspTranslator::GetMaskConstant(bool lane0, bool lane1, bool lane2, bool lane3)
{
    const bool lanes[4] = {lane0, lane1, lane2, lane3};
    std::string name = "_m_";
    std::string initialiser = "={";
    for (int lane = 0; lane < 4; ++lane)
    {
        name += lanes[lane] ? '1' : '0';
        initialiser += lanes[lane] ? "0xffffffff" : "0";
        initialiser += lane < 3 ? "," : "}";
    }
    // One declaration per mask: a second one of the same name would declare it twice.
    if (!FindDeclaration(name))
        AddDeclaration(name, kDspFloat, true, initialiser);
    return name;
}

// Returns the lowest numbered variable that no stack item refers to, such as "__d_st1" for a
// double, and reuses its declaration if there is one. The name counts as taken only once it is on
// the stack, so a second call before that returns the same one.
std::string CDspTranslator::GetStackTemp(int type)
{
    const std::string prefix = ScratchPrefix("__", type) + "st";
    for (int number = 1;; ++number)
    {
        const std::string name = prefix + std::to_string(number);
        bool used = false;
        for (const DspStackItem& item : m_stack)
            used = used || (item.kind == SI_VAR && item.name == name);
        if (used)
            continue;
        if (!FindDeclaration(name))
            AddDeclaration(name, type, false, std::string());
        return name;
    }
}

// Each name and type pair has one shared variable, "_d_tmp" for "tmp" as double. Nothing checks
// whether its contents are still needed, so a later use overwrites them.
std::string CDspTranslator::GetNamedTemp(const std::string& name, int type)
{
    const std::string fullName = ScratchPrefix("_", type) + name;
    if (!FindDeclaration(fullName))
        AddDeclaration(fullName, type, false, std::string());
    return fullName;
}

void CDspTranslator::MakeConstantOperand(int position, int type)
{
    const DspStackItem item = GetOperand(position);
    if (item.kind != SI_CONST)
        return;
    std::string text;
    switch (type)
    {
    case kDspDouble:
        text = FormatDoubleLiteral(item.value);
        break;
    case kDspBool:
        // A folded true comparison is a NaN here; it is not equal to 0.0 and so correctly becomes
        // "true".
        text = item.value == 0.0 ? "false" : "true";
        break;
    case kDspInt:
        text = platform::Format("%d", TruncateToInt32(item.value));
        break;
    default:
        text = FormatFloatLiteral(static_cast<float>(item.value));
        break;
    }
    SetOperand(position, DspStackItem::Variable(GetConstantName(text, type), type));
}

// Declarations hide built-in names, compatibility mode 1 ignores the built-ins, and an unknown
// name counts as float.
int CDspTranslator::GetDeclaredType(const std::string& name) const
{
    if (const DspDeclaration* declaration = FindDeclaration(name))
        return declaration->type;
    if (m_compatibilityMode != 1)
        if (const BuiltinName* builtin = FindBuiltinName(name))
            return GetDspBuiltinType(*builtin);
    return kDspFloat;
}

int CDspTranslator::GetDeclaredArraySize(const std::string& name) const
{
    const DspDeclaration* declaration = FindDeclaration(name);
    return declaration ? declaration->arraySize : 0;
}

// ---- Types ----

void CDspTranslator::BalanceOperandTypes(int positionA, int positionB, bool bitPattern)
{
    const DspStackItem a = GetOperand(positionA);
    const DspStackItem b = GetOperand(positionB);
    const bool constantA = a.kind == SI_CONST;
    const bool constantB = b.kind == SI_CONST;
    // Two constants stay as they are, since folding deals with them.
    if (constantA && constantB)
        return;
    if (constantA || constantB)
    {
        const int constant = constantA ? positionA : positionB;
        const int other = constantA ? positionB : positionA;
        // The constant takes the type of the other operand. A bool is made float first, so that
        // the constant is declared as a number and not as true or false.
        if (GetOperand(other).type == kDspBool)
            CastOperand(other, kDspFloat, bitPattern);
        MakeConstantOperand(constant, GetOperand(other).type);
        return;
    }
    if (a.type != b.type)
    {
        // The operand of lower rank is cast up: int with double casts the int to double.
        if (RankOf(a.type) < RankOf(b.type))
            CastOperand(positionA, b.type, bitPattern);
        else
            CastOperand(positionB, a.type, bitPattern);
        return;
    }
    if (a.type == kDspBool)
    {
        CastOperand(positionA, kDspFloat, bitPattern);
        CastOperand(positionB, kDspFloat, bitPattern);
    }
}

void CDspTranslator::CastOperand(int position, int type, bool bitPattern)
{
    DspStackItem item = GetOperand(position);
    int from = item.type;
    int to = type;
    if (bitPattern)
    {
        // With bitPattern, int and bool bits are taken as float bits. An int to float cast then
        // only changes the type and writes no instruction, which keeps masks intact.
        if (from == kDspInt || from == kDspBool)
            from = kDspFloat;
        if (to == kDspInt)
            to = kDspFloat;
    }
    if (item.kind == SI_CONST)
        return;
    if (from == to)
    {
        item.type = type;
        SetOperand(position, item);
        return;
    }
    // Two-step casts write each step with its own comment line.
    if (from == kDspBool && to == kDspDouble)
    {
        CastOperand(position, kDspFloat, bitPattern);
        CastOperand(position, kDspDouble, bitPattern);
        return;
    }
    if (from == kDspDouble && to == kDspBool)
    {
        CastOperand(position, kDspFloat, bitPattern);
        CastOperand(position, kDspBool, bitPattern);
        return;
    }
    const bool supported = from >= kDspFloat && from <= kDspInt && to >= kDspFloat && to <= kDspInt;
    if (!supported)
        throw DspInternalError("Unsupported Value Type");
    Append("\r\n// -> Cast operand to " + GetTypeName(type) + " \r\n");
    CastInRegisters(position, from, to, type);
}

// The instruction lines of one cast, chosen by the source and target types as the cast counts
// them; the result register, of the requested type, replaces the operand.
void CDspTranslator::CastInRegisters(int position, int from, int to, int type)
{
    const DspStackItem t = AllocXmm(type);
    // Allocation may have spilled the source: read it afterwards.
    const DspStackItem source = GetOperand(position);
    const std::string t0 = GetName(t, 0);
    const std::string s0 = GetName(source, 0);
    auto line = [this](const std::string& text) { Append(text + ";\r\n"); };

    if (from == kDspDouble && (to == kDspFloat || to == kDspInt))
    {
        // This second allocation may spill the source as well, so it is read once more. Each
        // conversion fills the two low lanes of its register, and shuffle 68 (binary 01000100)
        // joins lanes 0 and 1 of both into one result.
        const DspStackItem u = AllocXmm(type);
        const DspStackItem current = GetOperand(position);
        const std::string u0 = GetName(u, 0);
        const std::string convert = to == kDspInt ? "cvttpd2dq " : "cvtpd2ps ";
        line(convert + t0 + "," + GetName(current, 0));
        line(convert + u0 + "," + GetName(current, 2));
        line("shufps " + t0 + "," + u0 + ",68");
        FreeXmm(u);
    }
    else if (to == kDspDouble)
    {
        const std::string convert = from == kDspInt ? "cvtdq2pd " : "cvtps2pd ";
        const std::string t2 = GetName(t, 2);
        line(convert + t0 + "," + s0);
        // The conversion reads only the two low lanes. From a register, movhlps first brings lanes
        // 2 and 3 down; from memory, the second half can be addressed directly.
        if (source.kind == SI_XMM)
        {
            line("movhlps " + t2 + "," + s0);
            line(convert + t2 + "," + t2);
        }
        else
            line(convert + t2 + "," + GetName(source, 2));
    }
    else if (from == kDspInt && to == kDspFloat)
        line("cvtdq2ps " + t0 + "," + s0);
    else if (from == kDspFloat && to == kDspInt)
        line("cvttps2dq " + t0 + "," + s0);
    else if (from == kDspBool)
    {
        // To float or int: 1 where the mask is set.
        line("xorps " + t0 + "," + t0);
        // Predicate 4 is "not equal" and also holds for NaN, which matters because a set mask lane
        // read as a float is a NaN. The AND then reduces the all-ones lane to 1.
        line("cmpps " + t0 + "," + s0 + ",4");
        if (to == kDspFloat)
            line("andps " + t0 + "," + GetConstantName("1", kDspFloat));
        else
            line("pand " + t0 + "," + GetConstantName("1", kDspInt));
    }
    else // float or int to bool: a mask where the lane is not zero
    {
        line("xorps " + t0 + "," + t0);
        line("cmpps " + t0 + "," + s0 + ",4");
    }
    // Releases the source's registers and puts the result in its place. The source had to stay
    // marked until now so that the result could not be given the same register.
    SetOperand(position, t);
}

// ---- Folding ----

void CDspTranslator::ReplaceByFoldedConstant(int operandCount, double value, int type)
{
    // Continues the comment line already begun in the code text, so it adds no line break. The
    // value and type were computed before the pops removed the operands.
    Append(" -> optimized out");
    for (int i = 0; i < operandCount; ++i)
        PopOperand(0);
    PushOperand(DspStackItem::Constant(value, type));
}

bool CDspTranslator::FoldSimpleOperation(int operatorCharacter)
{
    if (GetOperand(0).kind != SI_CONST || GetOperand(1).kind != SI_CONST)
        return false;
    const double l = GetConstantValue(GetOperand(1));
    const double r = GetConstantValue(GetOperand(0));
    const int32_t li = TruncateToInt32(l);
    // Only the low five bits of the count are used, as x86 shifts do: a count of 33 shifts by 1.
    const int shift = TruncateToInt32(r) & 31;
    double result;
    switch (operatorCharacter)
    {
    case '+':
        result = l + r;
        break;
    case '-':
        result = l - r;
        break;
    case '*':
        result = l * r;
        break;
    case '/':
        result = l / r;
        break;
    case '%':
        result = std::fmod(l, r);
        break;
    case '&':
        // The AND works on the bits of the doubles, not on integer values, so that masks from
        // FoldComparison work: all ones & 5.0 gives 5.0, and 0.0 & 5.0 gives 0.0.
        result = FromBits(BitsOf(l) & BitsOf(r));
        break;
    case '|':
        result = FromBits(BitsOf(l) | BitsOf(r));
        break;
    case '^':
        result = std::pow(l, r);
        break;
    case '<':
        result = static_cast<int32_t>(static_cast<uint32_t>(li) << shift);
        break;
    case '>':
        // The unsigned shift fills with zeros, so -8 by 1 gives 2147483644; the '}' case keeps the
        // sign and gives -4.
        result = static_cast<int32_t>(static_cast<uint32_t>(li) >> shift);
        break;
    case '}':
        result = li >> shift;
        break;
    default:
        throw DspInternalError("Unsupported Simple Operation type");
    }
    ReplaceByFoldedConstant(2, result, GetOperand(1).type);
    return true;
}

bool CDspTranslator::FoldComparison(int predicate)
{
    if (GetOperand(0).kind != SI_CONST || GetOperand(1).kind != SI_CONST)
        return false;
    const double l = GetConstantValue(GetOperand(1));
    const double r = GetConstantValue(GetOperand(0));
    bool holds;
    switch (predicate)
    {
    case 0:
        holds = l == r;
        break;
    case 1:
        holds = l < r;
        break;
    case 2:
        holds = l <= r;
        break;
    case 4:
        holds = l != r;
        break;
    case 5:
        holds = l >= r;
        break;
    case 6:
        holds = l > r;
        break;
    default:
        throw DspInternalError("Unsupported Comparison Type");
    }
    // True is stored as all ones and not as 1, so the result can serve as a mask in later folded
    // operations and in FoldConditional.
    ReplaceByFoldedConstant(2, holds ? kAllOnes : 0.0, GetOperand(1).type);
    return true;
}

bool CDspTranslator::FoldUnaryOperation(int operatorCharacter)
{
    if (GetOperand(0).kind != SI_CONST)
        return false;
    const uint64_t bits = BitsOf(GetConstantValue(GetOperand(0)));
    double result;
    // Negation flips just the sign bit, so 0.0 becomes -0.0. Both '~' and '!' invert all bits,
    // which turns a true mask into 0.0 and back.
    if (operatorCharacter == '-')
        result = FromBits(bits ^ 0x8000000000000000ull);
    else if (operatorCharacter == '~' || operatorCharacter == '!')
        result = FromBits(~bits);
    else
        throw DspInternalError("Unsupported Unary Operation type");
    ReplaceByFoldedConstant(1, result, GetOperand(0).type);
    return true;
}

bool CDspTranslator::FoldSingleOperandFunction(int function)
{
    if (GetOperand(0).kind != SI_CONST)
        return false;
    const double value = GetConstantValue(GetOperand(0));
    double result;
    switch (function)
    {
    case 0:
        result = std::fabs(value);
        break;
    case 7:
        result = std::floor(value);
        break;
    case 8:
        result = std::ceil(value);
        break;
    default:
        throw DspInternalError("Unsupported Single Operand function type");
    }
    ReplaceByFoldedConstant(1, result, GetOperand(0).type);
    return true;
}

bool CDspTranslator::FoldTwoOperandFunction(int function)
{
    if (GetOperand(0).kind != SI_CONST || GetOperand(1).kind != SI_CONST)
        return false;
    const double l = GetConstantValue(GetOperand(1));
    const double r = GetConstantValue(GetOperand(0));
    const bool unordered = std::isnan(l) || std::isnan(r);
    double result;
    switch (function)
    {
    case 18:
        // Function 18 yields the larger operand and 19 the smaller: for 2 and 5 they give 5 and 2.
        // If either is NaN, both return the left operand.
        result = (r <= l || unordered) ? l : r;
        break;
    case 19:
        result = (l <= r || unordered) ? l : r;
        break;
    default:
        throw DspInternalError("Unsupported Two Operand function type");
    }
    ReplaceByFoldedConstant(2, result, GetOperand(1).type);
    return true;
}

bool CDspTranslator::FoldConditional()
{
    if (GetOperand(0).kind != SI_CONST || GetOperand(1).kind != SI_CONST ||
        GetOperand(2).kind != SI_CONST)
        return false;
    const uint64_t c = BitsOf(GetConstantValue(GetOperand(2)));
    const uint64_t t = BitsOf(GetConstantValue(GetOperand(1)));
    const uint64_t e = BitsOf(GetConstantValue(GetOperand(0)));
    // The condition picks bit by bit: all ones gives the middle operand, 0.0 the top one. It has
    // to be a full mask; a plain 1.0 would mix bits of both.
    ReplaceByFoldedConstant(3, FromBits((t & c) | (e & ~c)), GetOperand(2).type);
    return true;
}
