// The export's progress dialog on a virtual X server: the export runs on the thread that holds
// the GUI lock, and nothing else reads the display meanwhile, so the dialog's Cancel key
// reaches it only through the message pump of the save and of the commands the export runs.

#include "ExportFixture.h"
#include "editor/support/export/ProgressDlg.h"
#include "graph/InstCustom.h"
#include "graph/SerializeProgress.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/X11TestSupport.h"

#include <filesystem>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

class X11ExportProgressTest : public testsupport::X11BackendTest, protected exporttest::ExportPlace
{
protected:
    void TearDown() override
    {
        platform::SetDialogShownHook(nullptr);
        X11BackendTest::TearDown();
    }
    // The key goes to the server; the back end reads it only when something pumps.
    void PressEscape()
    {
        const KeyCode escape = XKeysymToKeycode(m_client, XK_Escape);
        XTestFakeKeyEvent(m_client, escape, True, CurrentTime);
        XTestFakeKeyEvent(m_client, escape, False, CurrentTime);
        XSync(m_client, False);
    }
};

TEST_F(X11ExportProgressTest, CancelOfTheShownProgressDialogAbandonsTheExport)
{
    const std::string target = output / "Cancelled.so";
    int shown = 0;
    platform::SetDialogShownHook(
        [&](platform::DialogWindow&)
        {
            ++shown;
            PressEscape();
        });
    EXPECT_FALSE(schematic.Root()->WriteVst2PluginFile(target, PlainSettings(true), true));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(MessageTexts().empty());
}

// A counter without a progress bar repaints nothing, and still lets the display's input in at
// each percent.
TEST_F(X11ExportProgressTest, StepsWithoutABarHandTheCancelKeyToTheDialog)
{
    CSynth* synth = &schematic.Synth();
    CProgressDlg dialog(synth);
    dialog.Create();
    CSerializeProgress progress;
    progress.Attach(synth, 1000);
    PressEscape();
    for (int i = 0; i < 100 && !progress.IsCancelled(); ++i)
    {
        m_backend->WaitForEvents(100);
        progress.Step(10);
    }
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_LT(progress.GetPosition(), 1000);
    dialog.DestroyWindow();
    progress.Detach();
}

TEST_F(X11ExportProgressTest, ACommandRunWithPumpingHandsTheCancelKeyToTheDialog)
{
    CSynth* synth = &schematic.Synth();
    CSerializeProgress progress;
    progress.Attach(synth, 10);
    CProgressDlg dialog(synth);
    dialog.Create();
    PressEscape();
    EXPECT_EQ(RunCommandCaptureOutput("echo", {"x"}, "", false), "x\n");
    EXPECT_FALSE(progress.IsCancelled());
    EXPECT_EQ(RunCommandCaptureOutput("echo", {"x"}, "", true), "x\n");
    EXPECT_TRUE(progress.IsCancelled());
    dialog.DestroyWindow();
    progress.Detach();
}

} // namespace
