#pragma once
// Small pictures to draw on and pixel comparisons with a tolerance, for the drawing tests.

#include "platform/draw/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace drawtest
{

// A transparent premultiplied picture.
inline platform::Bitmap Picture(int32_t width, int32_t height)
{
    return platform::Bitmap(width, height, platform::kPixelFormat32bppPArgb);
}

inline int Channel(uint32_t argb, int shift)
{
    return int((argb >> shift) & 0xFF);
}

// Every channel within the tolerance: the plain test, for loops over many pixels.
inline bool IsNear(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return false;
    return true;
}

// The same as an assertion that names both colours.
inline testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    if (IsNear(actual, expected, tolerance))
        return testing::AssertionSuccess();
    char text[64];
    std::snprintf(text, sizeof text, "0x%08X is not near 0x%08X", actual, expected);
    return testing::AssertionFailure() << text;
}

inline int Alpha(const platform::Bitmap& picture, int32_t x, int32_t y)
{
    return Channel(picture.GetPixel(x, y), 24);
}

} // namespace drawtest
