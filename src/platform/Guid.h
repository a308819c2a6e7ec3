#pragma once
// A 128-bit globally unique identifier in the layout the system stores and prints:
// one 32-bit, two 16-bit fields and eight bytes.

#include <cstdint>

namespace platform
{

struct Guid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const Guid& other) const = default;
};

// A new random (version 4) identifier from the system's UUID library; it always gives one.
bool CreateGuid(Guid& guid);

} // namespace platform
