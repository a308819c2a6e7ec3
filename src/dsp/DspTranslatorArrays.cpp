// Code generation for array index range checks, element reads with a constant index and the
// stores of assignments.

#include "dsp/DspTranslator.h"

#include "platform/Format.h"

#include <cmath>

// Writes the assembly text for array accesses: it clamps an index to the array's bounds, reads an
// element whose index is a constant, and stores an assigned value. Each element is four lanes, so
// element e starts at lane 4 * e of the variable. The index and the value are taken from the
// operand stack and replaced there in place, while declared types and sizes come from the
// declaration list. The lane selections and the target name are member state that must be set
// before the calls.
void CDspTranslator::AddArrayIndexLimiting(int position, const std::string& arrayName)
{
    Append("\r\n// Array index range check");
    const int last = GetDeclaredArraySize(arrayName) - 1;
    DspStackItem index = GetOperand(position);
    // A constant index is clamped now and costs no instructions: with ten elements, 12 becomes 9
    // and -3 becomes 0. A value such as 2.7 keeps its fraction here, and AddElementRead truncates
    // it to 2.
    if (index.kind == SI_CONST)
    {
        Append("->optimized out\r\n");
        // Not a number counts as 0, as in the clamp of a computed index (maxps).
        if (!(index.value >= 0))
            index.value = 0;
        if (index.value > last)
            index.value = last;
        index.type = kDspInt;
        SetOperand(position, index);
        return;
    }
    Append("\r\n");
    // The clamp overwrites its register, so an index in memory is first copied to a new one and
    // the variable keeps its value. The instructions below treat the lanes as floats.
    if (index.kind != SI_XMM)
    {
        const DspStackItem reg = AllocXmm(kDspFloat);
        EmitInstruction("movaps", reg, GetOperand(position));
        SetOperand(position, reg);
    }
    DspStackItem reg = GetOperand(position);
    const std::string name = GetName(reg, 0);
    Append("maxps " + name + "," + GetConstantName("0", kDspFloat) + ";\r\n");
    // The upper limit as the largest float not above the last index: above 2^24 elements the
    // nearest float may lie past the end of the array.
    float limit = static_cast<float>(last);
    // With 16777220 elements the last index 16777219 rounds to the float 16777220, one too far, so
    // the next lower float 16777218 becomes the limit.
    if (static_cast<double>(limit) > last)
        limit = std::nextafter(limit, 0.0f);
    Append("minps " + name + "," +
           GetConstantName(platform::Format("%d", static_cast<int>(limit)), kDspFloat) + ";\r\n");
    // Conversion comes after both limits because cvttps2dq turns a float outside the int range
    // into the most negative integer, which could no longer be clamped correctly.
    Append("cvttps2dq " + name + "," + name + ";\r\n");
    reg.type = kDspInt;
    SetOperand(position, reg);
}

// Expects the index on top of the stack and the array variable below it. For a computed index it
// returns false with nothing written and the stack unchanged; otherwise one register operand
// replaces both.
bool CDspTranslator::AddElementRead()
{
    const DspStackItem index = GetOperand(0);
    if (index.kind != SI_CONST)
        return false;
    const int element = static_cast<int>(std::trunc(index.value));
    const std::string variable = GetOperand(1).name;
    const int type = GetDeclaredType(variable);
    const DspStackItem reg = AllocXmm(type);
    const std::string r = GetName(reg, 0);
    const std::string target = platform::Format("%s[%d]", variable.c_str(), element);
    // Element 3, lane 2 gives offset 14.
    auto at = [&](int lane)
    { return platform::Format("%s[%d]", variable.c_str(), 4 * element + lane); };
    const DspLaneSelection& read = m_readSelection;
    if (!read.IsSet())
    {
        Append("\r\n// Read from '" + target + "'\r\n");
        Append("movaps " + r + "," + at(0) + ";\r\n");
        if (type == kDspDouble)
            Append("movaps " + GetName(reg, 2) + "," + at(2) + ";\r\n");
    }
    else if (type == kDspDouble)
    {
        Append("\r\n// Read from '" + target +
               "' and deal with channel selection/broadcast of double \r\n");
        const bool m = read.selective;
        const bool* f = read.flags;
        const int s = read.lane;
        // Each register of a double holds two lanes: lanes 0 and 1 in the first pass, 2 and 3 in
        // the second. movlpd and movhpd load one half and keep the other, so a register with an
        // unlisted lane is zeroed first. Flags 1,0,1,1 clear only the first register and skip its
        // movhpd.
        for (int half = 0; half < 2; ++half)
        {
            const std::string h = GetName(reg, 2 * half);
            if (m && !(f[2 * half] && f[2 * half + 1]))
                Append("xorps " + h + "," + h + ";\r\n");
            if (!(m && !f[2 * half]))
                Append("movlpd " + h + "," + at(s < 0 ? 2 * half : s) + ";\r\n");
            if (!(m && !f[2 * half + 1]))
                Append("movhpd " + h + "," + at(s < 0 ? 2 * half + 1 : s) + ";\r\n");
        }
    }
    else
    {
        Append("\r\n// Read from '" + target +
               "' and deal with channel selection/broadcast of float/int\r\n");
        Append("movaps " + r + "," + at(0) + ";\r\n");
        // 85 is binary 01010101, so lane * 85 repeats the lane number in all four selector fields;
        // lane 2 gives 170. The mask must follow, or it could zero the lane that is to be
        // broadcast.
        if (read.lane >= 0)
            Append(platform::Format("shufps %s,%s,%d; \r\n", r.c_str(), r.c_str(), read.lane * 85));
        if (read.selective)
            Append("andps " + r + "," +
                   GetMaskConstant(read.flags[0], read.flags[1], read.flags[2], read.flags[3]) +
                   "; \r\n");
    }
    PopOperand(0);
    SetOperand(0, reg);
    return true;
}

void CDspTranslator::AddAssignment(int elementIndex)
{
    const std::string variable = m_targetName;
    const int type = GetDeclaredType(variable);
    const int offset = 4 * elementIndex;
    const std::string target =
        elementIndex != 0 ? platform::Format("%s[%d]", variable.c_str(), elementIndex) : variable;
    const DspStackItem targetItem = DspStackItem::Variable(variable, type);

    // For "+=" the first character '+' selects the operation. The old value goes in at position 1,
    // below the new one, because operators take their left operand from there.
    if (m_assignmentOperator.empty() || m_assignmentOperator[0] != '=')
    {
        // Compound operator: the target's current value becomes the left operand.
        if (elementIndex == 0)
            InsertOperand(1, targetItem);
        else
        {
            // A stack item holds a name but no element offset, so an element other than 0 has to
            // be loaded here, where the offset can be given.
            const DspStackItem reg = AllocXmm(type);
            EmitInstruction("movaps", reg, targetItem, std::string(), 0, offset);
            InsertOperand(1, reg);
        }
        AddSimpleOperation(static_cast<unsigned char>(m_assignmentOperator[0]));
    }
    // CastOperand leaves constants alone, so a constant must first become a declared constant of
    // the target's type. The cast then has nothing left to convert.
    MakeConstantOperand(0, type);
    CastOperand(0, type);

    const DspLaneSelection& write = m_writeSelection;
    auto loadValue = [&]()
    {
        if (GetOperand(0).kind == SI_XMM)
            return;
        const DspStackItem reg = AllocXmm(type);
        EmitInstruction("movaps", reg, GetOperand(0));
        SetOperand(0, reg);
    };
    auto storeValue = [&](const std::string& scratch)
    {
        if (GetOperand(0).kind != SI_XMM)
            return;
        const DspStackItem stored = DspStackItem::Variable(scratch, type);
        EmitInstruction("movaps", stored, GetOperand(0));
        SetOperand(0, stored);
    };

    if (!write.IsSet())
    {
        Append("\r\n// Assignment to '" + target + "'\r\n");
        // movaps cannot copy from memory to memory, so the value has to be in a register before
        // the store.
        loadValue();
        EmitInstruction("movaps", targetItem, GetOperand(0), std::string(), offset, 0);
    }
    else if (type == kDspDouble)
    {
        Append("\r\n// Broadcast/Selective assignment to double '" + target + "'\r\n");
        if (GetOperand(0).kind == SI_XMM)
            storeValue(GetNamedTemp("tmp", kDspDouble));
        const std::string value = GetOperand(0).name;
        // Lanes are copied one at a time from memory, so unlisted lanes of the target keep their
        // contents. With lane 1 selected and lanes 0 and 3 listed, value[1] goes to both target
        // lanes.
        for (int i = 0; i < 4; ++i)
        {
            if (write.selective && !write.flags[i])
                continue;
            const int j = write.lane >= 0 ? write.lane : i;
            Append(platform::Format("dfld %s[%d]; dfstp %s[%d];\r\n", value.c_str(), j,
                                    variable.c_str(), i + offset));
        }
    }
    else if (write.selective)
    {
        Append("\r\n// Broadcast/Selective assignment to float/int '" + target + "'\r\n");
        if (GetOperand(0).kind == SI_XMM)
            storeValue(GetNamedTemp("tmp", type));
        const std::string value = GetOperand(0).name;
        // eax carries 32 bits unchanged, which suits float and int alike; push and pop preserve
        // what the surrounding code holds in it.
        Append("push eax;\r\n");
        for (int i = 0; i < 4; ++i)
        {
            if (!write.flags[i])
                continue;
            const int j = write.lane >= 0 ? write.lane : i;
            Append(platform::Format("mov eax,%s[%d]; mov %s[%d],eax;\r\n", value.c_str(), j,
                                    variable.c_str(), i + offset));
        }
        Append("pop eax;\r\n");
    }
    else
    {
        Append("\r\n// Broadcast assignment to float/int '" + target + "'\r\n");
        // The shuffle changes its register, so a value in memory is copied first and its variable
        // stays intact.
        loadValue();
        const std::string r = GetName(GetOperand(0), 0);
        Append(platform::Format("shufps %s,%s,%d; \r\n", r.c_str(), r.c_str(), write.lane * 85));
        EmitInstruction("movaps", targetItem, GetOperand(0), std::string(), offset, 0);
    }
}
