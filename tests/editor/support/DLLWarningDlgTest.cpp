/*
 * Runs the warning dialog modally with a queued script in place of the user, then compares the
 * result, the dialog's m_hide and the flag shared by the process. The responder is shared as well,
 * so the fixture resets it before and after each test. A script has to be queued before DoModal.
 */
#include "editor/support/DLLWarningDlg.h"
#include "platform/Log.h"
#include "platform/ui/OffscreenResponder.h"

#include <gtest/gtest.h>

namespace
{

class DLLWarningDlgTest : public ::testing::Test
{
protected:
    DLLWarningDlgTest() { platform::OffscreenResponder::Get().Reset(); }
    ~DLLWarningDlgTest() override { platform::OffscreenResponder::Get().Reset(); }

    // Queues one answer for the next dialog. The box is clicked first because the answering click
    // ends the dialog.
    static void Answer(int answer, bool ticked)
    {
        platform::OffscreenResponder::Get().QueueDialogScript(
            [answer, ticked](platform::Dialog& dialog)
            {
                if (ticked)
                    dialog.Click(CDLLWarningDlg::kHideCheckBoxId);
                dialog.Click(uint32_t(answer));
            });
    }
};

TEST_F(DLLWarningDlgTest, TheDialogShowsTheTextTheLinkAndTheBox)
{
    platform::OffscreenResponder::Get().QueueDialogScript(
        [](platform::Dialog& dialog)
        {
            EXPECT_EQ(dialog.GetText(CDLLWarningDlg::kTextId), "text");
            const platform::DialogControl* link = dialog.GetDlgItem(CDLLWarningDlg::kLinkId);
            // A failed assertion here leaves the script, not the test around it; the dialog is
            // then dismissed.
            ASSERT_NE(link, nullptr);
            EXPECT_NE(link->handler, nullptr);
            EXPECT_EQ(dialog.GetCheck(CDLLWarningDlg::kHideCheckBoxId), 0);
        });
    CDLLWarningDlg dialog(7505, "text");
    // Left open by the script: dismissed, which is Cancel.
    EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
    EXPECT_EQ(dialog.m_hide, 0);
    EXPECT_EQ(platform::OffscreenResponder::Get().TakeShownDialogs(), std::vector<int>{7505});
}

TEST_F(DLLWarningDlgTest, TheBoxTickedAtOkIsKeptInTheDialogAndTheProcessFlag)
{
    struct Case
    {
        int answer;
        bool ticked;
        // Stays 0 after a Cancel even when the box was ticked, as in the fourth row.
        int32_t hide;
        bool flagAfter;
    };
    // The flag keeps the last OK's state: a Cancel leaves it as it was.
    const Case cases[] = {{platform::kIdOk, true, 1, true},
                          {platform::kIdCancel, false, 0, true},
                          {platform::kIdOk, false, 0, false},
                          {platform::kIdCancel, true, 0, false}};
    // The order of the rows matters: the second expects true because the first set the flag, and
    // the fourth expects false because the third cleared it.
    for (const Case& c : cases)
    {
        Answer(c.answer, c.ticked);
        CDLLWarningDlg dialog(7500, "text");
        EXPECT_EQ(dialog.DoModal(), c.answer);
        EXPECT_EQ(dialog.m_hide, c.hide);
        EXPECT_EQ(CDLLWarningDlg::WasHideTicked(), c.flagAfter);
    }
}

} // namespace
