#pragma once
// The run-time library's pseudo-random generator: 15-bit results (0 to 32767) from a linear
// congruential sequence kept per thread and seeded with 1, so stored schematics that draw
// random initial values see the same numbers as they always did (seed 1 gives 41, 18467,
// 6334, ...).

namespace platform
{

inline constexpr int kRandMax = 32767;

// The next value of the calling thread's sequence, 0 to kRandMax.
int Rand();
// Restarts the calling thread's sequence.
void SeedRand(unsigned seed);

} // namespace platform
