#pragma once
// Texts that the system loads by id. The plug-in carries no string table, so every id
// loads as the empty string.

#include <string>

namespace platform
{

std::string LoadResourceString(unsigned id);

} // namespace platform
