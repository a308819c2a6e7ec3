#pragma once
// Names that assembly text and DSP code may use without declaring them: numeric constants
// (which become variables of the code), the offsets of the per-lane fields that every sound
// process keeps in its data block (which become immediate values) and the oscillator wave
// tables (which become addresses, see WaveTables.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Kinds of built-in names: the variable type code that the name stands for.
enum BuiltinKind : int32_t
{
    kBuiltinFloat = 1,  // a float constant, made a CVarFloat
    kBuiltinOffset = 3, // a byte offset in the data block
    kBuiltinDouble = 4  // a double constant, made a CVarDouble
};

struct BuiltinName
{
    const char* name;
    int32_t kind;
    // The offset for kBuiltinOffset, the float's bits for kBuiltinFloat (low 32 bits), the
    // double's bits for kBuiltinDouble.
    uint64_t value;
};

// The 25 built-in names in their fixed order: the seven offsets, then the constants.
extern const std::array<BuiltinName, 25> BuiltinNames;
// The eight wave-table names: "sine", "dsine", "cosine", "dcosine", "sawtooth", "dsawtooth",
// "triangle", "dtriangle".
extern const std::array<const char*, 8> WaveTableNames;

// The two lists as the assembly grammar takes them, in the same order.
std::vector<std::string> BuiltinNameList();
std::vector<std::string> WaveTableNameList();

// The built-in name equal to name (case-sensitive); null for any other.
const BuiltinName* FindBuiltinName(const std::string& name);

// The offset of one of the seven built-in offset names; -1 for any other name.
int32_t GetPolyOffset(const std::string& name);
