/*
 * Steps a per-thread state modulo 2^32: seed 1 gives 2745024, whose bits 16 to 30 are 41.
 */
#include "platform/Random.h"

#include <cstdint>

namespace platform
{

namespace
{
thread_local uint32_t t_randState = 1;
}

int Rand()
{
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void SeedRand(unsigned seed)
{
    t_randState = seed;
}

} // namespace platform
