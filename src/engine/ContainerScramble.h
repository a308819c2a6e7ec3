#pragma once
// The container scramble: byte i of an entry is rotated left within 8 bits by
// kContainerScramble[i % 4] when written and rotated right by the same amount when read.

#include <cstddef>
#include <cstdint>

namespace platform
{
class File;
}

inline constexpr uint8_t kContainerScramble[4] = {3, 6, 1, 5};

// Rotate bytes in place; firstIndex is the position of data[0] within its entry.
void ScrambleBytes(uint8_t* data, size_t size, size_t firstIndex = 0);
void UnscrambleBytes(uint8_t* data, size_t size, size_t firstIndex = 0);

// Reads up to length bytes and unscrambles them; returns the bytes read.
size_t ReadUnscrambled(platform::File& file, uint8_t* buffer, size_t length);
// Scrambles the buffer in place, then writes it.
void WriteScrambled(platform::File& file, uint8_t* buffer, size_t length);
