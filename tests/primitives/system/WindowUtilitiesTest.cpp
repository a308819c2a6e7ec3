// The check-box exchange with a boolean and the work area of a window's monitor.
#include "primitives/system/WindowUtilities.h"
#include "editor/support/MainWindow.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>

namespace window_utilities_test
{

constexpr uint32_t kBoxId = 10;

class CheckDialog : public platform::Dialog
{
public:
    CheckDialog() : Dialog(1, "Check", 100, 50)
    {
        AddControl({kBoxId, platform::DialogControlKind::CheckBox, "Box", {0, 0, 50, 20}});
    }
};

TEST(WindowUtilities, ACheckBoxExchangesABooleanAndItsThirdStateReadsFalse)
{
    CheckDialog dialog;
    bool value = true;
    // With false the exchange writes the value into the control; with true, further down, it reads
    // the control into the value.
    platform::DataExchange toControls(dialog, false);
    DDX_CheckBool(toControls, kBoxId, value);
    EXPECT_EQ(dialog.GetCheck(kBoxId), 1);
    value = false;
    DDX_CheckBool(toControls, kBoxId, value);
    EXPECT_EQ(dialog.GetCheck(kBoxId), 0);

    platform::DataExchange fromControls(dialog, true);
    for (auto [state, expected] : {std::pair{0, false}, {1, true}, {2, false}})
    {
        dialog.SetCheck(kBoxId, state);
        // Starting from the opposite value, the check passes only if the exchange really writes
        // the result, also for state 2, which must give false.
        value = !expected;
        DDX_CheckBool(fromControls, kBoxId, value);
        EXPECT_EQ(value, expected) << state;
    }
}

TEST(WindowUtilities, TheWorkAreaIsTheMonitorsForAWindowAndTheDesktopOtherwise)
{
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    // Both answers below are taken with no main window open, so one left over from another test
    // stops this test here.
    ASSERT_EQ(GetMainWindow(), nullptr);
    // Handle 0 names no window and gives the whole screen, while the desktop window gives the
    // monitor's work area.
    EXPECT_EQ(GetWindowWorkArea(0), windows.GetScreenRect());
    EXPECT_EQ(GetWindowWorkArea(platform::WindowSystem::GetDesktopWindow()),
              windows.GetMonitorWorkArea());
}

} // namespace window_utilities_test
