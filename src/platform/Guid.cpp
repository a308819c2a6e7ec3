#include "platform/Guid.h"

#include <cstring>
#include <sys/random.h>

namespace platform
{

bool CreateGuid(Guid& guid)
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes)
    {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0)
            return false;
        filled += static_cast<size_t>(n);
    }
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40); // version 4 in data3's top bits
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 1
    std::memcpy(&guid.data1, bytes, 4);
    std::memcpy(&guid.data2, bytes + 4, 2);
    std::memcpy(&guid.data3, bytes + 6, 2);
    std::memcpy(guid.data4, bytes + 8, 8);
    return true;
}

} // namespace platform
