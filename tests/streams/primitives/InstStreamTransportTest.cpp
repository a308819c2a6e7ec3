// The transport streams copy the engine's playback values into all four lanes (the double twins
// unrounded); the bar start follows an odd time signature; the sample-position streams read
// their own engine's main sound process, and 0 without one.

#include "streams/primitives/InstStreamTransport.h"
#include "engine/EngineSettings.h"
#include "engine/PlaybackInfo.h"
#include "engine/Synth.h"
#include "streams/StreamBench.h"
#include "streams/primitives/InstStreamSamplePos.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>

namespace
{

// Playback values are set through free functions and outlast a test, so they are reset on both
// sides. Declared first in a test, the guard is destroyed last, after the benches, and an ASSERT
// that returns early still runs it.
struct PlaybackReset
{
    PlaybackReset() { ResetPlaybackInfo(); }
    ~PlaybackReset() { ResetPlaybackInfo(); }
};

// T comes from the argument, so a caller must pass the type it reads the lanes as, hence the
// float(...) and double(...) casts below.
template <typename T> std::array<T, 4> AllLanes(T value)
{
    return {value, value, value, value};
}

struct TransportCase
{
    int typeId;
    bool isDouble;
    int output;
    double expected;
};

TEST(InstStreamTransport, CopiesEachPlaybackValueIntoEveryLane)
{
    PlaybackReset reset;
    // Values that a float cannot hold: the double twins must give them unrounded.
    SetPlaybackTempo(123.456789012345);
    SetPlaybackNumerator(7.0);
    SetPlaybackDenominator(8.0);
    SetHostPlaybackPosition(17.123456789012345);
    SetPlaybackBarStart(14.0);
    // Each float stream is paired with its double twin. 469 and 1155 have two outputs, the
    // numerator on 0 and the denominator on 1.
    const TransportCase cases[] = {
        {470, false, 0, 123.456789012345},
        {1156, true, 0, 123.456789012345},
        {467, false, 0, 17.123456789012345},
        {1153, true, 0, 17.123456789012345},
        {468, false, 0, 14.0},
        {1154, true, 0, 14.0},
        {469, false, 0, 7.0},
        {469, false, 1, 8.0},
        {1155, true, 0, 7.0},
        {1155, true, 1, 8.0},
    };
    for (const TransportCase& row : cases)
    {
        StreamBench bench;
        CInst* stream = bench.Add(row.typeId);
        // The cast also gives null for a null stream, so an id that creates nothing stops the test
        // here, before Watch uses it.
        ASSERT_NE(dynamic_cast<CInstStreamTransport*>(stream), nullptr) << row.typeId;
        bench.Watch(stream, row.output);
        bench.Compile();
        bench.Run(1);
        // The comparison is exact in the output's own type: a float row expects the double rounded
        // once to float, a double row every digit.
        if (row.isDouble)
            EXPECT_EQ(bench.Lanes<double>(stream, row.output), AllLanes(row.expected))
                << row.typeId;
        else
            EXPECT_EQ(bench.Lanes<float>(stream, row.output), AllLanes(float(row.expected)))
                << row.typeId;
    }
}

TEST(InstStreamTransport, PlayingFlagIsAMaskInEveryLane)
{
    PlaybackReset reset;
    StreamBench bench;
    CInst* playing = bench.Add(CInstStreamIsPlaying::kTypeId);
    bench.Watch(playing, 0);
    bench.Compile();
    // Both edges are passed without compiling again, so the compiled code has to read the flag as
    // it runs.
    for (bool flag : {true, false, true})
    {
        SetTransportPlayingFlag(flag);
        bench.Run(1);
        // Compared as integers because all bits set is a NaN when read as a float, and a NaN never
        // equals itself.
        EXPECT_EQ(bench.Lanes<uint32_t>(playing, 0), AllLanes(flag ? 0xffffffffu : 0u)) << flag;
    }
}

TEST(InstStreamTransport, BarStartStepsByTheBarOfSevenEighths)
{
    PlaybackReset reset;
    SetPlaybackNumerator(7.0);
    SetPlaybackDenominator(8.0);
    StreamBench bench;
    CInst* barStart = bench.Add(CInstStreamBarStartPos::kTypeId);
    bench.Watch(barStart, 0);
    bench.Compile();
    // A bar of 7/8 lasts 7 x 4 / 8 = 3.5 quarter notes. 10.6 lies in the bar after three whole
    // ones, so it starts at 10.5. -0.5 has to go down to -3.5, where truncation would give 0.
    // Multiples of 3.5 are exact in a float.
    const struct
    {
        double position;
        float barStart;
    } cases[] = {{0.0, 0.0f}, {3.49, 0.0f},  {3.5, 3.5f},   {6.99, 3.5f},
                 {7.0, 7.0f}, {10.6, 10.5f}, {35.2, 35.0f}, {-0.5, -3.5f}};
    for (const auto& row : cases)
    {
        SetPlaybackPosition(row.position);
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<float>(barStart, 0), AllLanes(row.barStart)) << row.position;
    }
}

TEST(InstStreamTransport, BarStartFollowsThePositionWhileThePlayingOutputAdvancesIt)
{
    PlaybackReset reset;
    SetPlaybackNumerator(7.0);
    SetPlaybackDenominator(8.0);
    SetPlaybackTempo(120.0);
    SetPlaybackPosition(3.0);
    StreamBench bench;
    bench.GetEngine().m_settings->SetPlaying(true);
    // At 0.02 beats per sample the 200 samples cover about 4 beats, from 3.0 to about 7.0, so the
    // bar line at 3.5 is crossed after some 25 samples.
    bench.GetEngine().SetBeatsPerSample(0.02);
    CInst* barStart = bench.Add(CInstStreamBarStartPos::kTypeId);
    // The double twin gives ComputeBarStart the unrounded position; a float rounded across a bar
    // line could pick the neighbouring bar.
    CInst* position = bench.Add(CInstStreamPPQPosDouble::kTypeId);
    bench.Watch(barStart, 0);
    bench.Watch(position, 0);
    bench.Compile();
    // Each sample reads the value of its own sample; the bar start changes with the position.
    for (int sample = 0; sample < 200; ++sample)
    {
        bench.Run(1);
        const double now = bench.Lanes<double>(position, 0)[0];
        EXPECT_EQ(bench.Lanes<float>(barStart, 0)[0], float(ComputeBarStart(now, 7.0, 8.0)))
            << sample;
    }
    // Without this the loop could pass on a position stuck at 3.0, comparing 0 with 0 in every
    // sample.
    EXPECT_GT(GetPlaybackValue(kPlaybackPosition), 3.5);
}

TEST(InstStreamSamplePos, ReadsZeroWithoutAMainSoundProcess)
{
    // A bare schematic, without the bench's output, has no main sound process. The address must
    // still be readable, and holds 0.
    TestSchematic schematic;
    for (int typeId : {180, 1152})
    {
        CInst* component = CreateInstById(typeId, schematic.root, {0, 0});
        auto* position = dynamic_cast<CInstStreamSamplePosBase*>(component);
        ASSERT_NE(position, nullptr) << typeId;
        schematic.root->m_content->AddComponent(component);
        ASSERT_NE(position->GetPositionAddress(), nullptr);
        EXPECT_EQ(*position->GetPositionAddress(), 0.0f) << typeId;
    }
}

TEST(InstStreamSamplePos, ReadsTheOutputPositionEverySampleAndWidensIt)
{
    StreamBench bench;
    bench.GetEngine().m_settings->SetPlaying(true);
    CInst* single = bench.Add(CInstStreamSamplePos::kTypeId);
    CInst* twin = bench.Add(CInstStreamSamplePosDouble::kTypeId);
    bench.Watch(single, 0);
    bench.Watch(twin, 0);
    bench.Compile();
    // The position slot widened: a float holds 16777217 only as 16777216.
    bench.GetEngine().m_hostSamplePosition = 16777215;
    // The position goes up by one per sample: 16777217 rounds to 16777216, then 16777218 is exact
    // again. A counter kept in a float would stay at 16777216, as adding 1 there changes nothing.
    // The twin shows the same rounded values because it widens the float.
    const float expected[] = {16777215.0f, 16777216.0f, 16777216.0f, 16777218.0f};
    for (float value : expected)
    {
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<float>(single, 0), AllLanes(value));
        EXPECT_EQ(bench.Lanes<double>(twin, 0), AllLanes(double(value)));
    }
}

TEST(InstStreamSamplePos, TwoEnginesEachReadTheirOwnPosition)
{
    StreamBench first;
    StreamBench second;
    CInst* firstPosition = first.Add(CInstStreamSamplePos::kTypeId);
    CInst* secondPosition = second.Add(CInstStreamSamplePos::kTypeId);
    first.Watch(firstPosition, 0);
    second.Watch(secondPosition, 0);
    first.Compile();
    second.Compile();
    first.GetEngine().m_hostSamplePosition = 1000;
    second.GetEngine().m_hostSamplePosition = 2000;
    first.Run(1);
    second.Run(1);
    EXPECT_EQ(first.Lanes<float>(firstPosition, 0), AllLanes(1000.0f));
    EXPECT_EQ(second.Lanes<float>(secondPosition, 0), AllLanes(2000.0f));
    // A new main sound process of one engine leaves the other's cell alone.
    first.Compile();
    // Playing is not switched on in this test, so the second engine's position stays at 2000 over
    // both of its runs.
    second.Run(1);
    EXPECT_EQ(second.Lanes<float>(secondPosition, 0), AllLanes(2000.0f));
}

TEST(InstStreamSamplePos, DetachPointsTheCellAtZero)
{
    StreamBench bench;
    auto* position = bench.Add<CInstStreamSamplePosBase>(CInstStreamSamplePos::kTypeId);
    bench.Watch(position, 0);
    bench.Compile();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(position->GetPositionAddress()),
              bench.GetOutput()->GetSoundProcess()->GetData().GetBytes() + kFramePosOffset);
    // Called directly, so the component stays in the schematic and OnAttach can find the same cell
    // again without a new compile.
    position->OnDetach();
    EXPECT_EQ(*position->GetPositionAddress(), 0.0f);
    position->OnAttach();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(position->GetPositionAddress()),
              bench.GetOutput()->GetSoundProcess()->GetData().GetBytes() + kFramePosOffset);
}

} // namespace
