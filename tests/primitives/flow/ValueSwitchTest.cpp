// The value switches. Select: the value input the selector chooses, refreshed at most once
// per pass id on a request; triggers that pass as the selector allows; the legacy ids and the
// saved selector state. Last: the input triggered last, loops and repeats dropped, the saved
// last input. Trigger switch: the value held from its trigger, saved byte for byte.
#include "MathsBench.h"
#include "engine/EngineSettings.h"
#include "primitives/flow/InstAllLSwitch.h"
#include "primitives/flow/InstAllSelect.h"
#include "primitives/flow/InstAllTSwitch.h"

#include <gtest/gtest.h>

namespace value_switch_test
{

// Checks three switches that choose or hold a value of many types. Each test lists source values
// for a MathsBench, which links them to the component; triggers are then pushed into its inputs
// and values pulled from its output under chosen pass ids. Those ids matter: a repeated id can
// bring back a held value or drop a trigger, so the order and numbers of the calls are part of
// each test. The saving tests write a component to bytes and load them into a second, unlinked
// one, so what it answers must come from the stream.
struct SelectCase
{
    Value first;
    Value second;
};

// The two values of a row differ, so a result shows which input it came from; the array rows
// differ in length as well.
const SelectCase kSelectCases[] = {
    {F(1.5f), F(-2.0f)},
    {I(3), I(-4)},
    {S("off"), S("on")},
    {B(false), B(true)},
    {P(1, 2), P(3, 4)},
    {A(1, 2, 3, 4), A(5, 6, 7, 8)},
    {FA({1.0f}), FA({2.0f, 3.0f})},
    {IA({1}), IA({2, 3})},
    {SA({"a"}), SA({"b", "c"})},
    {PA({{1, 2}}), PA({{3, 4}, {5, 6}})},
};

class SelectEveryType : public ::testing::TestWithParam<SelectCase>
{
};

// Pass 10 reads the selector as false and holds the first value. Asking again in pass 10 gives
// that same value though the selector is now true; pass 11 reads the selector again and gives the
// second.
TEST_P(SelectEveryType, PassesTheChosenInputOncePerPass)
{
    const SelectCase& c = GetParam();
    MathsBench bench(CInstAllSelect::kTypeId, {c.first, c.second, B(false)});
    // Types lists the inputs in order and then the output, so the last entry shows that the output
    // took the type of the value inputs.
    ASSERT_EQ(bench.Types(),
              (std::vector<int>{c.first.type, c.first.type, kCtBoolean, c.first.type}));
    EXPECT_TRUE(SameValue(bench.Pull(10), c.first));
    // The selector changes, but the pass id does not: the held value answers.
    bench.sources[2]->value = B(true);
    EXPECT_TRUE(SameValue(bench.Pull(10), c.first));
    EXPECT_TRUE(SameValue(bench.Pull(11), c.second));
}

INSTANTIATE_TEST_SUITE_P(Select, SelectEveryType, ::testing::ValuesIn(kSelectCases));

TEST(Select, RequestsOfOtherTypesOrOutputsGiveNeutralValues)
{
    MathsBench bench(CInstAllSelect::kTypeId, {F(2.0f), F(3.0f), B(true)});
    EXPECT_EQ(bench.maths->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(bench.maths->R2L_GetString(1, 0), "");
    EXPECT_EQ(bench.maths->R2L_GetFloat(1, 1), 0.0f);
    // The selector is true, so input 1 answers with 3. The mismatched requests above used the same
    // pass id 1 and must not have used up the pass's one refresh.
    EXPECT_EQ(bench.maths->R2L_GetFloat(1, 0), 3.0f);
}

TEST(Select, TriggersPassAsTheSelectorAllows)
{
    MathsBench bench(CInstAllSelect::kTypeId, {I(1), I(2), B(false)});
    RecordingInst* sink = bench.schematic.Add(1, 0, kCtInt);
    bench.schematic.Link(bench.maths, 0, sink, 0);
    // The selector's value when the trigger arrives, the input that is triggered, and whether the
    // output should fire.
    struct Step
    {
        bool selector;
        int input;
        bool fires;
    };
    // The order counts, because the switch remembers the selector from step to step. A value input
    // fires only while it is the chosen one: input 0 on false, input 1 on true. Input 2, the
    // selector, fires only when its value has changed, so the first {true, 2} fires and the second
    // does not. Input 3 does not exist and fires nothing.
    const Step steps[] = {
        {false, 0, true}, {false, 1, false}, {false, 2, false}, {true, 2, true},   {true, 2, false},
        {true, 0, false}, {true, 1, true},   {false, 2, true},  {false, 3, false},
    };
    int32_t passId = 100;
    for (const Step& step : steps)
    {
        bench.sources[2]->value = B(step.selector);
        const size_t before = sink->triggers.size();
        // Each step has its own pass id, starting at 101, so no step can be dropped as a repeat of
        // the one before.
        bench.maths->L2R_TriggerId(++passId, step.input);
        ASSERT_EQ(sink->triggers.size() > before, step.fires) << passId;
        if (step.fires)
        {
            EXPECT_EQ(sink->triggers.back().passId, passId);
        }
    }
}

// Pass 50 holds 1. The source then turns to 7 and a trigger arrives with id 50, yet a request in
// pass 50 still answers 1; only pass 51 fetches the 7.
TEST(Select, ATriggerDoesNotRefreshTheValue)
{
    MathsBench bench(CInstAllSelect::kTypeId, {I(1), I(2), B(false)});
    EXPECT_EQ(bench.maths->R2L_GetInt(50, 0), 1);
    bench.sources[0]->value = I(7);
    bench.maths->L2R_TriggerId(50, 0);
    EXPECT_EQ(bench.maths->R2L_GetInt(50, 0), 1);
    EXPECT_EQ(bench.maths->R2L_GetInt(51, 0), 7);
}

TEST(Select, LegacyIdsPresetBothValueInputs)
{
    struct Case
    {
        int16_t typeId;
        int type;
    };
    // A component made from an old id reports the current type id. Both value inputs start with
    // the old component's type and are listed as fixed.
    for (Case c : {Case{94, kCtString}, Case{101, kCtFloat}, Case{293, kCtInt}})
    {
        MathsBench bench(c.typeId, {});
        EXPECT_EQ(bench.maths->GetTypeId(), CInstAllSelect::kTypeId);
        EXPECT_EQ(bench.maths->m_inputs[0]->GetType(), c.type) << c.typeId;
        EXPECT_EQ(bench.maths->m_inputs[1]->GetType(), c.type) << c.typeId;
        EXPECT_EQ(bench.maths->m_fixedInputs, (std::vector<int32_t>{0, 1})) << c.typeId;
    }
}

TEST(Select, TheSelectorStateIsSavedAfterTheTypes)
{
    MathsBench bench(CInstAllSelect::kTypeId, {I(1), I(2), B(true)});
    auto* select = static_cast<CInstAllSelect*>(bench.maths);
    // The trigger on the selector input makes the switch note the true value in m_lastSelector,
    // which is what gets saved.
    bench.maths->L2R_TriggerId(5, 2);
    ASSERT_TRUE(select->m_lastSelector);
    platform::MemFile file;
    {
        // The inner scope ends the archive before Detach takes the bytes out of the file it writes
        // to.
        platform::Archive archive(file, platform::Archive::kStore);
        select->Save(archive);
    }
    std::vector<uint8_t> bytes = file.Detach();
    ASSERT_FALSE(bytes.empty());
    // The selector state is the last byte of the stream, after everything the base part writes.
    EXPECT_EQ(bytes.back(), 1);

    MathsBench loaded(CInstAllSelect::kTypeId, {});
    platform::MemFile input(bytes);
    platform::Archive archive(input, platform::Archive::kLoad);
    loaded.maths->Load(archive, 200);
    EXPECT_TRUE(static_cast<CInstAllSelect*>(loaded.maths)->m_lastSelector);
    EXPECT_EQ(loaded.Types(), bench.Types());
    // The user may change the type of a value input, but the selector stays a Boolean and the
    // output follows the value inputs.
    EXPECT_TRUE(select->CanChangeInputType(1));
    EXPECT_FALSE(select->CanChangeInputType(2));
    EXPECT_FALSE(select->CanChangeOutputType(0));
}

// A pair of values of each type that the last and trigger switches pass.
const SelectCase kSwitchCases[] = {
    {F(1.5f), F(-2.0f)},
    {I(3), I(-4)},
    {S("off"), S("on")},
    {B(false), B(true)},
    {P(1, 2), P(3, 4)},
    {ColourValue(0x80102030u), ColourValue(0xFF405060u)},
    {BrushValue(0xFF00FF00u), BrushValue(0x400000FFu)},
    {FontValue("Courier New", 2.5f, 1), FontValue("Times New Roman", 1.25f, 6)},
    {FormatValue(0x1000, 1, 2), FormatValue(0x4000, 2, 0)},
    {A(1, 2, 3, 4), A(5, 6, 7, 8)},
    {FA({1.0f}), FA({2.0f, 3.0f})},
    {IA({1}), IA({2, 3})},
    {SA({"a"}), SA({"b", "c"})},
    {PA({{1, 2}}), PA({{3, 4}, {5, 6}})},
};

// A trigger source.
Value TriggerValue()
{
    // Only the type is set, since a trigger carries no value. The tests use it to fill input 1 of
    // the trigger switch.
    Value value;
    value.type = kCtTrigger;
    return value;
}

// Loads the bytes into a new component of the type id.
CInstAllBase* LoadInto(MathsBench& bench, std::vector<uint8_t> bytes, int version)
{
    platform::MemFile input(std::move(bytes));
    platform::Archive archive(input, platform::Archive::kLoad);
    bench.maths->Load(archive, version);
    // The load must end exactly at the end of the stream. A version that reads too few bytes fails
    // here even if the values happen to look right.
    EXPECT_EQ(input.GetPosition(), input.GetLength());
    return bench.maths;
}

// googletest finds this function through the namespace of SelectCase, so it has to stay in that
// namespace to print a failing row as its two values.
void PrintTo(const SelectCase& c, std::ostream* out)
{
    *out << c.first << " / " << c.second;
}

class LastSwitchEveryType : public ::testing::TestWithParam<SelectCase>
{
};

// Inputs 0 and 1 were linked in that order, so the second value answers first. After that each
// trigger moves the choice to its own input and fetches the value, which later pulls repeat
// whatever the source then holds.
TEST_P(LastSwitchEveryType, FollowsTheInputTriggeredLast)
{
    const SelectCase& c = GetParam();
    MathsBench bench(CInstAllLSwitch::kTypeId, {c.first, c.second});
    ASSERT_EQ(bench.Types(), (std::vector<int>{c.first.type, c.first.type, c.first.type}));
    // Each link triggered its input on the way.
    EXPECT_TRUE(SameValue(bench.Pull(1), c.second)) << bench.Pull(1);
    bench.maths->L2R_TriggerId(2, 0);
    EXPECT_TRUE(SameValue(bench.Pull(2), c.first)) << bench.Pull(2);
    // Pass id 2 was used on input 0 just before; on the other input it is no repeat and must pass.
    bench.maths->L2R_TriggerId(2, 1);
    EXPECT_TRUE(SameValue(bench.Pull(3), c.second)) << bench.Pull(3);
    // The held value answers until the next trigger.
    bench.sources[1]->value = c.first;
    EXPECT_TRUE(SameValue(bench.Pull(4), c.second));
    bench.maths->L2R_TriggerId(5, 0);
    EXPECT_TRUE(SameValue(bench.Pull(6), c.first));
}

INSTANTIATE_TEST_SUITE_P(LastSwitch, LastSwitchEveryType, ::testing::ValuesIn(kSwitchCases));

// Repeats are judged for each input separately. Id 7 on inputs 0 and 1 fires twice and leaves 2
// held; id 9 twice on input 0 fires once, which makes three in all and leaves 1 held.
TEST(LastSwitch, BothInputsPassWithOnePassIdButARepeatOnOneInputPassesOnce)
{
    MathsBench bench(CInstAllLSwitch::kTypeId, {I(1), I(2)});
    RecordingInst* sink = bench.schematic.Add(1, 0, kCtInt);
    bench.schematic.Link(bench.maths, 0, sink, 0);
    bench.maths->L2R_TriggerId(7, 0);
    bench.maths->L2R_TriggerId(7, 1);
    ASSERT_EQ(sink->triggers.size(), 2u);
    EXPECT_EQ(bench.maths->R2L_GetInt(8, 0), 2);
    bench.maths->L2R_TriggerId(9, 0);
    bench.maths->L2R_TriggerId(9, 0);
    EXPECT_EQ(sink->triggers.size(), 3u);
    EXPECT_EQ(bench.maths->R2L_GetInt(10, 0), 1);
    // Each output trigger carries a renewed pass id.
    EXPECT_EQ(sink->triggers.back().passId, bench.schematic.synth.m_passId);
}

TEST(LastSwitch, ATriggerComingBackThroughALoopIsDroppedOutsideTheHighLimitMode)
{
    for (int32_t mode : {kDefaultTriggerLimitMode, kHighTriggerLimitMode})
    {
        MathsBench bench(CInstAllLSwitch::kTypeId, {I(1), I(2)});
        bench.schematic.synth.m_settings->SetTriggerMode(mode);
        RecordingInst* sink = bench.schematic.Add(1, 0, kCtInt);
        bench.schematic.Link(bench.maths, 0, sink, 0);
        // The output feeds input 1 again, with a fresh pass id, a few times at most.
        int depth = 0;
        // The sink calls this while the trigger below is still passing through the switch, so the
        // trigger sent from here comes back into a switch that is still busy.
        sink->onTrigger = [&](int32_t, int)
        {
            // In the high limit mode each returning trigger passes: depths 1 to 3 send another and
            // depth 4 stops, giving four records. In the default mode the first return is dropped,
            // so the sink records one.
            if (++depth < 4)
                bench.maths->L2R_TriggerId(1000 + depth, 1);
        };
        bench.maths->L2R_TriggerId(20, 0);
        EXPECT_EQ(sink->triggers.size(), mode == kHighTriggerLimitMode ? 4u : 1u) << mode;
        // The loop's trigger changed the held value only where it passed.
        EXPECT_EQ(bench.maths->R2L_GetInt(2000, 0), mode == kHighTriggerLimitMode ? 2 : 1);
    }
}

// Strings make the two inputs easy to tell apart. The saved switch was triggered last on input 1,
// and the loaded one has to recall that index and fetch the value through its new links.
TEST(LastSwitch, AfterLoadingTheFirstRequestAnswersTheSavedLastInput)
{
    MathsBench bench(CInstAllLSwitch::kTypeId, {S("zero"), S("one")});
    bench.maths->L2R_TriggerId(3, 1);
    const std::vector<uint8_t> bytes = SaveOwnData(bench.maths);
    // The index of the last input closes the stream; the held string itself is not what the loaded
    // switch answers from.
    ASSERT_EQ(bytes.back(), 1);

    MathsBench loaded(CInstAllLSwitch::kTypeId, {});
    LoadInto(loaded, bytes, 200);
    EXPECT_EQ(loaded.Types(), bench.Types());
    EXPECT_EQ(static_cast<CInstAllLSwitch*>(loaded.maths)->m_lastInput, 1);
    EXPECT_EQ(SaveOwnData(loaded.maths), bytes);
    // Linked after the load as a module's links are (no triggers), the switch answers input 1.
    for (std::string text : {"zero", "one"})
    {
        auto* source = new ValueSource(loaded.schematic.root, S(text));
        loaded.schematic.root->m_content->AddComponent(source);
        loaded.schematic.Link(source, 0, loaded.maths, text == "zero" ? 0 : 1);
    }
    EXPECT_EQ(loaded.maths->R2L_GetString(50, 0), "one");
}

TEST(LastSwitch, AFontIsHandedOutAtTheZoomAndOwnedUntilTheNextRequest)
{
    MathsBench bench(CInstAllLSwitch::kTypeId,
                     {FontValue("Arial", 2.0f, 1), FontValue("Arial", 3.0f, 0)});
    bench.maths->L2R_TriggerId(100, 0);
    platform::Font* font = bench.maths->R2L_GetFont(1, 8.0f, 0);
    ASSERT_NE(font, nullptr);
    // The font's size of 2 is multiplied by the zoom of 8 in the request, giving 16; the request
    // below at zoom 0.5 gives 1.
    EXPECT_EQ(font->GetSize(), 16.0f);
    EXPECT_EQ(font->GetStyle(), 1);
    EXPECT_EQ(font->GetFamily().GetFamilyName(), "Arial");
    // This request may replace the font handed out before, so the earlier pointer is not used from
    // here on.
    EXPECT_EQ(bench.maths->R2L_GetFont(2, 0.5f, 0)->GetSize(), 1.0f);
    // An output that does not exist gives null, and so does a request for a paint tool from a
    // switch that passes fonts.
    EXPECT_EQ(bench.maths->R2L_GetFont(2, 1.0f, 1), nullptr);
    EXPECT_EQ(bench.maths->R2L_GetPaintTool(2, 0), nullptr);
}

class TriggerSwitchEveryType : public ::testing::TestWithParam<SelectCase>
{
};

// Input 0 supplies the value and input 1 is the trigger that takes it over. The source's new value
// stays unseen until input 1 is triggered again, and the value then held must come back unchanged
// through a save and load.
TEST_P(TriggerSwitchEveryType, HoldsTheValueFromItsTriggerAndSavesIt)
{
    const SelectCase& c = GetParam();
    MathsBench bench(CInstAllTSwitch::kTypeId, {c.first, TriggerValue()});
    ASSERT_EQ(bench.Types(), (std::vector<int>{c.first.type, kCtTrigger, c.first.type}));
    RecordingInst* sink = bench.schematic.Add(1, 0, c.first.type);
    bench.schematic.Link(bench.maths, 0, sink, 0);
    bench.maths->L2R_TriggerId(2, 1);
    EXPECT_EQ(sink->triggers.size(), 1u);
    EXPECT_TRUE(SameValue(bench.Pull(3), c.first)) << bench.Pull(3);
    bench.sources[0]->value = c.second;
    // A trigger on the value input neither fires the output nor takes the new value, so the sink
    // still counts one.
    bench.maths->L2R_TriggerId(4, 0);
    EXPECT_EQ(sink->triggers.size(), 1u);
    EXPECT_TRUE(SameValue(bench.Pull(5), c.first));
    // The same value again still fires.
    bench.maths->L2R_TriggerId(6, 1);
    bench.maths->L2R_TriggerId(7, 1);
    EXPECT_EQ(sink->triggers.size(), 3u);
    EXPECT_TRUE(SameValue(bench.Pull(8), c.second)) << bench.Pull(8);

    const std::vector<uint8_t> bytes = SaveOwnData(bench.maths);
    MathsBench loaded(CInstAllTSwitch::kTypeId, {});
    LoadInto(loaded, bytes, 200);
    EXPECT_EQ(loaded.Types(), bench.Types());
    // The loaded switch has no sources, so the second value can come only from the saved bytes.
    EXPECT_TRUE(SameValue(loaded.Pull(9), c.second)) << loaded.Pull(9);
    EXPECT_EQ(SaveOwnData(loaded.maths), bytes);
}

INSTANTIATE_TEST_SUITE_P(TriggerSwitch, TriggerSwitchEveryType, ::testing::ValuesIn(kSwitchCases));

// The bytes of the base part for a trigger switch whose input 0 is fixed to the type.
std::vector<uint8_t> BasePart(int type)
{
    MathsBench bench(CInstAllTSwitch::kTypeId, {});
    bench.maths->SetInputType(0, type);
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The qualified name skips the switch's own Save, so only the base part is written and no held
    // value follows it.
    bench.maths->CInstAllBase::Save(archive);
    return file.GetBytes();
}

std::vector<uint8_t> Concatenated(std::vector<uint8_t> head, const std::vector<uint8_t>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A switch that was never triggered still writes a value, except for kCtTemplate, which adds no
// bytes.
TEST(TriggerSwitch, NothingHeldSavesTheDefaultsOfTheType)
{
    struct Case
    {
        int type;
        std::vector<uint8_t> held;
    };
    const Case cases[] = {
        {kCtFloat, {0, 0, 0, 0}},
        {kCtInt, {0, 0, 0, 0}},
        {kCtString, {0}},
        {kCtBoolean, {0}},
        {kCtPoint, std::vector<uint8_t>(8, 0)},
        {kCtArea, std::vector<uint8_t>(16, 0)},
        {kCtColour, {0, 0, 0, 0xFF}},
        {kCtPaintTool, ToolRecord(CPaintTool())},
        {kCtFont, {5, 'A', 'r', 'i', 'a', 'l', 0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
        {kCtStringFormat, std::vector<uint8_t>(12, 0)},
        {kCtFloatArray, {0, 0, 0, 0}},
        {kCtIntArray, {0, 0, 0, 0}},
        {kCtStringArray, {0, 0, 0, 0}},
        {kCtPointArray, {0, 0, 0, 0}},
        {kCtTemplate, {}},
    };
    for (const Case& c : cases)
    {
        MathsBench bench(CInstAllTSwitch::kTypeId, {});
        bench.maths->SetInputType(0, c.type);
        // The expected stream is the base part for the same type followed by the row's bytes, so a
        // change in the base part alone does not upset this test.
        EXPECT_EQ(SaveOwnData(bench.maths), Concatenated(BasePart(c.type), c.held)) << c.type;
    }
}

TEST(TriggerSwitch, HeldValuesAreSpelledOutByteForByte)
{
    struct Case
    {
        Value value;
        std::vector<uint8_t> held;
    };
    const Case cases[] = {
        {I(-2), {0xFE, 0xFF, 0xFF, 0xFF}},
        {S("ab"), {2, 'a', 'b'}},
        {B(true), {1}},
        {ColourValue(0x11223344u), {0x44, 0x33, 0x22, 0x11}},
        {FontValue("Arial", 2.0f, 3), {5, 'A', 'r', 'i', 'a', 'l', 0, 0, 0, 0x40, 3, 0, 0, 0}},
        {FormatValue(0x1000, 1, 2), {0, 0x10, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {IA({5, -1}), {2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {SA({"x", ""}), {2, 0, 0, 0, 1, 'x', 0}},
        {PA({{1, 2}}), {1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}},
    };
    for (const Case& c : cases)
    {
        MathsBench bench(CInstAllTSwitch::kTypeId, {c.value, TriggerValue()});
        bench.maths->L2R_TriggerId(1, 1);
        std::vector<uint8_t> bytes = SaveOwnData(bench.maths);
        ASSERT_GE(bytes.size(), c.held.size());
        // Only the end of the stream is compared, because the held value follows the base part.
        // The size check above keeps the subtraction within the vector. Numbers go low byte first:
        // the colour 0x11223344 ends the stream as 0x44, 0x33, 0x22, 0x11.
        EXPECT_EQ(
            std::vector<uint8_t>(bytes.end() - static_cast<ptrdiff_t>(c.held.size()), bytes.end()),
            c.held)
            << c.value;
    }
}

TEST(TriggerSwitch, OldStreamsHoldAnAreaOnlyFromFormat128)
{
    // Id 129 presets an area; streams before 128 hold neither types nor the area.
    MathsBench old(129, {});
    // At version 127 the load must read nothing at all: LoadInto also checks that it stopped at
    // position 0 of the empty stream.
    LoadInto(old, {}, 127);
    ASSERT_EQ(old.Types()[0], kCtArea);
    EXPECT_TRUE(SameValue(old.Pull(1), A(0, 0, 0, 0)));

    // Format 128: a fix flag and one code, then the area.
    const std::vector<uint8_t> stream = {1, 8,    0, 0, 0,    0,    0, 0x80, 0x3F, 0,   0,
                                         0, 0x40, 0, 0, 0x40, 0x40, 0, 0,    0x80, 0x40};
    MathsBench loaded(CInstAllTSwitch::kTypeId, {});
    // This switch is not made from the old id 129, so its area type has to come from the stream
    // along with the four values.
    LoadInto(loaded, stream, 128);
    ASSERT_EQ(loaded.Types()[0], kCtArea);
    EXPECT_TRUE(SameValue(loaded.Pull(1), A(1, 2, 3, 4))) << loaded.Pull(1);
}

TEST(TriggerSwitch, FormatsFrom148To150HoldTheBasePartOf147)
{
    MathsBench bench(CInstAllTSwitch::kTypeId, {I(9), TriggerValue()});
    bench.maths->L2R_TriggerId(1, 1);
    const std::vector<uint8_t> bytes = SaveOwnData(bench.maths);
    // Format 147 and older keep the single-code form.
    const std::vector<uint8_t> old = {0, 3, 0, 0, 0, 9, 0, 0, 0};
    // The version alone decides how the bytes are read. Versions 148 to 150 must take the short
    // old form, while the bytes saved now are loaded as 151 below, so the change of layout lies
    // between 150 and 151.
    for (int version : {148, 149, 150})
    {
        MathsBench loaded(CInstAllTSwitch::kTypeId, {});
        LoadInto(loaded, old, version);
        EXPECT_EQ(loaded.maths->R2L_GetInt(1, 0), 9) << version;
    }
    MathsBench current(CInstAllTSwitch::kTypeId, {});
    LoadInto(current, bytes, 151);
    EXPECT_EQ(current.maths->R2L_GetInt(1, 0), 9);
}

TEST(TriggerSwitch, KeepsItsOwnStringFormatAndTakesTheInputsLayout)
{
    MathsBench bench(CInstAllTSwitch::kTypeId, {FormatValue(0x1000, 1, 2), TriggerValue()});
    bench.maths->L2R_TriggerId(1, 1);
    platform::StringFormat* held = bench.maths->R2L_GetStringFormat(2, 0);
    ASSERT_NE(held, nullptr);
    // The switch copies the layout into a format object of its own and does not hand out the
    // source's.
    EXPECT_NE(held, &bench.sources[0]->format);
    // With the source's format missing, the next trigger sets the held layout to zeros but keeps
    // the same object, so a pointer fetched earlier still shows the current layout.
    bench.sources[0]->value.missing = true;
    bench.maths->L2R_TriggerId(3, 1);
    EXPECT_EQ(bench.maths->R2L_GetStringFormat(4, 0), held);
    EXPECT_EQ(FormatFields(*held), (std::array<int32_t, 3>{0, 0, 0}));
}

TEST(LastAndTriggerSwitch, LegacyIdsPresetAndFixInputZero)
{
    struct Case
    {
        int16_t typeId;
        int16_t ownId;
        int type;
    };
    // Each row gives the old id, the switch it now creates and the type preset on input 0. Unlike
    // the select switch, which fixes both value inputs, these list only input 0 as fixed.
    const Case cases[] = {
        {93, CInstAllLSwitch::kTypeId, kCtInt},
        {97, CInstAllLSwitch::kTypeId, kCtFloat},
        {125, CInstAllLSwitch::kTypeId, kCtString},
        {404, CInstAllLSwitch::kTypeId, kCtColour},
        {450, CInstAllLSwitch::kTypeId, kCtFloatArray},
        {1016, CInstAllLSwitch::kTypeId, kCtIntArray},
        {1017, CInstAllLSwitch::kTypeId, kCtStringArray},
        {90, CInstAllTSwitch::kTypeId, kCtInt},
        {100, CInstAllTSwitch::kTypeId, kCtFloat},
        {104, CInstAllTSwitch::kTypeId, kCtString},
        {129, CInstAllTSwitch::kTypeId, kCtArea},
        {496, CInstAllTSwitch::kTypeId, kCtFloatArray},
        {497, CInstAllTSwitch::kTypeId, kCtIntArray},
        {498, CInstAllTSwitch::kTypeId, kCtStringArray},
    };
    for (const Case& c : cases)
    {
        MathsBench bench(c.typeId, {});
        EXPECT_EQ(bench.maths->GetTypeId(), c.ownId);
        EXPECT_EQ(bench.Types()[0], c.type) << c.typeId;
        EXPECT_EQ(bench.maths->m_fixedInputs, (std::vector<int32_t>{0})) << c.typeId;
    }
}

// Both inputs of the last switch carry values, so either type may be changed. Input 1 of the
// trigger switch must stay a trigger, and neither output can be changed directly.
TEST(LastAndTriggerSwitch, InputsWhoseTypeTheUserChanges)
{
    MathsBench last(CInstAllLSwitch::kTypeId, {});
    EXPECT_TRUE(last.maths->CanChangeInputType(0));
    EXPECT_TRUE(last.maths->CanChangeInputType(1));
    EXPECT_FALSE(last.maths->CanChangeOutputType(0));
    MathsBench held(CInstAllTSwitch::kTypeId, {});
    EXPECT_TRUE(held.maths->CanChangeInputType(0));
    EXPECT_FALSE(held.maths->CanChangeInputType(1));
    EXPECT_FALSE(held.maths->CanChangeOutputType(0));
}

} // namespace value_switch_test
