#pragma once
// The part of the schematic window at which native controls (in-place edits, web views, popup
// menus and lists) are placed over a module panel's preview. The schematic window and the view
// window both host them.

#include "platform/ui/WindowTypes.h"

#include <cstdint>

namespace platform
{
class PopupMenu;
class Window;
} // namespace platform

class CSchematicControlArea;

class ISchematicControlParent
{
public:
    virtual ~ISchematicControlParent() = default;
    // The window the controls are children of; null when the host is no window of ours.
    virtual platform::Window* GetControlWindow();
    // Tracks the menu with its top left at a point of the window's client area; the chosen
    // command, 0 when the menu was dismissed or there is no window.
    virtual uint32_t TrackPopupMenuAt(const platform::PopupMenu& menu, platform::WindowPoint point);
};

// The window of ours that hosts the control area, where a control over the area opens; null
// without an area, a host, or a window that exists.
platform::Window* GetAreaHostWindow(CSchematicControlArea* area);
