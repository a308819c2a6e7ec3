#pragma once
// Opens a plug-in library by its file path and finds its exported entry.

#include <dlfcn.h>

#include <string>

// A path without a slash names a file in the current folder, as on a command line; the
// loader would otherwise search the system's library folders for it.
inline std::string PluginFilePath(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

struct PluginLibrary
{
    void* handle = nullptr;
    void* entry = nullptr; // VSTPluginMain
    std::string error;     // why handle or entry is null
};

inline PluginLibrary OpenPluginLibrary(const std::string& path)
{
    PluginLibrary library;
    library.handle = dlopen(PluginFilePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr)
    {
        const char* why = dlerror();
        library.error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return library;
    }
    library.entry = dlsym(library.handle, "VSTPluginMain");
    if (library.entry == nullptr)
    {
        library.error = path + " exports no VSTPluginMain";
        dlclose(library.handle);
        library.handle = nullptr;
    }
    return library;
}
