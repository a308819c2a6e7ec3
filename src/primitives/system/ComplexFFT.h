#pragma once
// The system's fast Fourier transform: in place, iterative radix 2 (decimation in time, bit
// reversal first), over separate arrays of real and imaginary parts.

#include <cstdint>

// Transforms n points, n a power of two (of any other n, the first FloorPowerOfTwo(n) points).
// Direction 1 is the forward transform (exponent sign negative), which divides every result by n;
// any other direction is the inverse transform, unscaled, so that a forward and an inverse
// transform in turn give back the input.
void ComplexFFT(int16_t direction, uint32_t n, double* real, double* imaginary);

// v itself below 2, else the largest power of two not above v.
uint32_t FloorPowerOfTwo(uint32_t v);
