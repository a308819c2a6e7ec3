#include "platform/Guid.h"

#include <cstring>
#include <uuid/uuid.h>

namespace platform
{

bool CreateGuid(Guid& guid)
{
    uuid_t bytes;
    uuid_generate_random(bytes);
    // The first three fields are stored most significant byte first.
    guid.data1 =
        uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid.data4, bytes + 8, 8);
    return true;
}

} // namespace platform
