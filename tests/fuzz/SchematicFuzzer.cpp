// A stored schematic, plain or zipped, loaded into a whole plug-in instance as a host would
// load an exported plug-in.

#include "FuzzPlugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CloseEffect(fuzz::MakeEffect(std::vector<uint8_t>(data, data + size)));
    return 0;
}
