/*
 * Keeps the process's windows by handle and carries input, focus, capture, cursor, paint and
 * posted messages between the back end and the windows' WindowProc. Injected input first updates
 * the shared mouse and key state, then picks a target from capture, focus or the point, and passes
 * the input filters before it reaches the window. Handlers can create, destroy or refocus windows
 * in the middle of a call, so state is stored before a message is sent, and windows are generally
 * looked up again by handle. Posted work goes through the GUI thread's queue and ends in the same
 * synchronous sends. Most entry points take the GUI lock, and nested calls take it again on the
 * same thread.
 */
#include "platform/ui/WindowSystem.h"

#include "platform/Keyboard.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/detail/GuiLock.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace platform
{

using detail::GuiLock;

namespace
{

struct ButtonMessages
{
    uint32_t virtualKey;
    uint32_t down;
    uint32_t up;
    uint32_t doubleClick;
};

// InjectMouseButton indexes this table with the numeric value of MouseButton, so the rows must
// stay in the order of that enum's values.
constexpr ButtonMessages kButtons[] = {
    {kVkLButton, kWmLButtonDown, kWmLButtonUp, kWmLButtonDblClk},
    {kVkRButton, kWmRButtonDown, kWmRButtonUp, kWmRButtonDblClk},
    {kVkMButton, kWmMButtonDown, kWmMButtonUp, kWmMButtonDblClk},
};

// A sided modifier key and the generic key its messages carry.
struct SidedKey
{
    uint32_t sided;
    uint32_t generic;
    // The same modifier on the opposite side. It is checked on release, because the generic key
    // stays down while either side is held.
    uint32_t other;
};

// The left key comes before the right one in each pair: InjectKey takes the first row whose
// generic key matches, which is how a plain Shift becomes the left Shift.
constexpr SidedKey kSidedKeys[] = {
    {kVkLShift, kVkShift, kVkRShift},       {kVkRShift, kVkShift, kVkLShift},
    {kVkLControl, kVkControl, kVkRControl}, {kVkRControl, kVkControl, kVkLControl},
    {kVkLMenu, kVkMenu, kVkRMenu},          {kVkRMenu, kVkMenu, kVkLMenu},
};

// Unshifted and shifted characters of the US layout's punctuation keys and digits.
struct ShiftPair
{
    uint32_t virtualKey;
    char plain;
    char shifted;
};

// Read in both directions: ToAsciiUs goes from key to character, VkKeyScanUs from character to
// key. Letters are absent because both functions compute them.
constexpr ShiftPair kShiftPairs[] = {
    {'0', '0', ')'},   {'1', '1', '!'},  {'2', '2', '@'},  {'3', '3', '#'},   {'4', '4', '$'},
    {'5', '5', '%'},   {'6', '6', '^'},  {'7', '7', '&'},  {'8', '8', '*'},   {'9', '9', '('},
    {0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},  {0xBE, '.', '>'},
    {0xBF, '/', '?'},  {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
    {0xDE, '\'', '"'},
};

} // namespace

WindowSystem& WindowSystem::Get()
{
    // Allocated once and not deleted, so windows and queued calls that outlive other static
    // objects can still reach it.
    static WindowSystem* system = new WindowSystem();
    return *system;
}

WindowSystem::WindowSystem() : m_backend(std::make_unique<OffscreenBackend>())
{
    // Characters follow the modifier keys of the window layer's keyboard state.
    SetKeyTranslator(
        [](uint32_t virtualKey)
        {
            // The system is looked up when a key is translated, not while this constructor runs;
            // calling Get from here would re-enter the initialisation of its own static.
            uint8_t state[256];
            WindowSystem::Get().GetKeyboardState(state);
            return ToAsciiUs(virtualKey, state);
        });
}

void WindowSystem::SetBackend(std::unique_ptr<IWindowBackend> backend)
{
    GuiLock lock;
    // The windows move over: parents before their children, each in z-order.
    std::vector<Window*> windows;
    for (WindowHandle handle : m_topLevel)
        CollectTree(handle, windows);
    // Walks the list backwards, so the old back end lets go of children before their parents.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        m_backend->OnDestroy(**it);
    // A null back end means going back to the offscreen one. The old back end is freed here, after
    // it has been told of each collected window's end.
    m_backend = backend ? std::move(backend) : std::make_unique<OffscreenBackend>();
    // A wait in progress carries over, and is announced before the windows are created so that
    // they come up under it.
    if (m_waitCursorCount > 0)
        m_backend->ShowWaitCursor(true);
    for (Window* window : windows)
    {
        m_backend->OnCreate(*window);
        m_backend->OnChange(*window);
        // The new back end has not been handed any picture yet, so the whole client area is marked
        // for painting, without an erase.
        window->Invalidate(false);
    }
}

// Appends the window and then its descendants, depth first. A handle that is not one of ours adds
// nothing.
void WindowSystem::CollectTree(WindowHandle handle, std::vector<Window*>& windows) const
{
    Window* window = FromHandle(handle);
    if (window == nullptr)
        return;
    windows.push_back(window);
    for (WindowHandle child : window->GetChildren())
        CollectTree(child, windows);
}

IWindowBackend& WindowSystem::GetBackend()
{
    return *m_backend;
}

// Answers null for a handle that is not registered, such as a foreign window's or a destroyed
// window's. Callers use this as their test for whether a window still exists.
Window* WindowSystem::FromHandle(WindowHandle handle) const
{
    GuiLock lock;
    auto it = m_windows.find(handle);
    return it == m_windows.end() ? nullptr : it->second;
}

WindowHandle WindowSystem::Register(Window* window)
{
    // Handles count upwards and Unregister does not give them back, so a message still queued for
    // a destroyed window finds nothing instead of reaching a newer window.
    WindowHandle handle = m_nextHandle++;
    m_windows[handle] = window;
    return handle;
}

// Drops every reference the system holds by handle, without sending focus or capture messages. The
// window must still have its handle when this is called.
void WindowSystem::Unregister(Window* window)
{
    WindowHandle handle = window->GetHandle();
    m_windows.erase(handle);
    m_topLevel.erase(std::remove(m_topLevel.begin(), m_topLevel.end(), handle), m_topLevel.end());
    if (m_focus == handle)
        m_focus = 0;
    if (m_capture == handle)
        m_capture = 0;
    if (m_hover == handle)
        m_hover = 0;
    if (m_lastClick.window == handle)
        m_lastClick = {};
    // A display is held only while windows show on it; a back end busy with its events goes
    // when it is done with them.
    if (m_windows.empty() && m_backend->ReleaseWhenUnused())
    {
        // Replacing the back end deletes it, which must not happen while one of its own calls is
        // on the stack. The request is noted, and LeaveBackendCall carries it out.
        if (m_backendCallDepth > 0)
            m_releaseBackend = true;
        else
            m_backend = std::make_unique<OffscreenBackend>();
    }
}

void WindowSystem::EnterBackendCall()
{
    ++m_backendCallDepth;
}

void WindowSystem::LeaveBackendCall()
{
    // Only the outermost call acts: at depth 2 the first leave brings the count to 1 and returns,
    // the second reaches 0.
    if (--m_backendCallDepth > 0 || !m_releaseBackend)
        return;
    m_releaseBackend = false;
    // Checked again because a window may have been created since the release was asked for; the
    // back end then stays.
    if (m_windows.empty() && m_backend->ReleaseWhenUnused())
        m_backend = std::make_unique<OffscreenBackend>();
}

WindowRect WindowSystem::GetScreenRect()
{
    GuiLock lock;
    return m_backend->GetScreenRect();
}

WindowRect WindowSystem::GetMonitorWorkArea()
{
    // The whole screen counts as work area; nothing is taken off for panels or docks.
    return GetScreenRect();
}

WindowPoint WindowSystem::ForeignOrigin(WindowHandle handle)
{
    return m_backend->GetForeignOrigin(handle);
}

// Finds the deepest window under the point. A hidden or disabled window, or one the point misses,
// rules out its whole subtree, so a child is hit only inside its parent's rectangle, and the
// search goes on with whatever lies behind.
WindowHandle WindowSystem::HitTest(WindowHandle handle, WindowPoint screenPoint) const
{
    Window* window = FromHandle(handle);
    if (window == nullptr || !window->IsShown() || (window->GetStyle() & kWsDisabled) != 0)
        return 0;
    WindowRect rect = window->GetScreenRect();
    if (!rect.Contains(screenPoint.x, screenPoint.y))
        return 0;
    const std::vector<WindowHandle>& children = window->GetChildren();
    // Backwards, because the last child is the topmost.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (WindowHandle hit = HitTest(*it, screenPoint))
            return hit;
    return handle;
}

WindowHandle WindowSystem::WindowFromPoint(WindowPoint screenPoint) const
{
    GuiLock lock;
    for (auto it = m_topLevel.rbegin(); it != m_topLevel.rend(); ++it)
        if (WindowHandle hit = HitTest(*it, screenPoint))
            return hit;
    return 0;
}

void WindowSystem::ComposeInto(Bitmap& target, const Window& window, WindowPoint offset) const
{
    const Bitmap& surface = window.GetSurface();
    // The surface and the rectangle may differ in size, so only the part they share is copied.
    int32_t width = std::min(window.GetRect().Width(), surface.GetWidth());
    int32_t height = std::min(window.GetRect().Height(), surface.GetHeight());
    for (int32_t y = 0; y < height; ++y)
    {
        int32_t ty = offset.y + y;
        if (ty < 0 || ty >= target.GetHeight())
            continue;
        for (int32_t x = 0; x < width; ++x)
        {
            int32_t tx = offset.x + x;
            if (tx >= 0 && tx < target.GetWidth())
                target.SetPixel(tx, ty, surface.GetPixel(x, y));
        }
    }
    // Children are drawn after their parent and in z-order, so later ones cover earlier ones.
    // Offsets add up: a child at (10, 20) with its own child at (5, 5) puts the latter at (15,
    // 25).
    for (WindowHandle handle : window.GetChildren())
    {
        Window* child = FromHandle(handle);
        if (child != nullptr && child->IsShown())
            ComposeInto(target, *child,
                        {offset.x + child->GetRect().left, offset.y + child->GetRect().top});
    }
}

std::unique_ptr<Bitmap> WindowSystem::ComposeImage(WindowHandle handle) const
{
    GuiLock lock;
    Window* window = FromHandle(handle);
    if (window == nullptr)
        return nullptr;
    // An empty window still gives a picture of at least 1 by 1. The window's own shown flag is not
    // checked here, only those of its descendants, so a hidden window can be composed too.
    auto image =
        std::make_unique<Bitmap>(std::max(1, window->GetRect().Width()),
                                 std::max(1, window->GetRect().Height()), kPixelFormat32bppPArgb);
    ComposeInto(*image, *window, {0, 0});
    return image;
}

// Messages ----------------------------------------------------------------------------------

intptr_t WindowSystem::SendMessage(WindowHandle handle, uint32_t message, uint64_t wParam,
                                   int64_t lParam)
{
    GuiLock lock;
    Window* window = FromHandle(handle);
    // Runs the handler at once on the calling thread. A handle that is not ours answers 0, so
    // callers may pass 0 or a window that has gone.
    return window != nullptr ? window->WindowProc(message, wParam, lParam) : 0;
}

// Climbs through our own windows to the topmost one. If that sits in a foreign window, the back
// end passes the key on; otherwise the topmost window gets it, unless it is the one that started
// this, which would only be handed the same key again.
void WindowSystem::SendKeyToRootAncestor(WindowHandle handle, uint32_t message, uint64_t virtualKey,
                                         int64_t keyData)
{
    GuiLock lock;
    Window* window = FromHandle(handle);
    if (window == nullptr)
        return;
    Window* top = window;
    while (Window* parent = top->GetParentWindow())
        top = parent;
    const WindowHandle holder = top->GetParent();
    if (holder != 0 && holder != kDesktopWindow)
        GetBackend().SendKeyToForeignRoot(holder, message, virtualKey, keyData);
    else if (top != window)
        SendMessage(top->GetHandle(), message, virtualKey, keyData);
}

void WindowSystem::PostMessage(WindowHandle handle, uint32_t message, uint64_t wParam,
                               int64_t lParam)
{
    uint64_t number = 0;
    {
        // Uses its own mutex, so posting does not wait for the GUI lock. The entry in m_posted
        // acts as a ticket: the queued call sends its message only if it can still erase that
        // number.
        std::lock_guard<std::mutex> lock(m_postedMutex);
        number = m_nextPosted++;
        m_posted[number] = {handle, message};
    }
    GuiThread::Get().Post(
        [number, handle, message, wParam, lParam]
        {
            WindowSystem& system = WindowSystem::Get();
            {
                // A message taken off the queue in the meantime is not sent.
                std::lock_guard<std::mutex> lock(system.m_postedMutex);
                if (system.m_posted.erase(number) == 0)
                    return;
            }
            // The mutex is released before this send, because a handler may post again and
            // std::mutex cannot be locked twice by one thread.
            system.SendMessage(handle, message, wParam, lParam);
        });
}

void WindowSystem::RemoveQueuedMessages(WindowHandle handle, uint32_t message)
{
    GuiLock lock;
    {
        // Erasing the tickets is enough: the queued calls still run, but find their number gone
        // and return. The GUI lock is taken before this mutex; the queued call releases the mutex
        // before it takes the GUI lock, so the two do not nest the other way round.
        std::lock_guard<std::mutex> posted(m_postedMutex);
        std::erase_if(m_posted, [&](const auto& entry)
                      { return entry.second.window == handle && entry.second.message == message; });
    }
    if (Window* window = FromHandle(handle))
        m_backend->DiscardQueuedInput(*window, message);
}

// When the window no longer exists, the payload is freed as this call returns and the answer is 0.
intptr_t WindowSystem::SendNotify(WindowHandle handle, uint32_t controlId,
                                  std::unique_ptr<NotifyPayload> payload)
{
    GuiLock lock;
    Window* window = FromHandle(handle);
    return window != nullptr ? window->Notify(controlId, std::move(payload)) : 0;
}

void WindowSystem::PostNotify(WindowHandle handle, uint32_t controlId,
                              std::unique_ptr<NotifyPayload> payload)
{
    // The queue owns the payload until the window takes it; a call that never runs or finds
    // the window gone frees it.
    auto held = std::make_shared<std::unique_ptr<NotifyPayload>>(std::move(payload));
    GuiThread::Get().Post([handle, controlId, held]
                          { WindowSystem::Get().SendNotify(handle, controlId, std::move(*held)); });
}

void WindowSystem::SchedulePaint()
{
    // The exchange answers the previous flag, so many invalidations before the next pass queue a
    // single paint call.
    if (m_paintScheduled.exchange(true, std::memory_order_acq_rel))
        return;
    GuiThread::Get().Post([] { WindowSystem::Get().PaintPending(); });
}

void WindowSystem::PaintPending()
{
    GuiLock lock;
    // Cleared before the windows are looked at. An invalidation that arrives during painting then
    // schedules another pass; clearing the flag afterwards could lose it.
    m_paintScheduled.store(false, std::memory_order_release);
    // Handles are collected first because painting runs handlers that may create or destroy
    // windows, which would upset a walk over m_windows. Each is looked up again before its update.
    std::vector<WindowHandle> handles;
    for (const auto& entry : m_windows)
        if (entry.second->NeedsPaint() && entry.second->IsVisible())
            handles.push_back(entry.first);
    for (WindowHandle handle : handles)
        if (Window* window = FromHandle(handle))
            window->Update();
}

// Focus, capture, cursor --------------------------------------------------------------------

void WindowSystem::SetFocus(WindowHandle handle)
{
    GuiLock lock;
    // Handle 0 is allowed and takes the focus away from all our windows; any other unknown handle
    // is ignored.
    if (handle != 0 && FromHandle(handle) == nullptr)
        return;
    WindowHandle previous = m_focus;
    if (previous == handle)
        return;
    // Stored before the messages go out, so handlers that ask for the focus already see the new
    // holder.
    m_focus = handle;
    m_backend->SetFocus(FromHandle(handle));
    SendMessage(previous, kWmKillFocus, handle, 0);
    // The handler for losing focus may have moved it on. Going from 3 to 5, if window 3 then
    // focuses 8, the nested call has already told 8, so 5 is not told it gained the focus.
    if (m_focus == handle)
        SendMessage(handle, kWmSetFocus, previous, 0);
}

void WindowSystem::SetCapture(WindowHandle handle)
{
    GuiLock lock;
    if (FromHandle(handle) == nullptr)
        return;
    WindowHandle previous = m_capture;
    m_capture = handle;
    // The previous holder learns of its loss after the change, with the new holder in lParam.
    // Capturing again with the same window sends nothing.
    if (previous != 0 && previous != handle)
        SendMessage(previous, kWmCaptureChanged, 0, int64_t(handle));
}

void WindowSystem::ReleaseCapture()
{
    GuiLock lock;
    WindowHandle previous = m_capture;
    if (previous == 0)
        return;
    m_capture = 0;
    SendMessage(previous, kWmCaptureChanged, 0, 0);
    // A leave held back by the capture is reported now.
    Window* window = FromHandle(previous);
    // The window was looked up after the capture message, whose handler may have destroyed it. The
    // leave goes out only if the window asked for it and the mouse is over something else.
    if (window != nullptr && window->IsTrackingLeave() && WindowFromPoint(m_cursorPos) != previous)
        SendMessage(previous, kWmMouseLeave, 0, 0);
}

void WindowSystem::SetCursor(uint32_t cursorId)
{
    GuiLock lock;
    if (m_waitCursorCount > 0)
    {
        // While a wait is shown the request is only remembered; the last one made is applied when
        // the wait ends.
        m_cursorAfterWait = cursorId;
        return;
    }
    ApplyCursor(cursorId);
}

void WindowSystem::ApplyCursor(uint32_t cursorId)
{
    // Repeats are dropped, so m_cursorRecord lists changes of cursor, not calls.
    if (cursorId == m_cursor)
        return;
    m_cursor = cursorId;
    m_cursorRecord.push_back(cursorId);
    m_backend->SetCursor(FromHandle(m_capture != 0 ? m_capture : m_hover), cursorId);
}

void WindowSystem::BeginWaitCursor()
{
    GuiLock lock;
    // Waits nest: only the first shows the wait cursor and saves the one before it, and only the
    // matching last EndWaitCursor restores it.
    if (m_waitCursorCount++ > 0)
        return;
    m_cursorAfterWait = m_cursor;
    m_backend->ShowWaitCursor(true);
    ApplyCursor(kIdcWait);
}

void WindowSystem::EndWaitCursor()
{
    GuiLock lock;
    // An end without a begin, for instance after Reset has zeroed the count, does nothing.
    if (m_waitCursorCount == 0 || --m_waitCursorCount > 0)
        return;
    m_backend->ShowWaitCursor(false);
    // Shown again even when it is the wait cursor itself: the back end has let go of it.
    m_cursor = 0;
    // A remembered id of 0, the state Reset leaves, equals the cleared m_cursor, so no cursor is
    // applied.
    ApplyCursor(m_cursorAfterWait);
}

std::vector<uint32_t> WindowSystem::TakeCursorRecord()
{
    GuiLock lock;
    return std::exchange(m_cursorRecord, {});
}

void WindowSystem::SetCursorPos(WindowPoint screenPoint)
{
    GuiLock lock;
    // Records the position without updating the hover window or sending a mouse move;
    // InjectMouseMove does those.
    m_cursorPos = screenPoint;
    m_backend->SetCursorPos(screenPoint);
}

// Input -------------------------------------------------------------------------------------

uint32_t WindowSystem::AddInputFilter(InputFilter filter)
{
    GuiLock lock;
    uint32_t id = m_nextFilterId++;
    m_filters[id] = std::move(filter);
    return id;
}

void WindowSystem::RemoveInputFilter(uint32_t id)
{
    GuiLock lock;
    m_filters.erase(id);
}

// Offers the message to the filters in the order they were added; the first to answer true keeps
// it from the window. Since the loop runs over a copy, a filter removed during the pass by an
// earlier one is still called.
void WindowSystem::DispatchInput(InputMessage message)
{
    // Copied: a filter may remove itself.
    std::map<uint32_t, InputFilter> filters = m_filters;
    for (auto& entry : filters)
        if (entry.second(message))
            return;
    SendMessage(message.window, message.message, message.wParam, message.lParam);
}

WindowHandle WindowSystem::MouseTarget(WindowPoint screenPoint) const
{
    return m_capture != 0 ? m_capture : WindowFromPoint(screenPoint);
}

void WindowSystem::UpdateHover(WindowPoint screenPoint)
{
    WindowHandle under = WindowFromPoint(screenPoint);
    WindowHandle previous = m_hover;
    if (under == previous)
        return;
    // Stored before the leave message, so a handler that injects or queries input sees the new
    // hover window.
    m_hover = under;
    // A window holding the capture is left only when it lets the mouse go.
    Window* window = FromHandle(previous);
    if (window != nullptr && window->IsTrackingLeave() && m_capture != previous)
        SendMessage(previous, kWmMouseLeave, 0, 0);
}

void WindowSystem::InjectMouseMove(WindowPoint screenPoint)
{
    GuiLock lock;
    m_cursorPos = screenPoint;
    // The old window hears of the leave before the new one gets the move. The target is chosen
    // afterwards, because the leave handler may have changed the capture or the windows.
    UpdateHover(screenPoint);
    WindowHandle target = MouseTarget(screenPoint);
    Window* window = FromHandle(target);
    if (window == nullptr)
        return;
    // With a capture the cursor stays as the holder set it. Otherwise the window is asked first,
    // with the mouse message in the high word of lParam.
    if (m_capture == 0)
        SendMessage(target, kWmSetCursor, target, kWmMouseMove << 16);
    DispatchInput({target, kWmMouseMove, GetMouseKeyFlags(),
                   MakePointParam(window->ScreenToClient(screenPoint))});
}

void WindowSystem::InjectMouseButton(MouseButton button, bool down, WindowPoint screenPoint)
{
    GuiLock lock;
    // A press somewhere new is preceded by a move, so hover and cursor are up to date before the
    // button message.
    if (screenPoint != m_cursorPos)
        InjectMouseMove(screenPoint);
    const ButtonMessages& messages = kButtons[static_cast<int>(button)];
    // Changed before the flags are computed: a press carries its own button's bit, a release does
    // not.
    if (down)
        m_keyState[messages.virtualKey].fetch_or(kKeyStateDown, std::memory_order_relaxed);
    else
        m_keyState[messages.virtualKey].fetch_and(uint8_t(~kKeyStateDown),
                                                  std::memory_order_relaxed);
    WindowHandle target = MouseTarget(screenPoint);
    Window* window = FromHandle(target);
    if (window == nullptr)
        return;
    uint32_t message = down ? messages.down : messages.up;
    if (down)
    {
        uint32_t now = GuiThread::Get().GetMilliseconds();
        const LastClick& last = m_lastClick;
        // The second press must hit the same window with the same button, at most 500 ms later and
        // within 2 pixels each way (half of the 4-pixel box). After a press at x = 100, one at 102
        // counts and one at 103 does not.
        bool doubleClick = last.armed && last.window == target && last.message == messages.down &&
                           now - last.time <= kDoubleClickMilliseconds &&
                           std::abs(screenPoint.x - last.point.x) <= kDoubleClickWidth / 2 &&
                           std::abs(screenPoint.y - last.point.y) <= kDoubleClickHeight / 2 &&
                           window->WantsDoubleClicks();
        if (doubleClick)
        {
            message = messages.doubleClick;
            // Forgetting the click makes a third quick press an ordinary one, so four presses give
            // down, double, down, double.
            m_lastClick = {};
        }
        else
            m_lastClick = {target, messages.down, now, screenPoint, true};
    }
    DispatchInput(
        {target, message, GetMouseKeyFlags(), MakePointParam(window->ScreenToClient(screenPoint))});
}

void WindowSystem::InjectMouseWheel(int32_t delta, WindowPoint screenPoint)
{
    GuiLock lock;
    if (screenPoint != m_cursorPos)
        InjectMouseMove(screenPoint);
    // The wheel goes to the focus window; without one of ours, to the window under the mouse.
    WindowHandle target = FromHandle(m_focus) != nullptr ? m_focus : MouseTarget(screenPoint);
    if (FromHandle(target) == nullptr)
        return;
    // The flags fill the low word and the delta the high word as 16-bit two's complement: -120
    // without flags gives 0xFF880000. The point, unlike that of other mouse messages, stays in
    // screen pixels.
    uint64_t wParam = uint64_t(GetMouseKeyFlags() & 0xFFFF) | (uint64_t(uint16_t(delta)) << 16);
    DispatchInput({target, kWmMouseWheel, wParam, MakePointParam(screenPoint)});
}

void WindowSystem::InjectKey(uint32_t virtualKey, bool down)
{
    GuiLock lock;
    // Keeps the key within the 256 state bytes.
    virtualKey &= 0xFF;
    // A generic modifier stands for its left key.
    for (const SidedKey& key : kSidedKeys)
        if (key.generic == virtualKey)
        {
            virtualKey = key.sided;
            break;
        }
    uint32_t messageKey = virtualKey;
    // Read before the state changes; it becomes the previous-state flag, which tells an
    // auto-repeat from a first press.
    const bool wasDown = IsKeyDown(virtualKey);
    auto setKey = [this, down](uint32_t key)
    {
        if (down)
        {
            // The toggle bit flips only when the key goes from up to down, so holding Caps Lock
            // through repeats switches it once.
            if (!IsKeyDown(key))
                m_keyState[key].fetch_xor(kKeyStateToggled, std::memory_order_relaxed);
            m_keyState[key].fetch_or(kKeyStateDown, std::memory_order_relaxed);
        }
        else
            m_keyState[key].fetch_and(uint8_t(~kKeyStateDown), std::memory_order_relaxed);
    };
    setKey(virtualKey);
    for (const SidedKey& key : kSidedKeys)
        if (key.sided == virtualKey)
        {
            messageKey = key.generic;
            // Releasing left Shift while right Shift is held leaves the generic Shift down; it
            // goes up with the last of the two.
            if (down || IsKeyDown(key.other))
                m_keyState[key.generic].fetch_or(kKeyStateDown, std::memory_order_relaxed);
            else
                m_keyState[key.generic].fetch_and(uint8_t(~kKeyStateDown),
                                                  std::memory_order_relaxed);
            break;
        }

    uint32_t flags = (wasDown ? kKeyFlagPrevious : 0) | (down ? 0 : kKeyFlagTransition) |
                     (IsKeyDown(kVkMenu) ? kKeyFlagAltDown : 0);
    // The low word is a repeat count of 1 and the flags sit above it. Releasing a held key without
    // Alt gives 0xC0000001. The scan code and extended bits stay 0.
    int64_t lParam = 1 | (int64_t(flags) << 16);
    // Checked only after the key state is updated, so IsKeyDown is right even when none of our
    // windows has the focus.
    if (FromHandle(m_focus) == nullptr)
        return;
    DispatchInput({m_focus, down ? kWmKeyDown : kWmKeyUp, messageKey, lParam});
    if (!down)
        return;
    uint8_t state[256];
    GetKeyboardState(state);
    // A key that yields 0 sends no character. The focus is read afresh, so if the key handler
    // moved it, the character goes to the new holder. Characters do not pass the filters.
    if (int character = ToAsciiUs(messageKey, state))
        SendMessage(m_focus, kWmChar, uint64_t(character), lParam);
}

bool WindowSystem::IsKeyDown(uint32_t virtualKey) const
{
    return (GetKeyState(virtualKey) & kKeyStateDown) != 0;
}

void WindowSystem::GetKeyboardState(uint8_t state[256]) const
{
    // Each byte is read atomically, but the array as a whole is no snapshot: keys may change
    // between two reads when no lock is held.
    for (size_t key = 0; key < m_keyState.size(); ++key)
        state[key] = m_keyState[key].load(std::memory_order_relaxed);
}

uint32_t WindowSystem::GetMouseKeyFlags() const
{
    uint32_t flags = 0;
    if (IsKeyDown(kVkLButton))
        flags |= kMkLButton;
    if (IsKeyDown(kVkRButton))
        flags |= kMkRButton;
    if (IsKeyDown(kVkMButton))
        flags |= kMkMButton;
    if (IsKeyDown(kVkShift))
        flags |= kMkShift;
    if (IsKeyDown(kVkControl))
        flags |= kMkControl;
    return flags;
}

void WindowSystem::Reset()
{
    GuiLock lock;
    // A copy, because destroying windows changes m_topLevel.
    std::vector<WindowHandle> handles = m_topLevel;
    for (WindowHandle handle : handles)
        if (Window* window = FromHandle(handle))
            window->Destroy();
    // Whatever is still registered was not reached through the top-level list. Again collected
    // first, since Destroy alters m_windows.
    std::vector<Window*> rest;
    for (const auto& entry : m_windows)
        rest.push_back(entry.second);
    for (Window* window : rest)
        window->Destroy();
    // Cleared after the windows are destroyed, as their handlers may still have changed focus,
    // capture or cursor. The back end and the input filters stay in place.
    m_topLevel.clear();
    m_focus = 0;
    m_capture = 0;
    m_hover = 0;
    m_cursorPos = {};
    m_cursor = 0;
    m_cursorRecord.clear();
    if (m_waitCursorCount > 0)
        m_backend->ShowWaitCursor(false);
    m_waitCursorCount = 0;
    m_cursorAfterWait = 0;
    for (std::atomic<uint8_t>& key : m_keyState)
        key.store(0, std::memory_order_relaxed);
    m_lastClick = {};
    m_paintScheduled.store(false);
}

// Keyboard helpers --------------------------------------------------------------------------

bool IsKeyDown(uint32_t virtualKey)
{
    return WindowSystem::Get().IsKeyDown(virtualKey);
}

int ToAsciiUs(uint32_t virtualKey, const uint8_t state[256])
{
    const bool shift = (state[kVkShift] & kKeyStateDown) != 0;
    // Control together with Alt does not count as Control, so such a key yields its ordinary
    // character.
    const bool control =
        (state[kVkControl] & kKeyStateDown) != 0 && (state[kVkMenu] & kKeyStateDown) == 0;
    const bool capsLock = (state[kVkCapital] & kKeyStateToggled) != 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
    {
        // Control turns letters into the codes 1 to 26: Ctrl+C gives 3, whatever Shift and Caps
        // Lock say.
        if (control)
            return int(virtualKey - 'A' + 1);
        // Shift and Caps Lock cancel each other: either alone gives the capital, both together the
        // small letter.
        return int(shift != capsLock ? virtualKey : virtualKey - 'A' + 'a');
    }
    // With Control, digits and the punctuation keys give no character, while keys numbered below
    // '0', such as Return, keep their plain translation.
    if (control)
        return virtualKey < '0' ? TranslateVirtualKeyUnshifted(virtualKey) : 0;
    for (const ShiftPair& pair : kShiftPairs)
        if (pair.virtualKey == virtualKey)
            return shift ? pair.shifted : pair.plain;
    return TranslateVirtualKeyUnshifted(virtualKey);
}

// The reverse of ToAsciiUs: the key in the low byte, plus 0x100 when Shift is needed and 0x200 for
// Control. For example 'a' gives 0x41, 'A' 0x141 and '!' 0x131.
int32_t VkKeyScanUs(char character)
{
    const unsigned char c = static_cast<unsigned char>(character);
    constexpr int32_t kShift = 0x100;
    constexpr int32_t kControl = 0x200;
    if (c >= 'a' && c <= 'z')
        return int32_t(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return kShift | int32_t(c);
    // Backspace, tab and carriage return are left to the switch because they have keys of their
    // own. Code 3 becomes Ctrl+C, 0x243, and a line feed becomes Ctrl+Return, 0x20D.
    if (c >= 1 && c <= 26 && c != '\b' && c != '\t' && c != '\r')
        return c == '\n' ? kControl | int32_t(kVkReturn) : kControl | int32_t(c - 1 + 'A');
    for (const ShiftPair& pair : kShiftPairs)
    {
        if (pair.plain == character)
            return int32_t(pair.virtualKey);
        if (pair.shifted == character)
            return kShift | int32_t(pair.virtualKey);
    }
    switch (c)
    {
    case ' ':
        return int32_t(kVkSpace);
    case '\b':
        return int32_t(kVkBack);
    case '\t':
        return int32_t(kVkTab);
    case '\r':
        return int32_t(kVkReturn);
    case 0x1B:
        return int32_t(kVkEscape);
    default:
        // No key of this layout makes the character; this covers 0 and everything from 0x7F up.
        return -1;
    }
}

} // namespace platform
