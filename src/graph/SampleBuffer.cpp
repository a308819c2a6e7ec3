/*
 * Makes zeroed float buffers, fills new ones from interleaved wave samples and frees them under
 * the audio lock. The three conversions take their memory from AllocateSampleBuffer and pass its
 * null on, so zero frames and exhausted memory look alike to a caller. They step through the
 * source by channels floats a frame and leave it unchanged.
 */
#include "graph/SampleBuffer.h"

#include "engine/AudioEngineLock.h"

#include <cstring>
#include <limits>

SampleBuffer AllocateSampleBuffer(size_t count)
{
    // Taking 15 off the limit leaves room for the rounding below, so the byte count cannot wrap.
    if (count == 0 || count > (std::numeric_limits<size_t>::max() - 15) / sizeof(float))
        return nullptr;
    // aligned_alloc wants a multiple of the alignment: 5 floats are 20 bytes and take 32.
    size_t bytes = (count * sizeof(float) + 15) & ~size_t(15);
    void* memory = std::aligned_alloc(16, bytes);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, bytes);
    return SampleBuffer(static_cast<float*>(memory));
}

SampleBuffer ExtractChannel(const float* samples, uint32_t frames, int32_t channels,
                            int32_t channel)
{
    SampleBuffer result = AllocateSampleBuffer(frames);
    if (result == nullptr)
        return result;
    const float* frame = samples + (channel - 1);
    for (uint32_t i = 0; i < frames; ++i, frame += channels)
        result[i] = *frame;
    return result;
}

SampleBuffer MixToMono(const float* samples, uint32_t frames, int32_t channels)
{
    SampleBuffer result = AllocateSampleBuffer(frames);
    if (result == nullptr)
        return result;
    const float* frame = samples;
    for (uint32_t i = 0; i < frames; ++i, frame += channels)
    {
        float sum = 0;
        for (int32_t c = 0; c < channels; ++c)
            sum += frame[c];
        result[i] = sum / float(channels);
    }
    return result;
}

SampleBuffer ToStereo(const float* samples, uint32_t frames, int32_t channels)
{
    SampleBuffer result = AllocateSampleBuffer(size_t(frames) * 2);
    if (result == nullptr)
        return result;
    const float* frame = samples;
    for (uint32_t i = 0; i < frames; ++i, frame += channels)
    {
        result[2 * i] = frame[0];
        // With one channel, frame[1] would be the next frame's sample, and past the end at the
        // last frame.
        result[2 * i + 1] = channels == 1 ? frame[0] : frame[1];
    }
    return result;
}

void ReleaseWaves(std::vector<std::unique_ptr<CMemBlock>> blocks, std::vector<SampleBuffer> samples)
{
    AudioEngineGuard guard;
    // Parameters may outlive the guard, so both are emptied here while it still holds the lock.
    blocks.clear();
    samples.clear();
}

void ReleaseWave(std::unique_ptr<CMemBlock> block, SampleBuffer samples)
{
    AudioEngineGuard guard;
    block.reset();
    samples.reset();
}
