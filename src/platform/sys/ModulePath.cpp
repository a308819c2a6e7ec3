#include "platform/sys/ModulePath.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace platform
{

std::string GetOwnModulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetOwnModulePath), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        return {};
    // The loader keeps the name it was given, which may be relative to the working folder.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) != nullptr)
        return resolved;
    return info.dli_fname;
}

} // namespace platform
