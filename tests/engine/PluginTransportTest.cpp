/*
 * Checks what a plug-in instance learns from its host and from its schematic's header, and where
 * that knowledge ends up. A test sets the fields of m_host or of the spec, makes an instance, runs
 * a block where time information is needed, and then reads the process-wide stores. Those stores
 * outlive an instance, so the fixture resets them on both sides of each test. The last test stands
 * apart and asks the base graph seam directly for a latency.
 */
#include "PluginFixture.h"

#include "engine/CodeBuffer.h"
#include "engine/HostInfo.h"
#include "engine/InstVSTDelayCompensation.h"
#include "engine/Paths.h"
#include "engine/PlaybackInfo.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

#include "../graph/GraphFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace platform::vst;
using namespace plugin_test;

namespace
{

// A plug-in instance in the test process whose host answers the time information the test
// sets; what the plug-in learns lands in the process-wide host and playback stores.
class PluginTransport : public PluginFixture
{
protected:
    void SetUp() override
    {
        // The stores are cleared first, so what a test finds in them was put there after this
        // point.
        ResetHostInfo();
        ResetPlaybackInfo();
        ResetCodeBufferSize();
        PluginFixture::SetUp();
    }

    void TearDown() override
    {
        // The instance goes before the stores are reset, so nothing it writes while closing is
        // left for the next test.
        PluginFixture::TearDown();
        ResetHostInfo();
        ResetPlaybackInfo();
        ResetCodeBufferSize();
        ResetPreferences();
    }

    // Runs one block of eight samples in place: the same two buffers serve as input and output.
    void Process(AEffect* effect)
    {
        float left[8] = {}, right[8] = {};
        float* buffers[] = {left, right};
        effect->processReplacing(effect, buffers, buffers, 8);
    }
};

SchematicSpec MonoInStereoOutEffect()
{
    SchematicSpec spec;
    spec.inputs = {{kTypeMono, "In L"}};
    spec.outputs = {{kTypeMono, "Out L"}, {kTypeMono, "Out R"}};
    return spec;
}

// Entry i of both lists comes from the same call, so a kind can be matched with its pass id.
class KindRecorder : public IPlaybackInfoListener
{
public:
    using IPlaybackInfoListener::IPlaybackInfoListener;
    void OnPlaybackInfo(int32_t kind, int32_t passId) override
    {
        kinds.push_back(kind);
        passIds.push_back(passId);
    }
    std::vector<int32_t> kinds;
    std::vector<int32_t> passIds;
};

TEST_F(PluginTransport, TheHostsNamesReachTheHostInformation)
{
    // Set before Make, since the test runs no block: the name has to arrive while the instance is
    // being made.
    m_host.product = "Some Host";
    ASSERT_NE(Make(MonoInStereoOutEffect()), nullptr);
    EXPECT_TRUE(IsHostInfoKnown());
    EXPECT_EQ(GetHostVendor(), "Test Vendor");
    EXPECT_EQ(GetHostProduct(), "Some Host");
}

TEST_F(PluginTransport, TimeInformationReachesThePlaybackValuesAndTheirListeners)
{
    AEffect* effect = Make(MonoInStereoOutEffect());
    ASSERT_NE(effect, nullptr);
    Resume(effect);
    CSynth* synth = static_cast<CVst2Plugin*>(effect->object)->GetSynth();
    // The recorder lives on the stack, so it must be taken off the listener lists before the test
    // returns.
    KindRecorder recorder(synth);
    for (int32_t kind = 0; kind < kPlaybackInfoKindCount; ++kind)
        AddPlaybackInfoListener(kind, &recorder);
    m_host.timeInfo.sampleRate = 44100.0;
    m_host.timeInfo.tempo = 96.0;
    m_host.timeInfo.ppqPos = 13.5;
    m_host.timeInfo.barStartPos = 12.0;
    m_host.timeInfo.timeSigNumerator = 3;
    m_host.timeInfo.timeSigDenominator = 4;
    m_host.timeInfo.flags = kVstTransportChanged | kVstTransportPlaying | kVstTempoValid |
                            kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid;
    // The offline flag comes from this level, not from the time information.
    m_host.processLevel = kVstProcessLevelOffline;
    Process(effect);

    EXPECT_EQ(GetPlaybackValue(kPlaybackTempo), 96.0);
    EXPECT_EQ(GetPlaybackValue(kPlaybackPosition), 13.5);
    EXPECT_EQ(GetPlaybackValue(kPlaybackBarStart), 12.0);
    EXPECT_EQ(GetPlaybackValue(kPlaybackNumerator), 3.0);
    EXPECT_EQ(GetPlaybackValue(kPlaybackDenominator), 4.0);
    EXPECT_TRUE(GetPlaybackFlag(kPlaybackOffline));
    EXPECT_TRUE(GetPlaybackFlag(kPlaybackPlaying));
    // Every kind but the denominator (4 already) changed: one notification, one pass id.
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{0, 1, 2, 3, 5, 6}));
    // Stops the test here if nothing arrived, because front() on an empty list is undefined.
    ASSERT_FALSE(recorder.passIds.empty());
    for (int32_t passId : recorder.passIds)
        EXPECT_EQ(passId, recorder.passIds.front());

    // Nothing new: nobody is told.
    recorder.kinds.clear();
    // The playing bit is missing, but so is kVstTransportChanged, so its absence is not taken as a
    // stop and the flag stays true. Tempo and position are valid but hold the same values as
    // before.
    m_host.timeInfo.flags = kVstTempoValid | kVstPpqPosValid;
    Process(effect);
    EXPECT_TRUE(recorder.kinds.empty());
    EXPECT_TRUE(GetPlaybackFlag(kPlaybackPlaying));
    for (int32_t kind = 0; kind < kPlaybackInfoKindCount; ++kind)
        RemovePlaybackInfoListener(kind, &recorder);
}

TEST_F(PluginTransport, TheCodeBufferSizeComesFromTheHeader)
{
    SchematicSpec spec = MonoInStereoOutEffect();
    // Differs from the preference of 500000, so a match can only come from the header.
    spec.header.m_codeBufferSize = 777000;
    ASSERT_NE(Make(spec), nullptr);
    EXPECT_EQ(GetCodeBufferSize(), 777000);
}

TEST_F(PluginTransport, ANegativeHeaderSizeLeavesThePreference)
{
    SchematicSpec spec = MonoInStereoOutEffect();
    spec.header.m_codeBufferSize = -1;
    ASSERT_NE(Make(spec), nullptr);
    EXPECT_EQ(GetCodeBufferSize(), 500000);
}

TEST(PluginGraphSeamDelay, TheDelayComponentGivesTheInitialLatency)
{
    platform::ResetProcessState();
    TestSchematic schematic;
    auto* delay = new CInstVSTDelayCompensation(schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(delay);
    RecordingInst* source = schematic.Add(0, 1, kCtInt);
    schematic.Link(source, 0, delay, 0);
    source->intValue = 512;
    // The base class is used here because TestPluginSeam overrides this question with the fakes'
    // latency. The 512 reaches the delay component through its linked input.
    ComponentGraphPluginSeam base;
    EXPECT_EQ(base.GetDelayCompensationLatency(delay), 512);
    EXPECT_EQ(base.GetDelayCompensationLatency(source), 0);
    EXPECT_EQ(base.GetDelayCompensationLatency(nullptr), 0);
}

} // namespace
