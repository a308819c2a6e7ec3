/*
 * Hands out zeroed float memory that std::free can release.
 */
#include "media/files/SampleBuffer.h"

#include <cstring>
#include <limits>

SampleBuffer AllocateSampleBuffer(size_t count)
{
    if (count == 0 || count > (std::numeric_limits<size_t>::max() - 15) / sizeof(float))
        return nullptr;
    // Five floats take 20 bytes, which round up to 32.
    size_t bytes = (count * sizeof(float) + 15) & ~size_t(15);
    void* memory = std::aligned_alloc(16, bytes);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, bytes);
    return SampleBuffer(static_cast<float*>(memory));
}
