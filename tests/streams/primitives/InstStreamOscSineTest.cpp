// The sine oscillator and its Double twin against a reference that accumulates the phase with
// the same arithmetic: each sample is the table entry of its phase and lies within one table
// step of a double-precision sine of that phase; sync edges, standing and backward phases.

#include "streams/primitives/InstStreamOscSine.h"
#include "asm/WaveTables.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace
{

constexpr double kTableStep = 2.0 * std::numbers::pi / 65536.0;

// The oscillator's steps for one lane in the precision T of its class.
template <typename T> struct SineLane
{
    T ramp = 0;
    bool lastSync = false;

    // The table index of this sample, and the phase (before the advance, plus the offset).
    int Step(T frequency, T offset, bool sync, double* phase)
    {
        const bool edge = sync && !lastSync;
        lastSync = sync;
        const T p = edge ? T(0) : ramp;
        const T q = frequency * T(0.5) + p;
        ramp = q - T(int32_t(q));
        const T at = p + offset;
        *phase = double(at);
        return int(int32_t(std::nearbyint(at * T(65536)))) & 65535;
    }
};

struct LaneInput
{
    double frequency;
    double offset;
    // Samples at which the sync mask rises and falls, alternately.
    std::vector<int> syncToggles;
};

template <typename T, typename Oscillator> void CheckOscillator(int typeId, const char* table)
{
    const LaneInput lanes[4] = {
        {0.0123, 0.0, {}},
        {-0.0377, 0.25, {}},         // runs backwards from a quarter cycle
        {0.0, 0.1, {}},              // stands still
        {0.031, -0.4, {40, 45, 90}}, // restarts at 40, held to 45, restarts at 90
    };
    StreamBench bench;
    const bool isDouble = sizeof(T) == 8;
    const int streamType = isDouble ? kCtStreamDouble : kCtStream;
    auto* frequency = bench.AddSource(streamType);
    auto* offset = bench.AddSource(streamType);
    auto* sync = bench.AddSource(kCtStreamBoolean);
    auto* oscillator = bench.Add<Oscillator>(typeId);
    ASSERT_NE(oscillator, nullptr);
    bench.Link(frequency, 0, oscillator, 0);
    bench.Link(offset, 0, oscillator, 1);
    bench.Link(sync, 0, oscillator, 2);
    bench.Watch(oscillator, 0);
    bench.Compile();

    const T* entries = static_cast<const T*>(GetWaveTable(table));
    ASSERT_NE(entries, nullptr);
    std::array<T, 4> frequencies, offsets;
    for (int lane = 0; lane < 4; ++lane)
    {
        frequencies[size_t(lane)] = T(lanes[lane].frequency);
        offsets[size_t(lane)] = T(lanes[lane].offset);
    }
    bench.Set(frequency, frequencies);
    bench.Set(offset, offsets);
    SineLane<T> reference[4];
    bool syncState[4] = {};
    for (int sample = 0; sample < 3000; ++sample)
    {
        std::array<uint32_t, 4> masks{};
        for (int lane = 0; lane < 4; ++lane)
        {
            for (int toggle : lanes[lane].syncToggles)
                if (toggle == sample)
                    syncState[lane] = !syncState[lane];
            masks[size_t(lane)] = syncState[lane] ? 0xFFFFFFFFu : 0u;
        }
        bench.Set(sync, masks);
        bench.Run(1);
        const std::array<T, 4> out = bench.Lanes<T>(oscillator, 0);
        for (int lane = 0; lane < 4; ++lane)
        {
            double phase = 0;
            const int index = reference[lane].Step(frequencies[size_t(lane)], offsets[size_t(lane)],
                                                   syncState[lane], &phase);
            ASSERT_EQ(out[size_t(lane)], entries[index]) << "lane " << lane << " sample " << sample;
            ASSERT_NEAR(double(out[size_t(lane)]), std::sin(2.0 * std::numbers::pi * phase),
                        kTableStep)
                << "lane " << lane << " sample " << sample;
        }
        // A rising sync edge gives the sine of the offset on that very sample.
        if (sample == 40 || sample == 90)
        {
            EXPECT_EQ(out[3], entries[int(std::nearbyint(T(-0.4) * T(65536))) & 65535]) << sample;
        }
    }
    // The phase keeps its sign and stays within one cycle however long it runs.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_LT(std::fabs(double(reference[lane].ramp)), 1.0);
    EXPECT_LT(reference[1].ramp, T(0));
}

TEST(StreamOscSine, SamplesFollowTheAccumulatedPhaseWithinOneTableStep)
{
    CheckOscillator<float, CInstStreamOscSine>(33, "sine");
}

TEST(StreamOscSine, DoubleTwinFollowsItsDoublePhase)
{
    CheckOscillator<double, CInstStreamOscSineDouble>(1148, "dsine");
}

TEST(StreamOscSine, AFrequencyOfTwoAdvancesAWholeCyclePerSample)
{
    StreamBench bench;
    auto* frequency = bench.AddSource(kCtStream);
    auto* offset = bench.AddSource(kCtStream);
    CInst* oscillator = bench.Add(33);
    bench.Link(frequency, 0, oscillator, 0);
    bench.Link(offset, 0, oscillator, 1);
    bench.Watch(oscillator, 0);
    bench.Compile();
    bench.Set(offset, std::array<float, 4>{0.0f, 0.125f, 0.25f, 0.5f});
    bench.Set(frequency, std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f});
    bench.Run(1); // the phase moves to 0.25
    bench.Set(frequency, std::array<float, 4>{2.0f, 2.0f, 2.0f, 2.0f});
    const float* sine = static_cast<const float*>(GetWaveTable("sine"));
    for (int sample = 0; sample < 5; ++sample)
    {
        bench.Run(1);
        const auto out = bench.Lanes<float>(oscillator, 0);
        EXPECT_EQ(out[0], sine[16384]);
        EXPECT_EQ(out[1], sine[16384 + 8192]);
        EXPECT_EQ(out[2], sine[32768]);
        EXPECT_EQ(out[3], sine[49152]);
    }
}

} // namespace
