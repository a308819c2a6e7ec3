#include "editor/support/DLLWarningDlg.h"
#include "platform/Log.h"
#include "platform/ui/ModalDialog.h"

#include <gtest/gtest.h>

namespace
{

class DLLWarningDlgTest : public ::testing::Test
{
protected:
    DLLWarningDlgTest() { platform::TakeRecordedModalDialogs(); }
    ~DLLWarningDlgTest() override
    {
        platform::SetModalDialogHandler(nullptr);
        platform::TakeRecordedModalDialogs();
    }

    static void Answer(int answer, bool ticked)
    {
        platform::SetModalDialogHandler(
            [answer, ticked](const platform::ModalDialogRequest&) {
                return platform::ModalDialogResult{true, answer, ticked};
            });
    }
};

TEST_F(DLLWarningDlgTest, WithoutADisplayTheDialogIsRecordedAndNotCreated)
{
    CDLLWarningDlg dialog(7505, "text");
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.m_hide, 0);
    auto recorded = platform::TakeRecordedModalDialogs();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].templateId, 7505);
    EXPECT_EQ(recorded[0].text, "text");
    EXPECT_EQ(recorded[0].checkBoxId, 7509);
    EXPECT_EQ(recorded[0].linkId, 7510);
}

TEST_F(DLLWarningDlgTest, TheBoxTickedAtOkIsKeptInTheDialogAndTheProcessFlag)
{
    struct Case
    {
        int answer;
        bool ticked;
        int32_t hide;
        bool flagAfter;
    };
    // The flag keeps the last OK's state: a Cancel leaves it as it was.
    const Case cases[] = {{platform::kIdOk, true, 1, true},
                          {platform::kIdCancel, false, 0, true},
                          {platform::kIdOk, false, 0, false},
                          {platform::kIdCancel, true, 0, false}};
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
