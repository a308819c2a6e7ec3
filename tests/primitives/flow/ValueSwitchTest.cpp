// The select switch: the value input the selector chooses, refreshed at most once per pass id
// on a request; triggers that pass as the selector allows; the legacy ids and the saved
// selector state.
#include "MathsBench.h"
#include "primitives/flow/InstAllSelect.h"

#include <gtest/gtest.h>

namespace value_switch_test
{

struct SelectCase
{
    Value first;
    Value second;
};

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

TEST_P(SelectEveryType, PassesTheChosenInputOncePerPass)
{
    const SelectCase& c = GetParam();
    MathsBench bench(CInstAllSelect::kTypeId, {c.first, c.second, B(false)});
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
    EXPECT_EQ(bench.maths->R2L_GetFloat(1, 0), 3.0f);
}

TEST(Select, TriggersPassAsTheSelectorAllows)
{
    MathsBench bench(CInstAllSelect::kTypeId, {I(1), I(2), B(false)});
    RecordingInst* sink = bench.schematic.Add(1, 0, kCtInt);
    bench.schematic.Link(bench.maths, 0, sink, 0);
    struct Step
    {
        bool selector;
        int input;
        bool fires;
    };
    const Step steps[] = {
        {false, 0, true}, {false, 1, false}, {false, 2, false}, {true, 2, true},   {true, 2, false},
        {true, 0, false}, {true, 1, true},   {false, 2, true},  {false, 3, false},
    };
    int32_t passId = 100;
    for (const Step& step : steps)
    {
        bench.sources[2]->value = B(step.selector);
        const size_t before = sink->triggers.size();
        bench.maths->L2R_TriggerId(++passId, step.input);
        ASSERT_EQ(sink->triggers.size() > before, step.fires) << passId;
        if (step.fires)
        {
            EXPECT_EQ(sink->triggers.back().passId, passId);
        }
    }
}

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
    bench.maths->L2R_TriggerId(5, 2);
    ASSERT_TRUE(select->m_lastSelector);
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        select->Save(archive);
    }
    std::vector<uint8_t> bytes = file.Detach();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), 1);

    MathsBench loaded(CInstAllSelect::kTypeId, {});
    platform::MemFile input(bytes);
    platform::Archive archive(input, platform::Archive::kLoad);
    loaded.maths->Load(archive, 200);
    EXPECT_TRUE(static_cast<CInstAllSelect*>(loaded.maths)->m_lastSelector);
    EXPECT_EQ(loaded.Types(), bench.Types());
    EXPECT_TRUE(select->CanChangeInputType(1));
    EXPECT_FALSE(select->CanChangeInputType(2));
    EXPECT_FALSE(select->CanChangeOutputType(0));
}

} // namespace value_switch_test
