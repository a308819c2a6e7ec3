// Loads a plug-in library, finds its exported entry and shows what the entry answers.
// Usage: plugin-probe PLUGIN.so

#include "host/PluginLibrary.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s PLUGIN.so\n", argv[0]);
        return 2;
    }
    PluginLibrary library = OpenPluginLibrary(argv[1]);
    if (!library.entry)
    {
        std::fprintf(stderr, "%s\n", library.error.c_str());
        return 1;
    }
    using Entry = void* (*)(void*);
    auto entry = reinterpret_cast<Entry>(library.entry);
    std::printf("loaded %s\nVSTPluginMain at %p\n", argv[1], reinterpret_cast<void*>(entry));
    void* effect = entry(nullptr);
    std::printf("effect without a host callback: %s\n", effect ? "made" : "none");
    return 0;
}
