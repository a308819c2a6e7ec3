/*
 * Holds the fixed tables of built-in names and looks names up in them. Constants and offsets share
 * one table, told apart by kind, and each value travels as raw 64 bits that the kind says how to
 * read. The list functions copy the names out in table order.
 */
#include "asm/BuiltinNames.h"

#include <bit>

namespace
{

// Takes the bit pattern, not a float, and widens it with zeros. Masks such as 0x7FFFFFFF are NaN
// patterns, which are kept exactly only as bits.
constexpr uint64_t FloatBits(uint32_t bits)
{
    return bits;
}
constexpr uint64_t DoubleBits(double value)
{
    return std::bit_cast<uint64_t>(value);
}

} // namespace

// The array size is part of the type here and in the header, so a new entry means changing the
// count in both places.
const std::array<BuiltinName, 25> BuiltinNames = {{
    {"_CHANNEL_GATE_OFFSET", kBuiltinOffset, 4112},
    {"_CHANNEL_TRIGGER_OFFSET", kBuiltinOffset, 4128},
    {"_SAMPLE_POS_OFFSET", kBuiltinOffset, 4144},
    {"_FRAME_POS_OFFSET", kBuiltinOffset, 4160},
    {"_CHANNEL_MASK_OFFSET", kBuiltinOffset, 4176},
    {"_CHANNEL_GLOBAL_ID_OFFSET", kBuiltinOffset, 4192},
    {"_IS_POLY_PROCESS", kBuiltinOffset, 4240},
    {"_PI", kBuiltinFloat, FloatBits(0x40490FDB)},
    {"_DPI", kBuiltinDouble, DoubleBits(3.141592653589793)},
    {"_E", kBuiltinFloat, FloatBits(0x402DF854)},
    {"_DE", kBuiltinDouble, DoubleBits(2.718281828459045)},
    {"_SQRT2", kBuiltinFloat, FloatBits(0x3FB504F3)},
    {"_DSQRT2", kBuiltinDouble, DoubleBits(1.4142135623730951)},
    {"_ABS", kBuiltinFloat, FloatBits(0x7FFFFFFF)},
    {"_DABS", kBuiltinDouble, 0x7FFFFFFFFFFFFFFFull},
    {"_SIGN", kBuiltinFloat, FloatBits(0x80000000)},
    {"_DSIGN", kBuiltinDouble, 0x8000000000000000ull},
    {"_DENORM", kBuiltinFloat, FloatBits(0x219392EF)},
    {"_DDENORM", kBuiltinDouble, DoubleBits(1e-200)},
    {"_ZERO", kBuiltinFloat, FloatBits(0x00000000)},
    {"_DZERO", kBuiltinDouble, DoubleBits(0.0)},
    {"_ONE", kBuiltinFloat, FloatBits(0x3F800000)},
    {"_DONE", kBuiltinDouble, DoubleBits(1.0)},
    {"_MONE", kBuiltinFloat, FloatBits(0xBF800000)},
    {"_DMONE", kBuiltinDouble, DoubleBits(-1.0)},
}};

const std::array<const char*, 8> WaveTableNames = {
    "sine", "dsine", "cosine", "dcosine", "sawtooth", "dsawtooth", "triangle", "dtriangle",
};

// The result points into the constant table, so it stays valid and is not the caller's to free.
const BuiltinName* FindBuiltinName(const std::string& name)
{
    for (const BuiltinName& entry : BuiltinNames)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// A constant such as "_PI" is found but still gives -1, because its value is a bit pattern and not
// an offset. "_SAMPLE_POS_OFFSET" gives 4144.
int32_t GetPolyOffset(const std::string& name)
{
    const BuiltinName* entry = FindBuiltinName(name);
    if (!entry || entry->kind != kBuiltinOffset)
        return -1;
    return static_cast<int32_t>(entry->value);
}

std::vector<std::string> BuiltinNameList()
{
    std::vector<std::string> names;
    for (const BuiltinName& builtin : BuiltinNames)
        names.emplace_back(builtin.name);
    return names;
}

std::vector<std::string> WaveTableNameList()
{
    return {WaveTableNames.begin(), WaveTableNames.end()};
}
