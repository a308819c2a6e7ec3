#pragma once
// Where the code of this system was loaded from.

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The path of the file (the plug-in's shared object, or the program that links the system
// statically) that holds this function, as the dynamic loader found it; empty when unknown.
std::string GetOwnModulePath();

// The build id the linker gave that file (its NT_GNU_BUILD_ID note): equal for two files only
// when they hold the same build of the code. Empty when the file has none.
std::vector<uint8_t> GetOwnModuleBuildId();

} // namespace platform
