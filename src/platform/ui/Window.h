#pragma once
// A window of the window layer: a rectangle with a surface of its own, a place among its
// parent's children, and handlers named after the messages it receives. Input, timers,
// notifications and paints all arrive as messages through WindowProc, whichever back end
// shows the window; the handlers' defaults do what a plain window does.
//
// Every call takes the GUI lock (GuiThread.h); handlers run under it on the GUI thread or on
// the thread that holds the lock (the host's user-interface thread).

#include "platform/ui/WindowTypes.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{

class Bitmap;
class Graphics;

// What a notification carries besides its control id. The receiver may keep it (by moving
// it out of the pointer it is handed); whatever it leaves is freed after the handler.
class NotifyPayload
{
public:
    virtual ~NotifyPayload() = default;
};

class Window
{
public:
    Window();
    // Destroys the window when it still exists (no handler of a derived class runs then).
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window: a child (kWsChild) sits in its parent's client area, a popup or a
    // top-level window on the screen. The parent may be a window of ours, the desktop (0 or
    // GetDesktopWindow) or a foreign window (the host's). kWsVisible shows it at once.
    // Answers false when OnCreate refuses; the window then does not exist.
    bool Create(const std::string& title, uint32_t style, const WindowRect& rect,
                WindowHandle parent);
    // Destroys the children, then the window: kills its timers, gives up focus and capture
    // and sends OnDestroy. The object lives on.
    void Destroy();
    bool Exists() const { return m_handle != 0; }

    WindowHandle GetHandle() const { return m_handle; }
    WindowHandle GetParent() const { return m_parent; }
    // The parent as one of our windows; null for the desktop and foreign windows.
    Window* GetParentWindow() const;
    const std::vector<WindowHandle>& GetChildren() const { return m_children; }
    // Moves the window under another parent; its position stays relative to the new one.
    void SetParent(WindowHandle parent);
    uint32_t GetStyle() const { return m_style; }
    const std::string& GetTitle() const { return m_title; }
    // The style bits other than kWsVisible (the window layer draws no frame of its own).
    void SetStyle(uint32_t style);
    void SetTitle(const std::string& title);

    // Showing -------------------------------------------------------------------------------
    void Show(bool show);
    // Its own flag; any thread, without the GUI lock.
    bool IsShown() const { return m_shown.load(std::memory_order_relaxed); }
    // Shown, and every parent of ours too.
    bool IsVisible() const;

    // Place and size ------------------------------------------------------------------------
    // In the parent's client pixels (screen pixels for windows of the desktop); a new size
    // marks the whole window for painting unless redraw is false.
    void Move(const WindowRect& rect, bool redraw = true);
    WindowRect GetRect() const { return m_rect; }
    WindowRect GetClientRect() const;
    WindowRect GetScreenRect() const;
    WindowPoint ClientToScreen(WindowPoint point) const;
    WindowPoint ScreenToClient(WindowPoint point) const;
    // Z-order among the siblings: the last child is the topmost.
    void BringToTop();
    void SendToBottom();

    // Painting ------------------------------------------------------------------------------
    // Marks the area (the whole client area without one) for the next paint, which comes when
    // the GUI thread next passes, once for all that was marked. Any thread; no GUI lock.
    void Invalidate(bool erase = true);
    void InvalidateRect(const WindowRect& rect, bool erase = true);
    // Paints the marked area now.
    void Update();
    bool NeedsPaint() const;
    WindowRect GetDirtyRect() const;
    // A graphics drawing onto the window outside painting; what it draws shows when it goes.
    std::unique_ptr<Graphics> GetGraphics();
    // The window's own picture (its client area without its children).
    const Bitmap& GetSurface() const { return *m_surface; }

    // Timers, messages ----------------------------------------------------------------------
    // A window timer on the GUI thread: OnTimer(id) every period; a timer of the same id is
    // replaced.
    void SetTimer(uint32_t id, uint32_t periodMilliseconds);
    void KillTimer(uint32_t id);
    bool HasTimer(uint32_t id) const { return m_timers.count(id) != 0; }
    size_t GetTimerCount() const { return m_timers.size(); }

    // Mouse and keyboard --------------------------------------------------------------------
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    void SetFocus();
    bool HasFocus() const;
    // One OnMouseLeave when the mouse next leaves the window.
    void TrackMouseLeave();
    bool IsTrackingLeave() const { return m_trackingLeave; }
    // Double clicks are synthesised for this window (on by default).
    void SetWantsDoubleClicks(bool on) { m_wantsDoubleClicks = on; }
    bool WantsDoubleClicks() const { return m_wantsDoubleClicks; }

    // Dispatches a message to its handler and answers the handler's result. The mouse, keys,
    // commands, notifications and scrolls are passes: their handlers hold the audio mutex
    // (platform/sys/GuiPass.h); paints, sizes, focus changes and timers are not.
    virtual intptr_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam);
    // A notification: the payload (if any) is handed to OnNotify.
    intptr_t Notify(uint32_t controlId, std::unique_ptr<NotifyPayload> payload);
    // The user asked the window manager to close this top-level window; it stays unless it
    // closes itself.
    virtual void OnCloseRequest() {}

protected:
    // Handlers -------------------------------------------------------------------------------
    // False refuses the creation.
    virtual bool OnCreate() { return true; }
    virtual void OnDestroy() {}
    virtual void OnSize(int32_t width, int32_t height)
    {
        (void)width;
        (void)height;
    }
    virtual void OnMove(int32_t x, int32_t y)
    {
        (void)x;
        (void)y;
    }
    virtual void OnShowWindow(bool show) { (void)show; }
    // Clears the area to the background colour; true when erased.
    virtual bool OnEraseBackground(Graphics& graphics);
    virtual void OnPaint(Graphics& graphics, const WindowRect& area)
    {
        (void)graphics;
        (void)area;
    }
    virtual void OnTimer(uint32_t id) { (void)id; }
    // Mouse points are in client pixels; flags are kMk* bits.
    virtual void OnMouseMove(uint32_t flags, WindowPoint point);
    virtual void OnLButtonDown(uint32_t flags, WindowPoint point);
    virtual void OnLButtonUp(uint32_t flags, WindowPoint point);
    virtual void OnLButtonDblClk(uint32_t flags, WindowPoint point);
    virtual void OnRButtonDown(uint32_t flags, WindowPoint point);
    virtual void OnRButtonUp(uint32_t flags, WindowPoint point);
    virtual void OnRButtonDblClk(uint32_t flags, WindowPoint point);
    virtual void OnMButtonDown(uint32_t flags, WindowPoint point);
    virtual void OnMButtonUp(uint32_t flags, WindowPoint point);
    virtual void OnMButtonDblClk(uint32_t flags, WindowPoint point);
    // A signed number of wheel steps times 120 at a screen point; false hands it to the parent.
    virtual bool OnMouseWheel(uint32_t flags, int32_t delta, WindowPoint screenPoint);
    virtual void OnMouseLeave() {}
    virtual void OnCaptureChanged(WindowHandle newCapture) { (void)newCapture; }
    virtual void OnSetFocus(WindowHandle previous) { (void)previous; }
    virtual void OnKillFocus(WindowHandle next) { (void)next; }
    // flags: the high word of the key data (kKeyFlag*).
    virtual void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags);
    virtual void OnKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags);
    virtual void OnChar(uint32_t character, uint32_t repeatCount, uint32_t flags);
    // The mouse is over the window (or a child): true when the window set the cursor; by
    // default the parent is asked first, then the arrow is set.
    virtual bool OnSetCursor(WindowHandle over);
    virtual intptr_t OnNotify(uint32_t controlId, std::unique_ptr<NotifyPayload>& payload);
    virtual bool OnCommand(uint32_t id, uint32_t code);
    virtual void OnHScroll(uint32_t code, int32_t position);
    virtual void OnVScroll(uint32_t code, int32_t position);
    // Any other message; 0 by default.
    virtual intptr_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    // The colour the default erase fills with (opaque white).
    uint32_t m_backgroundColour = 0xFFFFFFFF;

private:
    intptr_t Dispatch(uint32_t message, uint64_t wParam, int64_t lParam);

    friend class WindowSystem;

    void ResizeSurface();
    // Lets invalidations in (or not) and takes the client size they are cut to.
    void SetLive(bool live);
    void Paint();
    void RemoveFromParent();
    void AddToParent();

    WindowHandle m_handle = 0;
    WindowHandle m_parent = 0;
    std::vector<WindowHandle> m_children;
    uint32_t m_style = 0;
    std::string m_title;
    WindowRect m_rect;
    // Read from any thread (the engine asks whether to redraw).
    std::atomic<bool> m_shown{false};
    bool m_trackingLeave = false;
    bool m_wantsDoubleClicks = true;
    // The area to paint, marked from any thread.
    mutable std::mutex m_dirtyMutex;
    bool m_live = false;
    WindowPoint m_clientSize;
    WindowRect m_dirty;
    bool m_erase = false;
    std::unique_ptr<Bitmap> m_surface;
    // Window timer id to the GUI thread's timer id.
    std::map<uint32_t, uint32_t> m_timers;
};

// The message's mouse point (client pixels in the low and high signed 16 bits).
int64_t MakePointParam(WindowPoint point);
WindowPoint PointFromParam(int64_t lParam);

} // namespace platform
