#pragma once
// Conversions of numbers from outside (hosts, devices) into the system's own integer types.

#include <cmath>
#include <cstdint>

namespace platform
{

// A count or position as a 32-bit register holds it: truncated, counted on modulo 2^32 past
// the range of the integer (so 2^31 reads as -2^31, where a plain conversion is undefined),
// 0 for a value that is no number.
inline int32_t WrapToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double kWrap = 4294967296.0;
    double wrapped = std::fmod(std::trunc(value), kWrap);
    if (wrapped < 0)
        wrapped += kWrap;
    return int32_t(uint32_t(wrapped));
}

} // namespace platform
