#pragma once
// Copies a painted picture (32-bit ARGB, premultiplied) to an X window with cairo-xlib.

#include "platform/ui/WindowTypes.h"

namespace platform
{

class Bitmap;

// Copies the area (picture pixels, which are the window's) and flushes the connection.
void CopyPictureToXWindow(void* display, unsigned long window, const Bitmap& picture,
                          const WindowRect& area);

} // namespace platform
