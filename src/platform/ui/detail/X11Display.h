#pragma once
// Small Xlib helpers shared by the X11 files (the only ones that include Xlib).

#include <X11/Xlib.h>

namespace platform::detail
{

// The display behind the opaque pointer the back end keeps.
inline ::Display* AsDisplay(void* display)
{
    return static_cast<::Display*>(display);
}

inline Atom Intern(::Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// The top-level window above the window: the highest ancestor that a window manager marked as
// its client (WM_STATE), else the root window's child on the way up; 0 when the window is gone.
::Window TopLevelOf(::Display* display, ::Window window);

} // namespace platform::detail
