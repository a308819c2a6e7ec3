#pragma once
// Sample buffers of the components that make Mem values: memory aligned to 16 bytes and padded
// with zeros to a multiple of 16 bytes, so that stream code may read it with vector
// instructions; their channel conversions; and the way an owner gives up its blocks and
// buffers.

#include "graph/MemBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

struct SampleBufferDeleter
{
    void operator()(float* samples) const { std::free(samples); }
};
using SampleBuffer = std::unique_ptr<float[], SampleBufferDeleter>;

// The most samples a buffer holds whose size is a product of inputs or stored fields (levels,
// waves, samples per wave): 256 MiB, whatever each factor allows on its own.
inline constexpr uint64_t kMaxMadeSamples = uint64_t(1) << 26;

// A zeroed buffer of count floats; null when count is 0 or the memory cannot be had.
SampleBuffer AllocateSampleBuffer(size_t count);

// Channel conversions of frames interleaved samples of the given channel count; each result
// is a new buffer, null when it cannot be allocated.
// Channel (counted from 1) of each frame.
SampleBuffer ExtractChannel(const float* samples, uint32_t frames, int32_t channels,
                            int32_t channel);
// The mean of all channels of each frame.
SampleBuffer MixToMono(const float* samples, uint32_t frames, int32_t channels);
// Two channels per frame: a mono sample twice, otherwise the first two channels.
SampleBuffer ToStereo(const float* samples, uint32_t frames, int32_t channels);

// Deletes the blocks (their dependants hear of it first) and frees the samples while the audio
// lock is held, so that the audio thread never reads samples that are gone.
void ReleaseWaves(std::vector<std::unique_ptr<CMemBlock>> blocks,
                  std::vector<SampleBuffer> samples);
void ReleaseWave(std::unique_ptr<CMemBlock> block, SampleBuffer samples);
