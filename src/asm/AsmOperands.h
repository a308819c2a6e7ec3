#pragma once
// The records that the assembler's actions fill while a text is matched: the operands of
// the instruction being assembled, the item being declared, and labels.

#include "asm/AsmMemOperand.h"

#include <cstdint>
#include <string>

// The operands of one instruction, read by the encoders.
struct CAsmOperands
{
    static constexpr std::uint8_t kNone = 0xFF;

    CAsmOperands() { Reset(); }
    // Cleared at the start of every operand form (the byte mark at every '[').
    void Reset();

    CAsmMemOperand m_mem;
    bool m_byteOffset = false;       // the displacement of m_mem was marked "byte"
    std::uint8_t m_reg1 = kNone;     // first register operand; kNone: the memory operand
    std::uint8_t m_reg2 = kNone;     // second register operand; kNone: the memory operand
    std::uint8_t m_fpuIndex = kNone; // i of st(i)
    std::int64_t m_imm = 0;
    std::string m_immSymbol; // symbol used as (part of) the immediate
    std::string m_label;     // label named by a jump or call
    std::string m_labelDef;  // label being defined
};

// The item being declared; every declared name resets it but m_kind.
struct CAsmDeclaration
{
    CAsmDeclaration() { Reset(); }
    void Reset();

    enum InitKind : std::int32_t
    {
        kInitNone = 0,
        kInitLanes = 1,
        kInitRandom = 2,
    };

    std::string m_name;
    std::string m_kind; // the declaration's keyword: "streamin", "float", ...
    std::string m_lanes[4];
    std::string m_size;
    std::string m_randomLow;
    std::string m_randomHigh;
    std::int32_t m_initKind = kInitNone;
};

// A label definition or a place waiting for a label's offset, in a stage slot.
struct AsmLabel
{
    std::string name;
    std::int32_t position = 0;
    std::int32_t stage = 0;
};
