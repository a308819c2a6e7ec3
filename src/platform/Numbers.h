#pragma once
// Conversions of numbers from outside (hosts, devices) into the system's own integer types.

#include <cmath>
#include <cstdint>
#include <initializer_list>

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

// Whether the product of the counts stays within the limit: false for a negative count or a
// product past the limit, true when a count is 0. A size made from two or more inputs or stored
// fields is checked as a whole with it before anything is allocated: each count within a
// limit of its own does not bound their product.
constexpr bool ProductWithin(uint64_t limit, std::initializer_list<int64_t> counts)
{
    uint64_t product = 1;
    bool zero = false;
    for (int64_t count : counts)
    {
        if (count < 0)
            return false;
        zero |= count == 0;
    }
    if (zero)
        return true;
    for (int64_t count : counts)
    {
        if (uint64_t(count) > limit / product)
            return false;
        product *= uint64_t(count);
    }
    return true;
}

} // namespace platform
