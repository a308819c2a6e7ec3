#pragma once
// The colour names that scripts may use: the 140 web colours and "TRANSPARENT".

#include <cstdint>
#include <string>

// The ARGB value of an upper-case name; false when the name is none of them.
bool FindScriptColorName(const std::string& upperCaseName, uint32_t& argb);
