/*
 * Builds small schematics whose components need driver groups, has ShowRequiredDllWarnings walk
 * them, and checks which warning templates appear, in what order, and what ends up in the
 * preferences. The dialogs run offscreen: a test that wants them answered queues its scripts
 * before the call, and afterwards takes the list of template ids shown. Preferences and responder
 * outlive a single test, so the fixture resets both before and after each one. In the expected
 * lists 7505 is Phidgets, 7501 LabJack, 7500 DMX and 7504 Owl.
 */
#include "hardware/RequiredDllWarnings.h"
#include "editor/support/DLLWarningDlg.h"
#include "engine/Preferences.h"
#include "engine/ScopedUserFolders.h"
#include "graph/GraphFixture.h"
#include "hardware/DriverGroups.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/OffscreenResponder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

// A component that needs the given driver groups.
class NeedingInst : public CInst
{
public:
    NeedingInst(CInstCustom* parent, uint32_t groups) : CInst(0, parent, {0, 0}), m_groups(groups)
    {
    }
    uint32_t GetRequiredDllGroups() override { return m_groups; }

private:
    uint32_t m_groups;
};

std::vector<int> TakeShownTemplates()
{
    return platform::OffscreenResponder::Get().TakeShownDialogs();
}

// Each of the next count warnings ends with the answer, its box ticked when tick says so
// for its template; every warning must have its text.
void AnswerWarnings(int count, int answer, const std::function<bool(int)>& tick)
{
    // A script serves one dialog, so a test queues as many as it expects warnings. The answer and
    // tick are copied into the lambda because it runs later, when this function has already
    // returned.
    for (int i = 0; i < count; ++i)
        platform::OffscreenResponder::Get().QueueDialogScript(
            [answer, tick](platform::Dialog& dialog)
            {
                EXPECT_FALSE(dialog.GetText(CDLLWarningDlg::kTextId).empty());
                // The box is ticked before the answer is clicked, because the answer ends the
                // dialog.
                if (tick(dialog.GetTemplateId()))
                    dialog.Click(CDLLWarningDlg::kHideCheckBoxId);
                dialog.Click(uint32_t(answer));
            });
}

class RequiredDllWarnings : public ::testing::Test
{
protected:
    // The members are built before this body runs, so m_folders is already in force when the
    // preferences are reset.
    RequiredDllWarnings()
    {
        ResetPreferences();
        platform::OffscreenResponder::Get().Reset();
    }
    ~RequiredDllWarnings() override
    {
        platform::OffscreenResponder::Get().Reset();
        ResetPreferences();
    }

    // A null module puts the component in the root of the schematic.
    void Add(uint32_t groups, CInstCustom* module = nullptr)
    {
        CInstCustom* parent = module ? module : m_schematic.root;
        parent->m_content->AddComponent(new NeedingInst(parent, groups));
    }

    // Two Phidgets components, one in the root and one in a sub-module, and a LabJack
    // component in the sub-module before the second Phidgets one.
    CInstCustom* BuildPhidgetsAndLabJack()
    {
        Add(0);
        Add(kDllGroupPhidgets);
        CInstCustom* module = m_schematic.AddModule();
        Add(kDllGroupLabJack, module);
        Add(kDllGroupPhidgets, module);
        return m_schematic.root;
    }

    ScopedUserFolders m_folders;
    platform::ManualClock m_clock;
    // Built from m_clock, so it has to stay declared after it.
    platform::ManualGuiThreadScope m_scope{m_clock};
    TestSchematic m_schematic;
};

using Templates = std::vector<int>;

TEST_F(RequiredDllWarnings, EachGroupTemplateFollowsItsBit)
{
    // Only a single known bit has a template: 0x200 lies past the last group in the table and
    // 0x003 is two groups at once, so both give 0.
    const std::pair<uint32_t, int> table[] = {
        {0x001, 7503}, {0x002, 7505}, {0x004, 7507}, {0x008, 7506}, {0x010, 7501}, {0x020, 7508},
        {0x040, 7502}, {0x080, 7504}, {0x100, 7500}, {0x200, 0},    {0x003, 0}};
    for (auto [bit, templateId] : table)
        EXPECT_EQ(GetDllWarningTemplateId(bit), templateId) << bit;
}

TEST_F(RequiredDllWarnings, EachNeededGroupIsWarnedAboutOnceInTheOrderFirstMet)
{
    CInstCustom* root = BuildPhidgetsAndLabJack();
    Add(kDllGroupDmx);
    EXPECT_TRUE(ShowRequiredDllWarnings(root));
    // The walk enters the sub-module at its place in the root: Phidgets from the root, LabJack
    // from inside the module, then DMX, which was added to the root last. The second Phidgets
    // component adds no warning.
    EXPECT_EQ(TakeShownTemplates(), (Templates{7505, 7501, 7500}));
    EXPECT_EQ(GetPreferences().m_hideDllWarning, 0);
}

TEST_F(RequiredDllWarnings, AHiddenGroupIsNeverWarnedAbout)
{
    GetPreferences().m_hideDllWarning = kDllGroupPhidgets;
    CInstCustom* root = BuildPhidgetsAndLabJack();
    EXPECT_TRUE(ShowRequiredDllWarnings(root));
    EXPECT_EQ(TakeShownTemplates(), (Templates{7501}));
}

TEST_F(RequiredDllWarnings, EveryGroupHiddenShowsNothing)
{
    GetPreferences().m_hideDllWarning = static_cast<int32_t>(kDllGroupsAll);
    CInstCustom* root = BuildPhidgetsAndLabJack();
    EXPECT_TRUE(ShowRequiredDllWarnings(root));
    EXPECT_TRUE(TakeShownTemplates().empty());
}

TEST_F(RequiredDllWarnings, AModuleThatNeedsNothingShowsNothingAndAnswersFalse)
{
    Add(0);
    EXPECT_FALSE(ShowRequiredDllWarnings(m_schematic.root));
    EXPECT_TRUE(TakeShownTemplates().empty());
}

TEST_F(RequiredDllWarnings, ATickedBoxHidesTheGroupAndSavesThePreference)
{
    // Two scripts are enough although three components need a driver, since Phidgets is shown
    // once. Only the LabJack box gets ticked.
    AnswerWarnings(2, platform::kIdOk, [](int templateId) { return templateId == 7501; });
    CInstCustom* root = BuildPhidgetsAndLabJack();
    EXPECT_TRUE(ShowRequiredDllWarnings(root));
    EXPECT_EQ(TakeShownTemplates(), (Templates{7505, 7501}));
    EXPECT_EQ(GetPreferences().m_hideDllWarning, static_cast<int32_t>(kDllGroupLabJack));

    // Saved: the preferences read back from the store have it.
    ResetPreferences();
    EXPECT_EQ(GetPreferences().m_hideDllWarning, static_cast<int32_t>(kDllGroupLabJack));
    EXPECT_TRUE(ShowRequiredDllWarnings(root));
    EXPECT_EQ(TakeShownTemplates(), (Templates{7505}));
}

TEST_F(RequiredDllWarnings, ABoxTickedAtCancelOrADialogLeftUnansweredHidesNothing)
{
    // The first round queues no script, so the dialog stays unanswered; the second ticks the box
    // but ends with Cancel. Both rounds show the warning and return true, yet the preference stays
    // 0.
    for (bool answered : {false, true})
    {
        if (answered)
            AnswerWarnings(1, platform::kIdCancel, [](int) { return true; });
        TestSchematic schematic;
        schematic.root->m_content->AddComponent(new NeedingInst(schematic.root, kDllGroupOwl));
        EXPECT_TRUE(ShowRequiredDllWarnings(schematic.root));
        EXPECT_EQ(TakeShownTemplates(), (Templates{7504}));
        EXPECT_EQ(GetPreferences().m_hideDllWarning, 0);
    }
}

} // namespace
