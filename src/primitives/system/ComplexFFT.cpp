/*
 * Reorders the points by bit-reversed index, then merges blocks of 1, 2, 4 and so on in place, so
 * the arrays themselves are the only working storage.
 */
#include "primitives/system/ComplexFFT.h"

#include <bit>
#include <cmath>
#include <utility>

void ComplexFFT(int16_t direction, uint32_t n, double* real, double* imaginary)
{
    // Any other size would take the butterflies past the arrays' end.
    n = FloorPowerOfTwo(n);
    uint32_t stages = 0;
    // The size is 64 bits wide because at n = 2^31 a 32-bit one would wrap to 0 and never end the
    // loop.
    for (uint64_t size = 2; size <= n; size *= 2)
        ++stages;

    // Bit-reversal permutation.
    for (uint32_t i = 0, j = 0; i + 1 < n; ++i)
    {
        if (i < j)
        {
            std::swap(real[i], real[j]);
            std::swap(imaginary[i], imaginary[j]);
        }
        // Adds 1 to j from the top bit down: for n = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7. The outer
        // loop stops before the last index, where k would stick at 0.
        uint32_t k = n / 2;
        for (; k <= j; k /= 2)
            j -= k;
        j += k;
    }

    // Butterflies; the twiddle factor turns by a recurrence instead of a sine per point.
    double c1 = -1.0, c2 = 0.0;
    uint32_t l2 = 1;
    for (uint32_t stage = 0; stage < stages; ++stage)
    {
        uint32_t l1 = l2;
        l2 *= 2;
        double u1 = 1.0, u2 = 0.0;
        for (uint32_t j = 0; j < l1; ++j)
        {
            for (uint32_t i = j; i < n; i += l2)
            {
                uint32_t i1 = i + l1;
                double t1 = u1 * real[i1] - u2 * imaginary[i1];
                double t2 = u1 * imaginary[i1] + u2 * real[i1];
                real[i1] = real[i] - t1;
                imaginary[i1] = imaginary[i] - t2;
                real[i] += t1;
                imaginary[i] += t2;
            }
            double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // Half-angle step: c2 comes first because both formulas need the old c1.
        c2 = std::sqrt((1.0 - c1) / 2.0);
        if (direction == 1)
            c2 = -c2;
        c1 = std::sqrt((1.0 + c1) / 2.0);
    }

    if (direction == 1)
        for (uint32_t i = 0; i < n; ++i)
        {
            real[i] /= n;
            imaginary[i] /= n;
        }
}

uint32_t FloorPowerOfTwo(uint32_t v)
{
    return std::bit_floor(v);
}
