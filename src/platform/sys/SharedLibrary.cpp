#include "platform/sys/SharedLibrary.h"

#include <algorithm>
#include <climits>
#include <dlfcn.h>

namespace platform
{

LibraryHandle LoadSharedLibrary(const std::string& path)
{
    // The loader copies the name onto the calling thread's stack: a typed name of a megabyte
    // would overflow a host thread's, and no path that long names a file.
    if (path.empty() || path.size() >= PATH_MAX)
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
