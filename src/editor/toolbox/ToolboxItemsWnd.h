#pragma once
// The toolbox's list of items: the window over which the schematic window shows dragged modules
// as a picture instead of moving them.

#include "platform/ui/Window.h"

class CToolboxItemsWnd : public platform::Window
{
};
