#include "platform/ui/X11Backend.h"

#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/GuiLock.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Xlib's headers define macros (Status, None, Bool) that clash with names of ours: they come
// last, and this file is built on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace platform
{
namespace
{

using detail::GuiLock;

// Events are read this often on the GUI thread.
constexpr uint32_t kPumpMilliseconds = 5;

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;

::Display* AsDisplay(void* display)
{
    return static_cast<::Display*>(display);
}

struct KeyMapping
{
    KeySym keySym;
    uint32_t virtualKey;
};

// Keys outside the letter, digit, function and keypad-digit ranges, on a US layout.
constexpr KeyMapping kKeys[] = {
    {XK_BackSpace, 0x08},   {XK_Tab, 0x09},       {XK_Return, 0x0D},       {XK_KP_Enter, 0x0D},
    {XK_Pause, 0x13},       {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B},       {XK_space, 0x20},
    {XK_Prior, 0x21},       {XK_Next, 0x22},      {XK_End, 0x23},          {XK_Home, 0x24},
    {XK_Left, 0x25},        {XK_Up, 0x26},        {XK_Right, 0x27},        {XK_Down, 0x28},
    {XK_Print, 0x2C},       {XK_Insert, 0x2D},    {XK_Delete, 0x2E},       {XK_Menu, 0x5D},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B},    {XK_KP_Subtract, 0x6D},  {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},   {XK_Num_Lock, 0x90},  {XK_Scroll_Lock, 0x91},  {XK_Shift_L, 0xA0},
    {XK_Shift_R, 0xA1},     {XK_Control_L, 0xA2}, {XK_Control_R, 0xA3},    {XK_Alt_L, 0xA4},
    {XK_Alt_R, 0xA5},       {XK_semicolon, 0xBA}, {XK_equal, 0xBB},        {XK_comma, 0xBC},
    {XK_minus, 0xBD},       {XK_period, 0xBE},    {XK_slash, 0xBF},        {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB}, {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
};

uint32_t VirtualKeyFromKeySym(KeySym keySym)
{
    if (keySym >= XK_a && keySym <= XK_z)
        return uint32_t('A' + (keySym - XK_a));
    if (keySym >= XK_0 && keySym <= XK_9)
        return uint32_t('0' + (keySym - XK_0));
    if (keySym >= XK_F1 && keySym <= XK_F24)
        return uint32_t(0x70 + (keySym - XK_F1));
    if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
        return uint32_t(0x60 + (keySym - XK_KP_0));
    for (const KeyMapping& key : kKeys)
        if (key.keySym == keySym)
            return key.virtualKey;
    return 0;
}

struct FontCursor
{
    uint32_t cursorId;
    unsigned int shape;
};

// The system cursors as X font cursors; the program's own cursors show as the arrow.
constexpr FontCursor kFontCursors[] = {
    {kIdcArrow, XC_left_ptr},
    {kIdcIBeam, XC_xterm},
    {kIdcWait, XC_watch},
    {kIdcCross, XC_crosshair},
    {kIdcUpArrow, XC_sb_up_arrow},
    {kIdcSizeNwse, XC_bottom_right_corner},
    {kIdcSizeNesw, XC_bottom_left_corner},
    {kIdcSizeWe, XC_sb_h_double_arrow},
    {kIdcSizeNs, XC_sb_v_double_arrow},
    {kIdcSizeAll, XC_fleur},
    {kIdcNo, XC_pirate},
    {kIdcHand, XC_hand2},
    {kIdcAppStarting, XC_watch},
    {kIdcHelp, XC_question_arrow},
};

unsigned int FontCursorOf(uint32_t cursorId)
{
    for (const FontCursor& cursor : kFontCursors)
        if (cursor.cursorId == cursorId)
            return cursor.shape;
    return XC_left_ptr;
}

// Input that the back end hands to the window system, bracketed for it.
class BackendCall
{
public:
    BackendCall() { WindowSystem::Get().EnterBackendCall(); }
    ~BackendCall() { WindowSystem::Get().LeaveBackendCall(); }
    BackendCall(const BackendCall&) = delete;
    BackendCall& operator=(const BackendCall&) = delete;
};

// The displays of ours; errors on them are logged, errors on the host's go to its handler.
std::vector<::Display*>& OurDisplays()
{
    static std::vector<::Display*> displays;
    return displays;
}

XErrorHandler& PreviousErrorHandler()
{
    static XErrorHandler handler = nullptr;
    return handler;
}

int OnXError(::Display* display, XErrorEvent* error)
{
    std::vector<::Display*>& ours = OurDisplays();
    if (std::find(ours.begin(), ours.end(), display) == ours.end() && PreviousErrorHandler())
        return PreviousErrorHandler()(display, error);
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
    Log(std::string("X error: ") + text + " (request " + std::to_string(int(error->request_code)) +
        ")");
    return 0;
}

} // namespace

std::unique_ptr<X11Backend> X11Backend::Open(const std::string& displayName)
{
    XInitThreads();
    ::Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr)
        return nullptr;
    // A bad window of the host's must not end the process, as Xlib's own handler would.
    static std::once_flag installed;
    std::call_once(installed, [] { PreviousErrorHandler() = XSetErrorHandler(OnXError); });
    OurDisplays().push_back(display);
    return std::unique_ptr<X11Backend>(new X11Backend(display));
}

X11Backend::X11Backend(void* display) : m_display(display)
{
    m_pumpTimer = GuiThread::Get().SetTimer(kPumpMilliseconds, [this](uint32_t) { PumpEvents(); });
}

X11Backend::~X11Backend()
{
    GuiThread::Get().KillTimer(m_pumpTimer);
    ::Display* display = AsDisplay(m_display);
    for (const auto& entry : m_windows)
        XDestroyWindow(display, entry.second.xid);
    for (const auto& cursor : m_cursors)
        XFreeCursor(display, cursor.second);
    std::vector<::Display*>& ours = OurDisplays();
    ours.erase(std::remove(ours.begin(), ours.end(), display), ours.end());
    XCloseDisplay(display);
}

unsigned long X11Backend::ParentXWindow(const Window& window) const
{
    WindowHandle parent = window.GetParent();
    if (Window* ours = window.GetParentWindow())
        return GetXWindow(ours->GetHandle());
    if (parent == WindowSystem::kDesktopWindow || parent == 0)
        return DefaultRootWindow(AsDisplay(m_display));
    // A foreign parent's handle is its X window.
    return parent;
}

unsigned long X11Backend::GetXWindow(WindowHandle handle) const
{
    auto it = m_windows.find(handle);
    return it == m_windows.end() ? 0 : it->second.xid;
}

WindowHandle X11Backend::FromXWindow(unsigned long xid) const
{
    for (const auto& entry : m_windows)
        if (entry.second.xid == xid)
            return entry.first;
    return 0;
}

void X11Backend::OnCreate(Window& window)
{
    ::Display* display = AsDisplay(m_display);
    WindowRect rect = window.GetRect();
    XWindowState state;
    state.parent = ParentXWindow(window);
    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.background_pixmap = 0;
    // Without a background the server leaves exposed areas alone until we present them.
    state.xid = XCreateWindow(display, state.parent, rect.left, rect.top,
                              unsigned(std::max(1, rect.Width())),
                              unsigned(std::max(1, rect.Height())), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
    m_windows[window.GetHandle()] = state;
    XFlush(display);
}

void X11Backend::OnDestroy(Window& window)
{
    auto it = m_windows.find(window.GetHandle());
    if (it == m_windows.end())
        return;
    XDestroyWindow(AsDisplay(m_display), it->second.xid);
    m_windows.erase(it);
    XFlush(AsDisplay(m_display));
}

void X11Backend::Restack(const Window& window)
{
    // Siblings of ours are raised bottom first, so that the last is on top.
    Window* parent = window.GetParentWindow();
    if (parent == nullptr)
        return;
    for (WindowHandle child : parent->GetChildren())
        if (unsigned long xid = GetXWindow(child))
            XRaiseWindow(AsDisplay(m_display), xid);
}

void X11Backend::OnChange(Window& window)
{
    auto it = m_windows.find(window.GetHandle());
    if (it == m_windows.end())
        return;
    ::Display* display = AsDisplay(m_display);
    XWindowState& state = it->second;
    WindowRect rect = window.GetRect();
    unsigned long parent = ParentXWindow(window);
    if (parent != state.parent)
    {
        XReparentWindow(display, state.xid, parent, rect.left, rect.top);
        state.parent = parent;
        state.mapped = false;
    }
    XMoveResizeWindow(display, state.xid, rect.left, rect.top, unsigned(std::max(1, rect.Width())),
                      unsigned(std::max(1, rect.Height())));
    // A reparented window is unmapped by the server; the flag follows the window's own.
    if (window.IsShown())
        XMapWindow(display, state.xid);
    else
        XUnmapWindow(display, state.xid);
    state.mapped = window.IsShown();
    Restack(window);
    XFlush(display);
}

void X11Backend::Present(Window& window, const WindowRect& area)
{
    unsigned long xid = GetXWindow(window.GetHandle());
    if (xid == 0 || area.IsEmpty())
        return;
    ::Display* display = AsDisplay(m_display);
    const Bitmap& surface = window.GetSurface();
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(surface.GetPixels().data())),
        CAIRO_FORMAT_ARGB32, surface.GetWidth(), surface.GetHeight(), surface.GetWidth() * 4);
    cairo_surface_t* target =
        cairo_xlib_surface_create(display, xid, DefaultVisual(display, DefaultScreen(display)),
                                  surface.GetWidth(), surface.GetHeight());
    cairo_t* cairo = cairo_create(target);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cairo, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cairo);
    cairo_set_source_surface(cairo, source, 0, 0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    XFlush(display);
}

void X11Backend::SetCursor(Window* over, uint32_t cursorId)
{
    if (over == nullptr)
        return;
    unsigned long xid = GetXWindow(over->GetHandle());
    if (xid == 0)
        return;
    ::Display* display = AsDisplay(m_display);
    auto it = m_cursors.find(cursorId);
    if (it == m_cursors.end())
        it = m_cursors.emplace(cursorId, XCreateFontCursor(display, FontCursorOf(cursorId))).first;
    XDefineCursor(display, xid, it->second);
    XFlush(display);
}

void X11Backend::SetCursorPos(WindowPoint screenPoint)
{
    ::Display* display = AsDisplay(m_display);
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, screenPoint.x, screenPoint.y);
    XFlush(display);
}

void X11Backend::SetFocus(Window* window)
{
    if (window == nullptr)
        return;
    unsigned long xid = GetXWindow(window->GetHandle());
    auto it = m_windows.find(window->GetHandle());
    if (xid == 0 || it == m_windows.end() || !it->second.mapped)
        return;
    XSetInputFocus(AsDisplay(m_display), xid, RevertToParent, CurrentTime);
    XFlush(AsDisplay(m_display));
}

WindowRect X11Backend::GetScreenRect()
{
    ::Display* display = AsDisplay(m_display);
    int screen = DefaultScreen(display);
    return WindowRect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

WindowPoint X11Backend::GetForeignOrigin(WindowHandle handle)
{
    ::Display* display = AsDisplay(m_display);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, handle, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return WindowPoint{x, y};
}

void X11Backend::Sync()
{
    GuiLock lock;
    XSync(AsDisplay(m_display), False);
    PumpEvents();
}

void X11Backend::PumpEvents()
{
    GuiLock lock;
    BackendCall call;
    ::Display* display = AsDisplay(m_display);
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        HandleEvent(&event);
    }
}

void X11Backend::HandleEvent(void* rawEvent)
{
    XEvent& event = *static_cast<XEvent*>(rawEvent);
    WindowSystem& system = WindowSystem::Get();
    WindowHandle handle = FromXWindow(event.xany.window);
    Window* window = system.FromHandle(handle);
    if (window == nullptr)
        return;
    switch (event.type)
    {
    case Expose:
    {
        const XExposeEvent& expose = event.xexpose;
        Present(*window,
                WindowRect{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
        break;
    }
    case MotionNotify:
        system.InjectMouseMove({event.xmotion.x_root, event.xmotion.y_root});
        break;
    case ButtonPress:
    case ButtonRelease:
    {
        const XButtonEvent& button = event.xbutton;
        WindowPoint point{button.x_root, button.y_root};
        bool down = event.type == ButtonPress;
        // Buttons 4 and 5 are the wheel's steps; 6 and 7 (sideways) are not taken.
        if (button.button == Button4 || button.button == Button5)
        {
            if (down)
                system.InjectMouseWheel(button.button == Button4 ? kWheelDelta : -kWheelDelta,
                                        point);
        }
        else if (button.button == Button1)
            system.InjectMouseButton(MouseButton::Left, down, point);
        else if (button.button == Button2)
            system.InjectMouseButton(MouseButton::Middle, down, point);
        else if (button.button == Button3)
            system.InjectMouseButton(MouseButton::Right, down, point);
        break;
    }
    case KeyPress:
    case KeyRelease:
    {
        // The server repeats a held key as release and press at one time: only the press
        // counts, so the window sees a repeated key-down.
        if (event.type == KeyRelease && XEventsQueued(AsDisplay(m_display), QueuedAfterReading))
        {
            XEvent next;
            XPeekEvent(AsDisplay(m_display), &next);
            if (next.type == KeyPress && next.xkey.time == event.xkey.time &&
                next.xkey.keycode == event.xkey.keycode)
                break;
        }
        uint32_t virtualKey = VirtualKeyFromKeySym(XLookupKeysym(&event.xkey, 0));
        if (virtualKey != 0)
            system.InjectKey(virtualKey, event.type == KeyPress);
        break;
    }
    case FocusIn:
        if (system.GetFocus() != handle)
            system.SetFocus(handle);
        break;
    default:
        break;
    }
}

bool EnsureDisplayBackend()
{
    GuiLock lock;
    WindowSystem& system = WindowSystem::Get();
    if (std::string(system.GetBackend().GetName()) == "x11")
        return true;
    std::unique_ptr<X11Backend> backend = X11Backend::Open();
    if (!backend)
        return false;
    system.SetBackend(std::move(backend));
    return true;
}

} // namespace platform
