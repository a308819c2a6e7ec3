/*
 * Converts blocks of one channel between the driver's sample types and the engine's floats,
 * choosing the loop by type. Integers are scaled by their full range on the way in; on the way out
 * floats are limited first and scaled to the largest positive value. Both functions work only on
 * the caller's buffers, which must hold the given number of frames.
 */
#include "streams/devices/AsioSamples.h"

#include "platform/audio/AsioDriver.h"

#include <algorithm>
#include <cstring>

namespace
{

// Full negative scale maps to exactly -1: -32768 gives -1.0, while 32767 gives about 0.99997.
constexpr float kInt16Scale = 1.0f / 32768.0f;
constexpr double kInt32Scale = 1.0 / 2147483648.0;

// Out-of-range values and NaN must not reach an integer conversion.
float LimitedSample(float value)
{
    if (value >= 1.0f)
        return 1.0f;
    if (value <= -1.0f)
        return -1.0f;
    // NaN fails both comparisons above and is unequal to itself, so it ends here as 0.
    return value == value ? value : 0.0f;
}

} // namespace

void ConvertAsioToFloat(int32_t type, const void* source, float* target, int32_t frames)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    switch (type)
    {
    case platform::kAsioInt16Lsb:
        for (int32_t i = 0; i < frames; ++i)
        {
            int16_t sample;
            std::memcpy(&sample, bytes + 2 * i, sizeof(sample));
            target[i] = sample * kInt16Scale;
        }
        break;
    case platform::kAsioInt24Lsb:
        for (int32_t i = 0; i < frames; ++i)
        {
            // The three bytes go to the top of a 32-bit word, so the sign bit lands in place
            // without extra sign extension: 00 00 80 becomes -2147483648 and then -1.0.
            const uint8_t* sample = bytes + 3 * i;
            const auto value =
                static_cast<int32_t>((uint32_t(sample[2]) << 24) | (uint32_t(sample[1]) << 16) |
                                     (uint32_t(sample[0]) << 8));
            target[i] = static_cast<float>(value * kInt32Scale);
        }
        break;
    case platform::kAsioInt32Lsb:
        for (int32_t i = 0; i < frames; ++i)
        {
            int32_t sample;
            std::memcpy(&sample, bytes + 4 * i, sizeof(sample));
            target[i] = static_cast<float>(sample * kInt32Scale);
        }
        break;
    case platform::kAsioFloat32Lsb:
        std::memcpy(target, source, sizeof(float) * static_cast<size_t>(frames));
        break;
    default:
        std::fill(target, target + frames, 0.0f);
        break;
    }
}

void ConvertFloatToAsio(int32_t type, const float* source, void* target, int32_t frames)
{
    auto* bytes = static_cast<uint8_t*>(target);
    switch (type)
    {
    case platform::kAsioInt16Lsb:
        for (int32_t i = 0; i < frames; ++i)
        {
            // The cast cuts off the fraction, so 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
            // 16383.
            const auto sample = static_cast<int16_t>(
                static_cast<int32_t>(static_cast<double>(LimitedSample(source[i])) * 32767.49999));
            std::memcpy(bytes + 2 * i, &sample, sizeof(sample));
        }
        break;
    case platform::kAsioInt24Lsb:
        for (int32_t i = 0; i < frames; ++i)
        {
            // Full scale, 8388607, is exact in a float; the bytes are stored lowest first.
            const auto sample = static_cast<int32_t>(LimitedSample(source[i]) * 8388607.0f);
            bytes[3 * i] = static_cast<uint8_t>(sample);
            bytes[3 * i + 1] = static_cast<uint8_t>(sample >> 8);
            bytes[3 * i + 2] = static_cast<uint8_t>(sample >> 16);
        }
        break;
    case platform::kAsioInt32Lsb:
        for (int32_t i = 0; i < frames; ++i)
        {
            // Needs double: a float would round the factor up to 2147483648, which overflows the
            // integer at 1.0.
            const auto sample = static_cast<int32_t>(static_cast<double>(LimitedSample(source[i])) *
                                                     2147483647.49999);
            std::memcpy(bytes + 4 * i, &sample, sizeof(sample));
        }
        break;
    case platform::kAsioFloat32Lsb:
        std::memcpy(target, source, sizeof(float) * static_cast<size_t>(frames));
        break;
    default:
        // The other types with a known width are written as silence.
        if (const int32_t width = platform::AsioSampleBytes(type))
            std::memset(target, 0, static_cast<size_t>(width) * static_cast<size_t>(frames));
        break;
    }
}
