#include "platform/sys/SharedLibrary.h"

#include <algorithm>
#include <dlfcn.h>

namespace platform
{

LibraryHandle LoadSharedLibrary(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(LibraryHandle library, const std::string& name)
{
    if (!library)
        return nullptr;
    return dlsym(library, name.c_str());
}

void FreeSharedLibrary(LibraryHandle library)
{
    if (library)
        dlclose(library);
}

} // namespace platform
