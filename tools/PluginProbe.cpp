// Loads a plug-in library, finds its exported entry and shows what the entry answers.
// Usage: plugin-probe PLUGIN.so

#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s PLUGIN.so\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    using Entry = void* (*)(void*);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    if (!entry)
    {
        std::fprintf(stderr, "%s exports no VSTPluginMain\n", argv[1]);
        return 1;
    }
    std::printf("loaded %s\nVSTPluginMain at %p\n", argv[1], reinterpret_cast<void*>(entry));
    void* effect = entry(nullptr);
    std::printf("effect without a host callback: %s\n", effect ? "made" : "none");
    return 0;
}
