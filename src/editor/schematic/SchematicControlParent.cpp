/*
 * Finds the window over which native controls and menus open, going from a control area to its
 * host and from the host to its window. A missing link or a window that does not exist ends in
 * null or 0.
 */
#include "editor/schematic/SchematicControlParent.h"

#include "graph/SchematicControlArea.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Window.h"

// The cast goes sideways, from the interface to the window base of the same object.
platform::Window* ISchematicControlParent::GetControlWindow()
{
    // Every host is a window of ours as well.
    return dynamic_cast<platform::Window*>(this);
}

uint32_t ISchematicControlParent::TrackPopupMenuAt(const platform::PopupMenu& menu,
                                                   platform::WindowPoint point)
{
    platform::Window* window = GetControlWindow();
    if (window == nullptr || !window->Exists())
        return 0;
    return platform::TrackPopupMenu(menu, platform::kTpmReturnCmd, window->ClientToScreen(point),
                                    window->GetHandle());
}

platform::Window* GetAreaHostWindow(CSchematicControlArea* area)
{
    ISchematicControlParent* host = area != nullptr ? area->GetParent() : nullptr;
    platform::Window* window = host != nullptr ? host->GetControlWindow() : nullptr;
    return window != nullptr && window->Exists() ? window : nullptr;
}
