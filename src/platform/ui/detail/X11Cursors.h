#pragma once
// The X cursors of the window layer's cursor ids, for the X11 back end.

#include "platform/ui/detail/X11Display.h"

#include <cstdint>

namespace platform::detail
{

// The program's own cursor that shows nothing ("hidden", "none", "null").
constexpr uint32_t kHiddenCursor = 5019;

// A new X cursor for the id (a system cursor or one of the program's own) that looks as the
// id's name says; the arrow for an id that names none.
unsigned long CreateXCursor(::Display* display, uint32_t cursorId);
// A new X cursor that shows nothing.
unsigned long CreateEmptyXCursor(::Display* display);

} // namespace platform::detail
