// The driver-library warning drawn on a virtual X server: the user ticks the box that hides
// the warning and presses the dialog's own OK, through the server; the choice is kept.
//
// Xlib's macros come after every header of ours: this file is compiled on its own.

#include "editor/support/DLLWarningDlg.h"
#include "platform/ui/DialogModelWindow.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/X11TestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace platform;

namespace
{

class X11DllWarning : public testsupport::X11BackendTest
{
protected:
    void TearDown() override
    {
        SetDialogShownHook(nullptr);
        X11BackendTest::TearDown();
    }

    // A click at the middle of a rectangle of the window's client area, through the server.
    void ClickClient(const platform::Window& window, const WindowRect& rect)
    {
        const WindowPoint at =
            window.ClientToScreen({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        XTestFakeMotionEvent(m_client, -1, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
        XSync(m_client, False);
    }
};

TEST_F(X11DllWarning, TheDialogsOkWithTheBoxTickedKeepsTheChoice)
{
    CDLLWarningDlg dialog(7500, "A driver");
    SetDialogShownHook(
        [&](DialogWindow& shown)
        {
            ClickClient(shown, dialog.GetDlgItem(CDLLWarningDlg::kHideCheckBoxId)->rect);
            ClickClient(shown, dialog.GetDlgItem(uint32_t(kIdOk))->rect);
        });
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(dialog.m_hide, 1);
    EXPECT_TRUE(CDLLWarningDlg::WasHideTicked());
    EXPECT_EQ(System().GetWindowCount(), 0u);
}

} // namespace
