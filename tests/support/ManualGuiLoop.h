#pragma once
// The GUI thread's timers run only when the test pumps them. A fixture takes this as its first
// base, so that the manual loop holds from before its schematic is made until after it is
// gone: no timer of the GUI thread reaches a component while it is destroyed.

#include "platform/sys/GuiThread.h"

struct ManualGuiLoop
{
    platform::ManualClock clock{100};
    platform::ManualGuiThreadScope scope{clock};
};
