#pragma once
// Names the DSP code language knows before any declaration: the predefined names of the code
// runtime and the words of the assembly language that a declaration may not take.

#include <string>
#include <vector>

struct DspPredefinedName
{
    const char* name;
    int type; // value type code
};

// The 25 predefined names of the code runtime, in their order, with their value types.
const std::vector<DspPredefinedName>& GetDspPredefinedNames();

// Register and wave-table names of the assembly language.
bool IsDspReservedName(const std::string& name);
