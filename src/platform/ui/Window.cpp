/*
 * Gives a window its place in a tree of handles, its own bitmap to draw on, and the step from
 * numbered messages to handler calls. Messages enter through WindowProc and go on to Dispatch,
 * which unpacks the parameters and calls the matching handler. Invalidating only gathers a dirty
 * rectangle; a later paint message takes it, draws into the bitmap and has the backend present
 * that area. The methods that change the tree hold GuiLock, which nested calls take again, while
 * the dirty state has its own mutex. Create supplies the handle that most operations need, and
 * Destroy takes it away again.
 */
#include "platform/ui/Window.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/GuiLock.h"
#include "platform/ui/detail/RectConversion.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace platform
{

using detail::ToRectF;

using detail::GuiLock;

namespace
{

WindowSystem& System()
{
    return WindowSystem::Get();
}

// What the user does to a window, which may trigger the schematic.
bool IsPassMessage(uint32_t message)
{
    switch (message)
    {
    case kWmMouseMove:
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmLButtonDblClk:
    case kWmRButtonDown:
    case kWmRButtonUp:
    case kWmRButtonDblClk:
    case kWmMButtonDown:
    case kWmMButtonUp:
    case kWmMButtonDblClk:
    case kWmMouseWheel:
    case kWmMouseLeave:
    case kWmCaptureChanged:
    case kWmKeyDown:
    case kWmKeyUp:
    case kWmChar:
    case kWmNotify:
    case kWmCommand:
    case kWmHScroll:
    case kWmVScroll:
        return true;
    // Creation, size, move, paint, timer and focus messages end up here, so they are dispatched
    // without a GuiPassScope.
    default:
        return false;
    }
}

// Draws onto a window outside painting; what it drew shows when it goes.
class PresentingGraphics : public Graphics
{
public:
    PresentingGraphics(Bitmap* surface, WindowHandle window) : Graphics(surface), m_window(window)
    {
    }
    ~PresentingGraphics() override
    {
        GuiLock lock;
        // The window is looked up by handle because it may have been destroyed while the graphics
        // was held; then nothing is presented. What was drawn is not tracked, so the whole client
        // area is presented.
        if (Window* window = System().FromHandle(m_window))
            System().GetBackend().Present(*window, window->GetClientRect());
    }

private:
    WindowHandle m_window;
};

} // namespace

// Packs x into the low 16 bits and y into the next 16. The uint16_t casts keep the sign bits of a
// negative x out of y: {-1, 2} becomes 0x2FFFF. Only the low 16 bits of each coordinate survive,
// so the range is -32768 to 32767.
int64_t MakePointParam(WindowPoint point)
{
    return int64_t(uint16_t(int16_t(point.x))) | (int64_t(uint16_t(int16_t(point.y))) << 16);
}

// The int16_t casts bring the sign back: 0x2FFFF gives x = -1 from 0xFFFF and y = 2.
WindowPoint PointFromParam(int64_t lParam)
{
    return WindowPoint{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
}

Window::Window() = default;

Window::~Window()
{
    // The subclass part is already gone here, so virtual calls made by Destroy reach Window's own
    // versions. A subclass that must react to its own destruction needs Destroy called before its
    // destructor ends.
    Destroy();
}

// Fails when the window already has a handle or when OnCreate refuses. The handle, parent entry,
// surface and live state are all in place before OnCreate runs, so a handler may already add
// children or invalidate.
bool Window::Create(const std::string& title, uint32_t style, const WindowRect& rect,
                    WindowHandle parent)
{
    GuiLock lock;
    if (m_handle != 0)
        return false;
    m_title = title;
    // The visible bit is not stored: visibility lives in m_shown and changes through Show. The
    // test near the end therefore reads the style argument, not m_style.
    m_style = style & ~kWsVisible;
    m_rect = rect;
    m_parent = parent != 0 ? parent : WindowSystem::kDesktopWindow;
    m_shown.store(false, std::memory_order_relaxed);
    m_handle = System().Register(this);
    AddToParent();
    ResizeSurface();
    SetLive(true);
    System().GetBackend().OnCreate(*this);
    // Dispatch turns a false from OnCreate into -1. Destroy then undoes the registration, so the
    // object is left without a handle.
    if (WindowProc(kWmCreate, 0, 0) == -1)
    {
        Destroy();
        return false;
    }
    // Size and position are announced before the window is first shown, so a handler can lay out
    // its contents first.
    WindowProc(kWmSize, 0, MakePointParam({rect.Width(), rect.Height()}));
    WindowProc(kWmMove, 0, MakePointParam({rect.left, rect.top}));
    if (style & kWsVisible)
        Show(true);
    return true;
}

void Window::Destroy()
{
    GuiLock lock;
    if (m_handle == 0)
        return;
    // Sent first, while the handle, the children and the surface still exist for the handler to
    // use.
    WindowProc(kWmDestroy, 0, 0);
    // Iterates over a copy, because each child's Destroy erases its handle from m_children.
    std::vector<WindowHandle> children = m_children;
    for (WindowHandle child : children)
        if (Window* window = System().FromHandle(child))
            window->Destroy();
    for (const auto& timer : m_timers)
        GuiThread::Get().KillTimer(timer.second);
    m_timers.clear();
    if (System().GetCapture() == m_handle)
        System().ReleaseCapture();
    if (System().GetFocus() == m_handle)
        System().SetFocus(0);
    System().GetBackend().OnDestroy(*this);
    // Has to come before m_handle is cleared, since the list entry is found by that value.
    RemoveFromParent();
    System().Unregister(this);
    m_handle = 0;
    m_shown.store(false, std::memory_order_relaxed);
    m_trackingLeave = false;
    // Drops any pending dirty area and makes later InvalidateRect calls do nothing.
    SetLive(false);
}

Window* Window::GetParentWindow() const
{
    return System().FromHandle(m_parent);
}

void Window::AddToParent()
{
    // A parent that is not a window of this system, such as the desktop, puts the handle in the
    // top-level list. New entries go to the end, which is the top of the stacking order.
    if (Window* parent = GetParentWindow())
        parent->m_children.push_back(m_handle);
    else
        System().m_topLevel.push_back(m_handle);
}

void Window::RemoveFromParent()
{
    // The list is chosen by the current m_parent, so a change of parent must call this before
    // assigning the new one.
    std::vector<WindowHandle>& list =
        GetParentWindow() ? GetParentWindow()->m_children : System().m_topLevel;
    list.erase(std::remove(list.begin(), list.end(), m_handle), list.end());
}

void Window::SetParent(WindowHandle parent)
{
    GuiLock lock;
    if (m_handle == 0)
        return;
    RemoveFromParent();
    m_parent = parent != 0 ? parent : WindowSystem::kDesktopWindow;
    AddToParent();
    System().GetBackend().OnChange(*this);
}

void Window::SetStyle(uint32_t style)
{
    GuiLock lock;
    m_style = style & ~kWsVisible;
    if (m_handle != 0)
        System().GetBackend().OnChange(*this);
}

void Window::SetTitle(const std::string& title)
{
    GuiLock lock;
    m_title = title;
    if (m_handle != 0)
        System().GetBackend().OnChange(*this);
}

void Window::Show(bool show)
{
    GuiLock lock;
    // Showing a shown window or hiding a hidden one sends no message and causes no repaint.
    if (m_handle == 0 || IsShown() == show)
        return;
    // Set before the message goes out, so the handler sees the new state.
    m_shown.store(show, std::memory_order_relaxed);
    WindowProc(kWmShowWindow, show ? 1 : 0, 0);
    System().GetBackend().OnChange(*this);
    if (show)
        Invalidate();
    else if (System().GetFocus() == m_handle)
        System().SetFocus(0);
}

bool Window::IsVisible() const
{
    if (m_handle == 0 || !IsShown())
        return false;
    Window* parent = GetParentWindow();
    // Every ancestor must be shown too; the recursion ends at a window whose parent is not found.
    return parent == nullptr || parent->IsVisible();
}

void Window::Move(const WindowRect& rect, bool redraw)
{
    GuiLock lock;
    if (m_handle == 0)
        return;
    // Size and position are compared separately. Going from {0, 0, 100, 50} to {10, 0, 110, 50}
    // keeps the width at 100, so only kWmMove is sent and the surface stays.
    bool sized = rect.Width() != m_rect.Width() || rect.Height() != m_rect.Height();
    bool moved = rect.left != m_rect.left || rect.top != m_rect.top;
    m_rect = rect;
    if (!sized && !moved)
        return;
    System().GetBackend().OnChange(*this);
    if (sized)
    {
        ResizeSurface();
        // Refreshes the client size that InvalidateRect clips against; without it, the Invalidate
        // below would be cut to the old size.
        SetLive(true);
        WindowProc(kWmSize, 0, MakePointParam({rect.Width(), rect.Height()}));
        if (redraw)
            Invalidate();
    }
    if (moved)
        WindowProc(kWmMove, 0, MakePointParam({rect.left, rect.top}));
}

WindowRect Window::GetClientRect() const
{
    // The client area is as large as the window itself; nothing is taken off for a frame.
    return WindowRect{0, 0, m_rect.Width(), m_rect.Height()};
}

WindowRect Window::GetScreenRect() const
{
    WindowPoint origin = ClientToScreen({0, 0});
    return WindowRect{origin.x, origin.y, origin.x + m_rect.Width(), origin.y + m_rect.Height()};
}

// Adds up the offsets along the parent chain. For a child at {10, 20} in a top-level window at
// {100, 50}, the point {5, 5} becomes {115, 75}. A parent outside this system supplies its origin
// through ForeignOrigin.
WindowPoint Window::ClientToScreen(WindowPoint point) const
{
    WindowPoint origin;
    if (Window* parent = GetParentWindow())
        origin = parent->ClientToScreen({0, 0});
    else if (m_parent != WindowSystem::kDesktopWindow)
        origin = System().ForeignOrigin(m_parent);
    return WindowPoint{origin.x + m_rect.left + point.x, origin.y + m_rect.top + point.y};
}

WindowPoint Window::ScreenToClient(WindowPoint point) const
{
    WindowPoint origin = ClientToScreen({0, 0});
    return WindowPoint{point.x - origin.x, point.y - origin.y};
}

void Window::BringToTop()
{
    GuiLock lock;
    if (m_handle == 0)
        return;
    // Removing and adding again moves the handle to the end of its list, above its siblings.
    RemoveFromParent();
    AddToParent();
    System().GetBackend().OnChange(*this);
}

void Window::SendToBottom()
{
    GuiLock lock;
    if (m_handle == 0)
        return;
    RemoveFromParent();
    std::vector<WindowHandle>& list =
        GetParentWindow() ? GetParentWindow()->m_children : System().m_topLevel;
    // The front of the list is the bottom of the stacking order.
    list.insert(list.begin(), m_handle);
    System().GetBackend().OnChange(*this);
}

// Painting ----------------------------------------------------------------------------------

void Window::ResizeSurface()
{
    // A window of zero width or height still gets a bitmap of at least one pixel each way.
    int32_t width = std::max(1, m_rect.Width());
    int32_t height = std::max(1, m_rect.Height());
    // An unchanged size keeps the bitmap and what is drawn on it; a new bitmap does not take over
    // the old contents.
    if (m_surface && m_surface->GetWidth() == width && m_surface->GetHeight() == height)
        return;
    m_surface = std::make_unique<Bitmap>(width, height, kPixelFormat32bppPArgb);
}

void Window::Invalidate(bool erase)
{
    InvalidateRect(GetClientRect(), erase);
}

void Window::InvalidateRect(const WindowRect& rect, bool erase)
{
    // Any thread, without the GUI lock: the engine asks for redraws from wherever it runs.
    {
        std::lock_guard<std::mutex> lock(m_dirtyMutex);
        // Clips against the copy of the size kept under this mutex, because m_rect is changed
        // under the GUI lock, which is not held here.
        WindowRect area = IntersectRect(rect, WindowRect{0, 0, m_clientSize.x, m_clientSize.y});
        if (!m_live || area.IsEmpty())
            return;
        // One bounding rectangle is kept, not a list: {0, 0, 10, 10} and {50, 50, 60, 60} give {0,
        // 0, 60, 60}. A request to erase stays in force until the next paint, even if later calls
        // do not ask for it.
        m_dirty = UnionRect(m_dirty, area);
        m_erase = m_erase || erase;
    }
    System().SchedulePaint();
}

bool Window::NeedsPaint() const
{
    std::lock_guard<std::mutex> lock(m_dirtyMutex);
    return !m_dirty.IsEmpty();
}

WindowRect Window::GetDirtyRect() const
{
    std::lock_guard<std::mutex> lock(m_dirtyMutex);
    return m_dirty;
}

void Window::SetLive(bool live)
{
    std::lock_guard<std::mutex> lock(m_dirtyMutex);
    m_live = live;
    m_clientSize = {m_rect.Width(), m_rect.Height()};
    if (!live)
    {
        m_dirty = {};
        m_erase = false;
    }
}

void Window::Update()
{
    GuiLock lock;
    // Paints at once if something is dirty, without waiting for the scheduled paint.
    if (m_handle != 0 && NeedsPaint())
        WindowProc(kWmPaint, 0, 0);
}

void Window::Paint()
{
    WindowRect area;
    bool erase = false;
    {
        std::lock_guard<std::mutex> lock(m_dirtyMutex);
        // The dirty area is taken and cleared before drawing, so whatever a handler invalidates
        // meanwhile counts for the next paint and is not lost.
        area = std::exchange(m_dirty, WindowRect{});
        erase = std::exchange(m_erase, false);
    }
    if (area.IsEmpty())
        return;
    {
        Graphics graphics(m_surface.get());
        graphics.SetClip(ToRectF(area));
        if (erase)
            OnEraseBackground(graphics);
        OnPaint(graphics, area);
    }
    // A paint handler may have destroyed the window. The graphics has ended with the block above,
    // so drawing is over before the bitmap is presented.
    if (m_handle != 0)
        System().GetBackend().Present(*this, area);
}

std::unique_ptr<Graphics> Window::GetGraphics()
{
    return std::make_unique<PresentingGraphics>(m_surface.get(), m_handle);
}

// Paint ignores the result, so a subclass avoids the fill by overriding this, not by returning
// false.
bool Window::OnEraseBackground(Graphics& graphics)
{
    graphics.Clear(Color(m_backgroundColour));
    return true;
}

// Timers, capture, focus --------------------------------------------------------------------

void Window::SetTimer(uint32_t id, uint32_t periodMilliseconds)
{
    GuiLock lock;
    if (m_handle == 0)
        return;
    // Setting an id that is already running replaces its timer, so each id has at most one.
    KillTimer(id);
    // The callback captures the handle and not this, so a tick holds no pointer to the window.
    WindowHandle handle = m_handle;
    m_timers[id] =
        GuiThread::Get().SetTimer(periodMilliseconds, [handle, id](uint32_t)
                                  { WindowSystem::Get().SendMessage(handle, kWmTimer, id, 0); });
}

void Window::KillTimer(uint32_t id)
{
    GuiLock lock;
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    GuiThread::Get().KillTimer(it->second);
    m_timers.erase(it);
}

void Window::SetCapture()
{
    System().SetCapture(m_handle);
}

void Window::ReleaseCapture()
{
    GuiLock lock;
    // Leaves the capture alone when another window holds it.
    if (HasCapture())
        System().ReleaseCapture();
}

bool Window::HasCapture() const
{
    return m_handle != 0 && System().GetCapture() == m_handle;
}

void Window::SetFocus()
{
    System().SetFocus(m_handle);
}

bool Window::HasFocus() const
{
    // Focus is cleared by setting it to 0, so a window without a handle must not compare equal to
    // that.
    return m_handle != 0 && System().GetFocus() == m_handle;
}

void Window::TrackMouseLeave()
{
    GuiLock lock;
    if (m_handle != 0)
        m_trackingLeave = true;
}

// Passes the address of the local pointer, which is valid only during this call. A handler that
// wants to keep the payload moves it out; otherwise it is freed on return.
intptr_t Window::Notify(uint32_t controlId, std::unique_ptr<NotifyPayload> payload)
{
    return WindowProc(kWmNotify, controlId, reinterpret_cast<int64_t>(&payload));
}

// Messages ----------------------------------------------------------------------------------

intptr_t Window::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (!IsPassMessage(message))
        return Dispatch(message, wParam, lParam);
    // Stays open until the handler has returned, so everything the handler does falls within the
    // pass.
    GuiPassScope pass;
    return Dispatch(message, wParam, lParam);
}

intptr_t Window::Dispatch(uint32_t message, uint64_t wParam, int64_t lParam)
{
    // Decoded for every message, but meaningful only where a case uses them; for kWmNotify, lParam
    // is an address and not a point.
    const WindowPoint point = PointFromParam(lParam);
    const uint32_t flags = uint32_t(wParam & 0xFFFF);
    switch (message)
    {
    case kWmCreate:
        return OnCreate() ? 0 : -1;
    case kWmDestroy:
        OnDestroy();
        return 0;
    case kWmSize:
        OnSize(point.x, point.y);
        return 0;
    case kWmMove:
        OnMove(point.x, point.y);
        return 0;
    case kWmShowWindow:
        OnShowWindow(wParam != 0);
        return 0;
    case kWmPaint:
        Paint();
        return 0;
    case kWmClose:
        OnCloseRequest();
        return 0;
    case kWmTimer:
        OnTimer(uint32_t(wParam));
        return 0;
    case kWmMouseMove:
        OnMouseMove(flags, point);
        return 0;
    case kWmLButtonDown:
        OnLButtonDown(flags, point);
        return 0;
    case kWmLButtonUp:
        OnLButtonUp(flags, point);
        return 0;
    case kWmLButtonDblClk:
        OnLButtonDblClk(flags, point);
        return 0;
    case kWmRButtonDown:
        OnRButtonDown(flags, point);
        return 0;
    case kWmRButtonUp:
        OnRButtonUp(flags, point);
        return 0;
    case kWmRButtonDblClk:
        OnRButtonDblClk(flags, point);
        return 0;
    case kWmMButtonDown:
        OnMButtonDown(flags, point);
        return 0;
    case kWmMButtonUp:
        OnMButtonUp(flags, point);
        return 0;
    case kWmMButtonDblClk:
        OnMButtonDblClk(flags, point);
        return 0;
    case kWmMouseWheel:
        // The high word is a signed wheel delta: wParam 0xFF880000 gives -120. An unhandled wheel
        // climbs to the parent with the same parameters; the point needs no conversion because it
        // is in screen coordinates.
        if (!OnMouseWheel(flags, int16_t((wParam >> 16) & 0xFFFF), point))
            if (Window* parent = GetParentWindow())
                return parent->WindowProc(message, wParam, lParam);
        return 0;
    case kWmMouseLeave:
        // Tracking lasts for one leave. It is cleared before the handler, so a handler that asks
        // for it again is not overruled.
        m_trackingLeave = false;
        OnMouseLeave();
        return 0;
    case kWmCaptureChanged:
        OnCaptureChanged(WindowHandle(lParam));
        return 0;
    case kWmSetFocus:
        OnSetFocus(WindowHandle(wParam));
        return 0;
    case kWmKillFocus:
        OnKillFocus(WindowHandle(wParam));
        return 0;
    case kWmKeyDown:
        // The low word of lParam is the repeat count and the next 16 bits are the flags:
        // 0x01480002 means 2 repeats and flags 0x148.
        OnKeyDown(uint32_t(wParam), uint32_t(lParam & 0xFFFF), uint32_t((lParam >> 16) & 0xFFFF));
        return 0;
    case kWmKeyUp:
        OnKeyUp(uint32_t(wParam), uint32_t(lParam & 0xFFFF), uint32_t((lParam >> 16) & 0xFFFF));
        return 0;
    case kWmChar:
        OnChar(uint32_t(wParam), uint32_t(lParam & 0xFFFF), uint32_t((lParam >> 16) & 0xFFFF));
        return 0;
    case kWmSetCursor:
        return OnSetCursor(WindowHandle(wParam)) ? 1 : 0;
    case kWmNotify:
        return OnNotify(uint32_t(wParam),
                        *reinterpret_cast<std::unique_ptr<NotifyPayload>*>(lParam));
    case kWmCommand:
        // Here 0 means handled, the reverse of kWmSetCursor. The low word is the id and the high
        // word the code, so 0x00010BBC is command 3004 with code 1.
        return OnCommand(flags, uint32_t((wParam >> 16) & 0xFFFF)) ? 0 : 1;
    case kWmHScroll:
        OnHScroll(flags, int16_t((wParam >> 16) & 0xFFFF));
        return 0;
    case kWmVScroll:
        OnVScroll(flags, int16_t((wParam >> 16) & 0xFFFF));
        return 0;
    default:
        return OnMessage(message, wParam, lParam);
    }
}

void Window::OnMouseMove(uint32_t, WindowPoint) {}
void Window::OnLButtonDown(uint32_t, WindowPoint) {}
void Window::OnLButtonUp(uint32_t, WindowPoint) {}
void Window::OnLButtonDblClk(uint32_t, WindowPoint) {}
void Window::OnRButtonDown(uint32_t, WindowPoint) {}
void Window::OnRButtonUp(uint32_t, WindowPoint) {}
void Window::OnRButtonDblClk(uint32_t, WindowPoint) {}
void Window::OnMButtonDown(uint32_t, WindowPoint) {}
void Window::OnMButtonUp(uint32_t, WindowPoint) {}
void Window::OnMButtonDblClk(uint32_t, WindowPoint) {}
void Window::OnKeyDown(uint32_t, uint32_t, uint32_t) {}
void Window::OnKeyUp(uint32_t, uint32_t, uint32_t) {}
void Window::OnChar(uint32_t, uint32_t, uint32_t) {}
void Window::OnHScroll(uint32_t, int32_t) {}
void Window::OnVScroll(uint32_t, int32_t) {}

bool Window::OnMouseWheel(uint32_t, int32_t, WindowPoint)
{
    return false;
}

bool Window::OnSetCursor(WindowHandle over)
{
    // Ancestors get the first say, with the handle under the pointer passed on unchanged. Only
    // when none of them handles it is the arrow set, and false still reports it as unhandled.
    if (Window* parent = GetParentWindow())
        if (parent->WindowProc(kWmSetCursor, over, 0) != 0)
            return true;
    System().SetCursor(kIdcArrow);
    return false;
}

intptr_t Window::OnNotify(uint32_t, std::unique_ptr<NotifyPayload>&)
{
    return 0;
}

bool Window::OnCommand(uint32_t, uint32_t)
{
    return false;
}

intptr_t Window::OnMessage(uint32_t, uint64_t, int64_t)
{
    return 0;
}

WindowRect UnionRect(const WindowRect& a, const WindowRect& b)
{
    // An empty rectangle must not count, or it would stretch the result to its corner: {0, 0, 0,
    // 0} with {50, 50, 60, 60} gives the second one, not {0, 0, 60, 60}.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return WindowRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

WindowRect IntersectRect(const WindowRect& a, const WindowRect& b)
{
    WindowRect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    // Rectangles that do not overlap give crossed edges: {0, 0, 10, 10} and {20, 0, 30, 10} yield
    // left 20 and right 10. Such a result is replaced by the default rectangle.
    return result.IsEmpty() ? WindowRect{} : result;
}

} // namespace platform
