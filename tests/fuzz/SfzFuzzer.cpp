// An SFZ instrument loaded by the SFZ component; sample names lead to files beside it.

#include "InputFile.h"
#include "media/files/InstSFZ.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile& input = *new fuzz::InputFile("input.sfz");
    static CInstSFZ& sfz = *new CInstSFZ(nullptr, {0, 0});
    sfz.LoadInstrument(input.Write(data, size));
    return 0;
}
