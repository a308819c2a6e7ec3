#pragma once
// Sample buffers of the media components: 32-bit floats in memory aligned to 16 bytes and
// padded with zeros to a multiple of 16 bytes, so that stream code may read them with vector
// instructions.

#include <cstddef>
#include <cstdlib>
#include <memory>

struct SampleBufferDeleter
{
    void operator()(float* samples) const { std::free(samples); }
};
using SampleBuffer = std::unique_ptr<float[], SampleBufferDeleter>;

// A zeroed buffer of count floats; null when count is 0 or the memory cannot be had.
SampleBuffer AllocateSampleBuffer(size_t count);
