// The capture: after N samples of a known ramp a grab gives the last N samples oldest first,
// channels aligned; the sample count clamps to 1 .. 44100; a new count restarts at position 0.

#include "streams/primitives/InstStreamToFloatArray.h"
#include "engine/AudioEngineLock.h"
#include "graph/GraphFixture.h"
#include "platform/AudioThread.h"
#include "streams/StreamBench.h"
#include "support/PaintReads.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

struct CaptureBench
{
    StreamBench bench;
    std::vector<StreamBenchSource*> sources;
    CInstStreamToFloatArray* capture = nullptr;
    RecordingInst* count = nullptr;
    RecordingInst* listener = nullptr;
    int sample = 0;

    CaptureBench(int typeId, int32_t samples)
    {
        capture = bench.Add<CInstStreamToFloatArray>(typeId);
        EXPECT_NE(capture, nullptr);
        const int channels = capture->GetChannelCount();
        for (int channel = 0; channel < channels; ++channel)
        {
            sources.push_back(bench.AddSource(kCtMono));
            bench.Link(sources.back(), 0, capture, channel);
        }
        count = new RecordingInst(bench.GetRoot(), 0, 1, kCtInt);
        bench.GetRoot()->m_content->AddComponent(count);
        bench.Link(count, 0, capture, channels);
        listener = new RecordingInst(bench.GetRoot(), channels, 0, kCtFloatArray);
        bench.GetRoot()->m_content->AddComponent(listener);
        for (int channel = 0; channel < channels; ++channel)
            bench.Link(capture, channel, listener, channel);
        count->intValue = samples;
        capture->UpdateOutputs(); // as after a load
        bench.Compile();
    }
    // Lane 0 of channel c carries 1000 x c + the sample number; the other lanes differ.
    void Play(int samples)
    {
        for (int i = 0; i < samples; ++i, ++sample)
        {
            for (size_t channel = 0; channel < sources.size(); ++channel)
                bench.Set(sources[channel],
                          std::array<float, 4>{1000.0f * float(channel) + float(sample), -1.0f,
                                               -2.0f, -3.0f});
            bench.Run(1);
        }
    }
    std::vector<float> Grab(int channel)
    {
        capture->L2R_TriggerId(capture->NewPassId(), capture->GetChannelCount() + 1);
        return *capture->R2L_GetFloatArray(1, channel);
    }
    void SetCount(int32_t samples)
    {
        count->intValue = samples;
        capture->L2R_TriggerId(capture->NewPassId(), capture->GetChannelCount());
    }
};

std::vector<float> Ramp(float first, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + float(i));
    return values;
}

TEST(InstStreamToFloatArray, GrabsTheLastSamplesOldestFirst)
{
    CaptureBench capture(233, 8);
    EXPECT_EQ(capture.capture->GetChannelCount(), 1);
    capture.Play(8);
    EXPECT_EQ(capture.Grab(0), Ramp(0.0f, 8));
    capture.Play(5);
    EXPECT_EQ(capture.Grab(0), Ramp(5.0f, 8));
    ASSERT_EQ(capture.listener->triggers.size(), 2u);
    EXPECT_EQ(capture.listener->triggers[0].index, 0);
}

TEST(InstStreamToFloatArray, ChannelsStayAlignedSampleBySample)
{
    for (int typeId : {553, 554, 555})
    {
        CaptureBench capture(typeId, 16);
        const int channels = capture.capture->GetChannelCount();
        EXPECT_EQ(channels, typeId == 553 ? 2 : typeId == 554 ? 4 : 8);
        capture.Play(21);
        for (int channel = 0; channel < channels; ++channel)
            EXPECT_EQ(capture.Grab(channel), Ramp(1000.0f * float(channel) + 5.0f, 16))
                << typeId << " channel " << channel;
        EXPECT_EQ(capture.capture->R2L_GetFloatArray(1, channels), nullptr);
    }
}

TEST(InstStreamToFloatArray, ClampsTheSampleCount)
{
    const struct
    {
        int32_t given;
        int32_t taken;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {44100, 44100}, {100000, 44100}};
    CaptureBench capture(553, 4);
    for (const auto& row : cases)
    {
        capture.SetCount(row.given);
        EXPECT_EQ(capture.capture->GetSampleCount(), row.taken) << row.given;
        EXPECT_EQ(capture.capture->R2L_GetFloatArray(1, 1)->size(), size_t(row.taken));
    }
}

TEST(InstStreamToFloatArray, ANewCountRestartsAtPositionZero)
{
    CaptureBench capture(233, 8);
    capture.Play(11);
    capture.SetCount(4);
    // The ring restarts at 0 over the old contents: 3 new samples, then one of the old layout.
    capture.Play(3);
    EXPECT_EQ(capture.Grab(0), (std::vector<float>{3.0f, 11.0f, 12.0f, 13.0f}));
    capture.Play(1);
    EXPECT_EQ(capture.Grab(0), Ramp(11.0f, 4));
}

// A block whose events each change the count (a note on the audio thread) makes no arrays:
// the arrays take their length when read, the audio thread's in place, keeping the samples
// that every change since the last grab kept, zeros after them.
TEST(InstStreamToFloatArray, ACountChangeMakesNoArraysTheyTakeTheirLengthWhenRead)
{
    CaptureBench capture(554, 8);
    capture.Play(8);
    EXPECT_EQ(capture.Grab(3), Ramp(3000.0f, 8));
    // The audio thread, in its block, is answered the array itself.
    const auto audioRead = [&]
    {
        platform::AudioThreadScope audioThread;
        AudioEngineGuard block;
        return capture.capture->R2L_GetFloatArray(1, 3);
    };
    const float* storage = audioRead()->data();
    const struct
    {
        std::vector<int32_t> counts;
        std::vector<float> answer;
    } steps[] = {
        {{4, 2}, {3000.0f, 3001.0f}},
        {{6}, {3000.0f, 3001.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {{8, 1, 8}, {3000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& step : steps)
    {
        {
            platform::AudioThreadScope audioThread;
            AudioEngineGuard block;
            for (int32_t count : step.counts)
                capture.SetCount(count);
        }
        EXPECT_EQ(*capture.capture->R2L_GetFloatArray(1, 3), step.answer);
        const CInst::FloatArray* array = audioRead();
        EXPECT_EQ(*array, step.answer);
        EXPECT_EQ(array->data(), storage);
    }
    // A grab makes whole arrays again.
    capture.Play(8);
    EXPECT_EQ(capture.Grab(3), Ramp(3008.0f, 8));
    EXPECT_EQ(*audioRead(), Ramp(3008.0f, 8));
}

} // namespace

// A new sample count and a grab replace the arrays under the audio mutex: a paint, which never
// waits for it, answers its earlier copy while it is busy.
TEST(InstStreamToFloatArray, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    CaptureBench capture(554, 8);
    CInstStreamToFloatArray* component = capture.capture;
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        *component->GetSynth(),
        {[component] { return ArrayText(component->R2L_GetFloatArray(component->NewPassId(), 3)); },
         [&capture] { capture.SetCount(4); }});
    capture.Play(4);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        *component->GetSynth(),
        {[component] { return ArrayText(component->R2L_GetFloatArray(component->NewPassId(), 3)); },
         [&capture] { capture.Grab(3); }});
}
