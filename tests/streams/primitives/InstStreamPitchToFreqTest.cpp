// Pitch to frequency over the whole MIDI range against 880 / rate * 2^((p - 69) / 12): the
// float class within the error of its shortened 1/12 and float rounding, the Double twin exact
// at its base pitch 57 and close around it; engines at different rates each give their own.

#include "streams/primitives/InstStreamPitchToFreq.h"
#include "engine/Synth.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

double Expected(double pitch, double rate)
{
    return 880.0 / rate * std::exp2((pitch - 69.0) / 12.0);
}

template <typename T> struct PitchBench
{
    StreamBench bench;
    StreamBenchSource* pitch = nullptr;
    CInstStreamPitchToFreqBase* converter = nullptr;

    PitchBench(int typeId, float rate)
    {
        bench.GetEngine().SetSampleRate(rate, true);
        pitch = bench.AddSource(sizeof(T) == 8 ? kCtStreamDouble : kCtStream);
        converter = bench.template Add<CInstStreamPitchToFreqBase>(typeId);
        bench.Link(pitch, 0, converter, 0);
        bench.Watch(converter, 0);
        bench.Compile();
    }

    std::array<T, 4> Convert(const std::array<T, 4>& pitches)
    {
        bench.Set(pitch, pitches);
        bench.Run(1);
        return bench.template Lanes<T>(converter, 0);
    }
};

TEST(StreamPitchToFreq, FloatClassFollowsThePowerOverTheMidiRange)
{
    for (const float rate : {44100.0f, 96000.0f})
    {
        PitchBench<float> pitches(35, rate);
        ASSERT_NE(pitches.converter, nullptr);
        for (int pitch = 0; pitch < 128; pitch += 4)
        {
            std::array<float, 4> in;
            for (int lane = 0; lane < 4; ++lane)
                in[size_t(lane)] = float(pitch + lane) + (lane == 3 ? 0.37f : 0.0f);
            const auto out = pitches.Convert(in);
            for (size_t lane = 0; lane < 4; ++lane)
            {
                const double expected = Expected(in[lane], rate);
                // 0.0833333 for 1/12 shifts the exponent by |p - 69| * 3.3e-8.
                const double bound = std::fabs(in[lane] - 69.0) * 3.34e-8 * std::log(2.0) + 1e-6;
                EXPECT_NEAR(out[lane] / expected, 1.0, bound) << "pitch " << in[lane];
            }
        }
        // Pitch 69 is exact; the octaves carry the shortened 1/12 only.
        const auto octaves = pitches.Convert({69, 81, 57, 93});
        EXPECT_EQ(octaves[0], float(880.0 / rate));
        EXPECT_NEAR(octaves[1] / (2 * 880.0 / rate), 1.0, 1e-6);
        EXPECT_NEAR(octaves[2] / (440.0 / rate), 1.0, 1e-6);
        EXPECT_NEAR(octaves[3] / (4 * 880.0 / rate), 1.0, 1e-6);
    }
}

TEST(StreamPitchToFreq, DoubleTwinIsExactAtItsBasePitchAndDriftsAwayFromIt)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        PitchBench<double> pitches(1151, rate);
        ASSERT_NE(pitches.converter, nullptr);
        const auto base = pitches.Convert({57, 57, 57, 57});
        for (double value : base)
            EXPECT_EQ(value, 440.0 / double(rate));
        for (int pitch = 0; pitch < 128; pitch += 4)
        {
            const std::array<double, 4> in = {double(pitch), pitch + 1.0, pitch + 2.0, pitch + 3.5};
            const auto out = pitches.Convert(in);
            for (size_t lane = 0; lane < 4; ++lane)
            {
                // The series' first omitted term bounds the drift near 57; the shortened
                // constants add about 1e-10 per unit of the exponent.
                const double y = std::fabs(in[lane] - 57.0) * std::log(2.0) / 12.0;
                double omitted = 1;
                for (int k = 1; k <= 13; ++k)
                    omitted *= y / k;
                const double bound = 2 * omitted * std::exp(y) + 1e-9 * (1 + y);
                EXPECT_NEAR(out[lane] / Expected(in[lane], rate), 1.0, bound)
                    << "pitch " << in[lane];
            }
        }
    }
}

TEST(StreamPitchToFreq, EnginesAtDifferentRatesEachKeepTheirOwn)
{
    PitchBench<float> at48(35, 48000.0f);
    TestSchematic other; // an engine at 44.1 kHz
    other.synth.SetSampleRate(44100.0f, true);
    auto* at44 = dynamic_cast<CInstStreamPitchToFreqBase*>(CreateInstById(35, other.root, {0, 0}));
    ASSERT_NE(at44, nullptr);
    other.root->m_content->AddComponent(at44);
    EXPECT_FLOAT_EQ(float(at48.converter->GetBaseFrequency()), 880.0f / 48000.0f);
    EXPECT_FLOAT_EQ(float(at44->GetBaseFrequency()), 880.0f / 44100.0f);
    EXPECT_FLOAT_EQ(at48.Convert({69, 69, 69, 69})[0], 880.0f / 48000.0f);

    // A change of one engine's rate moves its own instances only.
    at48.bench.GetEngine().SetSampleRate(96000.0f, false);
    EXPECT_FLOAT_EQ(at48.Convert({69, 69, 69, 69})[2], 880.0f / 96000.0f);
    EXPECT_FLOAT_EQ(float(at44->GetBaseFrequency()), 880.0f / 44100.0f);
    other.synth.SetSampleRate(22050.0f, false);
    EXPECT_FLOAT_EQ(float(at44->GetBaseFrequency()), 880.0f / 22050.0f);
    EXPECT_FLOAT_EQ(at48.Convert({69, 69, 69, 69})[1], 880.0f / 96000.0f);
}

} // namespace
