// The front panel's in-place edit: it opens over its area in the view window that hosts it,
// reports per keystroke or once at the end, Escape restores, a password field shows one circle
// per character, and a press while another component holds the capture opens nothing.

#include "EditFieldPicture.h"
#include "ViewWindowBench.h"

#include "engine/TimedEventScheduler.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/gui/InstGuiEdit.h"
#include "primitives/gui/draw/TextDrawing.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace gui_edit_test
{

// Puts an edit component into a view window and sends it presses, characters and keys by direct
// calls, so each helper's effect is complete when it returns.
class GuiEdit : public ViewWindowBench
{
protected:
    GuiEdit()
    {
        edit = static_cast<CInstGuiEdit*>(Make(CInstGuiEdit::kTypeId));
        schematic.Link(window, 0, edit, 0);
        area = Feed(edit, 1, A(1, 1, 10, 2));
        text = Feed(edit, 5, S("start"));
        sendOnFinish = Feed(edit, 6, B(false));
        // Makes the component take "start" from its source. This comes before the watcher is
        // attached, so the tests count from zero.
        edit->L2R_TriggerId(edit->NewPassId(), 5);
        editWatcher = Watch(edit);
        Update();
    }

    void Press() { edit->L2R_Mouse(edit->NewPassId(), pressEvent, 0); }
    void Type(const std::string& typed)
    {
        // The cast to uint8_t keeps a character above 127 from being sign-extended into a huge
        // message parameter.
        for (char c : typed)
            edit->GetEdit().WindowProc(platform::kWmChar, uint8_t(c), 0);
    }
    void Key(uint32_t virtualKey)
    {
        edit->GetEdit().WindowProc(platform::kWmKeyDown, virtualKey, 0);
    }
    // The watcher's input numbers match the edit's output numbers: 1 reports the text, 2 the start
    // and end of editing.
    int Count(int output)
    {
        const std::vector<int> inputs = TriggeredInputs(editWatcher);
        return int(std::count(inputs.begin(), inputs.end(), output));
    }

    CInstGuiEdit* edit;
    ValueSource* area;
    ValueSource* text;
    ValueSource* sendOnFinish;
    RecordingInst* editWatcher;
    // The point (2, 2) lies inside the area, which spans 1 to 11 across and 1 to 3 down. The
    // component marks this same object as claimed, so a test can look at it after Press.
    CMouseEventInfo pressEvent = Event(kMouseLeftDown, 2, 2);
};

// The control sits one pixel inside the area on each side: 8 to 88 across becomes 9 to 87, and 8
// to 24 down becomes 9 to 23.
TEST_F(GuiEdit, APressOpensTheEditOverTheAreaWithTheTextSelected)
{
    Press();
    EXPECT_TRUE(pressEvent.m_claimed);
    CEditAutoClose& control = edit->GetEdit();
    ASSERT_TRUE(control.Exists());
    EXPECT_EQ(control.GetParent(), window->GetWindow()->GetHandle());
    // The area (1, 1, 10, 2) is (8, 8, 80, 16) pixels in the view window.
    EXPECT_EQ(control.GetRect(), (platform::WindowRect{9, 9, 87, 23}));
    // The visible bit is added before comparing, so the check holds whether or not the style
    // reports it; IsShown tests visibility on its own.
    EXPECT_EQ(control.GetStyle() | platform::kWsVisible, 0x50000080u);
    EXPECT_TRUE(control.IsShown());
    EXPECT_EQ(control.GetText(), "start");
    // The selection ends at 5, the length of "start", so the first typed character replaces the
    // whole text. That is why typing "abc" later gives "abc" and not "startabc".
    EXPECT_EQ(control.GetModel().GetSelectionEnd(), 5u);
    EXPECT_EQ(control.GetBackgroundColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(edit->R2L_GetBoolean(0, 2));
    EXPECT_EQ(TriggeredInputs(editWatcher), std::vector<int>{2});
}

TEST_F(GuiEdit, EveryKeystrokeReportsWithoutSendOnFinish)
{
    Press();
    Type("abc");
    Key(platform::kVkReturn);
    // One report for each character; Return closes the edit without adding a fourth.
    EXPECT_EQ(Count(1), 3);
    EXPECT_EQ(Count(2), 2) << "opening and closing";
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_FALSE(edit->GetEdit().Exists());
    EXPECT_FALSE(edit->R2L_GetBoolean(0, 2));
}

TEST_F(GuiEdit, SendOnFinishReportsOnceAtTheEnd)
{
    sendOnFinish->value.b = true;
    Press();
    Type("abc");
    EXPECT_EQ(Count(1), 0);
    Key(platform::kVkReturn);
    EXPECT_EQ(Count(1), 1);
    EXPECT_EQ(edit->R2L_GetString(0, 1), "abc");
}

TEST_F(GuiEdit, EscapeRestoresTheTextAndStillReportsAtTheEnd)
{
    sendOnFinish->value.b = true;
    Press();
    Type("xyz");
    Key(platform::kVkEscape);
    EXPECT_EQ(edit->GetText(), "start");
    // The end of editing is reported once even though Escape put the old text back.
    EXPECT_EQ(Count(1), 1);
    EXPECT_FALSE(edit->GetEdit().Exists());
}

TEST_F(GuiEdit, APressWhileAnotherComponentHoldsTheCaptureIsPassedOn)
{
    schematic.synth.m_mouseCaptures.push_back(first);
    Press();
    schematic.synth.m_mouseCaptures.clear();
    EXPECT_FALSE(pressEvent.m_claimed);
    EXPECT_FALSE(edit->GetEdit().Exists());
    EXPECT_TRUE(editWatcher->triggers.empty());
}

TEST_F(GuiEdit, APressOutsideTheAreaOpensNothing)
{
    // The area's right edge is at 1 + 10 = 11, so x = 12 misses it while y = 2 would fit.
    pressEvent = Event(kMouseLeftDown, 12, 2);
    Press();
    EXPECT_FALSE(edit->GetEdit().Exists());
}

TEST_F(GuiEdit, TheTriggerInputStartsEditing)
{
    // The trigger comes as the GUI thread here, so the edit is open as soon as the call returns.
    TriggerAsGuiThread(edit, 7);
    EXPECT_TRUE(edit->GetEdit().Exists());
}

// The edit's window is the GUI thread's: a trigger of a thread without the GUI lock (a host's
// parameter on its audio thread, which holds the audio mutex) never takes the GUI lock, and the
// GUI thread's next pass starts editing.
TEST_F(GuiEdit, ATriggerOfAnotherThreadStartsEditingAtTheGuiThreadsNextPass)
{
    std::thread other([this] { edit->L2R_TriggerId(edit->NewPassId(), 7); });
    other.join();
    // The other thread has ended by now, so an edit that is still closed shows that its trigger
    // left the opening for later.
    EXPECT_FALSE(edit->GetEdit().Exists());
    {
        // Running the due events opens the edit's window, which belongs to the GUI thread, so the
        // GUI mutex is held as in a real pass.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        schematic.synth.m_scheduler->RunDueGuiEvents();
    }
    EXPECT_TRUE(edit->GetEdit().Exists());
}

TEST_F(GuiEdit, TheTextIsTakenOncePerPass)
{
    const int32_t pass = edit->NewPassId();
    text->value.s = "first";
    edit->L2R_TriggerId(pass, 5);
    text->value.s = "second";
    // The same pass id as before, so this trigger is ignored and "second" is never read.
    edit->L2R_TriggerId(pass, 5);
    EXPECT_EQ(edit->GetText(), "first");
    EXPECT_TRUE(editWatcher->triggers.empty());
}

TEST_F(GuiEdit, EditStylesFollowPasswordAndMultiLine)
{
    EXPECT_EQ(CInstGuiEdit::EditStyle(true, true), 0x500000A0u);
    EXPECT_EQ(CInstGuiEdit::EditStyle(false, true), 0x50000044u);
    EXPECT_EQ(CInstGuiEdit::EditStyle(false, false), 0x50000080u);
}

// The field drawn alone into a bitmap at zoom 8.
std::unique_ptr<platform::Bitmap> DrawField(GuiEdit& bench, CInstGuiEdit* edit)
{
    (void)bench;
    // The same size and white ground as EditFieldPicture, and with origin (0, 0) and zoom 8 the
    // text lands on the same pixels, so whole pictures can be compared.
    auto bitmap = SolidBitmap(120, 40, 0xFFFFFFFF);
    platform::Graphics graphics(bitmap.get());
    edit->L2R_Draw(edit->NewPassId(), &graphics, {0, 0}, 8, {0, 0, 120, 40}, 0, 0);
    return bitmap;
}

TEST_F(GuiEdit, APasswordShowsOneBlackCirclePerCharacter)
{
    Feed(edit, 9, B(true));
    text->value.s = "abc";
    // Needs a new pass id, since the text is taken only once per pass.
    edit->L2R_TriggerId(edit->NewPassId(), 5);
    std::unique_ptr<platform::Bitmap> field = DrawField(*this, edit);

    // Three black circles (U+25CF), not the smaller bullets (U+2022) of the edit control.
    EXPECT_EQ(field->GetPixels(),
              EditFieldPicture(std::u8string(u8"\u25CF\u25CF\u25CF"))->GetPixels());
    // Shows that the comparison above can tell the two characters apart.
    EXPECT_NE(field->GetPixels(),
              EditFieldPicture(std::string(3, platform::kPasswordBullet))->GetPixels());

    Press();
    EXPECT_EQ(edit->GetEdit().GetStyle() & platform::kEsPassword, platform::kEsPassword);
}

TEST_F(GuiEdit, WhileEditingNothingBehindIsDrawn)
{
    // Records one pass for each draw that reaches it: the first draw makes the count 1, and the
    // draw during editing leaves it there.
    FillSink* behind = Sink(edit, {0, 0, 2, 2});
    DrawField(*this, edit);
    EXPECT_EQ(behind->passes.size(), 1u);
    Press();
    DrawField(*this, edit);
    EXPECT_EQ(behind->passes.size(), 1u);
}

TEST_F(GuiEdit, TheTextIsSavedAsAString)
{
    const std::vector<uint8_t> bytes = SaveData(edit);
    // One length byte, 5, and then the characters, with no terminating zero.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 's', 't', 'a', 'r', 't'}));
    auto* loaded = static_cast<CInstGuiEdit*>(Make(CInstGuiEdit::kTypeId));
    LoadData(loaded, bytes, 0);
    EXPECT_EQ(loaded->GetText(), "start");
}

} // namespace gui_edit_test
