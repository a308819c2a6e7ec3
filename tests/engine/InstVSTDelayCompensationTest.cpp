/*
 * Checks a component that takes a delay from its Int input and reports it to the plug-in as
 * latency. A trigger on the input reads the value, fixes it and, in run modes 1 to 3, hands it to
 * the engine's plug-in. GetDelay reads the input live until then, returns the fixed value
 * afterwards, and reports nothing itself.
 */
#include "../graph/GraphFixture.h"

#include "engine/InstVSTDelayCompensation.h"
#include "engine/VstPlugin.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Keeps every latency in the order given, so a test can tell no report from one and one from two.
class LatencyRecorder : public IVstPlugin
{
public:
    void SendMidiToHost(const CMidiMessage&) override {}
    void SetLatency(int32_t samples) override { latencies.push_back(samples); }
    void EditParameter(int32_t, bool) override {}
    void SetParameterAutomated(int32_t, float) override {}

    std::vector<int32_t> latencies;
};

struct DelaySchematic
{
    DelaySchematic()
    {
        platform::ResetProcessState();
        delay = new CInstVSTDelayCompensation(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(delay);
        source = schematic.Add(0, 1, kCtInt);
        schematic.Link(source, 0, delay, 0);
        schematic.synth.m_plugin = &plugin;
    }
    ~DelaySchematic()
    {
        // The engine points at a member of this struct. The pointer is dropped before the
        // schematic is torn down, so nothing is reported during that.
        schematic.synth.m_plugin = nullptr;
        platform::ResetProcessState();
    }

    // Declared before the schematic, so it is destroyed after the engine that points at it.
    LatencyRecorder plugin;
    TestSchematic schematic;
    CInstVSTDelayCompensation* delay = nullptr;
    RecordingInst* source = nullptr;
};

TEST(InstVSTDelayCompensation, HasOneIntInput)
{
    DelaySchematic s;
    ASSERT_EQ(s.delay->m_inputs.size(), 1u);
    EXPECT_EQ(s.delay->m_inputs[0]->GetType(), kCtInt);
    EXPECT_TRUE(s.delay->m_outputs.empty());
    EXPECT_EQ(s.delay->GetName(), "");
}

TEST(InstVSTDelayCompensation, DelayFollowsTheInputUntilATriggerSetsIt)
{
    DelaySchematic s;
    s.source->intValue = 64;
    EXPECT_EQ(s.delay->GetDelay(), 64);
    s.source->intValue = 128;
    EXPECT_EQ(s.delay->GetDelay(), 128);
    // The trigger fixes the 128 that the input gives at this moment; the later 256 no longer gets
    // through.
    s.source->m_outputs[0]->L2R_TriggerId(s.delay->NewPassId());
    EXPECT_TRUE(s.delay->m_delaySet);
    s.source->intValue = 256;
    EXPECT_EQ(s.delay->GetDelay(), 128);
}

TEST(InstVSTDelayCompensation, UnlinkedInputGivesNoDelay)
{
    platform::ResetProcessState();
    TestSchematic schematic;
    auto* delay = new CInstVSTDelayCompensation(schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(delay);
    EXPECT_EQ(delay->GetDelay(), 0);
}

TEST(InstVSTDelayCompensation, ReportsTheDelayToThePluginInRunModesOneToThree)
{
    struct Case
    {
        int runMode;
        bool reported;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.runMode);
        DelaySchematic s;
        // Comes after the schematic, whose constructor resets the process state.
        SetRunMode(test.runMode);
        // Every mode gets its own value, 300 to 303, so a latency from another case would not
        // match.
        s.source->intValue = 300 + test.runMode;
        s.source->m_outputs[0]->L2R_TriggerId(s.delay->NewPassId());
        EXPECT_EQ(s.delay->GetDelay(), 300 + test.runMode);
        if (test.reported)
            EXPECT_EQ(s.plugin.latencies, std::vector<int32_t>{300 + test.runMode});
        else
            EXPECT_TRUE(s.plugin.latencies.empty());
    }
}

TEST(InstVSTDelayCompensation, AskingForTheDelayReportsNothing)
{
    DelaySchematic s;
    // A mode in which a trigger would report, so the empty list shows that GetDelay does not.
    SetRunMode(2);
    s.source->intValue = 12;
    EXPECT_EQ(s.delay->GetDelay(), 12);
    EXPECT_TRUE(s.plugin.latencies.empty());
}

} // namespace
