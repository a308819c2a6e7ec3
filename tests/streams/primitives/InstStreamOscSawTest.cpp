// The band-limited sawtooth and triangle oscillators against a walk of the same tables by the
// same rule in double precision: the twins equal it, the float classes read one of the waves
// next to the exact choice. The chosen wave keeps a rendered saw free of aliased partials; the
// edge cases of the wave choice and the older saw ids.

#include "streams/primitives/InstStreamOscSaw.h"
#include "asm/WaveTables.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace
{

// The oscillator's steps for one lane, the phase in the precision T of the class; the wave is
// chosen by the exact reciprocal, moved by waveShift (the float classes' approximate
// reciprocal may land on a neighbour).
template <typename T> struct BandLimitedLane
{
    T ramp = 0;
    bool lastSync = false;

    static int Wave(double frequency)
    {
        const double reciprocal = std::min(1.0 / frequency, 1023.0);
        return int(int32_t(reciprocal)) & 1023;
    }

    // Advances one sample; fills the output for each of the waves w - 1, w, w + 1.
    void Step(T frequency, T offset, bool sync, const T* table, std::array<double, 3>* outputs)
    {
        const bool edge = sync && !lastSync;
        lastSync = sync;
        const T p = edge ? T(0) : ramp;
        const T q = frequency * T(0.5) + p;
        ramp = q - T(int32_t(q));
        const T x = (p + offset) * T(2048);
        const int32_t r = int32_t(std::nearbyint(x));
        const T d = x - T(r);
        const int wave = Wave(double(frequency));
        for (int shift = -1; shift <= 1; ++shift)
        {
            const int w = (wave + shift) & 1023;
            const T sample1 = table[w * 2048 + (r & 2047)];
            const T sample2 = table[w * 2048 + ((r + 1) & 2047)];
            (*outputs)[size_t(shift + 1)] = double((sample2 - sample1) * d + sample1);
        }
    }
};

struct WaveLaneInput
{
    double frequency;
    double offset;
    std::vector<int> syncToggles; // samples at which the sync mask rises and falls, alternately
};

const WaveLaneInput kWaveLanes[4] = {
    {0.0123, 0.0, {}},
    {-0.0377, 0.25, {}},         // runs backwards, wave counted down from 1023
    {0.0, 0.1, {}},              // stands still on the richest wave
    {0.231, -0.4, {40, 45, 90}}, // restarts at 40, held to 45, restarts at 90
};

struct OscBench
{
    StreamBench bench;
    StreamBenchSource* frequency;
    StreamBenchSource* offset;
    StreamBenchSource* sync;
    CInst* oscillator;

    OscBench(int typeId, bool isDouble)
    {
        const int streamType = isDouble ? kCtStreamDouble : kCtStream;
        frequency = bench.AddSource(streamType);
        offset = bench.AddSource(streamType);
        sync = bench.AddSource(kCtStreamBoolean);
        oscillator = bench.Add(typeId);
        bench.Link(frequency, 0, oscillator, 0);
        bench.Link(offset, 0, oscillator, 1);
        bench.Link(sync, 0, oscillator, 2);
        bench.Watch(oscillator, 0);
        bench.Compile();
    }
};

template <typename T> void CheckAgainstWalk(int typeId, const char* table)
{
    const bool isDouble = sizeof(T) == 8;
    OscBench osc(typeId, isDouble);
    ASSERT_NE(osc.oscillator, nullptr);
    const T* entries = static_cast<const T*>(GetWaveTable(table));
    ASSERT_NE(entries, nullptr);
    std::array<T, 4> frequencies, offsets;
    for (size_t lane = 0; lane < 4; ++lane)
    {
        frequencies[lane] = T(kWaveLanes[lane].frequency);
        offsets[lane] = T(kWaveLanes[lane].offset);
    }
    osc.bench.Set(osc.frequency, frequencies);
    osc.bench.Set(osc.offset, offsets);
    BandLimitedLane<T> reference[4];
    bool syncState[4] = {};
    for (int sample = 0; sample < 3000; ++sample)
    {
        std::array<uint32_t, 4> masks{};
        for (size_t lane = 0; lane < 4; ++lane)
        {
            for (int toggle : kWaveLanes[lane].syncToggles)
                if (toggle == sample)
                    syncState[lane] = !syncState[lane];
            masks[lane] = syncState[lane] ? 0xFFFFFFFFu : 0u;
        }
        osc.bench.Set(osc.sync, masks);
        osc.bench.Run(1);
        const std::array<T, 4> out = osc.bench.Lanes<T>(osc.oscillator, 0);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            std::array<double, 3> expected;
            reference[lane].Step(frequencies[lane], offsets[lane], syncState[lane], entries,
                                 &expected);
            if (isDouble)
            {
                ASSERT_EQ(double(out[lane]), expected[1])
                    << "lane " << lane << " sample " << sample;
                continue;
            }
            bool matches = false;
            for (double candidate : expected)
                matches = matches || std::fabs(double(out[lane]) - candidate) <= 1e-6;
            ASSERT_TRUE(matches) << "lane " << lane << " sample " << sample << ": " << out[lane]
                                 << " against " << expected[1];
        }
    }
}

TEST(StreamOscSaw, DoubleSawEqualsTheWalkOfItsTables)
{
    CheckAgainstWalk<double>(1149, "dsawtooth");
}

TEST(StreamOscSaw, DoubleTriangleEqualsTheWalkOfItsTables)
{
    CheckAgainstWalk<double>(1150, "dtriangle");
}

TEST(StreamOscSaw, FloatSawReadsAWaveNextToTheExactChoice)
{
    CheckAgainstWalk<float>(27, "sawtooth");
}

TEST(StreamOscSaw, FloatTriangleReadsAWaveNextToTheExactChoice)
{
    CheckAgainstWalk<float>(165, "triangle");
}

// Lanes: frequency 0 (richest wave, standing), above half the sample rate (silent wave 0),
// -1 (wave 1023) and -0.01 (wave 924). The negative ones are exact in the twin only: the float
// classes' approximate reciprocal of -1 lies just above -1 and truncates to wave 0.
template <typename T> void CheckWaveChoiceEdges(int typeId, const char* table)
{
    OscBench osc(typeId, sizeof(T) == 8);
    const T* entries = static_cast<const T*>(GetWaveTable(table));
    osc.bench.Set(osc.frequency, std::array<T, 4>{T(0), T(1.5), T(-1), T(-0.01)});
    osc.bench.Set(osc.offset, std::array<T, 4>{T(0.25), T(0.3), T(0), T(0)});
    osc.bench.Run(1); // the phases all start at 0
    auto out = osc.bench.Lanes<T>(osc.oscillator, 0);
    EXPECT_EQ(out[0], entries[1023 * 2048 + 512]);
    EXPECT_EQ(out[1], T(0));
    if (sizeof(T) == 8)
    {
        EXPECT_EQ(out[2], entries[1023 * 2048]);
        EXPECT_EQ(out[3], entries[924 * 2048]);
    }
    for (int sample = 0; sample < 50; ++sample)
    {
        osc.bench.Run(1);
        out = osc.bench.Lanes<T>(osc.oscillator, 0);
        EXPECT_EQ(out[0], entries[1023 * 2048 + 512]) << "frequency 0 stands still";
        EXPECT_EQ(out[1], T(0)) << "wave 0 is silent";
    }
}

TEST(StreamOscSaw, WaveChoiceEdgeCases)
{
    CheckWaveChoiceEdges<double>(1149, "dsawtooth");
    CheckWaveChoiceEdges<float>(27, "sawtooth");
}

// The magnitude of the windowed spectrum at a frequency in cycles per sample.
double Magnitude(const std::vector<double>& windowed, double cycles)
{
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < windowed.size(); ++i)
        sum += windowed[i] * std::polar(1.0, -2.0 * std::numbers::pi * cycles * double(i));
    return std::abs(sum);
}

TEST(StreamOscSaw, RenderedSawHoldsNoAliasedPartials)
{
    for (const int typeId : {27, 1149})
    {
        const bool isDouble = typeId == 1149;
        OscBench osc(typeId, isDouble);
        const double frequency = 0.0713; // 14 harmonics fit below half the sample rate
        if (isDouble)
            osc.bench.Set(osc.frequency, std::array<double, 4>{frequency, frequency, 0, 0});
        else
            osc.bench.Set(osc.frequency, std::array<float, 4>{float(frequency), 0, 0, 0});
        const size_t count = 4096;
        std::vector<double> windowed(count);
        for (size_t i = 0; i < count; ++i)
        {
            osc.bench.Run(1);
            const double value = isDouble ? osc.bench.Lanes<double>(osc.oscillator, 0)[0]
                                          : osc.bench.Lanes<float>(osc.oscillator, 0)[0];
            const double x = 2.0 * std::numbers::pi * double(i) / double(count);
            windowed[i] = value * (0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) -
                                   0.01168 * std::cos(3 * x));
        }
        const double cycles = frequency / 2; // per sample
        const double fundamental = Magnitude(windowed, cycles);
        EXPECT_GT(fundamental, 0.05 * double(count));
        // The frequencies where partials 15 to 60 would fold back below half the sample rate.
        double worst = 0;
        for (int partial = 15; partial <= 60; ++partial)
        {
            const double folded = std::fabs(std::remainder(cycles * partial, 1.0));
            worst = std::max(worst, Magnitude(windowed, folded));
        }
        const double worstDb = 20 * std::log10(worst / fundamental);
        EXPECT_LT(worstDb, -80.0) << typeId;
        std::printf("type %d: strongest alias %.1f dB below the fundamental\n", typeId, -worstDb);
    }
}

TEST(StreamOscSaw, OlderSawIdsLoadAsTheSaw)
{
    for (const int typeId : {27, 72, 157, 196})
    {
        StreamBench bench;
        CInst* oscillator = bench.Add(typeId);
        ASSERT_NE(dynamic_cast<CInstStreamOscSaw*>(oscillator), nullptr) << typeId;
        EXPECT_EQ(oscillator->GetTypeId(), 27);
        EXPECT_EQ(static_cast<CInstStreamOscSaw*>(oscillator)->GetClassText(),
                  GetBandLimitedOscCode(BandLimitedWave::Sawtooth, false).classText);
    }
}

} // namespace
