/*
 * Answers two questions about names from fixed rules: which value type a built-in name is read as,
 * and whether a declaration would collide with a word of the assembly language.
 */
#include "dsp/DspNames.h"

#include "dsp/DspStackItem.h"

int GetDspBuiltinType(const BuiltinName& name)
{
    switch (name.kind)
    {
    case kBuiltinOffset:
        return kDspInt;
    case kBuiltinDouble:
        return kDspDouble;
    // Kinds without a case of their own read as float.
    default:
        return kDspFloat;
    }
}

bool IsDspReservedName(const std::string& name, bool waveTables)
{
    static const char* const kRegisters[] = {
        "eax", "ebx", "ecx", "edx", "ebp", "edi", "esi",
        "rax", "rbx", "rcx", "rdx", "rbp", "rdi", "rsi",
    };
    for (const char* reserved : kRegisters)
        if (name == reserved)
            return true;
    if (waveTables)
        for (const char* reserved : WaveTableNames)
            if (name == reserved)
                return true;
    return false;
}
