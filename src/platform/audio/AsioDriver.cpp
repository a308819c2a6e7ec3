/*
 * Gives the bytes that one sample of a type code takes, for working out buffer lengths as samples
 * times width; an unlisted code gives 0, which a caller must handle before it allocates.
 */
#include "platform/audio/AsioDriver.h"

namespace platform
{

int32_t AsioSampleBytes(int32_t type)
{
    switch (type)
    {
    case kAsioInt16Msb:
    case kAsioInt16Lsb:
        return 2;
    case kAsioInt24Msb:
    case kAsioInt24Lsb:
        return 3;
    case kAsioFloat64Msb:
    case kAsioFloat64Lsb:
        return 8;
    case kAsioInt32Msb:
    case kAsioFloat32Msb:
    case kAsioInt32Lsb:
    case kAsioFloat32Lsb:
    case 8:
    case 9:
    case 10:
    case 11:
    case 24:
    case 25:
    case 26:
    case 27:
        return 4;
    default:
        return 0;
    }
}

} // namespace platform
