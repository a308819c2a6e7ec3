#include "platform/StringTable.h"

namespace platform
{

std::string LoadResourceString(unsigned)
{
    return std::string();
}

} // namespace platform
