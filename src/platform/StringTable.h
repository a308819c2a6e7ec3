#pragma once
// Texts that the system loads by id. The plug-in carries no string table, so every id
// loads as the empty string.

#include <string>
#include <string_view>

namespace platform
{

std::string LoadResourceString(unsigned id);
// The string-table text of the id, or the built-in text when the table has none.
std::string LoadResourceStringOr(unsigned id, std::string_view builtIn);

} // namespace platform
