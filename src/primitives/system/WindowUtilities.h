#pragma once
// Small window utilities that dialogs and windows share.

#include "platform/ui/Dialog.h"
#include "platform/ui/WindowTypes.h"

#include <cstdint>

// A yes/no field through a check box: the box is ticked for true; the field becomes true only
// for a ticked box, so a box in its third state reads as false.
void DDX_CheckBool(platform::DataExchange& exchange, uint32_t id, bool& value);

// The area that windows may take on the monitor that shows the window, or that shows the
// thread's main window when window is 0; the whole desktop when there is neither.
platform::WindowRect GetWindowWorkArea(platform::WindowHandle window);
