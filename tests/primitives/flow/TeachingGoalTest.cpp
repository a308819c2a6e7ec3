// Teaching goals with the goal-progress component: achieved once, opened again by a label or
// type change, kept across save and load, counted while attached.

#include "MathsBench.h"
#include "engine/FileVersion.h"
#include "graph/InstGoalProgress.h"
#include "primitives/flow/InstAllTeachingGoal.h"

#include <gtest/gtest.h>

namespace
{

// Checks how teaching goals record that they were achieved and how a goal-progress component
// counts them. The bench puts one progress component and two goals into the same root module;
// output 0 of the progress component gives the number of goals and output 1 the number achieved.
// The tests trigger a goal's input 0, then compare its flag and seconds with those counts. The
// last test does without the bench.
struct GoalBench
{
    GoalBench()
    {
        progress = static_cast<CInstGoalProgress*>(
            CreateInstById(kTypeIdGoalProgress, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(progress);
        for (auto*& goal : goals)
        {
            goal = static_cast<CInstAllTeachingGoal*>(
                CreateInstById(CInstAllTeachingGoal::kTypeId, schematic.root, {0, 0}));
            schematic.root->m_content->AddComponent(goal);
        }
    }
    // Each read uses pass id 0 and must still give the current count, so these outputs can't be
    // held per pass id.
    int32_t Count(int output) { return progress->R2L_GetInt(0, output); }

    TestSchematic schematic;
    CInstGoalProgress* progress = nullptr;
    CInstAllTeachingGoal* goals[2] = {};
};

TEST(InstAllTeachingGoal, AchievedOnceAndOpenedAgainByALabel)
{
    GoalBench bench;
    EXPECT_EQ(bench.Count(0), 2);
    EXPECT_EQ(bench.Count(1), 0);
    CInstAllTeachingGoal* goal = bench.goals[0];
    goal->L2R_TriggerId(1, 0);
    EXPECT_TRUE(goal->m_achieved);
    EXPECT_EQ(bench.Count(1), 1);
    // A marker set by hand: if the second trigger recorded the time again, it would overwrite the
    // 42.
    goal->m_seconds = 42;
    goal->L2R_TriggerId(2, 0);
    EXPECT_EQ(goal->m_seconds, 42) << "later triggers keep the first seconds";
    goal->SetLabel("Renamed");
    EXPECT_FALSE(goal->m_achieved);
    EXPECT_EQ(goal->m_seconds, 0);
    EXPECT_EQ(bench.Count(1), 0);
}

TEST(InstAllTeachingGoal, DetachedGoalsLeaveTheCountAndComeBack)
{
    GoalBench bench;
    bench.goals[1]->Detach();
    EXPECT_EQ(bench.Count(0), 1);
    bench.goals[1]->Attach();
    EXPECT_EQ(bench.Count(0), 2);
}

TEST(InstAllTeachingGoal, KeptAcrossSaveAndLoadAndOpenedByATypeChange)
{
    GoalBench bench;
    CInstAllTeachingGoal* goal = bench.goals[0];
    goal->L2R_TriggerId(1, 0);
    goal->m_seconds = 7;
    std::vector<uint8_t> saved = SaveOwnData(goal);

    // The second goal was never triggered, so its flag and the 7 seconds can come only from the
    // loaded bytes.
    CInstAllTeachingGoal* loaded = bench.goals[1];
    platform::MemFile file(saved);
    platform::Archive archive(file, platform::Archive::kLoad);
    loaded->Load(archive, GetCurrentFileVersion());
    EXPECT_TRUE(loaded->m_achieved);
    EXPECT_EQ(loaded->m_seconds, 7);
    EXPECT_EQ(SaveOwnData(loaded), saved);

    loaded->SetInputType(0, kCtFloat);
    EXPECT_FALSE(loaded->m_achieved);
}

TEST(InstAllTeachingGoal, WithoutAnEngineItIsAchievedAtZeroSeconds)
{
    // The null parent leaves the goal no way to an engine's time; the trigger must still set the
    // flag.
    CInstAllTeachingGoal goal(CInstAllTeachingGoal::kTypeId, nullptr, {0, 0});
    goal.L2R_TriggerId(1, 0);
    EXPECT_TRUE(goal.m_achieved);
    EXPECT_EQ(goal.m_seconds, 0);
}

} // namespace
