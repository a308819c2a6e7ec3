/*
 * Turns a memory operand into assembly text from parts set one at a time. The parts are plain
 * fields, and GetText reads them all, with HasAddress deciding whether brackets are needed at all.
 * ResetAddress is the part of Reset that keeps the name.
 */
#include "asm/AsmMemOperand.h"

#include "asm/AsmLiterals.h"
#include "platform/Format.h"

void CAsmMemOperand::Reset()
{
    m_name.clear();
    ResetAddress();
}

void CAsmMemOperand::ResetAddress()
{
    m_base = kNoRegister;
    m_index = kNoRegister;
    m_scale = '1';
    m_displacement = 0;
    m_symbol.clear();
}

bool CAsmMemOperand::HasAddress() const
{
    return m_base != kNoRegister || m_index != kNoRegister || !m_symbol.empty() ||
           m_displacement != 0;
}

// The bits are a power of two: 2 gives '4', 3 gives '8'. Values above 3 fall back to '1', like 0.
void CAsmMemOperand::SetScaleFromSib(unsigned bits)
{
    switch (bits)
    {
    case 1:
        m_scale = '2';
        break;
    case 2:
        m_scale = '4';
        break;
    case 3:
        m_scale = '8';
        break;
    default:
        m_scale = '1';
        break;
    }
}

// Joins base, index, displacement and symbol in that order, with '+' only between parts. A base,
// an index with scale '4' and displacement 8 give "[base+index*4+8]"; name "x" with displacement 8
// alone gives "x[8byte]".
std::string CAsmMemOperand::GetText() const
{
    if (!HasAddress())
        return m_name;

    std::string inner;
    if (m_base != kNoRegister)
        inner += GetRegisterName(m_base, kAsmRegister32);
    if (m_index != kNoRegister)
    {
        if (!inner.empty())
            inner += '+';
        inner += GetRegisterName(m_index, kAsmRegister32);
        if (m_scale != '1')
            inner += platform::Format("*%c", m_scale);
    }
    if (m_displacement != 0)
    {
        if (!inner.empty())
            inner += '+';
        inner += platform::Format("%d", m_displacement);
        // After a variable's name a plain number counts elements; the mark keeps it bytes.
        if (!m_name.empty())
            inner += "byte";
    }
    if (!m_symbol.empty())
    {
        if (!inner.empty())
            inner += '+';
        inner += m_symbol;
    }
    return m_name + "[" + inner + "]";
}
