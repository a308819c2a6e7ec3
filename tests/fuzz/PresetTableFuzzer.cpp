// The preset table text read into the tone demo's presets, for all programs or the current
// one (the first byte says which).

#include "DemoInstance.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> names;
    fuzz::ToneDemoPresets().ReadPresetTable(text, names, (data[0] & 1) != 0);
    return 0;
}
