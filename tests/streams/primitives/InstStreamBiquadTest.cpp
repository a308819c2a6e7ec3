// The biquad calculator against a bilinear-transform low-pass computed here from the same
// quantised tangent, its hold between every fourth sample and its guard of the resonance; the
// filter's magnitude response measured from its samples against |H| of its coefficients.

#include "streams/primitives/InstStreamBiquad.h"
#include "asm/WaveTables.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace
{

using Coefficients = std::array<double, 5>; // b0, b1, b2, a1, a2

// The low-pass of cutoff c (1.0 = half the sample rate) and resonance q, its tangent taken from
// the tables' entries at the clamped cutoff.
template <typename T> Coefficients LowPass(T cutoff, T q)
{
    // The limits keep the tangent usable: a cutoff of 0 would give k = 0, and at 1.0 the divisor
    // entry is the cosine of a quarter turn, practically zero. The clamp and the table lookup stay
    // in T, so that the index is rounded in the precision under test.
    const T clamped = std::max(std::min(cutoff, T(0.997)), T(0.01));
    // Half the sample rate corresponds to 16384 entries, a quarter of the sine's period, so the
    // entry 16384 further on is the cosine. A cutoff of 0.25 gives index 4096 and k = tan(pi / 8)
    // = 0.4142; the lowest, 0.01, gives 163.84 and rounds to 164.
    const int index = int(std::nearbyint(clamped * T(16384)));
    const T* sine = static_cast<const T*>(GetWaveTable(sizeof(T) == 8 ? "dsine" : "sine"));
    const double k = double(sine[index] / sine[index + 16384]);
    const double norm = 1.0 / (1.0 + k / double(q) + k * k);
    const double b0 = k * k * norm;
    // The signs of a1 and a2 suit a denominator of 1 + a1 z^-1 + a2 z^-2. With cutoff 0.25 and q =
    // 2, norm is 0.7253 and the result is about 0.1244, 0.2489, 0.1244, -1.2018, 0.6996. The
    // numerator and denominator sums are then both 0.4978, which is unity gain at DC.
    return {b0, 2 * b0, b0, 2.0 * (k * k - 1.0) * norm, (1.0 - k / double(q) + k * k) * norm};
}

// Calculator alone on a bench, with cutoff on input 0, resonance on input 1 and all five outputs
// watched. The outputs come in the order of Coefficients, so an output number also indexes the
// expected values. T has to match the precision of typeId, since it selects the stream type of
// both sources.
template <typename T> struct CoefsBench
{
    StreamBench bench;
    StreamBenchSource* cutoff;
    StreamBenchSource* resonance;
    CInst* calculator;

    explicit CoefsBench(int typeId)
    {
        const int type = sizeof(T) == 8 ? kCtStreamDouble : kCtStream;
        cutoff = bench.AddSource(type);
        resonance = bench.AddSource(type);
        calculator = bench.Add(typeId);
        bench.Link(cutoff, 0, calculator, 0);
        bench.Link(resonance, 0, calculator, 1);
        for (int output = 0; output < 5; ++output)
            bench.Watch(calculator, output);
        bench.Compile();
    }

    // Indexed by coefficient first, then by lane. It reads the values left by the last Run and
    // advances nothing.
    std::array<std::array<T, 4>, 5> Outputs()
    {
        std::array<std::array<T, 4>, 5> outputs;
        for (int output = 0; output < 5; ++output)
            outputs[size_t(output)] = bench.template Lanes<T>(calculator, output);
        return outputs;
    }
};

// Samples 0, 4, 8 and so on must match LowPass for that very sample's inputs; the three samples
// after each must repeat the held outputs bit for bit. Sample 0 fills held, so its zeros are never
// compared.
template <typename T> void CheckCalculator(int typeId, double tolerance)
{
    CoefsBench<T> coefs(typeId);
    ASSERT_NE(coefs.calculator, nullptr);
    std::array<std::array<T, 4>, 5> held{};
    std::array<T, 4> cutoffs{}, resonances{};
    for (int sample = 0; sample < 64; ++sample)
    {
        // New inputs every sample; lane 0 below the lowest and lane 3 above the highest cutoff.
        const T shift = T(sample) * T(0.003);
        // The step of 0.003 moves the cutoff by about 49 table entries, so a recalculation at a
        // wrong sample would show in lanes 1 and 2. Lane 0 stays clamped even when it turns
        // negative, and lane 3 stays clamped while its resonance still moves.
        cutoffs = {T(0.004) - shift, T(0.1) + shift, T(0.5) - shift, T(1.2) + shift};
        resonances = {T(0.707), T(2) + shift, T(0.5), T(10) - shift};
        coefs.bench.Set(coefs.cutoff, cutoffs);
        coefs.bench.Set(coefs.resonance, resonances);
        coefs.bench.Run(1);
        const auto outputs = coefs.Outputs();
        if (sample % 4 != 0)
        {
            EXPECT_EQ(outputs, held) << "the outputs moved at sample " << sample;
            continue;
        }
        held = outputs;
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const Coefficients expected = LowPass(cutoffs[lane], resonances[lane]);
            // The 1e-3 added to the magnitude keeps the bound workable for tiny coefficients: in
            // lane 0, b0 is about 2.4e-4, and a purely relative bound would shrink with it.
            for (size_t c = 0; c < 5; ++c)
                EXPECT_NEAR(double(outputs[c][lane]), expected[c],
                            tolerance * (std::fabs(expected[c]) + 1e-3))
                    << "coefficient " << c << " lane " << lane << " sample " << sample;
        }
    }
}

TEST(StreamBiquadCoefs, FloatClassIsTheBilinearLowPassWithinItsReciprocal)
{
    CheckCalculator<float>(41, 1e-3);
}

TEST(StreamBiquadCoefs, DoubleTwinIsTheBilinearLowPass)
{
    CheckCalculator<double>(1158, 1e-13);
}

// Lane 3 carries the minimum itself and serves as the reference for the three bad resonances
// beside it. One sample is enough, because the first sample already calculates.
template <typename T> void CheckResonanceGuard(int typeId)
{
    CoefsBench<T> coefs(typeId);
    coefs.bench.Set(coefs.cutoff, std::array<T, 4>{T(0.3), T(0.3), T(0.3), T(0.3)});
    coefs.bench.Set(
        coefs.resonance,
        std::array<T, 4>{T(0), T(-1), std::numeric_limits<T>::quiet_NaN(), T(kBiquadMinimumQ)});
    coefs.bench.Run(1);
    const auto outputs = coefs.Outputs();
    for (size_t c = 0; c < 5; ++c)
        for (size_t lane = 0; lane < 3; ++lane)
        {
            // Checked apart from the equality below, since two equal infinities would pass that
            // one.
            EXPECT_TRUE(std::isfinite(outputs[c][lane])) << c << " " << lane;
            EXPECT_EQ(outputs[c][lane], outputs[c][3]) << c << " " << lane;
        }
}

TEST(StreamBiquadCoefs, ResonanceOfZeroOrBelowActsAsTheMinimum)
{
    CheckResonanceGuard<float>(41);
    CheckResonanceGuard<double>(1158);
}

// The calculator feeds the filter; the lanes carry DC, the Nyquist frequency, a sine at the
// cutoff and one above it. Each lane's amplitude, from the correlation over whole periods after
// the filter has settled, matches |H| of the coefficients read back.
template <typename T> void CheckFilterResponse(int filterId, int coefsId, double tolerance)
{
    const double cutoff = 0.25, q = 2.0;
    const int type = sizeof(T) == 8 ? kCtStreamDouble : kCtStream;
    StreamBench bench;
    auto* signal = bench.AddSource(type);
    auto* controls = bench.AddSource(type, 2);
    CInst* calculator = bench.Add(coefsId);
    CInst* filter = bench.Add(filterId);
    ASSERT_NE(filter, nullptr);
    bench.Link(controls, 0, calculator, 0);
    bench.Link(controls, 1, calculator, 1);
    bench.Link(signal, 0, filter, 0);
    // The filter takes the signal on input 0 and b0, b1, b2, a1, a2 on inputs 1 to 5, hence the
    // shift by one.
    for (int c = 0; c < 5; ++c)
        bench.Link(calculator, c, filter, c + 1);
    bench.Watch(filter, 0);
    bench.Watch(calculator, 0);
    bench.Compile();
    bench.Set(controls, std::array<T, 4>{T(cutoff), T(cutoff), T(cutoff), T(cutoff)}, 0);
    bench.Set(controls, std::array<T, 4>{T(q), T(q), T(q), T(q)}, 1);

    const double omegas[4] = {0.0, std::numbers::pi, std::numbers::pi * cutoff,
                              std::numbers::pi * 0.6};
    // The sines repeat after 8 and 10 samples and Nyquist after 2, all divisors of 2000. The poles
    // lie at radius sqrt(0.6996) = 0.836, so the transient has vanished long before sample 4000.
    const int settle = 4000, measured = 2000; // whole periods of every lane
    std::array<std::complex<double>, 4> sums{};
    for (int n = 0; n < settle + measured; ++n)
    {
        std::array<T, 4> in;
        for (size_t lane = 0; lane < 4; ++lane)
            in[lane] = T(std::cos(omegas[lane] * n));
        bench.Set(signal, in);
        bench.Run(1);
        if (n < settle)
            continue;
        const auto out = bench.Lanes<T>(filter, 0);
        // Correlating with e^(-jwn) leaves half the amplitude of a real sine; its mirrored term
        // sums to zero over whole periods. At DC and Nyquist both terms coincide and add up.
        // Changing the measured length to a partial period would leave a residue in the sums.
        for (size_t lane = 0; lane < 4; ++lane)
            sums[lane] += double(out[lane]) * std::polar(1.0, -omegas[lane] * n);
    }
    Coefficients coefficients;
    // Lane 0 can speak for all lanes because the controls are equal in each.
    for (int c = 0; c < 5; ++c)
        coefficients[size_t(c)] = double(bench.Lanes<T>(calculator, c)[0]);
    for (size_t lane = 0; lane < 4; ++lane)
    {
        // This is e^(-jw), a delay of one sample, so its powers multiply the coefficients
        // directly.
        const std::complex<double> z = std::polar(1.0, -omegas[lane]);
        const double response =
            std::abs((coefficients[0] + coefficients[1] * z + coefficients[2] * z * z) /
                     (1.0 + coefficients[3] * z + coefficients[4] * z * z));
        // DC and Nyquist correlate with the whole amplitude, the others with half of it.
        const double gain = std::abs(sums[lane]) / measured * (lane < 2 ? 1.0 : 2.0);
        EXPECT_NEAR(gain, response, tolerance) << "lane " << lane;
    }
    EXPECT_NEAR(std::abs(sums[0]) / measured, 1.0, tolerance) << "unity at DC";
    EXPECT_NEAR(std::abs(sums[1]) / measured, 0.0, tolerance) << "zero at Nyquist";
    // A bilinear low-pass has gain q exactly at its cutoff, and 0.25 falls on a table entry
    // without rounding, so no quantisation error enters here.
    EXPECT_NEAR(2 * std::abs(sums[2]) / measured, q, 10 * tolerance) << "Q at the cutoff";
}

TEST(StreamBiquad, FloatFilterResponseMatchesItsCoefficients)
{
    CheckFilterResponse<float>(40, 41, 1e-3);
}

TEST(StreamBiquad, DoubleFilterResponseMatchesItsCoefficients)
{
    CheckFilterResponse<double>(1157, 1158, 1e-9);
}

// Source output 1 drives b0 and is set to 1, while outputs 2 to 5 are left untouched. The exact
// comparison therefore also relies on unset coefficients being zero.
template <typename T> void CheckPassThrough(int filterId)
{
    const int type = sizeof(T) == 8 ? kCtStreamDouble : kCtStream;
    StreamBench bench;
    auto* sources = bench.AddSource(type, 6);
    CInst* filter = bench.Add(filterId);
    for (int input = 0; input < 6; ++input)
        bench.Link(sources, input, filter, input);
    bench.Watch(filter, 0);
    bench.Compile();
    bench.Set(sources, std::array<T, 4>{1, 1, 1, 1}, 1);
    for (int n = 0; n < 20; ++n)
    {
        const std::array<T, 4> in = {T(n), T(-0.5 * n), T(1e-3), T(std::sin(n))};
        bench.Set(sources, in, 0);
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<T>(filter, 0), in) << n;
    }
}

TEST(StreamBiquad, UnitB0AlonePassesTheInput)
{
    CheckPassThrough<float>(40);
    CheckPassThrough<double>(1157);
}

TEST(StreamBiquad, FloatFilterStateNeverTurnsDenormal)
{
    StreamBench bench;
    auto* sources = bench.AddSource(kCtStream, 6);
    CInst* filter = bench.Add(40);
    for (int input = 0; input < 6; ++input)
        bench.Link(sources, input, filter, input);
    bench.Watch(filter, 0);
    bench.Compile();
    // A slowly decaying resonance: poles at radius 0.97.
    bench.Set(sources, std::array<float, 4>{1, 1, 1, 1}, 1);
    bench.Set(sources, std::array<float, 4>{-1.9f, -1.9f, -1.9f, -1.9f}, 4);
    bench.Set(sources, std::array<float, 4>{0.9409f, 0.9409f, 0.9409f, 0.9409f}, 5);
    // One impulse at three magnitudes plus a silent lane. At 0.97 per sample, the lane starting at
    // 1 reaches the denormal range near sample 2900 and the one at 1e-20 near sample 1400, well
    // within the 20000 samples run below. Zero is an accepted end state.
    bench.Set(sources, std::array<float, 4>{1, 1e-3f, 1e-20f, 0}, 0);
    bench.Run(1);
    bench.Set(sources, std::array<float, 4>{}, 0);
    for (int sample = 0; sample < 20000; ++sample)
    {
        bench.Run(1);
        for (float lane : bench.Lanes<float>(filter, 0))
            ASSERT_NE(std::fpclassify(lane), FP_SUBNORMAL) << "sample " << sample;
    }
}

} // namespace
