// Keys that the plug-in's windows leave alone go on to the host's top-level window, so that the
// host's own shortcuts keep working while the X input focus is in one of ours.

#include "platform/ui/WindowMessages.h"
#include "platform/ui/X11Backend.h"
#include "platform/ui/detail/GuiLock.h"
#include "platform/ui/detail/X11Display.h"

// Xlib's headers come last; this file is built on its own.
#include <X11/Xlib.h>

namespace platform
{

::Window detail::TopLevelOf(::Display* display, ::Window window)
{
    const Atom state = detail::Intern(display, "WM_STATE");
    ::Window client = 0;
    while (true)
    {
        int count = 0;
        if (Atom* properties = XListProperties(display, window, &count))
        {
            for (int i = 0; i < count; ++i)
                if (properties[i] == state)
                    client = window;
            XFree(properties);
        }
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &childCount))
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == 0 || parent == root)
            return client != 0 ? client : window;
        window = parent;
    }
}

void X11Backend::SendKeyToForeignRoot(WindowHandle foreign, uint32_t message, uint64_t, int64_t)
{
    detail::GuiLock lock;
    const auto* key = static_cast<const XKeyEvent*>(m_keyInHand);
    const bool press = message == kWmKeyDown;
    if (key == nullptr || (!press && message != kWmKeyUp) || press != (key->type == KeyPress))
        return;
    ::Display* display = detail::AsDisplay(m_display);
    const ::Window top = detail::TopLevelOf(display, foreign);
    if (top == 0)
        return;
    // The same key with the modifiers the server reported, placed in the host's window.
    XEvent event{};
    event.xkey = *key;
    event.xkey.send_event = True;
    event.xkey.display = display;
    event.xkey.window = top;
    event.xkey.subwindow = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, key->root, top, key->x_root, key->y_root, &event.xkey.x,
                          &event.xkey.y, &child);
    XSendEvent(display, top, False, press ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(display);
}

} // namespace platform
