#pragma once
// The bytes of a small icon file for tests that load icons.

#include <cstdint>
#include <vector>

inline void PutIcon16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

inline void PutIcon32(std::vector<uint8_t>& bytes, uint32_t value)
{
    PutIcon16(bytes, value & 0xFFFF);
    PutIcon16(bytes, value >> 16);
}

// An icon file of one 2 x 2 picture of 32 bits per pixel: the pixels row by row from the top,
// as ARGB.
inline std::vector<uint8_t> MakeIcon(const uint32_t (&pixels)[4])
{
    std::vector<uint8_t> bytes;
    PutIcon16(bytes, 0);
    PutIcon16(bytes, 1); // an icon
    PutIcon16(bytes, 1); // one picture
    const uint32_t imageSize = 40 + 16 + 8;
    bytes.insert(bytes.end(), {2, 2, 0, 0});
    PutIcon16(bytes, 1);
    PutIcon16(bytes, 32);
    PutIcon32(bytes, imageSize);
    PutIcon32(bytes, 22);
    // The bitmap header: twice the height (picture and mask), 32 bits, no compression.
    PutIcon32(bytes, 40);
    PutIcon32(bytes, 2);
    PutIcon32(bytes, 4);
    PutIcon16(bytes, 1);
    PutIcon16(bytes, 32);
    for (int i = 0; i < 6; ++i)
        PutIcon32(bytes, 0);
    // Bottom row first, blue, green, red, alpha.
    for (int row : {1, 0})
        for (int column = 0; column < 2; ++column)
        {
            const uint32_t argb = pixels[row * 2 + column];
            bytes.insert(bytes.end(), {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16),
                                       uint8_t(argb >> 24)});
        }
    // The mask: every pixel shown, rows padded to four bytes.
    bytes.insert(bytes.end(), 8, 0);
    return bytes;
}
