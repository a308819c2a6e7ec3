/*
 * Brings tip, status texts and hover effects up to date when a window's content changes under a
 * resting pointer.
 */
#include "editor/schematic/widgets/HoverInfo.h"

#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/MainWindow.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

void RefreshHoverAtCursor(platform::Window& window)
{
    if (!window.Exists())
        return;
    platform::WindowSystem& system = platform::WindowSystem::Get();
    // Button states are left out, so the move does not look like a drag.
    const uint32_t flags = system.GetMouseKeyFlags() & (platform::kMkControl | platform::kMkShift);
    system.SendMessage(window.GetHandle(), platform::kWmMouseMove, flags,
                       platform::MakePointParam(window.ScreenToClient(system.GetCursorPos())));
}

void ClearHoverInfo(platform::Window& window, CToolTip& toolTip)
{
    // Clearing comes first; afterwards it would wipe what the refreshed hover shows.
    toolTip.Hide();
    NotifyStatusTexts(window, "", "", false);
    RefreshHoverAtCursor(window);
}
