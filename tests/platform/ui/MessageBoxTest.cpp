/*
 * Checks how message boxes and modal dialogs are answered when no display can show them. A message
 * box goes to the installed handler; the library's own takes the next answer queued in
 * OffscreenResponder, or the default button if none waits, and records the box. Dialogs are only
 * recorded.
 */
#include "platform/Log.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/OffscreenResponder.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{

// The responder and the records are shared by the whole process. Taking the records empties the
// list, so boxes from earlier tests are not counted.
class OffscreenMessageBoxTest : public ::testing::Test
{
protected:
    OffscreenMessageBoxTest()
    {
        OffscreenResponder::Get().Reset();
        TakeRecordedMessageBoxes();
    }
    ~OffscreenMessageBoxTest() override { OffscreenResponder::Get().Reset(); }
};

TEST_F(OffscreenMessageBoxTest, EachQueuedAnswerArrivesAndIsRecorded)
{
    // Answers come back in the order queued and are not checked against the buttons: 4 is returned
    // though the box offers Yes, No and Cancel.
    for (int answer = 1; answer <= 7; ++answer)
        OffscreenResponder::Get().QueueMessageBoxAnswer(answer);
    for (int answer = 1; answer <= 7; ++answer)
        EXPECT_EQ(MessageBox("text " + std::to_string(answer), "caption", kMbYesNoCancel), answer);
    std::vector<RecordedMessageBox> recorded = TakeRecordedMessageBoxes();
    ASSERT_EQ(recorded.size(), 7u);
    EXPECT_EQ(recorded[3].text, "text 4");
    EXPECT_EQ(recorded[3].caption, "caption");
    EXPECT_EQ(recorded[3].answer, 4);
}

TEST_F(OffscreenMessageBoxTest, WithoutAnAnswerTheDefaultButtonAnswers)
{
    struct Case
    {
        unsigned type;
        int answer;
    };
    // The first button answers unless a kMbDefButton flag picks another.
    const Case cases[] = {
        {kMbOk, kIdOk},
        {kMbOkCancel | kMbDefButton2, kIdCancel},
        {kMbYesNo | kMbIconQuestion, kIdYes},
        {kMbYesNo | kMbDefButton2, kIdNo},
        {kMbYesNoCancel | kMbDefButton3, kIdCancel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBox("text", "", c.type), c.answer) << c.type;
}

TEST_F(OffscreenMessageBoxTest, InstalledHandlerAnswersAndAnEmptyOneRestoresTheLibrarys)
{
    MessageBoxHandler previous =
        SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return 5; });
    EXPECT_EQ(MessageBox("x"), 5);
    SetMessageBoxHandler(nullptr);
    OffscreenResponder::Get().QueueMessageBoxAnswer(kIdNo);
    EXPECT_EQ(MessageBox("x", "", kMbYesNo), kIdNo);
    // Puts back the handler found at the start, since the setting outlives the test.
    SetMessageBoxHandler(previous);
}

TEST(OffscreenModalDialog, WithoutADisplayTheDialogIsRecordedAndNotCreated)
{
    // This test has no fixture, so it empties the dialog records itself.
    TakeRecordedModalDialogs();
    ModalDialogRequest request;
    request.templateId = 7;
    request.text = "warning";
    EXPECT_FALSE(ShowModalDialog(request).created);
    std::vector<ModalDialogRequest> recorded = TakeRecordedModalDialogs();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].templateId, 7);
}

} // namespace
