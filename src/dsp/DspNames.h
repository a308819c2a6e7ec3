#pragma once
// Names the DSP code language knows before any declaration: the built-in names of the code
// runtime, read like declared scalars, and the words of the assembly language that a
// declaration may not take.

#include "asm/BuiltinNames.h"

#include <string>

// The value type under which DSP code reads a built-in name: int for the offsets, float or
// double for the constants.
int GetDspBuiltinType(const BuiltinName& name);

// Register and wave-table names of the assembly language; without waveTables the registers
// only.
bool IsDspReservedName(const std::string& name, bool waveTables = true);
