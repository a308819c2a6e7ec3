// The ring-buffer delay's impulse response (N + 1 samples), its clamped length and the clearing
// of its buffer at a change of length; the one-sample delay, the counter and the impulse.

#include "streams/primitives/InstStreamDelay.h"
#include "graph/GraphFixture.h"
#include "streams/StreamBench.h"
#include "streams/primitives/InstStreamCounter.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

// One delay with its stream on input 0 and, if asked for, an integer length on input 1. Without
// the link, length stays null and the samples argument is ignored, so a test that changes the
// length must pass linkLength as true.
template <typename T> struct DelayBench
{
    StreamBench bench;
    StreamBenchSource* input = nullptr;
    RecordingInst* length = nullptr;
    CInstStreamDelayBase* delay = nullptr;

    DelayBench(int typeId, bool linkLength, int32_t samples)
    {
        input = bench.AddSource(sizeof(T) == 8 ? kCtStreamDouble : kCtStream);
        delay = bench.template Add<CInstStreamDelayBase>(typeId);
        bench.Link(input, 0, delay, 0);
        if (linkLength)
        {
            length = new RecordingInst(bench.GetRoot(), 0, 1, kCtInt);
            bench.GetRoot()->m_content->AddComponent(length);
            length->intValue = samples;
            bench.Link(length, 0, delay, 1);
        }
        bench.Watch(delay, 0);
        // The length has to be linked and set before this call, and the call comes before Compile,
        // so the process starts with the requested length.
        delay->UpdateOutputs(); // as after a load
        bench.Compile();
    }

    // Sets the input before the run and reads after it, so the result belongs to the same sample
    // as the input.
    std::array<T, 4> Step(std::array<T, 4> in)
    {
        bench.Set(input, in);
        bench.Run(1);
        return bench.template Lanes<T>(delay, 0);
    }
};

// A length of 5 must bring the impulse out at sample 6, with silence at samples 0 to 5 and again
// at 7 and 8. Zero, negative and unlinked lengths act as 1 and answer at sample 2. The four lanes
// carry different values, so a mix-up of lanes would fail too.
template <typename T> void CheckImpulseResponse(int typeId)
{
    struct Case
    {
        bool linked;
        int32_t requested;
        int32_t applied;
    };
    const Case cases[] = {{true, 5, 5},  {true, 1, 1},  {true, 0, 1},
                          {true, -7, 1}, {false, 0, 1}, {true, 1000, 1000}};
    for (const Case& c : cases)
    {
        DelayBench<T> delay(typeId, c.linked, c.requested);
        ASSERT_NE(delay.delay, nullptr);
        EXPECT_EQ(delay.delay->GetDelaySamples(), c.applied);
        const std::array<T, 4> impulse = {T(1), T(-2), T(0.5), T(3)};
        for (int sample = 0; sample <= c.applied + 3; ++sample)
        {
            const auto out = delay.Step(sample == 0 ? impulse : std::array<T, 4>{});
            const std::array<T, 4> silence{};
            EXPECT_EQ(out, sample == c.applied + 1 ? impulse : silence)
                << "requested " << c.requested << " sample " << sample;
        }
    }
}

TEST(StreamDelay, ImpulseArrivesAfterTheLengthPlusOne)
{
    CheckImpulseResponse<float>(77);
    CheckImpulseResponse<double>(1141);
}

TEST(StreamDelay, LengthIsClampedToTheBuffer)
{
    // All three requests must end at the same maximum, the smallest of them included.
    for (const int32_t requested : {262143, 262144, 5000000})
    {
        DelayBench<float> delay(77, true, requested);
        EXPECT_EQ(delay.delay->GetDelaySamples(), kMaxStreamDelay) << requested;
    }
    // The impulse is not awaited here; a thousand silent samples show that the longest delay does
    // not wrap round to a short one.
    DelayBench<float> longest(77, true, kMaxStreamDelay);
    longest.Step({1, 1, 1, 1});
    for (int sample = 1; sample < 1000; ++sample)
        EXPECT_EQ(longest.Step({}), (std::array<float, 4>{})) << sample;
}

template <typename T> void CheckLengthChangeClears(int typeId)
{
    DelayBench<T> delay(typeId, true, 10);
    const std::array<T, 4> ones = {1, 1, 1, 1};
    // Fifty samples exceed the 11 that a length of 10 needs, so the output is already at one
    // before the length changes.
    for (int sample = 0; sample < 50; ++sample)
        delay.Step(ones);
    EXPECT_EQ(delay.Step(ones), ones);
    delay.length->intValue = 20;
    // The new value is taken on this trigger of input 1. Setting intValue alone tells the delay
    // nothing.
    delay.delay->L2R_TriggerId(delay.delay->NewPassId(), 1);
    EXPECT_EQ(delay.delay->GetDelaySamples(), 20);
    // Samples 0 to 20 must be silent although ones filled the old buffer; anything left over from
    // before would come out here. The first one fed in after the change arrives at sample 21,
    // checked after the loop.
    for (int sample = 0; sample <= 20; ++sample)
        EXPECT_EQ(delay.Step(ones), (std::array<T, 4>{})) << "silent for the new time, " << sample;
    EXPECT_EQ(delay.Step(ones), ones);
}

TEST(StreamDelay, LengthChangeClearsTheBuffer)
{
    CheckLengthChangeClears<float>(77);
    CheckLengthChangeClears<double>(1141);
}

// The delay is exactly one sample, whereas the ring buffer's shortest is two. Lanes 0 to 2 change
// at each step, so an output that is late or early by one cannot match previous.
template <typename T> void CheckDelaySample(int typeId)
{
    StreamBench bench;
    auto* input = bench.AddSource(sizeof(T) == 8 ? kCtStreamDouble : kCtStream);
    CInst* delay = bench.Add(typeId);
    ASSERT_NE(delay, nullptr);
    bench.Link(input, 0, delay, 0);
    bench.Watch(delay, 0);
    bench.Compile();
    std::array<T, 4> previous{};
    for (int sample = 0; sample < 10; ++sample)
    {
        const std::array<T, 4> in = {T(sample + 1), T(-sample), T(0.5 * sample), T(7)};
        bench.Set(input, in);
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<T>(delay, 0), previous) << sample;
        previous = in;
    }
}

TEST(StreamDelaySample, OutputsThePreviousInputAndZeroFirst)
{
    CheckDelaySample<float>(30);
    CheckDelaySample<double>(1143);
}

// The output is the count before its increment, hence 0 at the first sample. A trigger on input 0
// restarts it: the next sample gives 0 and the one after gives 1.
template <typename T> void CheckCounter(int typeId)
{
    StreamBench bench;
    auto* counter = bench.Add<CInstStreamCounterBase>(typeId);
    ASSERT_NE(counter, nullptr);
    bench.Watch(counter, 0);
    bench.Compile();
    for (int sample = 0; sample < 10; ++sample)
    {
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<T>(counter, 0),
                  (std::array<T, 4>{T(sample), T(sample), T(sample), T(sample)}));
    }
    counter->L2R_TriggerId(counter->NewPassId(), 0);
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<T>(counter, 0), (std::array<T, 4>{}));
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<T>(counter, 0)[3], T(1));
    // The counts belong to the component: a new initialisation of the process keeps them.
    bench.Compile();
    // The count goes on from 1 to 2 across the second Compile, in contrast to the impulse, which
    // starts again there.
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<T>(counter, 0)[0], T(2));
}

TEST(StreamCounter, CountsFromZeroAndResetsOnTheTrigger)
{
    CheckCounter<float>(343);
    CheckCounter<double>(1144);
}

TEST(StreamImpulse, OutputsOneOncePerInitialisation)
{
    StreamBench bench;
    CInst* impulse = bench.Add(36);
    ASSERT_NE(impulse, nullptr);
    bench.Watch(impulse, 0);
    bench.Compile();
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<float>(impulse, 0), (std::array<float, 4>{1, 1, 1, 1}));
    for (int sample = 0; sample < 5; ++sample)
    {
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<float>(impulse, 0), (std::array<float, 4>{}));
    }
    // Compiling again rearms the impulse, so the next sample is one in all lanes once more.
    bench.Compile();
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<float>(impulse, 0), (std::array<float, 4>{1, 1, 1, 1}));
}

} // namespace
