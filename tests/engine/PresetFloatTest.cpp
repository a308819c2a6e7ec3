/*
 * Drives the float and boolean preset components through a small wired schematic and checks what
 * they store, play live and report. A template fixture links recording components to a preset's
 * inputs and outputs; a test then changes the value through the host call, the value input, the
 * track or a program message, and counts the triggers and reports that follow. The live value and
 * the list of stored values per program are separate state, and many cases turn on when the two
 * may differ. Further tests feed hand-built bytes through load, save, chunk and text conversion.
 * Tests share no fixture, so counts start from zero.
 */
#include "../graph/GraphFixture.h"
#include "ComponentBytes.h"

#include "engine/InstPresetFloat.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Stands in for the preset manager: records what presets report upstream.
class ManagerInst : public RecordingInst
{
public:
    // No inputs and one output of preset type, which the fixture links to the preset's input 0 so
    // that reports have somewhere to go.
    ManagerInst(CInstCustom* parent) : RecordingInst(parent, 0, 1, kCtPreset) {}
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int) override
    {
        automation.push_back({parameterIndex, value});
    }
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording, int) override
    {
        // The flag is widened to float so that both lists can share one record type; a recording
        // state of 1 is read back as 1.0f.
        recordings.push_back({parameterIndex, static_cast<float>(recording)});
    }
    // One upstream report: the parameter index the preset gave and the value or recording flag
    // that came with it. The third call argument is not kept.
    struct Report
    {
        int32_t index;
        float value;
    };
    std::vector<Report> automation;
    std::vector<Report> recordings;
};

// Works for the float and the boolean preset alike, because the value types are asked from the
// preset itself. The schematic is the first member, so it exists before the constructor body adds
// components to it. The pointers only give tests access to those components; nothing here deletes
// them.
template <typename Preset> struct PresetSchematic
{
    PresetSchematic()
    {
        // Process state is shared by all tests, and some of them read or raise its host-event
        // flag, so it is reset before the preset is built.
        platform::ResetProcessState();
        preset = new Preset(schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(preset);
        manager = new ManagerInst(schematic.root);
        schematic.root->m_content->AddComponent(manager);
        schematic.Link(manager, 0, preset, 0);
        // Input 1 carries the value. Taking its type from the preset gives a float source for one
        // preset and a boolean source for the other.
        source = schematic.Add(0, 1, preset->m_inputs[1]->GetType());
        schematic.Link(source, 0, preset, 1);
        valueOut = schematic.Add(1, 0, preset->m_outputs[0]->GetType());
        schematic.Link(preset, 0, valueOut, 0);
        // Outputs 1 and 2 are plain triggers around a change: the first fires before it, the
        // second after it. Output 0 carries the value.
        before = schematic.Add(1, 0, kCtTrigger);
        schematic.Link(preset, 1, before, 0);
        after = schematic.Add(1, 0, kCtTrigger);
        schematic.Link(preset, 2, after, 0);
    }
    // Changes the value input as an upstream component would.
    void InputChanges() { source->m_outputs[0]->L2R_TriggerId(preset->NewPassId()); }

    TestSchematic schematic;
    Preset* preset = nullptr;
    ManagerInst* manager = nullptr;
    RecordingInst* source = nullptr;
    RecordingInst* valueOut = nullptr;
    RecordingInst* before = nullptr;
    RecordingInst* after = nullptr;
};

TEST(PresetBaseTest, ParameterNameFallsBackToParamWithIndex)
{
    // Nothing is linked to the name input here, so the fallback text is used. The index is
    // appended as it stands, not counted from one, and is left out while the preset has no
    // parameter index.
    PresetSchematic<CInstPresetFloat> s;
    EXPECT_EQ(s.preset->GetParamName(), "Param");
    s.preset->m_firstParamIndex = 3;
    EXPECT_EQ(s.preset->GetParamName(), "Param3");
    EXPECT_EQ(s.preset->GetHostParamName(3), "Param3");
}

TEST(PresetBaseTest, ParameterAndElementIndices)
{
    PresetSchematic<CInstPresetFloat> s;
    // A new preset has no parameter index yet, so both lookups answer -1 whatever they are asked.
    EXPECT_EQ(s.preset->GetParamIndex(0), -1);
    EXPECT_EQ(s.preset->GetElementIndex(5), -1);
    s.preset->m_firstParamIndex = 10;
    struct Case
    {
        int32_t in;
        int32_t param;
        int32_t element;
    };
    // A preset of this kind has a single value, so the element asked for makes no difference:
    // elements 0, -1 and 5 all give parameter 10. The third column is not used in this loop.
    for (const Case& c : {Case{0, 10, -1}, Case{-1, 10, -1}, Case{5, 10, -1}})
        EXPECT_EQ(s.preset->GetParamIndex(c.in), c.param) << c.in;
    // The reverse lookup has a lower bound but no upper one: with 10 as first index, 10 and 12
    // both give element 0, while 9 gives -1. Here the middle column is unused.
    for (const Case& c : {Case{10, 0, 0}, Case{12, 0, 0}, Case{9, 0, -1}})
        EXPECT_EQ(s.preset->GetElementIndex(c.in), c.element) << c.in;
}

TEST(PresetBaseTest, CollectedOnlyWhenInPrograms)
{
    PresetSchematic<CInstPresetFloat> s;
    std::vector<CInst*> presets;
    // With nothing linked to input 6 the preset counts as part of the programs and is collected.
    s.preset->L2R_GetPresetInsts(presets, 0);
    EXPECT_EQ(presets.size(), 1u);
    RecordingInst* flag = s.schematic.Add(0, 1, kCtBoolean);
    flag->boolValue = false;
    s.schematic.Link(flag, 0, s.preset, 6);
    // Emptied so that the entry from the first call cannot pass for a result of the second.
    presets.clear();
    s.preset->L2R_GetPresetInsts(presets, 0);
    EXPECT_TRUE(presets.empty());
    // A preset kept out of the programs still takes the new program count, but the switch to
    // program 2 leaves its current program at 0.
    s.preset->L2R_SetNProgs(3, 0, false);
    s.preset->L2R_SetCurrentProg(2, 0, false);
    EXPECT_EQ(s.preset->GetProgramCount(), 3);
    EXPECT_EQ(s.preset->m_currentProgram, 0);
}

TEST(PresetFloatTest, HostValueEqualToLiveValueIsIgnored)
{
    PresetSchematic<CInstPresetFloat> s;
    // The live value starts at 0, so 0.25 is a change and fires each output once. The same value
    // again must fire nothing.
    s.preset->SetFromHost(0, 0.25f);
    EXPECT_EQ(s.valueOut->triggers.size(), 1u);
    EXPECT_EQ(s.before->triggers.size(), 1u);
    EXPECT_EQ(s.after->triggers.size(), 1u);
    s.preset->SetFromHost(0, 0.25f);
    EXPECT_EQ(s.valueOut->triggers.size(), 1u);
    EXPECT_FLOAT_EQ(s.preset->m_values[0], 0.25f);
    EXPECT_TRUE(s.manager->automation.empty()) << "host values are not reported back";
    // Both flags are up only while a host value is being delivered. If either stayed up, later
    // changes would be handled as if the delivery were still running.
    EXPECT_FALSE(s.preset->m_busy);
    EXPECT_FALSE(platform::GetProcessState().hostEvent.load());
}

TEST(PresetFloatTest, HostNaNIsTakenEveryTime)
{
    PresetSchematic<CInstPresetFloat> s;
    // NaN never compares equal to itself, so the check that drops unchanged host values cannot
    // match. Two deliveries therefore give two triggers.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.preset->SetFromHost(0, nan);
    s.preset->SetFromHost(0, nan);
    EXPECT_EQ(s.valueOut->triggers.size(), 2u);
    EXPECT_TRUE(std::isnan(s.preset->m_value));
}

TEST(PresetBoolTest, HostValueAboveZeroIsTrue)
{
    struct Case
    {
        float host;
        bool value;
        size_t triggers;
    };
    // The limit is strictly above zero, so 0.5 is already true and 0 is false. The preset starts
    // at false, which is why 0 and -1 change nothing and fire no trigger.
    for (const Case& c :
         {Case{0.5f, true, 1}, Case{0.0f, false, 0}, Case{-1.0f, false, 0}, Case{1.0f, true, 1}})
    {
        // Built anew for each row; otherwise a true left by one row would make the next 0 a change
        // and the trigger counts would add up.
        PresetSchematic<CInstPresetBool> s;
        s.preset->SetFromHost(0, c.host);
        EXPECT_EQ(s.preset->m_value, c.value) << c.host;
        EXPECT_EQ(s.valueOut->triggers.size(), c.triggers) << c.host;
        // The host gets back 1 or 0, not the number it sent: 0.5 comes back as 1.
        EXPECT_FLOAT_EQ(s.preset->GetHostValue(0), c.value ? 1.0f : 0.0f);
    }
}

TEST(PresetFloatTest, TouchBlocksHostAndPlaybackButNotInput)
{
    PresetSchematic<CInstPresetFloat> s;
    RecordingInst* touch = s.schematic.Add(0, 1, kCtBoolean);
    touch->boolValue = true;
    // Input 8 is the touch input. While it is true, the user is taken to be holding the control.
    s.schematic.Link(touch, 0, s.preset, 8);
    s.preset->m_firstParamIndex = 4;
    // The preset reads touch when triggered and passes the change to its manager as a recording
    // report under its own parameter index, here 4 with value 1.
    touch->m_outputs[0]->L2R_TriggerId(s.preset->NewPassId());
    EXPECT_TRUE(s.preset->m_touch);
    ASSERT_EQ(s.manager->recordings.size(), 1u);
    EXPECT_EQ(s.manager->recordings[0].index, 4);
    EXPECT_EQ(s.manager->recordings[0].value, 1.0f);

    // Both values differ from the live 0, so it is touch that refuses them and not the check for
    // equal values.
    s.preset->SetFromHost(4, 0.5f);
    EXPECT_FALSE(s.preset->SetAutomatedValue(0.75f));
    EXPECT_EQ(s.preset->m_value, 0.0f);

    // The value input is how the held control itself delivers its changes, so touch must not block
    // it.
    s.source->floatValue = 0.6f;
    s.InputChanges();
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.6f);
}

TEST(PresetFloatTest, InputValueIsStoredAndReportedOnce)
{
    PresetSchematic<CInstPresetFloat> s;
    s.preset->m_firstParamIndex = 2;
    s.source->floatValue = 0.4f;
    // Unlike a host value, an input change is reported to the manager. It also reaches the live
    // value and the slot of program 0, and fires each output once.
    s.InputChanges();
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.4f);
    EXPECT_FLOAT_EQ(s.preset->m_values[0], 0.4f);
    EXPECT_EQ(s.before->triggers.size(), 1u);
    EXPECT_EQ(s.valueOut->triggers.size(), 1u);
    EXPECT_EQ(s.after->triggers.size(), 1u);
    ASSERT_EQ(s.manager->automation.size(), 1u);
    EXPECT_EQ(s.manager->automation[0].index, 2);
    EXPECT_FLOAT_EQ(s.manager->automation[0].value, 0.4f);
}

TEST(PresetFloatTest, HostEchoDuringReportIsRefused)
{
    PresetSchematic<CInstPresetFloat> s;
    // The manager's report makes the host set the parameter again while the preset is busy.
    struct EchoManager : ManagerInst
    {
        using ManagerInst::ManagerInst;
        void R2L_PresetFloatAutomation(int32_t index, float value, int i) override
        {
            // Records first, so the count is right even though the next call re-enters the preset.
            ManagerInst::R2L_PresetFloatAutomation(index, value, i);
            // Adding 1 makes the echo differ from the live value: 0.3 comes back as 1.3. An equal
            // value would be dropped as unchanged, and the test would then not show that the busy
            // preset refuses it.
            preset->SetFromHost(index, value + 1.0f);
        }
        CInstPresetFloat* preset = nullptr;
    };
    auto* echo = new EchoManager(s.schematic.root);
    s.schematic.root->m_content->AddComponent(echo);
    // Must be set before the first input change, because the report dereferences it.
    echo->preset = s.preset;
    // Input 0 is still linked to the fixture's own manager. That link is dropped so that reports
    // go to the echoing one.
    s.preset->m_inputs[0]->DetachLinks();
    s.schematic.Link(echo, 0, s.preset, 0);
    s.source->floatValue = 0.3f;
    s.InputChanges();
    EXPECT_EQ(echo->automation.size(), 1u);
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.3f);
}

TEST(PresetFloatTest, LockKeepsStoredValueAndSwitchDiscardsChange)
{
    PresetSchematic<CInstPresetFloat> s;
    s.preset->L2R_SetNProgs(2, 0, false);
    // A locked preset still follows host and input live, but no longer writes the value to its
    // program slot.
    s.preset->L2R_SetLock(true, 0);
    s.preset->SetFromHost(0, 0.9f);
    s.source->floatValue = 0.8f;
    s.InputChanges();
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.8f);
    EXPECT_FLOAT_EQ(s.preset->m_values[0], 0.0f);
    // Going to program 1 and back loads program 0 from its slot, which still holds 0, so the live
    // 0.8 is lost.
    s.preset->L2R_SetCurrentProg(1, 0, false);
    s.preset->L2R_SetCurrentProg(0, 0, false);
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.0f);
}

TEST(PresetFloatTest, ProgramMessages)
{
    PresetSchematic<CInstPresetFloat> s;
    RecordingInst* fallback = s.schematic.Add(0, 1, kCtFloat);
    fallback->floatValue = 0.5f;
    // Input 7 supplies the default. It is linked before the programs grow because new slots are
    // filled from it: 0.1 stays, and the two added slots get 0.5.
    s.schematic.Link(fallback, 0, s.preset, 7);
    s.preset->SetFromHost(0, 0.1f);
    s.preset->L2R_SetNProgs(3, 0, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{0.1f, 0.5f, 0.5f}));
    // A count of zero with the flag set still leaves one program, and its former 0.1 is replaced
    // by the default.
    s.preset->L2R_SetNProgs(0, 0, true);
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{0.5f}));
    s.preset->L2R_SetNProgs(2, 0, false);
    const size_t triggers = s.valueOut->triggers.size();
    // Neither call fires the value output: program 5 lies outside the two that exist, and program
    // 0 is already current.
    s.preset->L2R_SetCurrentProg(5, 0, true);
    s.preset->L2R_SetCurrentProg(0, 0, false);
    EXPECT_EQ(s.valueOut->triggers.size(), triggers);
    // With the last argument true, even the program that is already current fires the value output
    // once more.
    s.preset->L2R_SetCurrentProg(0, 0, true);
    EXPECT_EQ(s.valueOut->triggers.size(), triggers + 1);
    // Suppression holds back only the trigger. The switch itself takes place, as the current
    // program shows afterwards.
    s.schematic.synth.m_suppressPresetTriggers = 1;
    s.preset->L2R_SetCurrentProg(1, 0, false);
    EXPECT_EQ(s.valueOut->triggers.size(), triggers + 1);
    s.schematic.synth.m_suppressPresetTriggers = 0;
    EXPECT_EQ(s.preset->m_currentProgram, 1);
    s.preset->SetFromHost(0, 0.7f);
    // Clearing puts the default in both places, the live value and the slot of program 1, so 0.7
    // is gone from each.
    s.preset->L2R_ClearCurrentProg(0, false);
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.5f);
    EXPECT_FLOAT_EQ(s.preset->m_values[1], 0.5f);
    // The two triggers counted come from the host values 0.1 and 0.7.
    EXPECT_EQ(s.before->triggers.size(), 2u) << "program switches fire no before-change output";
}

TEST(PresetFloatTest, HostValueBeyondStoredProgramsIsNotStored)
{
    PresetSchematic<CInstPresetFloat> s;
    // Set directly to a program without a slot; the list holds just one value.
    s.preset->m_currentProgram = 4;
    s.preset->SetFromHost(0, 0.3f);
    // The host value is played live, but the list is not grown to make room for it. Resetting in
    // this state throws an int, so a direct caller needs a current program that has a slot.
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.3f);
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{0.0f}));
    EXPECT_THROW(s.preset->ResetToDefault(true), int);
}

TEST(PresetFloatTest, ResetOfAProgramBeyondTheStoredOnesChangesNothing)
{
    PresetSchematic<CInstPresetFloat> s;
    s.preset->L2R_SetNProgs(3, 0, false);
    s.preset->L2R_SetCurrentProg(2, 0, false);
    s.preset->SetFromHost(0, 0.3f);
    // The manager's re-apply shrinks the programs and leaves the current one out of range.
    s.preset->L2R_SetNProgs(2, 0, false);
    const size_t triggers = s.valueOut->triggers.size();
    // The message route does not let an exception out in this state, unlike the direct reset in
    // the test above. Live value, slots and trigger count all stay as they were, even with the
    // flag set.
    EXPECT_NO_THROW(s.preset->L2R_ClearCurrentProg(0, true));
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.3f);
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(s.valueOut->triggers.size(), triggers);
}

TEST(PresetFloatTest, LoadsEveryFormatVersion)
{
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        float value;
        float order;
        bool locked;
        // Expected to be true where the stream holds no touch byte, so that touch has to be read
        // from the input later.
        bool reread;
    };
    // The order expected where the stream carries none.
    const float max = std::numeric_limits<float>::max();
    // The layout grows with the version. At 20 there are only stored values, and the first, 0.2,
    // becomes the live value. At 60 a lock byte follows. At 90 the live value 0.6 and an integer
    // order 7 are added, at 101 a touch byte, and by 150 the order is a float, 2.5.
    const Case cases[] = {
        {20, StreamBytes().I32(2).F32(0.2f).F32(0.4f).data, 0.2f, max, false, true},
        {60, StreamBytes().I32(2).F32(0.2f).F32(0.4f).U8(1).data, 0.2f, max, true, true},
        {90, StreamBytes().I32(1).F32(0.2f).U8(0).F32(0.6f).I32(7).data, 0.6f, 7.0f, false, true},
        {101, StreamBytes().I32(1).F32(0.2f).U8(0).F32(0.6f).I32(7).U8(1).data, 0.6f, 7.0f, false,
         false},
        {150, StreamBytes().I32(1).F32(0.2f).U8(0).F32(0.6f).F32(2.5f).U8(0).data, 0.6f, 2.5f,
         false, false},
        // From 162 the automation track follows: its four flags (one word here), from 164 its
        // height, its clips.
        {163, StreamBytes().I32(1).F32(0.2f).U8(0).F32(0.6f).F32(2.5f).U8(0).I32(0).I32(0).data,
         0.6f, 2.5f, false, false},
        {170,
         StreamBytes()
             .I32(1)
             .F32(0.2f)
             .U8(0)
             .F32(0.6f)
             .F32(2.5f)
             .U8(0)
             .I32(-1)
             .I32(0)
             .F32(1.0f)
             .I32(0)
             .data,
         0.6f, 2.5f, false, false},
    };
    for (const Case& c : cases)
    {
        PresetSchematic<CInstPresetFloat> s;
        LoadBytes(*s.preset, c.bytes, c.version);
        EXPECT_FLOAT_EQ(s.preset->m_value, c.value) << c.version;
        EXPECT_EQ(s.preset->m_order, c.order) << c.version;
        EXPECT_EQ(s.preset->m_locked, c.locked) << c.version;
        EXPECT_EQ(s.preset->m_rereadTouch, c.reread) << c.version;
    }
}

TEST(PresetFloatTest, BooleanPresetReadsTheSameFieldsAtEveryVersion)
{
    // Stored values, lock, live value, order (a float, also before version 147), touch, then
    // the automation track: its flags and its clips.
    const std::vector<uint8_t> bytes =
        StreamBytes().I32(2).U8(0).U8(1).U8(1).U8(1).F32(2.5f).U8(1).I32(0).I32(0).data;
    // The float preset would read these versions differently, for instance without a live value at
    // 20. The boolean one must decode the same bytes alike each time: slots false and true,
    // locked, live true, order 2.5, touched.
    for (int version : {20, 90, 150})
    {
        PresetSchematic<CInstPresetBool> s;
        LoadBytes(*s.preset, bytes, version);
        EXPECT_EQ(s.preset->m_values, (std::vector<bool>{false, true})) << version;
        EXPECT_TRUE(s.preset->m_locked) << version;
        EXPECT_TRUE(s.preset->m_value) << version;
        EXPECT_EQ(s.preset->m_order, 2.5f) << version;
        EXPECT_TRUE(s.preset->m_touch) << version;
        // Touch came from the stream, so the input need not be asked again, even at version 20.
        EXPECT_FALSE(s.preset->m_rereadTouch) << version;
    }
}

TEST(PresetFloatTest, OldStreamTakesTouchFromInputAfterLoad)
{
    PresetSchematic<CInstPresetFloat> s;
    RecordingInst* touch = s.schematic.Add(0, 1, kCtBoolean);
    touch->boolValue = true;
    s.schematic.Link(touch, 0, s.preset, 8);
    // At version 95 the stream ends after the order and has no touch byte, so touch stays false
    // after loading although the linked input is true.
    LoadBytes(*s.preset, StreamBytes().I32(1).F32(0.2f).U8(0).F32(0.6f).I32(7).data, 95);
    EXPECT_FALSE(s.preset->m_touch);
    // The first update after loading reads the touch input and so makes up for the field the
    // stream lacked.
    s.preset->UpdateOutputs();
    EXPECT_TRUE(s.preset->m_touch);
}

TEST(PresetFloatTest, SavesBackByteForByte)
{
    // The automation track: muted, height 1.5, no clips.
    const std::vector<uint8_t> floatBytes = StreamBytes()
                                                .I32(3)
                                                .F32(0.1f)
                                                .F32(0.2f)
                                                .F32(0.3f)
                                                .U8(1)
                                                .F32(0.2f)
                                                .F32(4.0f)
                                                .U8(1)
                                                .I32(-1)
                                                .I32(0x100)
                                                .F32(1.5f)
                                                .I32(0)
                                                .data;
    PresetSchematic<CInstPresetFloat> f;
    // Version 170 is loaded because its layout is the one saving writes. A field handled in one
    // direction only would shift or drop bytes and show up in the comparison.
    LoadBytes(*f.preset, floatBytes, 170);
    EXPECT_EQ(SaveBytes(*f.preset), floatBytes);

    const std::vector<uint8_t> boolBytes = StreamBytes()
                                               .I32(2)
                                               .U8(1)
                                               .U8(0)
                                               .U8(0)
                                               .U8(1)
                                               .F32(-2.0f)
                                               .U8(0)
                                               .I32(-1)
                                               .I32(0)
                                               .F32(1.0f)
                                               .I32(0)
                                               .data;
    PresetSchematic<CInstPresetBool> b;
    LoadBytes(*b.preset, boolBytes, 170);
    // Checked apart from the bytes, as values that were misread but written back the same way
    // would pass the round trip.
    EXPECT_EQ(b.preset->m_values, (std::vector<bool>{true, false}));
    EXPECT_EQ(SaveBytes(*b.preset), boolBytes);
}

TEST(PresetFloatTest, StoredCountIsBoundedByStream)
{
    PresetSchematic<CInstPresetFloat> s;
    // The count claims a million values, but a single float follows. Loading must end in an
    // archive exception and not go on with values the stream does not have.
    EXPECT_THROW(LoadBytes(*s.preset, StreamBytes().I32(1000000).F32(0.5f).data, 170),
                 platform::ArchiveException);
}

TEST(PresetFloatTest, EmptyStoredValuesGiveOneProgram)
{
    PresetSchematic<CInstPresetFloat> s;
    const std::vector<uint8_t> bytes =
        StreamBytes().I32(0).U8(0).F32(0.6f).F32(1.0f).U8(0).I32(-1).I32(0).F32(1.0f).I32(0).data;
    LoadBytes(*s.preset, bytes, 170);
    // There is at least one slot even if the stream stores none, and it takes the live value 0.6.
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{0.6f}));
}

TEST(PresetFloatTest, ChunkValues)
{
    PresetSchematic<CInstPresetFloat> s;
    s.preset->L2R_SetNProgs(2, 0, false);
    // Slots and live value are set directly and all differ, so the bytes show which of them was
    // written.
    s.preset->m_values = {0.1f, 0.2f};
    s.preset->m_value = 0.9f;

    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    // The second argument selects the live value alone, written without a count. The third puts
    // the live value in the slot of the current program: with program 0 current, {0.1, 0.2} is
    // written as 0.9, 0.2.
    s.preset->SaveValues(out, false, true);
    s.preset->SaveValues(out, false, false);
    s.preset->SaveValues(out, true, false);
    EXPECT_EQ(file.GetBytes(),
              StreamBytes().I32(2).F32(0.9f).F32(0.2f).I32(2).F32(0.1f).F32(0.2f).F32(0.9f).data);

    // Fewer stored values than programs: the rest take the default; more: the surplus is skipped.
    RecordingInst* fallback = s.schematic.Add(0, 1, kCtFloat);
    fallback->floatValue = 0.5f;
    s.schematic.Link(fallback, 0, s.preset, 7);
    s.preset->L2R_SetNProgs(3, 0, false);
    // Two blocks one after the other: one value for three programs, then four values for three
    // programs.
    platform::MemFile in(StreamBytes().I32(1).F32(0.7f).I32(4).F32(1).F32(2).F32(3).F32(4).data);
    platform::Archive archive(in, platform::Archive::kLoad);
    s.preset->LoadValues(archive, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{0.7f, 0.5f, 0.5f}));
    // The fourth value has no program but must still be consumed, or whatever reads the archive
    // next would start in the middle of this block.
    s.preset->LoadValues(archive, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(archive.Remaining(), 0u) << "the surplus value is read past";
    EXPECT_FLOAT_EQ(s.preset->m_value, 0.9f) << "chunks fill stored values only";
}

TEST(PresetFloatTest, TableCells)
{
    PresetSchematic<CInstPresetFloat> s;
    s.preset->L2R_SetNProgs(2, 0, false);
    s.preset->m_values = {0.1f, 0.25f};
    s.preset->m_value = 0.5f;
    std::string text;
    // One cell per program with six decimals, separated by tabs and with no tab at the end. With
    // the flag set, a single cell holds the live value.
    s.preset->ValuesToText(text, false);
    EXPECT_EQ(text, "0.100000\t0.250000");
    text.clear();
    s.preset->ValuesToText(text, true);
    EXPECT_EQ(text, "0.500000");

    std::string_view in = "0.3\t\r\nnext";
    // The view is moved forward past what was read. Two programs mean two cells: the first is 0.3,
    // the second is empty and becomes 0.
    s.preset->ValuesFromText(in, false);
    EXPECT_EQ(s.preset->m_values, (std::vector<float>{0.3f, 0.0f}));
    EXPECT_EQ(in, "\r\nnext") << "the line end stays for the next row";

    PresetSchematic<CInstPresetBool> b;
    b.preset->m_value = true;
    text.clear();
    b.preset->ValuesToText(text, true);
    EXPECT_EQ(text, "1");
}

TEST(PresetFloatTest, OutputAnswersTheLiveValueWithinTheStoredPrograms)
{
    // The manager shrinks the programs below the current one.
    PresetSchematic<CInstPresetFloat> s;
    s.preset->L2R_SetNProgs(4, 0, false);
    s.preset->L2R_SetCurrentProg(3, 0, false);
    s.preset->SetFromHost(0, 0.5f);
    EXPECT_FLOAT_EQ(s.preset->R2L_GetFloat(0, 0), 0.5f);
    // Program 3 stays current but has no slot left, so the output answers 0 while the live value
    // is still 0.5.
    s.preset->L2R_SetNProgs(2, 0, false);
    EXPECT_EQ(s.preset->R2L_GetFloat(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(s.preset->GetHostValue(0), 0.5f) << "the host is told the live value";

    PresetSchematic<CInstPresetBool> b;
    b.preset->L2R_SetNProgs(4, 0, false);
    b.preset->L2R_SetCurrentProg(3, 0, false);
    b.preset->SetFromHost(0, 1.0f);
    EXPECT_TRUE(b.preset->R2L_GetBoolean(0, 0));
    // The boolean preset follows the same rule: with one slot left for current program 3, its
    // output answers false although the live value is true.
    b.preset->L2R_SetNProgs(1, 0, false);
    EXPECT_FALSE(b.preset->R2L_GetBoolean(0, 0));
}

TEST(PresetFloatTest, SequencerEndpoint)
{
    PresetSchematic<CInstPresetFloat> s;
    EXPECT_FALSE(s.preset->UsesDefaultName());
    EXPECT_EQ(s.preset->GetTrack()->GetState() & 0xFFu, 0u);
    // The result says whether the value was taken as a change, so repeating 0.5 gives false.
    EXPECT_TRUE(s.preset->SetAutomatedValue(0.5f));
    EXPECT_FALSE(s.preset->SetAutomatedValue(0.5f));
    EXPECT_DOUBLE_EQ(s.preset->GetValue(), 0.5);
}

// A value played from the preset's track, like one from the host, propagates with the
// host-event flag raised, so that the redraws it causes wait for their tick; the flag's earlier
// value comes back afterwards (the host's parameter call raises it around the delivery too).
TEST(PresetFloatTest, PlayedAndHostValuesPropagateWithTheHostEventFlagRaised)
{
    PresetSchematic<CInstPresetFloat> s;
    std::atomic<bool>& hostEvent = platform::GetProcessState().hostEvent;
    std::vector<bool> raised;
    // Samples the flag at the moment the value output fires; reading it after the call would show
    // only the restored state.
    s.valueOut->onTrigger = [&](int32_t, int) { raised.push_back(hostEvent.load()); };
    EXPECT_TRUE(static_cast<ISeqIO*>(s.preset)->SetAutomatedValue(0.5f));
    EXPECT_FALSE(hostEvent.load());
    // The second delivery starts with the flag already up. It must be put back to true, not simply
    // cleared, or the host's own call would lose it halfway.
    hostEvent = true;
    s.preset->SetFromHost(0, 0.75f);
    EXPECT_TRUE(hostEvent.load());
    hostEvent = false;
    EXPECT_EQ(raised, (std::vector<bool>{true, true}));
}

// The track is named after the parameter; the component's own name and help text stay the
// (empty) string-table texts, though both names are asked with the same signature.
template <typename Preset> void ExpectTrackNamedAfterParameter()
{
    PresetSchematic<Preset> s;
    RecordingInst* name = s.schematic.Add(0, 1, kCtString);
    name->stringValue = "Cutoff";
    // Input 2 carries the parameter name.
    s.schematic.Link(name, 0, s.preset, 2);
    // Each cast selects the base whose name is asked: the sequencer side answers with the
    // parameter name, the component side with its own.
    EXPECT_EQ(static_cast<ISeqIO*>(s.preset)->GetName(), "Cutoff");
    EXPECT_EQ(static_cast<CInst*>(s.preset)->GetName(), "");
    EXPECT_EQ(static_cast<CInst*>(s.preset)->GetHelpText(), "");
    EXPECT_EQ(s.preset->GetParamName(), "Cutoff");
}

TEST(PresetFloatTest, TrackIsNamedAfterTheParameterNotTheComponent)
{
    ExpectTrackNamedAfterParameter<CInstPresetFloat>();
    ExpectTrackNamedAfterParameter<CInstPresetBool>();
}

} // namespace
