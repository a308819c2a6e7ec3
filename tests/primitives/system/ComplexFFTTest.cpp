// The complex FFT against a plain DFT, its inverse, the sizes that do nothing, and the power of
// two below a size.
#include "primitives/system/ComplexFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Both vectors have the same length, as ComplexFFT takes two separate arrays of n values and
// overwrites them with the result.
struct Signal
{
    std::vector<double> real;
    std::vector<double> imaginary;
};

// A signal with no symmetry that would hide a wrong index or sign.
Signal MakeSignal(uint32_t n)
{
    Signal signal{std::vector<double>(n), std::vector<double>(n)};
    for (uint32_t i = 0; i < n; ++i)
    {
        signal.real[i] = std::sin(0.37 * i * i + 1.0) + 0.25 * i;
        signal.imaginary[i] = std::cos(1.3 * i) - 0.5;
    }
    return signal;
}

// The forward transform written out: X[k] = 1/n * sum of x[t] * e^(-2 pi i k t / n).
Signal NaiveForward(const Signal& input)
{
    const size_t n = input.real.size();
    Signal output{std::vector<double>(n), std::vector<double>(n)};
    for (size_t k = 0; k < n; ++k)
    {
        for (size_t t = 0; t < n; ++t)
        {
            // The factor repeats after n steps, so k * t is reduced modulo n first. The angle then
            // stays within one turn, where sine and cosine lose no accuracy to large arguments.
            double angle = -2.0 * M_PI * double(k * t % n) / double(n);
            output.real[k] +=
                input.real[t] * std::cos(angle) - input.imaginary[t] * std::sin(angle);
            output.imaginary[k] +=
                input.real[t] * std::sin(angle) + input.imaginary[t] * std::cos(angle);
        }
        // The forward direction carries the whole 1/n; the inverse has no factor.
        output.real[k] /= double(n);
        output.imaginary[k] /= double(n);
    }
    return output;
}

TEST(ComplexFFT, ForwardMatchesAPlainDft)
{
    for (uint32_t n : {2u, 4u, 8u, 16u, 64u, 256u, 1024u})
    {
        SCOPED_TRACE(n);
        Signal signal = MakeSignal(n);
        // Has to be worked out before the call below, which replaces the signal in place.
        Signal expected = NaiveForward(signal);
        ComplexFFT(1, n, signal.real.data(), signal.imaginary.data());
        for (uint32_t k = 0; k < n; ++k)
        {
            EXPECT_NEAR(signal.real[k], expected.real[k], 1e-9) << k;
            EXPECT_NEAR(signal.imaginary[k], expected.imaginary[k], 1e-9) << k;
        }
    }
}

TEST(ComplexFFT, InverseGivesBackTheInput)
{
    for (uint32_t n : {2u, 8u, 128u, 4096u})
    {
        SCOPED_TRACE(n);
        const Signal original = MakeSignal(n);
        Signal signal = original;
        ComplexFFT(1, n, signal.real.data(), signal.imaginary.data());
        // Forward and back restores the input without any scaling by the caller.
        ComplexFFT(-1, n, signal.real.data(), signal.imaginary.data());
        for (uint32_t i = 0; i < n; ++i)
        {
            // The twiddle recurrence loses a little more with each stage.
            EXPECT_NEAR(signal.real[i], original.real[i],
                        1e-11 * (1 + std::fabs(original.real[i])) * n)
                << i;
            // The imaginary parts stay within 1.5, so the tolerance grows with n alone. The real
            // parts climb by 0.25 a step, to about 1024 at n = 4096, and need one that follows
            // their size.
            EXPECT_NEAR(signal.imaginary[i], original.imaginary[i], 1e-11 * n) << i;
        }
    }
}

TEST(ComplexFFT, ImpulseSpreadsEvenly)
{
    Signal signal{std::vector<double>(8), std::vector<double>(8)};
    signal.real[0] = 1;
    // An impulse at index 0 has the factor 1 in each bin, so each gets 1/8 = 0.125 and no
    // imaginary part.
    ComplexFFT(1, 8, signal.real.data(), signal.imaginary.data());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(signal.real[i], 0.125, 1e-15) << i;
        EXPECT_NEAR(signal.imaginary[i], 0, 1e-15) << i;
    }
}

TEST(ComplexFFT, SizesZeroAndOneChangeNothing)
{
    for (int16_t direction : {1, -1})
    {
        double real = 2.5, imaginary = -1.5;
        ComplexFFT(direction, 1, &real, &imaginary);
        EXPECT_EQ(real, 2.5);
        EXPECT_EQ(imaginary, -1.5);
        // Size 0 must not touch the arrays, so null pointers are allowed here.
        ComplexFFT(direction, 0, nullptr, nullptr);
    }
}

TEST(ComplexFFT, OtherSizesTransformTheLeadingPowerOfTwo)
{
    Signal signal = MakeSignal(6);
    // Of six values the first four are transformed, and the scale is 1/4, not 1/6.
    Signal expected =
        NaiveForward(Signal{{signal.real.begin(), signal.real.begin() + 4},
                            {signal.imaginary.begin(), signal.imaginary.begin() + 4}});
    const Signal original = signal;
    ComplexFFT(1, 6, signal.real.data(), signal.imaginary.data());
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(signal.real[k], expected.real[k], 1e-12) << k;
    for (int k = 4; k < 6; ++k)
    {
        // Exact equality, as the two values at the end must not be written at all.
        EXPECT_EQ(signal.real[k], original.real[k]);
        EXPECT_EQ(signal.imaginary[k], original.imaginary[k]);
    }
}

// Zero has no power of two below it and gives 0. From 0x80000000 up the answer is the top bit,
// where a search that doubles until it passes the value would overflow.
TEST(FloorPowerOfTwo, LargestPowerNotAbove)
{
    struct Case
    {
        uint32_t value;
        uint32_t expected;
    } cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 2},
        {1000, 512},
        {1024, 1024},
        {1025, 1024},
        {0x7fffffffu, 0x40000000u},
        {0x80000000u, 0x80000000u},
        {0xffffffffu, 0x80000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloorPowerOfTwo(c.value), c.expected) << c.value;
}

} // namespace
