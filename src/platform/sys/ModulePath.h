#pragma once
// Where the code of this system was loaded from.

#include <string>

namespace platform
{

// The path of the file (the plug-in's shared object, or the program that links the system
// statically) that holds this function, as the dynamic loader found it; empty when unknown.
std::string GetOwnModulePath();

} // namespace platform
