#pragma once
// Operands of the translator's operand stack and the value types of the DSP code language.

#include <cstdint>
#include <string>

// Value type codes.
enum DspValueType
{
    kDspFloat = 0,
    kDspDouble = 1,
    kDspBool = 2,
    kDspInt = 3,
};

// Operand kinds.
enum DspStackItemKind
{
    SI_XMM = 0,   // a value held in XMM registers
    SI_VAR = 1,   // a named variable, constant or scratch variable in memory
    SI_CONST = 2, // a literal constant not yet written out
};

constexpr uint16_t kDspNoRegister = 999;

struct DspStackItem
{
    int kind = SI_CONST;
    int type = kDspDouble;
    std::string name;
    double value = 0.0;                                 // SI_CONST
    uint16_t xmm[2] = {kDspNoRegister, kDspNoRegister}; // SI_XMM: lanes 0-1 and lanes 2-3

    static DspStackItem Constant(double value, int type = kDspDouble);
    static DspStackItem Variable(const std::string& name, int type);
};
