// Dezip and Glide against a lane model of their hop rule, their segments (straight within a
// hop, landing exactly on the input), the 40 ms that a time of 0 stands for; FloatDezip's slew
// at its rate; the ramp's wrap, its reset edge and its unwrapped extremes.

#include "streams/primitives/InstStreamDezip.h"
#include "engine/Synth.h"
#include "graph/GraphFixture.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

// One lane of the hop rule, in float as the code computes it.
struct SegmentLane
{
    float output = 0, cnt = -1, prevIn = 0, step = 0;

    float Step(int sample, float input, float time)
    {
        if (sample % 128 == 0)
        {
            const bool changed = !(prevIn == input);
            prevIn = input;
            const float distance = input - output;
            const float rest = std::max(cnt - 128.0f, 0.0f);
            const float restart = (cnt >= 0 ? time : 0.0f) - rest;
            cnt = rest + (changed ? restart : 0.0f);
            float next = cnt > 0 ? distance / std::max(128.0f, cnt) : 0.0f;
            next = (next + 1e-18f) - 1e-18f;
            step = next;
            if (next == 0.0f)
                output += distance;
        }
        output += step;
        return output;
    }
};

// Input changes per lane: {sample, value}.
struct SegmentScript
{
    std::vector<std::pair<int, float>> changes;
};

float InputAt(const SegmentScript& script, int sample)
{
    float value = 0;
    for (const auto& [at, to] : script.changes)
        if (at <= sample)
            value = to;
    return value;
}

TEST(StreamGlide, FollowsTheHopRuleInEveryLane)
{
    StreamBench bench;
    auto* input = bench.AddSource(kCtStream);
    auto* time = bench.AddSource(kCtStream);
    CInst* glide = bench.Add(533);
    ASSERT_NE(glide, nullptr);
    bench.Link(input, 0, glide, 0);
    bench.Link(time, 0, glide, 1);
    bench.Watch(glide, 0);
    bench.Compile();
    const std::array<float, 4> times = {1000, 50, 0, 300};
    const SegmentScript scripts[4] = {
        {{{0, 0.5f}, {300, 1.5f}, {2000, -2.0f}}},
        {{{0, 0.0f}, {130, 1.0f}}},   // a time under one hop still takes a hop
        {{{0, 0.25f}, {700, 0.75f}}}, // time 0: each change jumps at its hop
        {{{0, 1.0f}, {256, 2.0f}, {400, 3.0f}, {520, 4.0f}, {650, 5.0f}}}, // changes every hop
    };
    bench.Set(time, times);
    SegmentLane model[4];
    for (int sample = 0; sample < 3500; ++sample)
    {
        std::array<float, 4> in;
        for (size_t lane = 0; lane < 4; ++lane)
            in[lane] = InputAt(scripts[lane], sample);
        bench.Set(input, in);
        bench.Run(1);
        const auto out = bench.Lanes<float>(glide, 0);
        for (size_t lane = 0; lane < 4; ++lane)
            ASSERT_EQ(out[lane], model[lane].Step(sample, in[lane], times[lane]))
                << "lane " << lane << " sample " << sample;
    }
    // Every lane has landed exactly on its last input.
    const auto out = bench.Lanes<float>(glide, 0);
    EXPECT_EQ(out[0], -2.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 0.75f);
    EXPECT_EQ(out[3], 5.0f);
}

struct DezipBench
{
    StreamBench bench;
    StreamBenchSource* input = nullptr;
    RecordingInst* time = nullptr;
    CInstStreamDezip* dezip = nullptr;

    DezipBench(int typeId, float rate, float milliseconds)
    {
        bench.GetEngine().SetSampleRate(rate, true);
        input = bench.AddSource(kCtStream);
        time = new RecordingInst(bench.GetRoot(), 0, 1, kCtFloat);
        bench.GetRoot()->m_content->AddComponent(time);
        time->floatValue = milliseconds;
        dezip = bench.Add<CInstStreamDezip>(typeId);
        bench.Link(input, 0, dezip, 0);
        bench.Link(time, 0, dezip, 1);
        bench.Watch(dezip, 0);
        dezip->UpdateOutputs(); // as after a load
        bench.Compile();
    }
};

TEST(StreamDezip, SegmentsAreStraightAndLandExactlyOnTheTarget)
{
    for (const float rate : {44100.0f, 96000.0f})
    {
        DezipBench dezip(535, rate, 10.0f);
        ASSERT_NE(dezip.dezip, nullptr);
        EXPECT_EQ(dezip.dezip->GetTimeSamples(), rate * 10.0f / 1000.0f);
        const float time = dezip.dezip->GetTimeSamples();
        dezip.bench.Set(dezip.input, std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f});
        SegmentLane model;
        std::vector<float> outputs;
        for (int sample = 0; sample < 4096; ++sample)
        {
            const float in = sample < 1000 ? 0.5f : 1.5f;
            dezip.bench.Set(dezip.input, std::array<float, 4>{in, in, in, in});
            dezip.bench.Run(1);
            outputs.push_back(dezip.bench.Lanes<float>(dezip.dezip, 0)[0]);
            ASSERT_EQ(outputs.back(), model.Step(sample, in, time)) << sample;
        }
        // The first value is taken at once; the change is seen at the hop of 1024 and glides
        // over the time, rounded up to whole hops, in straight pieces of 128 samples.
        EXPECT_EQ(outputs[0], 0.5f);
        EXPECT_EQ(outputs[1023], 0.5f);
        const int hops = int(std::ceil(time / 128.0f));
        const int land = 1024 + hops * 128;
        for (int hop = 1024; hop < land; hop += 128)
        {
            const float slope = outputs[size_t(hop + 1)] - outputs[size_t(hop)];
            EXPECT_GT(slope, 0.0f);
            for (int sample = hop + 1; sample < hop + 128; ++sample)
                EXPECT_NEAR(outputs[size_t(sample)] - outputs[size_t(sample - 1)], slope, 1e-6)
                    << sample;
        }
        EXPECT_LT(outputs[size_t(land - 128)], 1.5f);
        for (int sample = land; sample < 4096; ++sample)
            ASSERT_EQ(outputs[size_t(sample)], 1.5f) << "landed exactly, sample " << sample;
    }
}

TEST(StreamDezip, TimeZeroActsAsFortyMilliseconds)
{
    DezipBench dezip(535, 48000.0f, 0.0f);
    EXPECT_EQ(dezip.dezip->GetTimeSamples(), 48000.0f * 40.0f / 1000.0f);
    // A change of the time input is taken on its trigger.
    dezip.time->floatValue = 5.0f;
    dezip.dezip->L2R_TriggerId(dezip.dezip->NewPassId(), 1);
    EXPECT_EQ(dezip.dezip->GetTimeSamples(), 240.0f);
}

TEST(StreamDezip, FollowsTheRateFromCreationUntilDetachedAndAgainOnceAttached)
{
    // Nothing attaches the component: a loaded schematic's components are only made.
    DezipBench dezip(535, 44100.0f, 5.0f);
    CSynth& engine = dezip.bench.GetEngine();
    engine.SetSampleRate(96000.0f, false);
    EXPECT_EQ(dezip.dezip->GetTimeSamples(), 480.0f);
    dezip.dezip->Detach();
    engine.SetSampleRate(48000.0f, false);
    EXPECT_EQ(dezip.dezip->GetTimeSamples(), 480.0f);
    dezip.dezip->Attach();
    EXPECT_EQ(dezip.dezip->GetTimeSamples(), 240.0f);
    engine.SetSampleRate(44100.0f, false);
    EXPECT_EQ(dezip.dezip->GetTimeSamples(), 220.5f);
}

TEST(StreamDezip, OlderIdLoadsAsTheDezip)
{
    StreamBench bench;
    auto* dezip = bench.Add<CInstStreamDezip>(534);
    ASSERT_NE(dezip, nullptr);
    EXPECT_EQ(dezip->GetTypeId(), 535);
}

TEST(StreamFloatDezip, StartsOnTheTargetAndSlewsAtItsRate)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        StreamBench bench;
        bench.GetEngine().SetSampleRate(rate, true);
        auto* values = new RecordingInst(bench.GetRoot(), 0, 2, kCtFloat);
        bench.GetRoot()->m_content->AddComponent(values);
        values->floatValue = 0.25f; // the target; the time reads the same value, 0.25 ms
        auto* dezip = bench.Add<CInstStreamFloatDezip>(594);
        ASSERT_NE(dezip, nullptr);
        bench.Link(values, 0, dezip, 0);
        bench.Link(values, 1, dezip, 1);
        bench.Watch(dezip, 0);
        dezip->UpdateOutputs();
        const float rise = 1000.0f / (rate * 0.25f);
        EXPECT_EQ(dezip->GetRisePerSample(), rise);
        bench.Compile();
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<float>(dezip, 0), (std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}));

        // A new target: one rise per sample in every lane, landing exactly on it. The time
        // input reads the target too, so the rate stays that of 0.25 ms.
        values->floatValue = 1.0f;
        dezip->L2R_TriggerId(dezip->NewPassId(), 0);
        float expected = 0.25f;
        for (int sample = 0; sample < 200; ++sample)
        {
            bench.Run(1);
            expected = std::min(expected + rise, 1.0f);
            const auto out = bench.Lanes<float>(dezip, 0);
            for (float lane : out)
                ASSERT_NEAR(lane, expected, 1e-5f) << sample;
        }
        EXPECT_EQ(bench.Lanes<float>(dezip, 0)[3], 1.0f);

        // Time 0 stands for 40 ms.
        values->floatValue = 0.0f;
        dezip->L2R_TriggerId(dezip->NewPassId(), 1);
        EXPECT_EQ(dezip->GetRisePerSample(), 1000.0f / (rate * 40.0f));
    }
}

TEST(StreamRamp, WrapsOnceRestartsOnAResetEdgeAndRunsFreeBeyondItsRange)
{
    StreamBench bench;
    auto* frequency = bench.AddSource(kCtStream);
    auto* reset = bench.AddSource(kCtStreamBoolean);
    CInst* ramp = bench.Add(32);
    ASSERT_NE(ramp, nullptr);
    bench.Link(frequency, 0, ramp, 0);
    bench.Link(reset, 0, ramp, 1);
    bench.Watch(ramp, 0);
    bench.Compile();
    const std::array<float, 4> frequencies = {0.01f, 0.3f, 2.5f, -0.01f};
    bench.Set(frequency, frequencies);
    std::array<float, 4> phase{};
    bool previous = false;
    for (int sample = 0; sample < 400; ++sample)
    {
        const bool resetOn = sample >= 150 && sample < 160; // a rising edge at 150
        bench.Set(reset, std::array<uint32_t, 4>{resetOn ? ~0u : 0u, resetOn ? ~0u : 0u, 0u, 0u});
        bench.Run(1);
        const auto out = bench.Lanes<float>(ramp, 0);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const bool edge = lane < 2 && resetOn && !previous;
            const float p = edge ? 0.0f : phase[lane];
            ASSERT_EQ(out[lane], p) << "lane " << lane << " sample " << sample;
            float q = p + frequencies[lane] * 0.5f;
            if (q >= 1.0f)
                q -= 1.0f;
            phase[lane] = q;
        }
        if (sample == 150)
        {
            EXPECT_EQ(out[0], 0.0f);
        }
        previous = resetOn;
    }
    const auto out = bench.Lanes<float>(ramp, 0);
    EXPECT_GE(out[0], 0.0f);
    EXPECT_LT(out[1], 1.0f);
    EXPECT_GT(out[2], 50.0f) << "above 2 the single subtraction cannot keep up";
    EXPECT_LT(out[3], -1.0f) << "a negative frequency falls without wrapping";
}

} // namespace
