#pragma once
// A large picture file that takes long to decode: a JPEG of noise, which the encoder does not
// shrink much (4000 x 4000 pixels give about 5 MB).

#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> NoiseJpeg(int32_t width, int32_t height)
{
    platform::Bitmap picture(width, height);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            picture.SetPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    return platform::EncodeJpeg(picture, 95);
}
