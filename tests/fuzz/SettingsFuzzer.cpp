// A settings file read over the defaults of both style tables, and read as the registry
// store's file.

#include "InputFile.h"
#include "platform/sys/RegistryStore.h"
#include "primitives/system/ConfigFile.h"
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"
#include "style/UiStyle.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first input and never destroyed, so later inputs reuse the same object and no
    // destructor runs for it at exit.
    static fuzz::InputFile& input = *new fuzz::InputFile("settings.ini");
    const std::string& path = input.Write(data, size);
    for (CStyleSettings* style : {&GetSchematicStyle(), &GetUiStyle()})
    {
        // A new object for each style, so values loaded against one style's defaults cannot carry
        // over into the lookups of the other's table.
        CConfigFile settings(&style->GetDefaults());
        settings.Load(path);
        for (const CConfigEntry& entry : style->GetTable())
            settings.GetValue(entry.id, true);
    }
    platform::RegistryStore store(path);
    // Both are reused by the three queries and never checked: a run passes whatever they hold, and
    // only a crash, hang or sanitizer report counts.
    uint32_t type = 0;
    std::vector<uint8_t> value;
    for (const char* name : {"", "Path", "Version"})
        store.QueryValue(platform::RegistryRoot::CurrentUser, "Software\\Sorvantique\\Velmorant",
                         name, type, value);
    return 0;
}
