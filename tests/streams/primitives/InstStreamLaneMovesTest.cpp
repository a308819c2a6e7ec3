// Lane packing touches exactly the stated lanes; precision conversions are exact one way and
// round to nearest the other; the stream-to-float bridge, an end point of the host output,
// passes lane 0 on when triggered, firing only on a change (always the first time).

#include "streams/StreamBench.h"
#include "streams/primitives/InstStreamToFloat.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{

// Input i carries 10 * i + 1 in lane 0 and negative numbers elsewhere, so the packed result must
// be 1, 11, 21, 31. A negative value in it would show that a wrong lane was read. T has to agree
// with monoType.
template <typename T> void CheckPack(int typeId, int monoType)
{
    StreamBench bench;
    StreamBenchSource* sources[4];
    CInst* pack = bench.Add(typeId);
    ASSERT_NE(pack, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        sources[i] = bench.AddSource(monoType);
        bench.Link(sources[i], 0, pack, i);
    }
    bench.Watch(pack, 0);
    bench.Compile();
    for (int i = 0; i < 4; ++i)
        bench.Set(sources[i], std::array<T, 4>{T(10 * i + 1), T(-1), T(-2), T(-3)});
    bench.Run(1);
    EXPECT_EQ(bench.Lanes<T>(pack, 0), (std::array<T, 4>{1, 11, 21, 31}));
}

// Input lane i must land in lane 0 of output i, with lanes 1 to 3 of that output left as they
// were.
template <typename T> void CheckUnpack(int typeId, int mono4Type)
{
    StreamBench bench;
    auto* source = bench.AddSource(mono4Type);
    CInst* unpack = bench.Add(typeId);
    ASSERT_NE(unpack, nullptr);
    bench.Link(source, 0, unpack, 0);
    for (int i = 0; i < 4; ++i)
        bench.Watch(unpack, i);
    bench.Compile();
    for (int i = 0; i < 4; ++i)
        bench.Set(unpack, std::array<T, 4>{T(-9), T(100 + i), T(200 + i), T(300 + i)}, i);
    bench.Set(source, std::array<T, 4>{T(0.5), T(1.5), T(2.5), T(3.5)});
    bench.Run(1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bench.Lanes<T>(unpack, i),
                  (std::array<T, 4>{T(0.5 + i), T(100 + i), T(200 + i), T(300 + i)}))
            << "output " << i;
}

TEST(StreamLaneMoves, PackTakesLaneZeroOfEachInput)
{
    CheckPack<float>(205, kCtMono);
    CheckPack<double>(1130, kCtMonoDouble);
}

TEST(StreamLaneMoves, UnpackWritesLaneZeroOfEachOutputOnly)
{
    CheckUnpack<float>(206, kCtMono4);
    CheckUnpack<double>(1131, kCtMono4Double);
}

TEST(StreamPrecision, ToDoubleWidensExactlyAndBackRoundsToNearest)
{
    StreamBench bench;
    auto* floats = bench.AddSource(kCtStream);
    auto* doubles = bench.AddSource(kCtStreamDouble);
    CInst* toDouble = bench.Add(520);
    CInst* toFloat = bench.Add(521);
    bench.Link(floats, 0, toDouble, 0);
    bench.Link(doubles, 0, toFloat, 0);
    bench.Watch(toDouble, 0);
    bench.Watch(toFloat, 0);
    bench.Compile();
    const float inf = std::numeric_limits<float>::infinity();
    // The last literal is 2^24 + 1, which a float cannot hold, so it is already 16777216 here. The
    // comparison below widens the stored float rather than the decimal literal, which is why 0.1f
    // can be expected to match exactly.
    const std::array<float, 4> narrow = {0.1f, -0.0f, inf, 16777217.0f};
    // Just below, at and above the middle between 1 and the next float, and out of range.
    const std::array<double, 4> wide = {1.0 + 0x1.0p-24 - 0x1.0p-40, 1.0 + 0x1.0p-24,
                                        1.0 + 0x1.0p-24 + 0x1.0p-40, -1e300};
    bench.Set(floats, narrow);
    bench.Set(doubles, wide);
    bench.Run(1);
    const auto widened = bench.Lanes<double>(toDouble, 0);
    for (size_t lane = 0; lane < 4; ++lane)
        EXPECT_EQ(widened[lane], double(narrow[lane])) << lane;
    // Negative zero equals positive zero in the comparison above, so its sign needs a check of its
    // own.
    EXPECT_TRUE(std::signbit(widened[1]));
    const auto rounded = bench.Lanes<float>(toFloat, 0);
    EXPECT_EQ(rounded[0], 1.0f);
    EXPECT_EQ(rounded[1], 1.0f); // a tie goes to the even float
    EXPECT_EQ(rounded[2], 1.0f + 0x1.0p-23f);
    EXPECT_EQ(rounded[3], -inf);
}

// The bridge reads a mono stream on input 0, is triggered on input 1 and reports to a listener
// that records each trigger it receives. SetUp compiles but runs no sample, so a test starts with
// nothing sampled yet.
class StreamToFloatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = bench.AddSource(kCtMono);
        bridge = bench.Add<CInstStreamToFloat>(227);
        ASSERT_NE(bridge, nullptr);
        listener = new RecordingInst(bench.GetRoot(), 1, 0, kCtTrigger);
        bench.GetRoot()->m_content->AddComponent(listener);
        bench.Link(source, 0, bridge, 0);
        bench.Link(bridge, 0, listener, 0);
        bench.Compile();
    }
    // Sets lane 0 of the stream (the other lanes differ) and runs one sample.
    void Play(float value)
    {
        bench.Set(source, std::array<float, 4>{value, 7.0f, 8.0f, 9.0f});
        bench.Run(1);
    }
    // Returns the total number of triggers received so far, not whether this one fired. An
    // unchanged total means that the bridge held its trigger back.
    size_t Trigger()
    {
        bridge->L2R_TriggerId(bridge->NewPassId(), 1);
        return listener->triggers.size();
    }

    StreamBench bench;
    StreamBenchSource* source = nullptr;
    CInstStreamToFloat* bridge = nullptr;
    RecordingInst* listener = nullptr;
};

// Sampling and passing on are separate steps: a run updates GetSampledValue, and a trigger then
// compares that sample with the value last passed on. The fire for 0 at the start shows that the
// first trigger skips this comparison.
TEST_F(StreamToFloatTest, FiresOnlyOnAChangeAndAlwaysTheFirstTime)
{
    EXPECT_EQ(bridge->R2L_GetFloat(1, 0), 0.0f);
    EXPECT_EQ(Trigger(), 1u); // the first trigger fires, even for 0
    EXPECT_EQ(Trigger(), 1u);
    Play(0.0f);
    EXPECT_EQ(Trigger(), 1u);
    Play(0.75f);
    EXPECT_EQ(bridge->GetSampledValue(), 0.75f);
    EXPECT_EQ(bridge->R2L_GetFloat(1, 0), 0.0f); // the running sample is not passed on yet
    EXPECT_EQ(Trigger(), 2u);
    EXPECT_EQ(bridge->R2L_GetFloat(1, 0), 0.75f);
    Play(0.75f);
    EXPECT_EQ(Trigger(), 2u);
    // Two samples run before one trigger. The -2 is overwritten by 0.5 and never reaches the
    // listener, so the total rises by one, from 2 to 3.
    Play(-2.0f);
    Play(0.5f);
    EXPECT_EQ(Trigger(), 3u);
    EXPECT_EQ(bridge->R2L_GetFloat(1, 0), 0.5f);
    EXPECT_EQ(bridge->R2L_GetFloat(1, 1), 0.0f);
}

// Here the trigger arrives over a link from another component instead of by a direct call. The
// link is made after SetUp has compiled and no second Compile follows, as the stream part of the
// process is unchanged.
TEST_F(StreamToFloatTest, ATriggerThroughItsInputFiresItsOutputAndItAlwaysCountsAsActive)
{
    RecordingInst* sender = new RecordingInst(bench.GetRoot(), 0, 1, kCtTrigger);
    bench.GetRoot()->m_content->AddComponent(sender);
    bench.Link(sender, 0, bridge, 1);
    Play(3.0f);
    sender->GetOutput(0)->L2R_TriggerId(bridge->NewPassId());
    ASSERT_EQ(listener->triggers.size(), 1u);
    EXPECT_EQ(bridge->R2L_GetFloat(1, 0), 3.0f);
    EXPECT_TRUE(bridge->L2R_StreamIsActive(5, 0));
}

TEST_F(StreamToFloatTest, LeavesTheMainProcessWhenDetachedAndComesBackOnAttach)
{
    bench.Watch(source, 0); // laid out whether the bridge is compiled or not
    // Detaching must come before Compile, which builds the process without the bridge. The sample
    // of 1.25 then passes it by and its value stays at the initial 0.
    bridge->OnDetach();
    bench.Compile();
    Play(1.25f);
    EXPECT_EQ(bridge->GetSampledValue(), 0.0f);
    // Attaching is likewise followed by a Compile, after which the same input is sampled.
    bridge->OnAttach();
    bench.Compile();
    Play(1.25f);
    EXPECT_EQ(bridge->GetSampledValue(), 1.25f);
}

} // namespace
