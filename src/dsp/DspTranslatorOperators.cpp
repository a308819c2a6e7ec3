// Code generation for the operators, the comparisons and the conditional.

#include "dsp/DspTranslator.h"

#include "platform/Format.h"

namespace
{

// Register forms of the two-operand operators by common type.
struct SimpleOperationRow
{
    char operatorCharacter;
    const char* floatMnemonic;
    const char* doubleMnemonic;
    const char* intMnemonic; // nullptr: a scalar lane sequence
};

const SimpleOperationRow kSimpleOperations[] = {
    {'+', "addps", "addpd", "paddd"}, {'-', "subps", "subpd", "psubd"},
    {'*', "mulps", "mulpd", nullptr}, {'/', "divps", "divpd", nullptr},
    {'&', "andps", "andpd", "pand"},  {'|', "orps", "orpd", "por"},
    {'~', "xorps", "xorpd", "pxor"},
};

[[noreturn]] void NotGenerated(const std::string& what)
{
    throw DspInternalError(what + ": no code generation for it in this translator");
}

} // namespace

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
    Append("\r\n");
    if (operatorCharacter == '%' || operatorCharacter == '<' || operatorCharacter == '>' ||
        operatorCharacter == '}' || operatorCharacter == '^')
        NotGenerated(platform::Format("operator '%c'", operatorCharacter));

    BalanceOperandTypes(0, 1, operatorCharacter == '&' || operatorCharacter == '|');
    const int type = GetOperand(1).type;
    const SimpleOperationRow* row = nullptr;
    for (const SimpleOperationRow& candidate : kSimpleOperations)
        if (candidate.operatorCharacter == operatorCharacter)
            row = &candidate;
    if (!row)
        throw DspInternalError("Unsupported Simple Operation type");
    const char* mnemonic = nullptr;
    if (type == kDspFloat)
        mnemonic = row->floatMnemonic;
    else if (type == kDspDouble)
        mnemonic = row->doubleMnemonic;
    else if (type == kDspInt)
    {
        mnemonic = row->intMnemonic;
        if (!mnemonic)
            NotGenerated(platform::Format("int operator '%c'", operatorCharacter));
    }
    else
        throw DspInternalError("Unsupported Value Type");

    const DspStackItem left = GetOperand(1);
    const DspStackItem right = GetOperand(0);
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
        EmitInstruction(mnemonic, right, left);
        PopOperand(1);
    }
}

void CDspTranslator::AddComparison(int predicate)
{
    Append("\r\n// Comparison");
    if (FoldComparison(predicate))
        return;
    NotGenerated("comparison");
}

void CDspTranslator::AddUnaryOperation(int operatorCharacter)
{
    Append(platform::Format("\r\n// '%c' Unary Operator", operatorCharacter));
    if (FoldUnaryOperation(operatorCharacter))
        return;
    NotGenerated(platform::Format("unary operator '%c'", operatorCharacter));
}

void CDspTranslator::AddConditional()
{
    Append("\r\n// Conditional");
    if (FoldConditional())
        return;
    NotGenerated("conditional");
}
