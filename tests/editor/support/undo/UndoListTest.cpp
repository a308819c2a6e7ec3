/*
 * Checks how an undo list runs, stores, undoes and redoes groups of actions, and when it triggers
 * recovery saves. In the first fixture, logging actions and a recording window write down what
 * happens, so a test compares the exact order of calls. Groups enter through AddActionGroup, which
 * runs them at once; Undo and Redo then run the stored group again. The second fixture replaces
 * the clock and GUI thread with manual ones, so recovery ticks come only when a test lets time
 * pass. The main window and the preferences are global, so the fixtures put them back when they
 * end.
 */
#include "editor/support/undo/UndoList.h"
#include "editor/schematic/SchematicCanvas.h"
#include "editor/support/MainWindow.h"
#include "engine/Preferences.h"
#include "engine/WindowsTimer.h"
#include "graph/GraphFixture.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// An action that logs its phase work.
class LoggingAction : public CSchematicAction
{
public:
    LoggingAction(CSchematicCanvas* canvas, std::string name, std::vector<std::string>& log)
        : CSchematicAction(canvas), m_name(std::move(name)), m_log(log)
    {
    }
    // Logs the moment of destruction, which lets tests see when the list drops a group and who
    // still owns one that was refused.
    ~LoggingAction() override { m_log.push_back(m_name + " deleted"); }
    std::string GetName() override { return m_name; }
    void Do() override { m_log.push_back(m_name + " do"); }
    void Undo() override { m_log.push_back(m_name + " undo"); }
    void Redo() override { m_log.push_back(m_name + " redo"); }
    bool RelinkAfterEdit(int type) override
    {
        // The logged number tells the runs apart: doing a group gives 0, undoing it gives 1.
        m_log.push_back(m_name + " relink " + std::to_string(type));
        return true;
    }
    void RefreshComponents(int type) override
    {
        m_log.push_back(m_name + " refresh " + std::to_string(type));
    }
    // Asked only by the engine refresh of phase 4.
    bool NeedsAudioRebuild() override
    {
        // The log entry is the point here: it shows which action was asked. The answer false
        // reports that this action needs no rebuild.
        m_log.push_back(m_name + " engine refresh");
        return false;
    }

private:
    std::string m_name;
    // Held by reference and written to in the destructor, so the vector must outlive the actions.
    std::vector<std::string>& m_log;
};

// A main window that records its notifications.
class RecordingMainWindow : public platform::Window
{
public:
    intptr_t OnNotify(uint32_t controlId, std::unique_ptr<platform::NotifyPayload>&) override
    {
        codes.push_back(controlId);
        return 0;
    }
    std::vector<uint32_t> codes;
};

class UndoListTest : public ::testing::Test
{
protected:
    // Actions need a canvas with an engine and a current module, and the list notifies the
    // registered main window, so these are set up before a test adds a group.
    UndoListTest()
    {
        s.synth.m_currentModule = s.root;
        canvas.SetEngine(&s.synth);
        mainWindow.Create("main", 0, {0, 0, 200, 100}, 0);
        SetMainWindow(&mainWindow);
    }
    // Unregisters before the members are destroyed, so the global pointer does not outlast the
    // window.
    ~UndoListTest() override { SetMainWindow(nullptr); }

    // Builds one logging action per name. The first stays unflagged and the later ones get flag 1,
    // which leaves them out of the engine refresh.
    CActionGroup Group(const std::vector<std::string>& names)
    {
        CActionGroup group;
        for (const std::string& name : names)
        {
            group.push_back(std::make_unique<LoggingAction>(&canvas, name, log));
            // The size is read after the push, so 1 means the first action. The cast is needed
            // because the group holds a base type, while SetFlags is called on CSchematicAction.
            if (group.size() > 1)
                static_cast<CSchematicAction*>(group.back().get())->SetFlags(1);
        }
        return group;
    }

    TestSchematic s;
    CSchematicCanvas canvas{nullptr};
    RecordingMainWindow mainWindow;
    std::vector<std::string> log;
    // Declared last and so destroyed first: the actions it still holds log their deletion while
    // the log and the canvas exist.
    CUndoList list{[] { return true; }};
};

TEST_F(UndoListTest, GroupRunsPhaseByPhaseAndRefreshesTheEngineOnce)
{
    CActionGroup group = Group({"edit", "copy1", "copy2"});
    ASSERT_TRUE(list.AddActionGroup(group));
    // A phase finishes for the whole group before the next one starts. Only the unflagged "edit"
    // is asked in the engine refresh.
    EXPECT_EQ(log, (std::vector<std::string>{"edit do", "copy1 do", "copy2 do", "edit relink 0",
                                             "copy1 relink 0", "copy2 relink 0", "edit refresh 0",
                                             "copy1 refresh 0", "copy2 refresh 0",
                                             "edit engine refresh"}));
    EXPECT_EQ(mainWindow.codes, (std::vector<uint32_t>{kUndoListChangedNotify}));
    EXPECT_EQ(list.GetUndoName(), "edit");
    EXPECT_EQ(list.GetMark()->GetName(), "edit");
}

TEST_F(UndoListTest, InvalidActionChangesButDoesNotRefreshTheEngine)
{
    CActionGroup group = Group({"edit"});
    // An invalid action still runs its do, relink and refresh phases; only the engine refresh
    // leaves it out.
    group.front()->SetInvalid(true);
    list.AddActionGroup(group);
    EXPECT_EQ(log, (std::vector<std::string>{"edit do", "edit relink 0", "edit refresh 0"}));
}

TEST_F(UndoListTest, EmptyGroupStillNotifies)
{
    CActionGroup group;
    // An empty group counts as accepted, but adds no undo step and sets no mark.
    EXPECT_TRUE(list.AddActionGroup(group));
    EXPECT_FALSE(list.CanUndo());
    EXPECT_EQ(list.GetMark(), nullptr);
    EXPECT_EQ(mainWindow.codes.size(), 1u);
}

TEST_F(UndoListTest, LockedListRefusesAndLeavesTheGroupUnrun)
{
    list.SetLocked(true);
    CActionGroup group = Group({"edit"});
    EXPECT_FALSE(list.AddActionGroup(group));
    // A refusal leaves the action in the caller's group, not run and not deleted, so clearing the
    // group below is what destroys it.
    EXPECT_EQ(group.size(), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(mainWindow.codes.empty());
    EXPECT_FALSE(list.Undo());
    group.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"edit deleted"}));
}

TEST_F(UndoListTest, PushDropsTheRedoListAndMovesTheMark)
{
    CActionGroup first = Group({"first"});
    list.AddActionGroup(first);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(list.GetRedoName(), "first");
    // Undoing moves the action to the redo side, but the mark still points to it.
    EXPECT_EQ(list.GetMark()->GetName(), "first");
    log.clear();
    CActionGroup second = Group({"second"});
    list.AddActionGroup(second);
    // Being first in the cleared log shows that the redo list is dropped before the new group
    // runs.
    EXPECT_EQ(log.front(), "first deleted");
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(list.GetMark()->GetName(), "second");
}

TEST_F(UndoListTest, UndoAndRedoRunTheirTypesAndShowTheEditedModule)
{
    CInstCustom* module = s.AddModule();
    s.synth.m_currentModule = module;
    CActionGroup group = Group({"edit"});
    list.AddActionGroup(group);
    // Leaves the module in which the group was made and added, so the checks below can only pass
    // if Undo and Redo bring the canvas back to it.
    s.synth.m_currentModule = s.root;
    log.clear();
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(log, (std::vector<std::string>{"edit undo", "edit relink 1", "edit refresh 1",
                                             "edit engine refresh"}));
    EXPECT_EQ(canvas.GetCurrentModule(), CInstHandle(module));
    s.synth.m_currentModule = s.root;
    log.clear();
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(log.front(), "edit redo");
    EXPECT_EQ(canvas.GetCurrentModule(), CInstHandle(module));
    EXPECT_FALSE(list.Redo());
    // Three notifications: the add, the undo and the redo. The second Redo finds nothing to redo
    // and sends none.
    EXPECT_EQ(mainWindow.codes.size(), 3u);
}

TEST(RunActionGroup, ObsoleteCounterpartsSkipOnlyTheEngineRefresh)
{
    std::vector<std::string> log;
    CSchematicCanvas canvas(nullptr);
    CActionGroup group;
    group.push_back(std::make_unique<LoggingAction>(&canvas, "copy", log));
    // Flag 1 on the only action means no action is left for the engine refresh, while the other
    // phases run as usual.
    static_cast<CSchematicAction*>(group.back().get())->SetFlags(1);
    RunActionGroup(group, kActionDo);
    EXPECT_EQ(log, (std::vector<std::string>{"copy do", "copy relink 0", "copy refresh 0"}));
    EXPECT_TRUE(group.front()->IsApplied());
    RunActionGroup(group, kActionUndo);
    EXPECT_FALSE(group.front()->IsApplied());
}

// Auto recovery ---------------------------------------------------------------------------------

class AutoRecoveryTest : public ::testing::Test
{
protected:
    ~AutoRecoveryTest() override { ResetPreferences(); }
    // Moving the clock alone runs nothing: the pump afterwards lets the timers that have come due
    // fire.
    void Pass(uint32_t milliseconds)
    {
        clock.Advance(milliseconds);
        platform::GuiThread::Get().Pump();
    }
    // An empty group is enough, because the list accepts it and still deals with auto recovery.
    void Push()
    {
        CActionGroup group;
        list.AddActionGroup(group);
    }

    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    int saves = 0;
    bool saveWorks = true;
    // Counts the save attempts and returns the result chosen by the test. Being the last member,
    // the list is destroyed before the manual thread scope and the clock.
    CUndoList list{[this]
                   {
                       ++saves;
                       return saveWorks;
                   }};
};

TEST_F(AutoRecoveryTest, SwitchedOffOrWithoutPeriodNothingIsScheduled)
{
    GetPreferences().m_enableAutoRecovery = false;
    Push();
    EXPECT_FALSE(list.GetRecovery().HasTimer());
    GetPreferences().m_enableAutoRecovery = true;
    GetPreferences().m_recoverySaveFrequency = 0;
    Push();
    EXPECT_FALSE(list.GetRecovery().HasTimer());
    Pass(60000);
    EXPECT_EQ(saves, 0);
}

TEST_F(AutoRecoveryTest, TickOrAPushAfterATickSavesAChangedSchematic)
{
    GetPreferences().m_enableAutoRecovery = true;
    // The period is in seconds while Pass takes milliseconds, so a tick is due after 30 * 1000 =
    // 30000.
    GetPreferences().m_recoverySaveFrequency = 30;
    Push();
    ASSERT_TRUE(list.GetRecovery().HasTimer());
    // The push that started the timer cleared the change: the tick finds nothing to save.
    Pass(30000);
    EXPECT_EQ(saves, 0);
    // A push after a tick saves at once.
    Push();
    EXPECT_EQ(saves, 1);
    // Neither a push one millisecond before the period ends nor the millisecond that completes it
    // adds a save, so the count stays at 1.
    Pass(29999);
    Push();
    Pass(1);
    EXPECT_EQ(saves, 1);
    // A change made between two ticks is saved by the tick.
    list.GetRecovery().MarkChanged();
    Pass(30000);
    EXPECT_EQ(saves, 2);
}

TEST_F(AutoRecoveryTest, AFailedSaveSwitchesAutoRecoveryOff)
{
    GetPreferences().m_enableAutoRecovery = true;
    saveWorks = false;
    // SaveNow calls the callback without a change or a tick. The failure clears the preference, so
    // the second call does not reach the callback.
    list.GetRecovery().SaveNow();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(GetPreferences().m_enableAutoRecovery);
    list.GetRecovery().SaveNow();
    EXPECT_EQ(saves, 1);
}

} // namespace

TEST_F(UndoListTest, AMainWindowClosedSinceItsRegistrationIsNotTold)
{
    ASSERT_TRUE(mainWindow.Exists());
    // The window stays registered but no longer exists. The list must notice this before
    // notifying, and still keeps the group.
    mainWindow.Destroy();
    CActionGroup group = Group({"edit"});
    ASSERT_TRUE(list.AddActionGroup(group));
    EXPECT_TRUE(mainWindow.codes.empty());
    EXPECT_EQ(list.GetUndoName(), "edit");
}
