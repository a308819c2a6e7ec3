/*
 * Puts the operand and declaration records back to their empty state between items.
 */
#include "asm/AsmOperands.h"

// m_byteOffset and m_labelDef keep their values here.
void CAsmOperands::Reset()
{
    m_mem.Reset();
    m_reg1 = kNone;
    m_reg2 = kNone;
    m_fpuIndex = kNone;
    m_imm = 0;
    m_immSymbol.clear();
    m_label.clear();
}

void CAsmDeclaration::Reset()
{
    m_name.clear();
    m_randomLow.clear();
    m_randomHigh.clear();
    // Size and lanes restart as the texts "1" and "0", not as empty strings.
    m_size.assign(1, '1');
    for (std::string& lane : m_lanes)
        lane.assign(1, '0');
    m_initKind = kInitNone;
}
