#pragma once
// How far apart two ARGB pixels are, for comparing pictures within a tolerance.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace testsupport
{

// The largest difference of red, green or blue between two pixels.
inline uint32_t ChannelDistance(uint32_t a, uint32_t b)
{
    uint32_t largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
        largest = std::max<uint32_t>(largest, uint32_t(std::abs(d)));
    }
    return largest;
}

} // namespace testsupport
