// Change detection and comparison: the value kept between triggers, the five operators over
// every type they take, the legacy ids and the once-per-pass trigger form.

#include "MathsBench.h"
#include "engine/FileVersion.h"
#include "primitives/flow/InstAllChanged.h"
#include "primitives/flow/InstAllCompare.h"
#include "support/AddressSpaceLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Every ordered or equality comparison with this value is false, and "not equal" is true even
// against itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A Changed component on a source, with a sink that records its output's triggers.
struct ChangedBench
{
    // The source is linked while the bench is built, so the component has its type and first value
    // before the sink is added. The sink can then copy the output's type.
    explicit ChangedBench(Value first) : bench(CInstAllChanged::kTypeId, {std::move(first)})
    {
        sink = bench.schematic.Add(1, 0, bench.maths->GetOutput(0)->GetType());
        bench.schematic.Link(bench.maths, 0, sink, 0);
    }
    // Sets the source's value and triggers the component; true when it fired.
    bool Feed(Value value)
    {
        // The value is set before the trigger, since the component reads its input when triggered.
        // A new pass id each time keeps the once-per-pass rule from hiding a change.
        bench.sources[0]->value = std::move(value);
        const size_t before = sink->triggers.size();
        bench.maths->L2R_TriggerId(bench.maths->NewPassId(), 0);
        return sink->triggers.size() > before;
    }
    CInstAllChanged& Changed() { return *static_cast<CInstAllChanged*>(bench.maths); }

    // Declared before the sink pointer, which refers to a component inside this bench's schematic.
    MathsBench bench;
    RecordingInst* sink = nullptr;
};

TEST(InstAllChanged, FloatSequenceFiresOnlyOnChangesAndAnswersTheNewValue)
{
    ChangedBench changed(F(1.0f));
    ASSERT_EQ(changed.bench.Types(), (std::vector<int>{kCtFloat, kCtFloat}));
    EXPECT_TRUE(changed.sink->triggers.empty()) << "taking the type stores 1.0 without firing";
    std::vector<bool> fired;
    // The stored value starts at 1, so the feeds 1, 1, 2, 2, 3 fire at the first 2 and at the 3.
    // The output is read after each feed and must answer the current value even when nothing
    // fired.
    for (float value : {1.0f, 1.0f, 2.0f, 2.0f, 3.0f})
    {
        fired.push_back(changed.Feed(F(value)));
        EXPECT_EQ(changed.bench.maths->R2L_GetFloat(0, 0), value);
    }
    EXPECT_EQ(fired, (std::vector<bool>{false, false, true, false, true}));
    // NaN differs from everything, itself included.
    EXPECT_TRUE(changed.Feed(F(kNaN)));
    EXPECT_TRUE(changed.Feed(F(kNaN)));
}

TEST(InstAllChanged, EachKindComparesItsWholeValue)
{
    struct Case
    {
        Value first;
        Value same;
        Value other;
    };
    // The third value differs in one small part: the case of a letter, the last coordinate, the
    // last element or the length. A comparison that looked at the first part alone would miss most
    // of these. An absent array also counts as different from a filled one.
    const Case cases[] = {
        {I(5), I(5), I(6)},
        {S("abc"), S("abc"), S("ABC")},
        {B(true), B(true), B(false)},
        {P(1, 2), P(1, 2), P(1, 3)},
        {A(1, 2, 3, 4), A(1, 2, 3, 4), A(1, 2, 3, 5)},
        {FA({1, 2}), FA({1, 2}), FA({1, 2, 3})},
        {IA({1, 2}), IA({1, 2}), IA({1, 3})},
        {SA({"a", "b"}), SA({"a", "b"}), SA({"a", "B"})},
        {PA({{1, 2}}), PA({{1, 2}}), PA({{2, 2}})},
        {FA({1}), FA({1}), Missing(kCtFloatArray)},
    };
    for (const Case& c : cases)
    {
        ChangedBench changed(c.first);
        // Three steps for each kind: an equal value is silent, a different one fires, and the same
        // one again is silent, which shows that the new value was stored.
        EXPECT_FALSE(changed.Feed(c.same)) << c.first;
        EXPECT_TRUE(changed.Feed(c.other)) << c.other;
        EXPECT_FALSE(changed.Feed(c.other)) << c.other;
    }
}

TEST(InstAllChanged, ReloadedComponentComparesAgainstTheSavedValue)
{
    ChangedBench changed(S("kept"));
    std::vector<uint8_t> saved = SaveOwnData(changed.bench.maths);

    MathsBench reloaded(CInstAllChanged::kTypeId, {S("kept")});
    auto& component = *static_cast<CInstAllChanged*>(reloaded.maths);
    // Overwrites the stored value first. Without this the component would already hold "kept" from
    // its source, and a load that did nothing would pass.
    component.m_cell = std::string("other");
    platform::MemFile file(saved);
    platform::Archive archive(file, platform::Archive::kLoad);
    component.Load(archive, GetCurrentFileVersion());
    EXPECT_EQ(std::get<std::string>(component.m_cell), "kept");
    EXPECT_EQ(SaveOwnData(&component), saved);
    // The source also holds "kept", so a freshly loaded component must not report a change on its
    // first trigger.
    EXPECT_FALSE(component.TestChange(component.NewPassId()));
}

// Each operator on pairs of values: the Boolean the comparison answers.
TEST(InstAllCompare, OperatorsOverEveryType)
{
    struct Case
    {
        Value left;
        Value right;
        // equal, less, less or equal, greater, greater or equal
        std::array<bool, 5> answers;
    };
    // Arrays are compared element by element, and one element that contradicts the operator makes
    // it false: {1, 5} against {2, 3} is neither less nor greater. Different lengths fail every
    // operator, and two empty arrays pass every one. NaN in an array contradicts no ordering, so
    // those answer true, although two single NaN floats answer false throughout.
    const Case cases[] = {
        {I(1), I(2), {false, true, true, false, false}},
        {F(2), F(2), {true, false, true, false, true}},
        {F(kNaN), F(kNaN), {false, false, false, false, false}},
        {B(false), B(true), {false, true, true, false, false}},
        {S("abc"), S("ABC"), {false, false, false, true, true}},
        {S("ab"), S("abc"), {false, true, true, false, false}},
        {IA({1, 2}), IA({2, 3}), {false, true, true, false, false}},
        {IA({1, 5}), IA({2, 3}), {false, false, false, false, false}},
        {IA({1, 2}), IA({1, 2, 3}), {false, false, false, false, false}},
        {IA({}), IA({}), {true, true, true, true, true}},
        {FA({kNaN}), FA({1}), {false, true, true, true, true}},
        {SA({"a"}), SA({"b"}), {false, true, true, false, false}},
        {FA({1}), Missing(kCtFloatArray), {false, false, false, false, false}},
        {P(1, 2), P(1, 2), {true, false, false, false, false}},
        {A(0, 0, 1, 1), A(0, 0, 1, 1), {true, false, false, false, false}},
        {PA({{1, 2}}), PA({{1, 2}}), {true, false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int op = 0; op < 5; ++op)
        {
            // The type ids of the operators follow one another in the order of the answers, so the
            // loop index serves both as the offset to the id and as the index of the expected
            // answer.
            MathsBench bench(CInstAllCompare::kFirstTypeId + op, {c.left, c.right});
            // An operator that does not support the type leaves its input without it. The expected
            // answers of such a case do not apply and are skipped.
            if (bench.Types()[0] != c.left.type)
            {
                // Colours, areas and points only come with the equal operator.
                EXPECT_NE(op, 0) << c.left;
                continue;
            }
            EXPECT_EQ(bench.maths->R2L_GetBoolean(bench.maths->NewPassId(), 0), c.answers[op])
                << c.left << " op " << op << " " << c.right;
        }
}

TEST(InstAllCompare, ColoursAreEqualOnlyAndUnlinkedOnesReadOpaqueBlack)
{
    // Operator 0 is equal and 3 is greater, one that takes colours and one that refuses them.
    for (int op : {0, 3})
    {
        MathsBench bench(CInstAllCompare::kFirstTypeId + op, {});
        // Sets the type directly, since nothing is linked. The equal operator accepts it and
        // compares two default colours, which match; the other stays Template and answers false.
        bench.maths->SetInputType(0, kCtColour);
        ASSERT_EQ(bench.Types()[0], op == 0 ? kCtColour : kCtTemplate);
        EXPECT_EQ(bench.maths->R2L_GetBoolean(1, 0), op == 0);
    }
}

TEST(InstAllCompare, LegacyIdsTakeTheirOperatorIdAndPresetInput)
{
    struct Case
    {
        int legacy;
        int id;
        int type;
    };
    // Several old ids share one new id and differ in the preset type: 95 and 314 both become 1048,
    // the first with Int inputs and the second with String.
    for (Case c : {Case{311, 1051, kCtInt}, Case{95, 1048, kCtInt}, Case{208, 1049, kCtFloat},
                   Case{314, 1048, kCtString}, Case{317, 1052, kCtFloat}})
    {
        TestSchematic schematic;
        CInst* component = CreateInstById(c.legacy, schematic.root, {0, 0});
        ASSERT_NE(component, nullptr) << c.legacy;
        schematic.root->m_content->AddComponent(component);
        EXPECT_EQ(component->GetTypeId(), c.id);
        EXPECT_EQ(component->GetInput(0)->GetType(), c.type);
        // The preset type is also recorded as fixed for input 0, which the component needs in
        // addition to the type itself.
        EXPECT_EQ(static_cast<CInstAllBase*>(component)->m_fixedInputs, (std::vector<int32_t>{0}));
    }
}

// A long float array compared as text (the string compare's input 1) is formatted once, and
// the input takes the link's text without a copy: 2^20 elements of 1e30 make 8 MiB of text,
// and the comparison runs within 12 MiB more.
TEST(InstAllCompare, AnArraysTextReachesTheComparisonWithoutACopy)
{
    // Each element becomes "1e+030" and a line break, 8 characters, so 2^20 elements give exactly
    // 8 MiB. A second copy would need 16 MiB and break the limit of 12.
    const size_t length = size_t(1) << 20;
    MathsBench bench(314, {S("1e30"), FA(CInst::FloatArray(length, 1e30f))});
    ASSERT_EQ(bench.Types()[0], kCtString);
    const std::string text = bench.maths->GetInput(1)->GetString(1);
    EXPECT_EQ(text.size(), length * 8);
    EXPECT_EQ(text.substr(0, 8), "1e+030\r\n");
    // The limit is set in the child process of the exit test, so the other tests keep their
    // memory. "1e30" differs from the long text, so the comparison answers false and the child
    // exits with 0; a failed allocation would end it in another way.
    EXPECT_EXIT(
        {
            LimitAddressSpaceGrowth(size_t(12) << 20);
            std::_Exit(bench.maths->R2L_GetBoolean(2, 0) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(InstAllCompare, TriggersPassOncePerPassAndTheTriggerFormEvaluatesOnce)
{
    MathsBench compare(CInstAllCompare::kFirstTypeId, {I(1), I(1)});
    RecordingInst* sink = compare.schematic.Add(1, 0, kCtBoolean);
    compare.schematic.Link(compare.maths, 0, sink, 0);
    // Both inputs are triggered in pass 7 and the output fires once. Pass 8 then fires it again,
    // so two triggers are expected from three calls.
    compare.maths->L2R_TriggerId(7, 0);
    compare.maths->L2R_TriggerId(7, 1);
    compare.maths->L2R_TriggerId(8, 1);
    ASSERT_EQ(sink->triggers.size(), 2u);
    EXPECT_EQ(sink->triggers[0].passId, 7);

    // The second operator, less. Unlike the Boolean form above, its output fires only when the
    // comparison holds: 1 < 2 fires once in pass 9, although both inputs were triggered.
    MathsBench trigger(CInstAllCompareTrigger::kFirstTypeId + 1, {I(1), I(2)});
    RecordingInst* fired = trigger.schematic.Add(1, 0, kCtTrigger);
    trigger.schematic.Link(trigger.maths, 0, fired, 0);
    trigger.maths->L2R_TriggerId(9, 0);
    trigger.maths->L2R_TriggerId(9, 1);
    ASSERT_EQ(fired->triggers.size(), 1u);
    EXPECT_EQ(fired->triggers[0].passId, 9);
    trigger.sources[0]->value = I(5); // 5 < 2 fails
    // A new pass id, so the missing trigger is due to the failed comparison and not to the
    // once-per-pass rule.
    trigger.maths->L2R_TriggerId(10, 0);
    EXPECT_EQ(fired->triggers.size(), 1u);
}

} // namespace
