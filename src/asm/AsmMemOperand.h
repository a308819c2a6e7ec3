#pragma once
// The memory operand of one instruction: a variable of the code, a register address with
// scale and displacement, a symbol added to the address, or any mix of them.

#include <cstdint>
#include <string>

class CAsmMemOperand
{
public:
    static constexpr std::uint8_t kNoRegister = 0xFF;

    CAsmMemOperand() { Reset(); }

    // Clears everything: no variable, no base, no index, scale '1', displacement 0, no symbol.
    void Reset();
    // Clears the address part (what a bracket holds) and keeps the variable name.
    void ResetAddress();
    // True when a base, an index or a symbol is set or the displacement is not 0.
    bool HasAddress() const;
    // The scale character for the two scale bits of a SIB byte.
    void SetScaleFromSib(unsigned bits);
    // The operand as assembly text; registers print with their 32-bit names.
    std::string GetText() const;

    std::string m_name;
    std::uint8_t m_base = kNoRegister;
    std::uint8_t m_index = kNoRegister;
    char m_scale = '1';
    std::int32_t m_displacement = 0;
    std::string m_symbol;
};
