#pragma once
// The two input filters of the schematic editor, installed once per process when the first
// schematic window is made and kept while the library is loaded. They see the input of our
// own windows only; the host's windows are never touched.
//   - Keys: an auto-repeated key-down of Shift, Ctrl or Alt, and a key-up of one that was not
//     down, are dropped, so modifier keys reach windows once per press and release.
//   - Wheel: a wheel turn goes to our window under the pointer rather than the focus window,
//     unless a window holds the mouse capture.

#include "platform/ui/WindowSystem.h"

// Installs both filters the first time; later calls do nothing.
void InstallSchematicInputFilters();

// The filters themselves; true drops the message.
bool FilterModifierKeyRepeats(platform::InputMessage& message);
bool FilterWheelToWindowUnderPointer(platform::InputMessage& message);
