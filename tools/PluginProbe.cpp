// Loads a plug-in library, finds its exported entry and shows what the entry answers.
// Usage: plugin-probe PLUGIN.so

#include "host/CommandLine.h"
#include "host/PluginLibrary.h"

#include <cstdio>

namespace
{

constexpr tools::ToolDescription kTool{
    "plugin-probe",
    "PLUGIN.so",
    "Loads a plug-in library, finds its exported entry and shows what the entry answers when "
    "it is called without a host callback.",
    {},
};

int Probe(const std::string& path)
{
    PluginLibrary library = OpenPluginLibrary(path);
    // A failed load shows as an empty entry, and the loader's own error text is then printed
    // instead of anything being called.
    if (!library.entry)
    {
        std::fprintf(stderr, "plugin-probe: %s\n", library.error.c_str());
        return tools::kExitFailed;
    }
    using Entry = void* (*)(void*);
    // The entry takes a host callback and returns an effect; void* serves for both here, because
    // the probe only tests the result for null.
    auto entry = reinterpret_cast<Entry>(library.entry);
    std::printf("loaded %s\nVSTPluginMain at %p\n", path.c_str(), reinterpret_cast<void*>(entry));
    // Either answer ends in kExitDone, since a plug-in may refuse to work without a callback.
    void* effect = entry(nullptr);
    std::printf("effect without a host callback: %s\n", effect ? "made" : "none");
    return tools::kExitDone;
}

} // namespace

int main(int argc, char** argv)
{
    return tools::RunTool(kTool, argc, argv,
                          [](const tools::CommandLine& line) {
                              return Probe(tools::ResolvePath(line.GetArguments({"PLUGIN.so"})[0]));
                          });
}
