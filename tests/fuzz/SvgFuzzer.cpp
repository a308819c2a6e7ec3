// SVG text as a schematic stores it, parsed and drawn by the SVG component when a panel asks
// for its bitmap.

#include "platform/Archive.h"
#include "primitives/gui/InstSvg.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CInstSvg& svg = *new CInstSvg(nullptr, {0, 0});
    // The stored form: the text's length, then its bytes.
    std::vector<uint8_t> stored(4);
    for (int i = 0; i < 4; ++i)
        stored[size_t(i)] = uint8_t(size >> (8 * i));
    stored.insert(stored.end(), data, data + size);
    platform::MemFile file(stored.data(), stored.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    svg.Load(archive, 0);
    svg.R2L_GetBitmap(1, 0);
    return 0;
}
