// A program chunk handed to the tone demo as a host restores a bank or one program: the
// first byte says which, the rest is the chunk.

#include "DemoInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    platform::vst::AEffect* effect = fuzz::ToneDemoEffect();
    std::vector<uint8_t> chunk(data + 1, data + size);
    effect->dispatcher(effect, platform::vst::effSetChunk, data[0] & 1, intptr_t(chunk.size()),
                       chunk.data(), 0.0f);
    return 0;
}
