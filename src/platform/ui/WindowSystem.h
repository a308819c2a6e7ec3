#pragma once
// The window layer's process-wide state: the windows by handle, focus, mouse capture, the
// window under the mouse, the keyboard state, the cursor and the back end that shows windows.
// Input enters here (from a back end or a test) and leaves as messages to windows: mouse
// points are turned into client points, double clicks are synthesised, leaves are reported,
// keys update the key state and carry repeat flags.
//
// The offscreen back end is the default: windows paint into their own surfaces and nothing is
// shown. Input filters see every input message before it is dispatched; they act on our own
// windows only, never on the host's.
//
// All calls take the GUI lock.

#include "platform/ui/WindowTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform
{

class Bitmap;
class NotifyPayload;
class Window;
class IWindowBackend;

// An input message on its way to a window; a filter may change its window or swallow it.
struct InputMessage
{
    WindowHandle window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Answers true to swallow the message.
using InputFilter = std::function<bool(InputMessage& message)>;

enum class MouseButton
{
    Left,
    Right,
    Middle,
};

class WindowSystem
{
public:
    // Made on first use and never freed.
    static WindowSystem& Get();

    // The desktop (the root of every top-level window); it is no window of ours.
    static constexpr WindowHandle kDesktopWindow = 1;
    static WindowHandle GetDesktopWindow() { return kDesktopWindow; }

    // Back ends ------------------------------------------------------------------------------
    // Installs a back end; null returns to the offscreen one. The windows that exist move to
    // the new one and paint again.
    void SetBackend(std::unique_ptr<IWindowBackend> backend);
    IWindowBackend& GetBackend();

    // Windows --------------------------------------------------------------------------------
    Window* FromHandle(WindowHandle handle) const;
    bool IsWindow(WindowHandle handle) const { return FromHandle(handle) != nullptr; }
    size_t GetWindowCount() const { return m_windows.size(); }
    // The screen in screen pixels.
    WindowRect GetScreenRect();
    // Our topmost visible window at a screen point; 0 when none.
    WindowHandle WindowFromPoint(WindowPoint screenPoint) const;
    // The window's client area with its visible children drawn over it, in z-order.
    std::unique_ptr<Bitmap> ComposeImage(WindowHandle handle) const;

    // Messages -------------------------------------------------------------------------------
    intptr_t SendMessage(WindowHandle handle, uint32_t message, uint64_t wParam, int64_t lParam);
    // Runs on the GUI thread's next pass; dropped when the window is gone by then.
    void PostMessage(WindowHandle handle, uint32_t message, uint64_t wParam, int64_t lParam);
    // Drops the messages of that kind still queued for the window: those posted to it and
    // the input its back end has read for it and not yet handed on (the wheel).
    void RemoveQueuedMessages(WindowHandle handle, uint32_t message);
    // A notification: the receiver owns the payload; it is freed when the window is gone.
    intptr_t SendNotify(WindowHandle handle, uint32_t controlId,
                        std::unique_ptr<NotifyPayload> payload);
    void PostNotify(WindowHandle handle, uint32_t controlId,
                    std::unique_ptr<NotifyPayload> payload);
    // Paints every window marked for painting.
    void PaintPending();
    // Hands a key message (kWmKeyDown or kWmKeyUp) that the window did not take to its root
    // ancestor: the top-level window of another program (a host) that holds ours, as the key
    // event the message came from, or else our own top-level window above it. Nothing when
    // the window is its own top.
    void SendKeyToRootAncestor(WindowHandle handle, uint32_t message, uint64_t virtualKey,
                               int64_t keyData);

    // Focus, capture, cursor -----------------------------------------------------------------
    WindowHandle GetFocus() const { return m_focus; }
    void SetFocus(WindowHandle handle);
    WindowHandle GetCapture() const { return m_capture; }
    void SetCapture(WindowHandle handle);
    void ReleaseCapture();
    // The cursor shown (a system id or one of our own), and every change for tests. While the
    // wait cursor shows, a cursor set is kept and shown when the wait cursor ends.
    void SetCursor(uint32_t cursorId);
    uint32_t GetCursor() const { return m_cursor; }
    // The wait cursor over every window of ours, for work that keeps the GUI thread busy.
    // Calls nest; the last end shows the cursor set meanwhile (or the one before). An end
    // without a begin does nothing.
    void BeginWaitCursor();
    void EndWaitCursor();
    bool IsWaitCursorShown() const { return m_waitCursorCount > 0; }
    std::vector<uint32_t> TakeCursorRecord();
    WindowPoint GetCursorPos() const { return m_cursorPos; }
    // Moves the pointer; the back end moves the real one.
    void SetCursorPos(WindowPoint screenPoint);
    // The desktop's area that windows may take.
    WindowRect GetMonitorWorkArea();

    // Input ----------------------------------------------------------------------------------
    void InjectMouseMove(WindowPoint screenPoint);
    void InjectMouseButton(MouseButton button, bool down, WindowPoint screenPoint);
    // delta: signed multiples of kWheelDelta per step.
    void InjectMouseWheel(int32_t delta, WindowPoint screenPoint);
    void InjectKey(uint32_t virtualKey, bool down);
    // Returns an id for RemoveInputFilter.
    uint32_t AddInputFilter(InputFilter filter);
    void RemoveInputFilter(uint32_t id);

    // Keyboard state -------------------------------------------------------------------------
    // Any thread, without the GUI lock.
    uint8_t GetKeyState(uint32_t virtualKey) const
    {
        return m_keyState[virtualKey & 0xFF].load(std::memory_order_relaxed);
    }
    bool IsKeyDown(uint32_t virtualKey) const;
    void GetKeyboardState(uint8_t state[256]) const;
    // Shift, Ctrl and the buttons as the kMk* flags of mouse messages.
    uint32_t GetMouseKeyFlags() const;

    // A back end brackets the input it hands in, so that it is not released under its feet.
    // The GUI lock is held.
    void EnterBackendCall();
    void LeaveBackendCall();

    // Tests: destroys every window, clears focus, capture, key state and cursor. Filters stay:
    // they belong to whoever added them.
    void Reset();

private:
    friend class Window;

    WindowSystem();
    WindowHandle Register(Window* window);
    void Unregister(Window* window);
    void SchedulePaint();
    void DispatchInput(InputMessage message);
    void UpdateHover(WindowPoint screenPoint);
    // Shows the cursor over the window under the mouse (or holding the capture) and records it.
    void ApplyCursor(uint32_t cursorId);
    WindowHandle MouseTarget(WindowPoint screenPoint) const;
    WindowHandle HitTest(WindowHandle handle, WindowPoint screenPoint) const;
    // The window and all below it, parents first.
    void CollectTree(WindowHandle handle, std::vector<Window*>& windows) const;
    void ComposeInto(Bitmap& target, const Window& window, WindowPoint offset) const;
    // The screen origin of a foreign parent, asked of the back end.
    WindowPoint ForeignOrigin(WindowHandle handle);

    std::unique_ptr<IWindowBackend> m_backend;
    std::map<WindowHandle, Window*> m_windows;
    // Top-level windows (of the desktop or of foreign windows), bottom first.
    std::vector<WindowHandle> m_topLevel;
    WindowHandle m_nextHandle = 0x10000;
    WindowHandle m_focus = 0;
    WindowHandle m_capture = 0;
    // The window that receives mouse moves while no capture is held.
    WindowHandle m_hover = 0;
    WindowPoint m_cursorPos;
    uint32_t m_cursor = 0;
    std::vector<uint32_t> m_cursorRecord;
    int32_t m_waitCursorCount = 0;
    // The cursor to show when the wait cursor ends.
    uint32_t m_cursorAfterWait = 0;
    // Written on the GUI thread, read from any.
    std::array<std::atomic<uint8_t>, 256> m_keyState{};
    std::map<uint32_t, InputFilter> m_filters;
    // Messages posted and not yet sent, by the number of their posting; any thread.
    struct PostedMessage
    {
        WindowHandle window;
        uint32_t message;
    };
    std::mutex m_postedMutex;
    std::map<uint64_t, PostedMessage> m_posted;
    uint64_t m_nextPosted = 1;
    uint32_t m_nextFilterId = 1;
    int32_t m_backendCallDepth = 0;
    bool m_releaseBackend = false;
    // Set from any thread by invalidations.
    std::atomic<bool> m_paintScheduled{false};
    // The last press, for double clicks.
    struct LastClick
    {
        WindowHandle window = 0;
        uint32_t message = 0;
        uint32_t time = 0;
        WindowPoint point;
        bool armed = false;
    } m_lastClick;
};

// Shortcuts of the keyboard state for the system's code.
bool IsKeyDown(uint32_t virtualKey);
// What the key types with the given keyboard state on a US layout: the character, or 0.
int ToAsciiUs(uint32_t virtualKey, const uint8_t state[256]);
// The virtual key (low byte) and the shift state (high byte: 1 Shift, 2 Ctrl for the control
// characters 1 to 26) that type the character on a US layout; -1 when no key types it.
int32_t VkKeyScanUs(char character);

} // namespace platform
