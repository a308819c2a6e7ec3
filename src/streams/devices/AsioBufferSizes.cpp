/*
 * Answers the four ASIO buffer size queries with a constant 0.
 */
#include "streams/devices/AsioBufferSizes.h"

int32_t GetAsioPreferredBufferSize()
{
    return 0;
}

int32_t GetAsioMinBufferSize()
{
    return 0;
}

int32_t GetAsioMaxBufferSize()
{
    return 0;
}

int32_t GetAsioBufferGranularity()
{
    return 0;
}
