/*
 * Runs the modal trigger limit dialog offscreen and checks what each way of closing it leaves
 * behind. A script queued on the offscreen responder before DoModal plays the user: it clicks the
 * check box and a button while the call is running. Afterwards the tests compare the returned id,
 * the stored preference and, where an engine is given, its limits. Preferences and responder are
 * shared by the whole process, so the fixture resets the responder around each test and puts the
 * preference back.
 */
#include "editor/schematic/TriggerLimitDlg.h"
#include "engine/EngineSettings.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "platform/AudioThread.h"
#include "platform/ui/OffscreenResponder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

class TriggerLimitDlgTest : public ::testing::Test
{
protected:
    TriggerLimitDlgTest() : m_savedPreference(GetPreferences().m_triggerLimit)
    {
        platform::OffscreenResponder::Get().Reset();
    }
    ~TriggerLimitDlgTest() override
    {
        GetPreferences().m_triggerLimit = m_savedPreference;
        platform::OffscreenResponder::Get().Reset();
    }

    // Read in the constructor, before a test body overwrites the preference.
    int32_t m_savedPreference;
};

using platform::Dialog;

TEST_F(TriggerLimitDlgTest, TheBoxShowsThePreferenceAndConfirmingAppliesItBothWays)
{
    struct Case
    {
        const char* name;
        int32_t preference;
        bool clickBox;
        bool openedChecked;
        int32_t preferenceAfter;
        TriggerLimits limitsAfter;
    };
    // A ticked box stands for 1000 with limits {20, 1}, a cleared one for 1 with {1000, 10}. Only
    // 1 opens cleared: 37 opens ticked, and OK without a click turns it into 1000.
    const Case cases[] = {
        {"default kept", kDefaultTriggerLimitMode, false, true, 1000, {20, 1}},
        {"box cleared", kDefaultTriggerLimitMode, true, true, 1, {1000, 10}},
        {"high kept", 1, false, false, 1, {1000, 10}},
        {"box ticked", 1, true, false, 1000, {20, 1}},
        {"any other value is standard", 37, false, true, 1000, {20, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetPreferences().m_triggerLimit = c.preference;
        // A new engine per case, so limits set by an earlier case cannot carry over.
        CSynth synth;
        bool openedChecked = false;
        platform::OffscreenResponder::Get().QueueDialogScript(
            [&](Dialog& dialog)
            {
                // Read before the click, which changes the state the box opened with.
                openedChecked = dialog.GetCheck(CTriggerLimitDlg::kStandardLimitCheckId) == 1;
                if (c.clickBox)
                {
                    EXPECT_TRUE(dialog.Click(CTriggerLimitDlg::kStandardLimitCheckId));
                }
                EXPECT_TRUE(dialog.Click(platform::kIdOk));
            });
        CTriggerLimitDlg dialog(&synth);
        EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
        EXPECT_EQ(openedChecked, c.openedChecked);
        EXPECT_EQ(GetPreferences().m_triggerLimit, c.preferenceAfter);
        EXPECT_EQ(dialog.m_mode, c.preferenceAfter);
        EXPECT_EQ(synth.GetTriggerLimits().limit, c.limitsAfter.limit);
        EXPECT_EQ(synth.GetTriggerLimits().grace, c.limitsAfter.grace);
    }
    // Shown dialogs add up over the loop: one per case.
    EXPECT_EQ(platform::OffscreenResponder::Get().TakeShownDialogs().size(), std::size(cases));
}

TEST_F(TriggerLimitDlgTest, WithoutAnEngineOnlyThePreferenceChanges)
{
    GetPreferences().m_triggerLimit = kDefaultTriggerLimitMode;
    platform::OffscreenResponder::Get().QueueDialogScript(
        [](Dialog& dialog)
        {
            // The default opens ticked, so this click clears the box and OK stores the high mode.
            dialog.Click(CTriggerLimitDlg::kStandardLimitCheckId);
            dialog.Click(platform::kIdOk);
        });
    CTriggerLimitDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
    EXPECT_EQ(GetPreferences().m_triggerLimit, kHighTriggerLimitMode);
}

TEST_F(TriggerLimitDlgTest, CancellingOrNoAnswerChangesNothing)
{
    // Cancel after a change, a change with no closing button, and no script at all: each ends as
    // kIdCancel.
    const std::function<void(Dialog&)> scripts[] = {
        [](Dialog& dialog)
        {
            dialog.Click(CTriggerLimitDlg::kStandardLimitCheckId);
            dialog.Click(platform::kIdCancel);
        },
        [](Dialog& dialog) { dialog.Click(CTriggerLimitDlg::kStandardLimitCheckId); },
        nullptr,
    };
    for (const auto& script : scripts)
    {
        GetPreferences().m_triggerLimit = kDefaultTriggerLimitMode;
        // The nullptr entry is an empty std::function, so nothing is queued for it.
        if (script)
            platform::OffscreenResponder::Get().QueueDialogScript(script);
        CSynth synth;
        CTriggerLimitDlg dialog(&synth);
        EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
        EXPECT_EQ(GetPreferences().m_triggerLimit, kDefaultTriggerLimitMode);
        // Had the cleared box been applied, this would be 1000.
        EXPECT_EQ(synth.GetTriggerLimits().limit, 20);
    }
}

TEST_F(TriggerLimitDlgTest, OnTheAudioThreadTheDialogIsDismissedWithoutAsking)
{
    // This script would give kIdOk if the dialog were shown, so kIdCancel below means it was not
    // asked.
    platform::OffscreenResponder::Get().QueueDialogScript([](Dialog& dialog)
                                                          { dialog.Click(platform::kIdOk); });
    platform::AudioThreadScope audio;
    CTriggerLimitDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownDialogs().empty());
}

} // namespace
