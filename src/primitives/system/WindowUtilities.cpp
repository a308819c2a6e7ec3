/*
 * Moves a bool through a check box's integer state and picks the rectangle in which a window may
 * be placed.
 */
#include "primitives/system/WindowUtilities.h"

#include "editor/support/MainWindow.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowSystem.h"

void DDX_CheckBool(platform::DataExchange& exchange, uint32_t id, bool& value)
{
    // Check works on an integer, so the bool goes through a local and is written back only when
    // saving.
    int32_t state = value ? 1 : 0;
    exchange.Check(id, state);
    if (exchange.IsSaving())
        value = state == 1;
}

platform::WindowRect GetWindowWorkArea(platform::WindowHandle window)
{
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    if (window == 0)
    {
        if (platform::Window* main = GetMainWindow())
            window = main->GetHandle();
    }
    // One monitor: its work area serves every window.
    return window != 0 ? windows.GetMonitorWorkArea() : windows.GetScreenRect();
}
