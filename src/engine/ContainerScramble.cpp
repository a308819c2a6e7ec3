/*
 * Rotates bytes by a four-step pattern chosen by their position in the entry, and undoes it. A
 * caller that works in pieces passes each piece's position; the file helpers count from 0, so
 * their calls must begin at the entry's start.
 */
#include "engine/ContainerScramble.h"

#include "platform/Archive.h"

namespace
{

// Bits pushed out on the left return on the right: 0x81 by 3 becomes 0x0C.
uint8_t RotateLeft(uint8_t value, unsigned bits)
{
    bits &= 7;
    return bits == 0 ? value : uint8_t((value << bits) | (value >> (8 - bits)));
}

uint8_t RotateRight(uint8_t value, unsigned bits)
{
    bits &= 7;
    return bits == 0 ? value : uint8_t((value >> bits) | (value << (8 - bits)));
}

} // namespace

void ScrambleBytes(uint8_t* data, size_t size, size_t firstIndex)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = RotateLeft(data[i], kContainerScramble[(firstIndex + i) % 4]);
}

void UnscrambleBytes(uint8_t* data, size_t size, size_t firstIndex)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = RotateRight(data[i], kContainerScramble[(firstIndex + i) % 4]);
}

size_t ReadUnscrambled(platform::File& file, uint8_t* buffer, size_t length)
{
    size_t read = file.Read(buffer, length);
    UnscrambleBytes(buffer, read);
    return read;
}

void WriteScrambled(platform::File& file, uint8_t* buffer, size_t length)
{
    ScrambleBytes(buffer, length);
    file.Write(buffer, length);
}
