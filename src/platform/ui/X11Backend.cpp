/*
 * Connects the window system to an X server: windows of ours get X windows that follow their
 * position, parent, visibility and cursor, and X events come back as injected mouse, key, focus
 * and drop input. A timer and the process's message pump both read the connection, and events pass
 * through HandleEvent. Menus and modal dialogs run RunModalLoop, which waits, pumps and paints
 * until they are done, with the GUI lock held. The map from window handle to X window state is
 * what the methods share; an X window id of 0 there means that the server's window is gone and the
 * next change creates another.
 */
#include "platform/ui/X11Backend.h"

#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogModelWindow.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/DropTarget.h"
#include "platform/ui/MenuWindow.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/X11Clipboard.h"
#include "platform/ui/X11Surface.h"
#include "platform/ui/detail/GuiLock.h"
#include "platform/ui/detail/X11Cursors.h"
#include "platform/ui/detail/X11Display.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

// Xlib's headers define macros (Status, None, Bool) that clash with names of ours: they come
// last, and this file is built on its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform
{

using detail::AsDisplay;
using detail::Intern;
namespace
{

using detail::GuiLock;

// Events are read this often on the GUI thread.
constexpr uint32_t kPumpMilliseconds = 5;

// What a window of ours asks the server to report. HandleEvent depends on these: exposure leads to
// Present, structure events bring DestroyNotify, and focus events bring FocusIn. An event handled
// there but not selected here would not arrive.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;

// One row of the table below: an X key symbol and the key code that the window system is given for
// it. Two symbols may share a code, as Return and the keypad's Enter do.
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

// Turns an X key symbol into a key code: the contiguous ranges are computed, the rest is looked up
// in kKeys. Letters are matched in lower case only, which suits HandleEvent, since it asks for the
// unshifted symbol.
uint32_t VirtualKeyFromKeySym(KeySym keySym)
{
    // XK_c lies 2 after XK_a, so it gives 'A' + 2, which is 'C'.
    if (keySym >= XK_a && keySym <= XK_z)
        return uint32_t('A' + (keySym - XK_a));
    if (keySym >= XK_0 && keySym <= XK_9)
        return uint32_t('0' + (keySym - XK_0));
    // XK_F5 lies 4 after XK_F1, so it gives 0x70 + 4 = 0x74.
    if (keySym >= XK_F1 && keySym <= XK_F24)
        return uint32_t(0x70 + (keySym - XK_F1));
    if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
        return uint32_t(0x60 + (keySym - XK_KP_0));
    for (const KeyMapping& key : kKeys)
        if (key.keySym == keySym)
            return key.virtualKey;
    // 0 means that the key has no code here; HandleEvent then injects nothing for it.
    return 0;
}

// Input that the back end hands to the window system, bracketed for it.
class BackendCall
{
public:
    BackendCall() { WindowSystem::Get().EnterBackendCall(); }
    ~BackendCall() { WindowSystem::Get().LeaveBackendCall(); }
    // A copy would leave the call a second time for one entry, so the bracket cannot be copied.
    BackendCall(const BackendCall&) = delete;
    BackendCall& operator=(const BackendCall&) = delete;
};

// The process's message pump while an X11 back end runs. The back end is looked up under the
// GUI lock, which its release takes too, so it stays while it pumps. The lock is only tried:
// while another thread holds it, that thread reads the events itself.
bool PumpOneDisplayEvent(uint32_t)
{
    std::unique_lock<RankedMutex> lock(GuiThread::Get().GetGuiMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    // The back end in use may be of another kind; the cast then gives null and the caller learns
    // that no event was read.
    auto* backend = dynamic_cast<X11Backend*>(&WindowSystem::Get().GetBackend());
    return backend != nullptr && backend->PumpOneEvent();
}

// The displays of ours; errors on them are logged, errors on the host's go to its handler.
// Read by the error handler on whichever thread's connection failed.
std::mutex& OurDisplaysMutex()
{
    // Allocated and never freed, so the error handler can still lock it while static objects are
    // being destroyed at exit.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

// Read and changed only with OurDisplaysMutex held. The list itself is never freed, for the same
// reason as its mutex.
std::vector<::Display*>& OurDisplays()
{
    static std::vector<::Display*>& displays = *new std::vector<::Display*>;
    return displays;
}

// Takes OurDisplaysMutex itself, so a caller that already holds it would lock up here.
bool IsOurDisplay(::Display* display)
{
    std::lock_guard lock(OurDisplaysMutex());
    const std::vector<::Display*>& ours = OurDisplays();
    return std::find(ours.begin(), ours.end(), display) != ours.end();
}

// The handler that was in place before OnXError, set once when the first connection opens.
// OnXError passes errors on other connections to it.
XErrorHandler& PreviousErrorHandler()
{
    static XErrorHandler handler = nullptr;
    return handler;
}

// Xlib has one error handler for the whole process, so the display decides who deals with an
// error. Returning, rather than exiting, lets the program go on after a failed request. An error
// on a foreign display is logged as well when there is no earlier handler to take it.
int OnXError(::Display* display, XErrorEvent* error)
{
    if (!IsOurDisplay(display) && PreviousErrorHandler())
        return PreviousErrorHandler()(display, error);
    // The buffer starts zeroed and its last byte is held back from Xlib, so the text ends properly
    // even when the message is cut.
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
    Log(std::string("X error: ") + text + " (request " + std::to_string(int(error->request_code)) +
        ")");
    return 0;
}

// Guards DisplayInUse, which the back end's constructor and destructor write and GetDisplayInUse
// reads, possibly on another thread.
std::mutex& DisplayInUseMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

// The display name of the running back end; empty before one is built and after it is destroyed.
std::string& DisplayInUse()
{
    static std::string& name = *new std::string;
    return name;
}

} // namespace

// Returns a copy made under the lock, so the caller's string does not change when the back end
// goes.
std::string GetDisplayInUse()
{
    std::lock_guard lock(DisplayInUseMutex());
    return DisplayInUse();
}

// Opens a connection, makes sure that OnXError is installed and enters the display in the list of
// ours. An empty name lets Xlib take the one in DISPLAY. Returns null when the server cannot be
// reached; any other result has to be given back through CloseOwnXDisplay, which also takes it off
// the list.
void* OpenOwnXDisplay(const std::string& displayName)
{
    // Connections are used from more than one thread, which Xlib allows only after this call.
    // Repeating it on later opens does no harm.
    XInitThreads();
    ::Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr)
        return nullptr;
    // A bad window of ours must not end the process, as Xlib's own handler would.
    static std::once_flag installed;
    // Installed once only: a second XSetErrorHandler would return OnXError itself as the previous
    // handler, and an error on a foreign display would then call it without end.
    std::call_once(installed, [] { PreviousErrorHandler() = XSetErrorHandler(OnXError); });
    std::lock_guard lock(OurDisplaysMutex());
    OurDisplays().push_back(display);
    return display;
}

// Tells whether the display named by DISPLAY can be opened, by opening and closing a connection.
// Only success is remembered, by name: a display that failed is tried again on the next call, and
// so is a new name after DISPLAY changes.
bool DefaultDisplayAnswers()
{
    static std::mutex mutex;
    static std::string& answered = *new std::string;
    const char* variable = std::getenv("DISPLAY");
    const std::string name = variable != nullptr ? variable : "";
    if (name.empty())
        return false;
    {
        // Held just for the comparison, not while connecting, so a slow server does not block
        // other callers. Two threads may both make the trial connection, and both then store the
        // same kind of answer.
        std::lock_guard lock(mutex);
        if (name == answered)
            return true;
    }
    void* display = OpenOwnXDisplay(name);
    if (display == nullptr)
        return false;
    CloseOwnXDisplay(display);
    std::lock_guard lock(mutex);
    answered = name;
    return true;
}

// Takes the display off the list of ours and closes the connection. The pointer is not usable
// afterwards.
void CloseOwnXDisplay(void* display)
{
    {
        // The lock ends with this block. Closing can still read errors from the server, and
        // OnXError would wait for this mutex on the same thread if it were held.
        std::lock_guard lock(OurDisplaysMutex());
        std::vector<::Display*>& ours = OurDisplays();
        ours.erase(std::remove(ours.begin(), ours.end(), AsDisplay(display)), ours.end());
    }
    XCloseDisplay(AsDisplay(display));
}

// Gives null when no connection can be made, so a constructed back end has a display from the
// start and its methods do not test for one.
std::unique_ptr<X11Backend> X11Backend::Open(const std::string& displayName)
{
    void* display = OpenOwnXDisplay(displayName);
    if (display == nullptr)
        return nullptr;
    return std::unique_ptr<X11Backend>(new X11Backend(display));
}

// Takes over the connection, which the destructor closes. From here on events are read in two
// ways: the timer drains the queue, and the message pump takes one event at a time for code that
// pumps messages itself.
X11Backend::X11Backend(void* display) : m_display(display)
{
    {
        std::lock_guard lock(DisplayInUseMutex());
        // The name comes from the connection and not from the caller, so it is also filled in when
        // the display was chosen through DISPLAY.
        DisplayInUse() = DisplayString(AsDisplay(display));
    }
    m_pumpTimer = GuiThread::Get().SetTimer(kPumpMilliseconds, [this](uint32_t) { PumpEvents(); });
    // The earlier pump is kept so that the destructor can put it back.
    m_previousPump = SetMessagePump(PumpOneDisplayEvent);
}

// Takes things down in the reverse sense of their use: first both readers of events, so that none
// arrives during the teardown, then the dialogs, drag and clipboard, which need the connection,
// then the remaining X resources, and the connection last.
X11Backend::~X11Backend()
{
    SetMessagePump(std::move(m_previousPump));
    GuiThread::Get().KillTimer(m_pumpTimer);
    // CloseModelessDialog erases the entry it closes, so the loop takes the first one each time;
    // an iterator carried across the call would be invalid.
    while (!m_modelessDialogs.empty())
        CloseModelessDialog(*m_modelessDialogs.begin()->first);
    m_drag.reset();
    m_clipboard.reset();
    ::Display* display = AsDisplay(m_display);
    // Windows still in the map at this point lose their X windows here. An id of 0 marks one that
    // the server has already destroyed.
    for (const auto& entry : m_windows)
        if (entry.second.xid != 0)
            XDestroyWindow(display, entry.second.xid);
    for (const auto& cursor : m_cursors)
        XFreeCursor(display, cursor.second);
    if (m_emptyCursor != 0)
        XFreeCursor(display, m_emptyCursor);
    CloseOwnXDisplay(display);
    std::lock_guard lock(DisplayInUseMutex());
    DisplayInUse().clear();
}

// Finds the X window that a window belongs in: that of its parent when the parent is ours, the
// root window for the desktop or no parent, and otherwise the handle itself.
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

// Returns 0 both for a handle that is not in the map and for a window whose X window is gone, so
// callers need one test for the two cases.
unsigned long X11Backend::GetXWindow(WindowHandle handle) const
{
    auto it = m_windows.find(handle);
    return it == m_windows.end() ? 0 : it->second.xid;
}

// The reverse of GetXWindow, found by searching the map; 0 when the X window is not one of ours.
WindowHandle X11Backend::FromXWindow(unsigned long xid) const
{
    for (const auto& entry : m_windows)
        if (entry.second.xid == xid)
            return entry.first;
    return 0;
}

// Gives a new window its X window. It is created unmapped; OnChange is what shows it.
void X11Backend::OnCreate(Window& window)
{
    XWindowState state;
    // CreateXWindow reads the parent from the state, so it has to be set first.
    state.parent = ParentXWindow(window);
    CreateXWindow(window, state);
    // Stored before UpdateDragAware runs, since that looks the window up in the map and does
    // nothing when it is missing.
    m_windows[window.GetHandle()] = state;
    UpdateDragAware(window);
    // Requests wait in Xlib's buffer until something flushes it; this sends them now instead of at
    // the next read of events.
    XFlush(AsDisplay(m_display));
}

// Creates the X window and writes its id into the state; state.parent has to be set by then. It
// serves both OnCreate and OnChange, the latter when a window's X window has died. Width and
// height are raised to at least 1, because X refuses a window of size 0.
void X11Backend::CreateXWindow(const Window& window, XWindowState& state)
{
    ::Display* display = AsDisplay(m_display);
    WindowRect rect = window.GetRect();
    // X windows start unmapped, and a state that is used again may still say otherwise.
    state.mapped = false;
    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.background_pixmap = 0;
    // Popups of the desktop (menus, tooltips) are placed by us and kept from the window
    // manager.
    attributes.override_redirect =
        (window.GetStyle() & kWsPopup) && state.parent == DefaultRootWindow(display) ? True : False;
    // Without a background the server leaves exposed areas alone until we present them.
    state.xid = XCreateWindow(
        display, state.parent, rect.left, rect.top, unsigned(std::max(1, rect.Width())),
        unsigned(std::max(1, rect.Height())), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWEventMask | CWBackPixmap | CWOverrideRedirect, &attributes);
    // A managed top-level window is asked to close instead of having the window manager kill
    // the connection, which would end the host.
    if (!attributes.override_redirect && state.parent == DefaultRootWindow(display))
    {
        // The request to close comes back as a WM_PROTOCOLS client message, which HandleEvent
        // turns into OnCloseRequest.
        Atom deleteWindow = Intern(display, "WM_DELETE_WINDOW");
        XSetWMProtocols(display, state.xid, &deleteWindow, 1);
    }
    // A new X window shows its parent's cursor. One is defined only if something calls for it: a
    // hidden pointer, the wait cursor, or a cursor that the window had before its X window was
    // made again.
    if (m_pointerHidden || m_waitCursor || state.cursor != 0)
        DefineWindowCursor(state);
}

// Ends a window's X window and its entry in the map. When the server destroyed the X window
// earlier, the id is 0 and only the entry is left to remove.
void X11Backend::OnDestroy(Window& window)
{
    auto it = m_windows.find(window.GetHandle());
    if (it == m_windows.end())
        return;
    if (it->second.xid != 0)
        XDestroyWindow(AsDisplay(m_display), it->second.xid);
    m_windows.erase(it);
    XFlush(AsDisplay(m_display));
}

void X11Backend::Restack(const Window& window)
{
    // Siblings of ours are raised bottom first, so that the last is on top.
    Window* parent = window.GetParentWindow();
    // Only windows inside a parent of ours are ordered here; others are left as they are.
    if (parent == nullptr)
        return;
    // With children A, B and C, raising A, then B, then C leaves C on top and A at the bottom.
    // Children without an X window are passed over.
    for (WindowHandle child : parent->GetChildren())
        if (unsigned long xid = GetXWindow(child))
            XRaiseWindow(AsDisplay(m_display), xid);
}

// Brings the X window in line with the window: parent, position, size, visibility and order among
// its siblings. An X window that is gone is created again first, so the later steps have one to
// work on.
void X11Backend::OnChange(Window& window)
{
    auto it = m_windows.find(window.GetHandle());
    if (it == m_windows.end())
        return;
    ::Display* display = AsDisplay(m_display);
    XWindowState& state = it->second;
    WindowRect rect = window.GetRect();
    unsigned long parent = ParentXWindow(window);
    bool reparented = parent != state.parent;
    // A host may have destroyed the window ours was in, and ours with it, before its destruction
    // was read: a window moving to a new parent is checked, and a dead one is made anew there.
    XWindowAttributes attributes{};
    // The call returns 0 for a window that no longer exists. It waits for the server's answer, so
    // it is made only when the parent changes and not on each move.
    if (reparented && state.xid != 0 && !XGetWindowAttributes(display, state.xid, &attributes))
        state.xid = 0;
    // Reached when the check above failed or when DestroyNotify has already cleared the id.
    if (state.xid == 0)
    {
        state.parent = parent;
        CreateXWindow(window, state);
        UpdateDragAware(window);
        // The new X window was created inside the right parent, so there is nothing left to move
        // over.
        reparented = false;
    }
    if (reparented)
    {
        XReparentWindow(display, state.xid, parent, rect.left, rect.top);
        state.parent = parent;
        state.mapped = false;
    }
    // Sizes below 1 are raised to 1 as at creation: a window 0 wide and 20 high becomes 1 by 20.
    XMoveResizeWindow(display, state.xid, rect.left, rect.top, unsigned(std::max(1, rect.Width())),
                      unsigned(std::max(1, rect.Height())));
    // A reparented window is unmapped by the server; the flag follows the window's own.
    // Popups of the desktop show above every other window.
    if (window.IsShown() && (window.GetStyle() & kWsPopup) &&
        state.parent == DefaultRootWindow(display))
        XMapRaised(display, state.xid);
    else if (window.IsShown())
        XMapWindow(display, state.xid);
    else
        XUnmapWindow(display, state.xid);
    // SetFocus reads this flag, because X reports an error when the focus is given to a window
    // that is not viewable.
    state.mapped = window.IsShown();
    Restack(window);
    // A window that changed parents has done so once this returns: a host may destroy the
    // window it took the editor out of right after closing the editor.
    if (reparented)
        XSync(display, False);
    else
        XFlush(display);
}

// Copies part of the window's finished picture to its X window without painting it again;
// HandleEvent uses it for exposed areas. The area is in the window's own pixels. An empty area, or
// a window without an X window, is left alone.
void X11Backend::Present(Window& window, const WindowRect& area)
{
    unsigned long xid = GetXWindow(window.GetHandle());
    if (xid == 0 || area.IsEmpty())
        return;
    CopyPictureToXWindow(m_display, xid, window.GetSurface(), area);
}

// Remembers the cursor for the window under the pointer and lets DefineWindowCursor decide whether
// it shows now. With no window, nothing changes.
void X11Backend::SetCursor(Window* over, uint32_t cursorId)
{
    if (over == nullptr)
        return;
    auto window = m_windows.find(over->GetHandle());
    if (window == m_windows.end() || window->second.xid == 0)
        return;
    window->second.cursor = GetXCursor(cursorId);
    // While the pointer is hidden the window keeps the empty cursor; its own comes back later.
    DefineWindowCursor(window->second);
    XFlush(AsDisplay(m_display));
}

// Creates each cursor on first use and keeps it. Windows share the result, so it is freed only in
// the destructor.
unsigned long X11Backend::GetXCursor(uint32_t cursorId)
{
    auto it = m_cursors.find(cursorId);
    if (it == m_cursors.end())
        it = m_cursors.emplace(cursorId, detail::CreateXCursor(AsDisplay(m_display), cursorId))
                 .first;
    return it->second;
}

// Switches the wait cursor for the windows that exist; CreateXWindow sees to later ones. Each
// window's own cursor stays in its state, so switching off brings it back.
void X11Backend::ShowWaitCursor(bool shown)
{
    m_waitCursor = shown;
    for (const auto& entry : m_windows)
        if (entry.second.xid != 0)
            DefineWindowCursor(entry.second);
    XFlush(AsDisplay(m_display));
}

// Compares the cursor display count with what the windows last showed. A count going from 0 to -1
// hides the pointer, and going back to 0 shows it again. PumpEvents calls this each time, so the
// usual case of no change returns before touching the server.
void X11Backend::ApplyPointerVisibility()
{
    const bool hidden = GetCursorDisplayCount() < 0;
    if (hidden == m_pointerHidden)
        return;
    m_pointerHidden = hidden;
    for (const auto& entry : m_windows)
        if (entry.second.xid != 0)
            DefineWindowCursor(entry.second);
    XFlush(AsDisplay(m_display));
}

// Picks what the pointer looks like over one window, in this order: hidden, wait cursor, the
// window's own, and last the parent's, by defining none. The state must hold a live X window;
// callers check that.
void X11Backend::DefineWindowCursor(const XWindowState& state)
{
    ::Display* display = AsDisplay(m_display);
    if (m_pointerHidden)
        XDefineCursor(display, state.xid, EmptyCursor());
    else if (m_waitCursor)
        XDefineCursor(display, state.xid, GetXCursor(kIdcWait));
    else if (state.cursor != 0)
        XDefineCursor(display, state.xid, state.cursor);
    else
        XUndefineCursor(display, state.xid);
}

// Made the first time the pointer is hidden and kept apart from m_cursors, since it has no cursor
// id.
unsigned long X11Backend::EmptyCursor()
{
    if (m_emptyCursor == 0)
        m_emptyCursor = detail::CreateEmptyXCursor(AsDisplay(m_display));
    return m_emptyCursor;
}

// With the root window as destination and no source window, the coordinates count from the
// screen's corner and not from the pointer's present place.
void X11Backend::SetCursorPos(WindowPoint screenPoint)
{
    ::Display* display = AsDisplay(m_display);
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, screenPoint.x, screenPoint.y);
    XFlush(display);
}

// Passes the focus on to the server. No window leaves the server's focus where it is, and a window
// that is not mapped is skipped because X would answer with an error.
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

// The whole default screen, with its corner at 0, 0.
WindowRect X11Backend::GetScreenRect()
{
    ::Display* display = AsDisplay(m_display);
    int screen = DefaultScreen(display);
    return WindowRect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

// Treats the handle as an X window and converts its corner, 0, 0, to coordinates of the root
// window. The result stays at 0, 0 when the conversion fails.
WindowPoint X11Backend::GetForeignOrigin(WindowHandle handle)
{
    ::Display* display = AsDisplay(m_display);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, handle, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return WindowPoint{x, y};
}

// Waits until the server has carried out the requests sent so far, then handles the events that
// came of them. Callers use it so that a window just shown is really there before they go on.
void X11Backend::Sync()
{
    // Dialog code calls this with the GUI lock already held, and PumpEvents takes it once more, so
    // the lock has to allow nesting on one thread.
    GuiLock lock;
    XSync(AsDisplay(m_display), False);
    PumpEvents();
}

// Handles what is waiting and returns when the queue is empty; it does not paint, which
// RunModalLoop does after calling it. XPending also sends buffered requests, so a pump moves
// output along too.
void X11Backend::PumpEvents()
{
    GuiLock lock;
    BackendCall call;
    // The count moves on whichever thread hides or shows the cursor; the windows follow here.
    ApplyPointerVisibility();
    ::Display* display = AsDisplay(m_display);
    while (XPending(display) > 0)
    {
        XEvent event;
        // The event leaves the queue before it is handled, so a handler that pumps again does not
        // meet it a second time.
        XNextEvent(display, &event);
        HandleEvent(&event);
    }
}

// Handles at most one event and tells whether there was one, for a message loop that wants control
// back in between. It paints after the event, as such a loop does not go through RunModalLoop.
bool X11Backend::PumpOneEvent()
{
    // Declared first, released last: handling the event may release this back end.
    GuiLock lock;
    BackendCall call;
    ::Display* display = AsDisplay(m_display);
    if (XPending(display) == 0)
        return false;
    XEvent event;
    XNextEvent(display, &event);
    HandleEvent(&event);
    // Reached through WindowSystem and not through a member: nothing after the handling depends on
    // this object's fields.
    WindowSystem::Get().PaintPending();
    return true;
}

// Drops the wheel steps still queued for one window. Other messages are not discarded.
// XCheckIfEvent removes a matching event and leaves the rest in their order, so the loop runs
// until none matches.
void X11Backend::DiscardQueuedInput(Window& window, uint32_t message)
{
    GuiLock lock;
    const unsigned long xid = GetXWindow(window.GetHandle());
    if (message != kWmMouseWheel || xid == 0)
        return;
    // Buttons 4 and 5 are the wheel's steps; their releases go with them.
    auto isWheel = [](::Display*, XEvent* event, XPointer target)
    {
        return Bool((event->type == ButtonPress || event->type == ButtonRelease) &&
                    event->xbutton.window == *reinterpret_cast<unsigned long*>(target) &&
                    (event->xbutton.button == Button4 || event->xbutton.button == Button5));
    };
    // The test is a plain callback that cannot capture, so the window id travels through its
    // pointer argument.
    unsigned long target = xid;
    XEvent event;
    while (
        XCheckIfEvent(AsDisplay(m_display), &event, isWheel, reinterpret_cast<XPointer>(&target)))
    {
    }
}

// Waits for the server for at most the given time and tells whether there is an event to read. The
// connection is flushed first, or the server might not yet have the request whose answer is
// awaited.
bool X11Backend::WaitForEvents(int32_t milliseconds)
{
    ::Display* display = AsDisplay(m_display);
    XFlush(display);
    // Xlib may already have read events into its own queue. The socket would then be quiet and
    // poll would wait although there is work.
    if (XPending(display) > 0)
        return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, milliseconds);
    // Asked again instead of trusting poll's result, which may also be a timeout, a signal or
    // input that holds no event.
    return XPending(display) > 0;
}

// Shows a popup menu and returns only when it is finished, with the choice made, or 0 when the
// menu could not start.
uint32_t X11Backend::TrackMenu(const PopupMenu& menu, WindowPoint screenPoint, WindowHandle)
{
    GuiLock lock;
    // The back end stays while the menu runs, even when the menu's windows were the last.
    BackendCall call;
    ::Display* display = AsDisplay(m_display);
    WindowSystem& system = WindowSystem::Get();
    MenuSession session(menu);
    if (!session.Start(screenPoint))
        return 0;
    system.PaintPending();
    // The grabs below fail on a window that is not yet viewable, so the server must have mapped
    // the menu first.
    XSync(display, False);
    // Every press and key of the display comes to the menu, wherever it happens.
    unsigned long menuWindow = GetXWindow(session.GetLevel(0)->GetHandle());
    // Passing True for owner events lets windows of ours, submenus included, get the pointer
    // events over them as usual; those elsewhere are reported to the first menu window.
    XGrabPointer(display, menuWindow, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    XGrabKeyboard(display, menuWindow, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(display, False);
    NotifyMenuShown(session);
    RunModalLoop(
        [&]
        {
            session.Tick();
            return session.IsDone();
        });
    // Both grabs have to end before returning, since other programs get no keys or clicks while
    // they last. The flush sends the release at once.
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    return session.GetChoice();
}

// Keeps the interface alive while a caller waits for its menu or dialog. The condition is tested
// before each round, so one that already holds costs no wait.
void X11Backend::RunModalLoop(const std::function<bool()>& done)
{
    WindowSystem& system = WindowSystem::Get();
    system.PaintPending();
    while (!done())
    {
        // Returns early when an event arrives. The limit has the condition tested about ten times
        // a second even when the server is silent, for changes that bring no event.
        WaitForEvents(100);
        PumpEvents();
        system.PaintPending();
    }
}

// Runs our own file dialog to its end and then gives the focus back. If the dialog cannot open,
// the base class handles the request instead.
FileDialogResult X11Backend::ShowFileDialog(const FileDialogRequest& request)
{
    GuiLock lock;
    BackendCall call;
    WindowHandle previousFocus = WindowSystem::Get().GetFocus();
    FileDialogWindow dialog(request);
    if (!dialog.OpenDialog())
        return IWindowBackend::ShowFileDialog(request);
    dialog.GetNameEdit().SetFocus();
    WindowSystem::Get().PaintPending();
    Sync();
    NotifyDialogShown(dialog);
    // The second test ends the loop when the dialog's window was destroyed without an answer.
    RunModalLoop([&] { return dialog.IsDone() || !dialog.Exists(); });
    // Anything but a confirmation gives a default-made result. It is read before Destroy takes the
    // window down.
    FileDialogResult result = dialog.IsConfirmed() ? dialog.GetResult() : FileDialogResult{};
    dialog.Destroy();
    // The window that had the focus may have been destroyed while the dialog ran, so its handle is
    // checked before use.
    if (WindowSystem::Get().IsWindow(previousFocus))
        WindowSystem::Get().SetFocus(previousFocus);
    return result;
}

// Follows the same course as ShowFileDialog. The owner matters only when our dialog cannot open
// and the request goes to the base class.
std::optional<uint32_t> X11Backend::ShowColourDialog(uint32_t argb, WindowHandle owner)
{
    GuiLock lock;
    BackendCall call;
    WindowHandle previousFocus = WindowSystem::Get().GetFocus();
    ColourDialogWindow dialog(argb);
    if (!dialog.Open("Colour"))
        return IWindowBackend::ShowColourDialog(argb, owner);
    WindowSystem::Get().PaintPending();
    Sync();
    NotifyDialogShown(dialog);
    RunModalLoop([&] { return dialog.IsDone() || !dialog.Exists(); });
    std::optional<uint32_t> result = dialog.GetResult();
    dialog.Destroy();
    if (WindowSystem::Get().IsWindow(previousFocus))
        WindowSystem::Get().SetFocus(previousFocus);
    return result;
}

// Shows a dialog model in a window of ours and returns when it is finished. Nothing is returned,
// as the caller holds the model. If no window can be opened, the base class runs the dialog.
void X11Backend::RunDialog(Dialog& dialog)
{
    GuiLock lock;
    BackendCall call;
    WindowHandle previousFocus = WindowSystem::Get().GetFocus();
    DialogModelWindow window(dialog);
    if (!window.Open(dialog.GetTitle()))
    {
        IWindowBackend::RunDialog(dialog);
        return;
    }
    WindowSystem::Get().PaintPending();
    Sync();
    NotifyDialogShown(window);
    RunModalLoop([&] { return window.IsFinished(); });
    window.Destroy();
    if (WindowSystem::Get().IsWindow(previousFocus))
        WindowSystem::Get().SetFocus(previousFocus);
}

// Shows the dialog and returns at once; the window is kept in m_modelessDialogs under the model's
// address. The model must therefore stay in place until CloseModelessDialog has been called for
// it, which also takes back the listener set here.
void X11Backend::ShowModelessDialog(Dialog& dialog)
{
    GuiLock lock;
    BackendCall call;
    // Showing a dialog that is already up replaces its window, so there is one window per model.
    CloseModelessDialog(dialog);
    auto window = std::make_unique<DialogModelWindow>(dialog, true);
    if (!window->Open(dialog.GetTitle()))
    {
        IWindowBackend::ShowModelessDialog(dialog);
        return;
    }
    // Refers to the window object itself, which does not move when its owning pointer goes into
    // the map. The listener below keeps this reference.
    DialogModelWindow& shown = *window;
    m_modelessDialogs[&dialog] = std::move(window);
    dialog.SetProgramChangeListener(
        [this, &shown]
        {
            // The lock taken by ShowModelessDialog is released by the time the listener runs, so
            // it takes its own.
            GuiLock changeLock;
            shown.ShowModelChange();
            WindowSystem::Get().PaintPending();
            Sync();
        });
    WindowSystem::Get().PaintPending();
    Sync();
    NotifyDialogShown(shown);
}

// Takes down the window shown for a model; does nothing when there is none.
void X11Backend::CloseModelessDialog(Dialog& dialog)
{
    GuiLock lock;
    auto it = m_modelessDialogs.find(&dialog);
    if (it == m_modelessDialogs.end())
        return;
    // The listener holds a reference to the window, so it goes first: a later change of the model
    // would otherwise reach a destroyed object.
    dialog.SetProgramChangeListener({});
    // Taken out of the map before Destroy, so that a call back into this method finds no entry and
    // the window is not destroyed twice.
    std::unique_ptr<DialogModelWindow> window = std::move(it->second);
    m_modelessDialogs.erase(it);
    window->Destroy();
}

// Made on first use. HandleEvent offers events to the clipboard only once it exists.
IClipboardStore& X11Backend::GetClipboard()
{
    if (!m_clipboard)
        m_clipboard = std::make_unique<X11Clipboard>(m_display);
    return *m_clipboard;
}

// XDND -------------------------------------------------------------------------------------

namespace
{

// The drag and drop protocol version that UpdateDragAware announces on our windows.
constexpr long kXdndVersion = 5;

// The local paths of a URI list: "file:" URIs, percent escapes decoded; comments and other
// schemes are passed over.
std::vector<std::string> FilesOfUriList(const std::string& list)
{
    std::vector<std::string> files;
    size_t start = 0;
    while (start < list.size())
    {
        // Either character ends a line, so "\r\n" leaves an empty line in between. In
        // "file:/a\r\nfile:/b" the first line ends at 7, the next is empty at 8 and is passed
        // over, and the second URI starts at 9.
        size_t end = list.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = list.size();
        std::string uri = list.substr(start, end - start);
        start = end + 1;
        if (uri.empty() || uri[0] == '#' || uri.compare(0, 5, "file:") != 0)
            continue;
        std::string path = uri.substr(5);
        // "file://host/path": the host part goes.
        if (path.compare(0, 2, "//") == 0)
        {
            size_t slash = path.find('/', 2);
            if (slash == std::string::npos)
                continue;
            path = path.substr(slash);
        }
        std::string decoded;
        for (size_t i = 0; i < path.size(); ++i)
        {
            int high = 0;
            int low = 0;
            if (path[i] == '%' && i + 2 < path.size() && (high = HexDigitValue(path[i + 1])) >= 0 &&
                (low = HexDigitValue(path[i + 2])) >= 0)
            {
                // "%41" gives 4 * 16 + 1 = 65, the letter A, and the two digits are stepped over.
                // A percent sign without two hex digits after it is kept as it stands.
                decoded += char(high * 16 + low);
                i += 2;
            }
            else
                decoded += path[i];
        }
        // Converted only after the whole path is decoded, because one character may be spread over
        // several escapes: "%C3%A9" is a single letter in UTF-8.
        files.push_back(Utf8ToCp1252(decoded));
    }
    return files;
}

} // namespace

// Sets or removes the XdndAware property by which drag sources recognise a window that takes
// drops. It runs when an X window is made and when a drop target changes.
void X11Backend::UpdateDragAware(const Window& window)
{
    auto it = m_windows.find(window.GetHandle());
    if (it == m_windows.end())
        return;
    ::Display* display = AsDisplay(m_display);
    const Atom aware = Intern(display, "XdndAware");
    const bool target = GetDropTarget(window.GetHandle()) != nullptr;
    // Xlib reads property data of format 32 as an array of long, also where long has 64 bits, so
    // the version must not be a 32-bit integer.
    long version = kXdndVersion;
    // The window itself and the top-level window of ours it lies in, where sources look.
    std::vector<unsigned long> xids{it->second.xid};
    const Window* top = &window;
    while (top->GetParentWindow() != nullptr)
        top = top->GetParentWindow();
    if (top != &window)
        xids.push_back(GetXWindow(top->GetHandle()));
    for (unsigned long xid : xids)
    {
        if (xid == 0)
            continue;
        // The window's own mark depends on whether it has a drop target; the mark on the top-level
        // window around it is only ever set here.
        if (target || xid != it->second.xid)
            XChangeProperty(display, xid, aware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&version), 1);
        else
            XDeleteProperty(display, xid, aware);
    }
    XFlush(display);
}

void X11Backend::OnDropTargetChanged(Window& window)
{
    UpdateDragAware(window);
}

// Answers a position message by telling the source whether a drop would be taken at this point.
// Without a drag in progress there is nobody to answer.
void X11Backend::SendDragStatus(unsigned long window, uint32_t effect)
{
    if (!m_drag)
        return;
    ::Display* display = AsDisplay(m_display);
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = m_drag->source;
    reply.xclient.message_type = Intern(display, "XdndStatus");
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(window);
    // Accepted or not; position messages are wanted for every move.
    reply.xclient.data.l[1] = (effect != kDropEffectNone ? 1 : 0) | 2;
    // Copying is the only action offered, whichever effect the target chose. A refusal names no
    // action, and its flags above come to 2 where an acceptance gives 3.
    reply.xclient.data.l[4] =
        effect != kDropEffectNone ? long(Intern(display, "XdndActionCopy")) : 0;
    XSendEvent(display, m_drag->source, False, NoEventMask, &reply);
    XFlush(display);
}

// Reads the dragged data from its source and builds the session that Move and Drop work on. It
// does so once per drag, at the first position or drop message; later calls return at once. The
// time is the one the source sent with its message.
void X11Backend::FetchDragData(unsigned long time)
{
    if (!m_drag || m_drag->fetched)
        return;
    // Set before anything is fetched, so a conversion that fails or takes long is not started
    // again by the next message.
    m_drag->fetched = true;
    ::Display* display = AsDisplay(m_display);
    // GetClipboard creates nothing but an X11Clipboard, which makes the cast valid.
    X11Clipboard& selection = static_cast<X11Clipboard&>(GetClipboard());
    const Atom xdndSelection = Intern(display, "XdndSelection");
    auto offers = [&](const char* name)
    {
        Atom atom = Intern(display, name);
        return std::find(m_drag->types.begin(), m_drag->types.end(), atom) != m_drag->types.end();
    };
    // Asks only for types that the source has announced; a missing type and a failed conversion
    // both come back as no value.
    auto fetch = [&](const char* name) -> std::optional<std::string>
    {
        if (!offers(name))
            return std::nullopt;
        auto bytes = selection.Convert(xdndSelection, Intern(display, name), time);
        if (!bytes)
            return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    };
    DragData data;
    if (std::optional<std::string> list = fetch("text/uri-list"))
    {
        data.files = FilesOfUriList(*list);
        // Set once a list was received, even if no local path could be taken from it.
        data.hasFiles = true;
    }
    // The first form that can be fetched wins. The two UTF-8 forms are converted to the code page
    // used for text here; plain text names no encoding and is taken byte for byte.
    if (std::optional<std::string> text = fetch("text/plain;charset=utf-8"))
        data.text = Utf8ToCp1252(*text);
    else if (std::optional<std::string> utf8 = fetch("UTF8_STRING"))
        data.text = Utf8ToCp1252(*utf8);
    else if (std::optional<std::string> plain = fetch("text/plain"))
        data.text = *plain;
    if (std::optional<std::string> png = fetch("image/png"))
        data.bitmap = DecodeImage(reinterpret_cast<const uint8_t*>(png->data()), png->size());
    // Built even when nothing could be fetched, since the position and drop branches use the
    // session without testing it.
    m_drag->session = std::make_unique<DragSession>(std::move(data));
}

void X11Backend::EndDrag()
{
    m_drag.reset();
}

// Follows one drag through its messages: enter creates the state, position messages move it and
// are answered, and leave or drop ends it. In these messages the first value is the source's
// window, which ties later ones to the drag that was entered.
void X11Backend::HandleDragMessage(void* rawEvent)
{
    const XClientMessageEvent& message = *static_cast<XClientMessageEvent*>(rawEvent);
    ::Display* display = AsDisplay(m_display);
    const Atom type = message.message_type;
    const unsigned long source = (unsigned long)message.data.l[0];
    if (type == Intern(display, "XdndEnter"))
    {
        // An enter message starts afresh: a drag that never got its leave or drop is replaced.
        m_drag = std::make_unique<DragState>();
        m_drag->source = source;
        m_drag->target = message.window;
        if (message.data.l[1] & 1)
        {
            // More than three types: the source lists them on its window.
            Atom actual = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, source, Intern(display, "XdndTypeList"), 0, 1024, False,
                                   XA_ATOM, &actual, &format, &count, &after, &data) == Success &&
                data != nullptr)
            {
                // Another client wrote the list: only a list of 32-bit atoms is read as one.
                if (actual == XA_ATOM && format == 32)
                {
                    // Xlib returns format 32 data as an array of long, whatever the size of long,
                    // so the entries are read as such.
                    const long* atoms = reinterpret_cast<const long*>(data);
                    m_drag->types.assign(atoms, atoms + count);
                }
                XFree(data);
            }
        }
        else
            for (int i = 2; i < 5; ++i)
                if (message.data.l[i] != 0)
                    m_drag->types.push_back((unsigned long)message.data.l[i]);
        return;
    }
    // Messages without an enter, or from a source other than the current one, are ignored.
    if (!m_drag || source != m_drag->source)
        return;
    if (type == Intern(display, "XdndPosition"))
    {
        // Has to come before Move, since the first position message is what creates the session.
        FetchDragData((unsigned long)message.data.l[3]);
        // The point is packed into one value, x in the upper 16 bits and y in the lower:
        // 0x012C00C8 is x 300 and y 200.
        WindowPoint point{int32_t((message.data.l[2] >> 16) & 0xFFFF),
                          int32_t(message.data.l[2] & 0xFFFF)};
        // Remembered for the drop, whose message carries no position.
        m_drag->point = point;
        uint32_t effect = m_drag->session->Move(point, WindowSystem::Get().GetMouseKeyFlags());
        SendDragStatus(message.window, effect);
    }
    else if (type == Intern(display, "XdndLeave"))
        EndDrag();
    else if (type == Intern(display, "XdndDrop"))
    {
        FetchDragData((unsigned long)message.data.l[2]);
        bool accepted =
            m_drag->session->Drop(m_drag->point, WindowSystem::Get().GetMouseKeyFlags());
        // Tells the source that the data is no longer needed and whether it was used. It is sent
        // after Drop, when the outcome is known, and before EndDrag, which discards the source's
        // window id.
        XEvent finished{};
        finished.xclient.type = ClientMessage;
        finished.xclient.display = display;
        finished.xclient.window = m_drag->source;
        finished.xclient.message_type = Intern(display, "XdndFinished");
        finished.xclient.format = 32;
        finished.xclient.data.l[0] = long(message.window);
        finished.xclient.data.l[1] = accepted ? 1 : 0;
        finished.xclient.data.l[2] = accepted ? long(Intern(display, "XdndActionCopy")) : 0;
        XSendEvent(display, m_drag->source, False, NoEventMask, &finished);
        XFlush(display);
        EndDrag();
    }
}

// Sends one event where it belongs. The clipboard gets the first look, then client messages are
// sorted into close requests and drag messages, and what remains goes to the window it names.
// Events for windows that are not ours end here without effect.
void X11Backend::HandleEvent(void* rawEvent)
{
    XEvent& event = *static_cast<XEvent*>(rawEvent);
    WindowSystem& system = WindowSystem::Get();
    if (m_clipboard && m_clipboard->HandleEvent(&event))
        return;
    if (event.type == ClientMessage && event.xclient.format == 32)
    {
        ::Display* display = AsDisplay(m_display);
        if (event.xclient.message_type == Intern(display, "WM_PROTOCOLS") &&
            Atom(event.xclient.data.l[0]) == Intern(display, "WM_DELETE_WINDOW"))
        {
            if (Window* window = system.FromHandle(FromXWindow(event.xclient.window)))
                window->OnCloseRequest();
            return;
        }
        HandleDragMessage(&event.xclient);
        return;
    }
    WindowHandle handle = FromXWindow(event.xany.window);
    Window* window = system.FromHandle(handle);
    if (window == nullptr)
        return;
    switch (event.type)
    {
    case DestroyNotify:
        // Ours went with a window of the host's: the next change makes it anew.
        if (auto it = m_windows.find(handle);
            it != m_windows.end() && it->second.xid == event.xdestroywindow.window)
        {
            // With the id at 0, OnDestroy does not destroy the X window a second time and the
            // drawing and cursor code passes it over.
            it->second.xid = 0;
            it->second.mapped = false;
        }
        break;
    // The window's surface still holds the picture, so it is copied, not painted. The server gives
    // a corner and a size: 10, 20 with 30 by 40 becomes the rectangle 10, 20, 40, 60.
    case Expose:
    {
        const XExposeEvent& expose = event.xexpose;
        Present(*window,
                WindowRect{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
        break;
    }
    case MotionNotify:
        // Pointer positions are passed on in screen coordinates, not relative to the window that
        // the event names.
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
            // The server sends a press and a release for each wheel step; counting the press alone
            // makes it one step.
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
            // Only looked at, not removed: the press stays queued and is handled next. A release
            // and a press of the same key both at time 500 are a repeat, so the release is
            // dropped; a press at a later time is a real second stroke.
            XPeekEvent(AsDisplay(m_display), &next);
            if (next.type == KeyPress && next.xkey.time == event.xkey.time &&
                next.xkey.keycode == event.xkey.keycode)
                break;
        }
        // Index 0 asks for the key's symbol without Shift, so a shifted letter still arrives in
        // lower case, as VirtualKeyFromKeySym expects.
        uint32_t virtualKey = VirtualKeyFromKeySym(XLookupKeysym(&event.xkey, 0));
        if (virtualKey != 0)
        {
            // A key that no window of ours takes may go on to the host as this same event.
            const void* outer = std::exchange(m_keyInHand, &event.xkey);
            system.InjectKey(virtualKey, event.type == KeyPress);
            // Put back rather than cleared: handling a key may pump further events, and an inner
            // key must leave the outer one in hand.
            m_keyInHand = outer;
        }
        break;
    }
    case FocusIn:
    {
        // Only where the focus still is: a focus event of an earlier move would take it back.
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(AsDisplay(m_display), &focused, &revert);
        // The second test leaves out a window that already has the focus, such as one that was
        // focused by our own SetFocus.
        if (focused == event.xfocus.window && system.GetFocus() != handle)
            system.SetFocus(handle);
        break;
    }
    default:
        break;
    }
}

// Makes sure that the window system runs on X. It returns true at once when it does already;
// otherwise it opens the default display and installs a back end for it.
bool EnsureDisplayBackend()
{
    GuiLock lock;
    WindowSystem& system = WindowSystem::Get();
    if (std::string(system.GetBackend().GetName()) == "x11")
        return true;
    // Opened before anything is replaced, so when no display answers the present back end stays in
    // use and the caller gets false.
    std::unique_ptr<X11Backend> backend = X11Backend::Open();
    if (!backend)
        return false;
    system.SetBackend(std::move(backend));
    return true;
}

} // namespace platform
