/*
 * Tests the component that reports on teaching goals: output 0 gives the number of goals, output 1
 * the number achieved and output 2 a text with one line per goal. Goals are registered with the
 * engine, which passes updates to the one progress component registered with it. An update stores
 * the counts and triggers the outputs, while the text is built from the goals at each read. A
 * trigger at the input resets the goals and updates the outputs.
 */
#include "GraphFixture.h"

#include "graph/InstGoalProgress.h"
#include "graph/TeachingGoal.h"
#include "support/PaintReads.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A goal with open fields, so a test can change its state without the engine or the progress
// component being told. A reset clears the achieved flag but leaves the seconds.
class FakeGoal : public ITeachingGoal
{
public:
    FakeGoal(std::string label, bool achieved, int32_t seconds)
        : label(std::move(label)), achieved(achieved), seconds(seconds)
    {
    }
    std::string GetGoalLabel() const override { return label; }
    bool IsGoalAchieved() const override { return achieved; }
    int32_t GetGoalSeconds() const override { return seconds; }
    void ResetGoalAchieved() override { achieved = false; }

    std::string label;
    bool achieved;
    int32_t seconds;
};

class GoalProgressTest : public ::testing::Test
{
protected:
    CInstGoalProgress* AddProgress()
    {
        auto* progress = new CInstGoalProgress(kTypeIdGoalProgress, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(progress);
        return progress;
    }
    // A recorder of the three outputs' triggers.
    RecordingInst* Watch(CInstGoalProgress* progress)
    {
        RecordingInst* watcher = schematic.Add(3, 0, kCtInt);
        // Output i goes to input i, so the index of a recorded trigger names the output it came
        // from.
        for (int i = 0; i < 3; ++i)
            schematic.Link(progress, i, watcher, i);
        return watcher;
    }
    FakeGoal& AddGoal(const std::string& label, bool achieved, int32_t seconds)
    {
        // Each goal is allocated on its own, so the engine's pointer and the returned reference
        // stay valid when the vector grows.
        goals.push_back(std::make_unique<FakeGoal>(label, achieved, seconds));
        schematic.synth.AddTeachingGoal(goals.back().get());
        return *goals.back();
    }
    void TearDown() override
    {
        // The engine holds bare pointers, and the goals are destroyed before the schematic because
        // they are declared after it. They must be taken out of the engine first.
        for (auto& goal : goals)
            schematic.synth.RemoveTeachingGoal(goal.get());
    }

    TestSchematic schematic;
    std::vector<std::unique_ptr<FakeGoal>> goals;
};

TEST_F(GoalProgressTest, ReportsCountsAndOneLinePerGoal)
{
    CInstGoalProgress* progress = AddProgress();
    ASSERT_EQ(progress->m_outputs.size(), 3u);
    AddGoal("A", false, 0);
    AddGoal("", false, 0);
    AddGoal("C", true, 1 * 3600 + 2 * 60 + 5);
    EXPECT_EQ(progress->R2L_GetInt(0, 0), 3);
    EXPECT_EQ(progress->R2L_GetInt(0, 1), 1);
    // The text output has no integer value and answers 0.
    EXPECT_EQ(progress->R2L_GetInt(0, 2), 0);
    // An empty label is replaced by "Goal" and the goal's position counted from 1. The 3725
    // seconds become 01:02:05, and no line break follows the last line.
    EXPECT_EQ(progress->R2L_GetString(0, 2), "A\r\nGoal2\r\nC, Completed in 01:02:05");
}

TEST_F(GoalProgressTest, CompletionTimeKeepsHoursBeyondADay)
{
    struct Case
    {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {25 * 3600 + 60 + 1, "G, Completed in 25:01:01"},
        {0, "G, Completed in 00:00:00"},
        {59, "G, Completed in 00:00:59"},
        {3599, "G, Completed in 00:59:59"},
        {100 * 3600, "G, Completed in 100:00:00"},
    };
    CInstGoalProgress* progress = AddProgress();
    FakeGoal& goal = AddGoal("G", true, 0);
    for (const Case& c : cases)
    {
        goal.seconds = c.seconds;
        EXPECT_EQ(progress->R2L_GetString(0, 2), c.text);
    }
}

TEST_F(GoalProgressTest, TextIsMadeAfreshButCountsOnlyOnUpdate)
{
    CInstGoalProgress* progress = AddProgress();
    FakeGoal& goal = AddGoal("A", false, 0);
    goal.achieved = true;
    goal.seconds = 61;
    // The goal was changed behind the component's back. The text shows it at once, but the stored
    // count stays 0 until the engine's update.
    EXPECT_EQ(progress->R2L_GetString(0, 0), "A, Completed in 00:01:01");
    EXPECT_EQ(progress->R2L_GetInt(0, 1), 0);
    schematic.synth.UpdateGoalProgress();
    EXPECT_EQ(progress->R2L_GetInt(0, 1), 1);
}

TEST_F(GoalProgressTest, UpdateTriggersEveryOutputWithOnePassId)
{
    CInstGoalProgress* progress = AddProgress();
    RecordingInst* watcher = Watch(progress);
    // Adding a goal is enough to cause an update. The watcher has to be linked before this, or it
    // would miss the triggers.
    AddGoal("A", true, 5);
    ASSERT_EQ(watcher->triggers.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(watcher->triggers[i].index, i);
        EXPECT_EQ(watcher->triggers[i].passId, watcher->triggers[0].passId);
    }
}

TEST_F(GoalProgressTest, TriggerAtTheInputResetsEveryGoal)
{
    CInstGoalProgress* progress = AddProgress();
    AddGoal("A", true, 10);
    FakeGoal& b = AddGoal("B", true, 20);
    // Linked after the goals were added, so it records only the triggers caused by the reset.
    RecordingInst* watcher = Watch(progress);
    EXPECT_EQ(progress->R2L_GetInt(0, 1), 2);

    progress->L2R_TriggerId(12345, 0);
    EXPECT_EQ(progress->R2L_GetInt(0, 0), 2);
    EXPECT_EQ(progress->R2L_GetInt(0, 1), 0);
    EXPECT_EQ(progress->R2L_GetString(0, 2), "A\r\nB");
    // The goals keep their seconds.
    EXPECT_EQ(b.seconds, 20);
    ASSERT_EQ(watcher->triggers.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(watcher->triggers[i].index, i);
        EXPECT_EQ(watcher->triggers[i].passId, watcher->triggers[0].passId);
    }
}

TEST_F(GoalProgressTest, NoGoalsGiveZeroCountsAndAnEmptyText)
{
    CInstGoalProgress* progress = AddProgress();
    progress->Update();
    EXPECT_EQ(progress->R2L_GetInt(0, 0), 0);
    EXPECT_EQ(progress->R2L_GetInt(0, 1), 0);
    EXPECT_EQ(progress->R2L_GetString(0, 2), "");
}

TEST_F(GoalProgressTest, ASecondComponentTakesOverTheUpdates)
{
    CInstGoalProgress* first = AddProgress();
    AddGoal("A", true, 1);
    // Adding a component registers it in place of the earlier one. Goal B then reaches only
    // second, and first keeps the counts it had from A.
    CInstGoalProgress* second = AddProgress();
    EXPECT_EQ(schematic.synth.m_goalProgress, second);
    AddGoal("B", false, 0);
    EXPECT_EQ(second->R2L_GetInt(0, 0), 2);
    EXPECT_EQ(first->R2L_GetInt(0, 0), 1);
    EXPECT_EQ(first->R2L_GetInt(0, 1), 1);
}

TEST_F(GoalProgressTest, DetachingAnUnregisteredComponentLeavesTheRegistration)
{
    CInstGoalProgress* first = AddProgress();
    CInstGoalProgress* second = AddProgress();
    // Detaching must clear the registration only if it is the component's own; otherwise second
    // would stop getting updates.
    first->Detach();
    EXPECT_EQ(schematic.synth.m_goalProgress, second);
    second->Detach();
    EXPECT_EQ(schematic.synth.m_goalProgress, nullptr);
    second->Attach();
    EXPECT_EQ(schematic.synth.m_goalProgress, second);
}

TEST_F(GoalProgressTest, GoalsAddedWhileTheRootLoadsDoNotUpdate)
{
    CInstGoalProgress* progress = AddProgress();
    RecordingInst* watcher = Watch(progress);
    // The flag holds back both the update from adding a goal and the explicit one. Clearing it
    // does not make up for them, so the count stays 0.
    schematic.synth.m_settings->m_loading = true;
    AddGoal("A", true, 1);
    schematic.synth.UpdateGoalProgress();
    schematic.synth.m_settings->m_loading = false;
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_EQ(progress->R2L_GetInt(0, 0), 0);
}

TEST_F(GoalProgressTest, ADeletedComponentIsNoLongerUpdated)
{
    // A module of its own lets the component be deleted while the engine lives on.
    CInstCustom* module = schematic.AddModule();
    module->m_content->AddComponent(new CInstGoalProgress(kTypeIdGoalProgress, module, {0, 0}));
    AddGoal("A", false, 0);
    // Deleted without being detached, as when the schematic is taken down.
    module->m_content->Clear();
    EXPECT_EQ(schematic.synth.m_goalProgress, nullptr);
    // Would update the deleted component if the engine still held it.
    AddGoal("B", false, 0);
}

TEST(GoalProgress, WithoutEngineNothingHappens)
{
    // With no parent module there is no engine to reach, so updates and triggers must return
    // without effect.
    CInstGoalProgress progress(kTypeIdGoalProgress, nullptr, {0, 0});
    progress.Update();
    progress.L2R_TriggerId(1, 0);
    EXPECT_EQ(progress.R2L_GetInt(0, 0), 0);
    EXPECT_EQ(progress.R2L_GetString(0, 2), "");
}

} // namespace

TEST_F(GoalProgressTest, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    // Each output as a paint reads it, and a change of the goals that changes what it answers.
    for (int output : {0, 1, 2})
    {
        // Each round adds a new component, which takes over the registration, while the goals of
        // earlier rounds remain.
        CInstGoalProgress* progress = AddProgress();
        FakeGoal& goal = AddGoal("G" + std::to_string(output), false, 61);
        const PaintedOutput painted{
            [progress, output]
            {
                return output == 2
                           ? progress->R2L_GetString(progress->NewPassId(), output)
                           : std::to_string(progress->R2L_GetInt(progress->NewPassId(), output));
            },
            [this, &goal, output]
            {
                // Achieving a goal does not alter the total, so output 0 needs another goal to
                // change its answer.
                if (output == 0)
                    AddGoal("More", false, 0);
                goal.achieved = true;
                // Held during the update, so that the stored counts change under the audio mutex.
                AudioEngineGuard pass;
                schematic.synth.UpdateGoalProgress();
            }};
        SCOPED_TRACE(output);
        ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(schematic.synth, painted);
    }
}
