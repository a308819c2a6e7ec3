// A path with arguments taken apart and built again, as the path components do, and a
// command line split into an argument vector as the shell components do. The first byte
// chooses folder mode (bit 0) and whether arguments follow the path (bit 1).

#include "platform/sys/Process.h"
#include "primitives/system/ParsePath.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CParsePath path(text, (data[0] & 1) != 0, (data[0] & 2) != 0);
    path.IsRelative();
    path.GetExtension();
    path.GetFileName();
    for (bool arguments : {false, true})
        for (bool source : {false, true})
            path.GetPath(arguments, source);
    path.GetAbsolutePath("/base/folder/");
    for (int index = -1; index < 4; ++index)
    {
        path.GetFolderPart(index);
        path.GetArgument(index, true);
        path.GetArgument(index, false);
    }
    path.GetArguments();
    path.AddArgument(text, text);
    path.GetPath(true, false);
    platform::SplitCommandLine(text);
    return 0;
}
