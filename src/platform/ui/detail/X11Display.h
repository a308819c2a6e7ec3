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

} // namespace platform::detail
