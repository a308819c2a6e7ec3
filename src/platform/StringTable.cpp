/*
 * Falls back to the caller's built-in text, because the lookup itself comes back empty for every
 * id.
 */
#include "platform/StringTable.h"

namespace platform
{

std::string LoadResourceString(unsigned)
{
    return std::string();
}

std::string LoadResourceStringOr(unsigned id, std::string_view builtIn)
{
    std::string text = LoadResourceString(id);
    return text.empty() ? std::string(builtIn) : text;
}

} // namespace platform
