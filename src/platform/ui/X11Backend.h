#pragma once
// The back end that shows windows on an X server. Every window of ours gets an X window in
// its parent's (the root window for the desktop, the host's own X window for a foreign
// parent); painted surfaces are copied to it with cairo-xlib. X events are read on the GUI
// thread, under the GUI lock, and enter the window system as the same input as offscreen.
// All X calls happen under the GUI lock.

#include "platform/MessagePump.h"
#include "platform/ui/WindowBackend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class DialogModelWindow;
class DragSession;
class X11Clipboard;

// A connection of our own to the X server (the DISPLAY variable's for an empty name): an error
// on it is logged, never the end of the process. Null when no server answers.
void* OpenOwnXDisplay(const std::string& displayName);
void CloseOwnXDisplay(void* display);
// Whether the X server of the DISPLAY variable accepts a connection; a display that has
// answered once is taken to stay. Any thread.
bool DefaultDisplayAnswers();

class X11Backend : public IWindowBackend
{
public:
    // Connects to the display (the DISPLAY variable's for an empty name); null when none
    // answers.
    static std::unique_ptr<X11Backend> Open(const std::string& displayName = {});
    ~X11Backend() override;

    const char* GetName() const override { return "x11"; }
    void OnCreate(Window& window) override;
    void OnDestroy(Window& window) override;
    void OnChange(Window& window) override;
    void Present(Window& window, const WindowRect& area) override;
    void SetCursor(Window* over, uint32_t cursorId) override;
    void ShowWaitCursor(bool shown) override;
    void SetCursorPos(WindowPoint screenPoint) override;
    void SetFocus(Window* window) override;
    // Sends the key event being handled, with its key code and modifier state, to the top-level
    // window that holds the foreign window (the client window a window manager framed, else
    // the root window's child). Nothing outside the handling of a key event.
    void SendKeyToForeignRoot(WindowHandle foreign, uint32_t message, uint64_t virtualKey,
                              int64_t keyData) override;
    WindowRect GetScreenRect() override;
    WindowPoint GetForeignOrigin(WindowHandle handle) override;
    bool ReleaseWhenUnused() const override { return true; }
    uint32_t TrackMenu(const PopupMenu& menu, WindowPoint screenPoint, WindowHandle owner) override;
    FileDialogResult ShowFileDialog(const FileDialogRequest& request) override;
    std::optional<uint32_t> ShowColourDialog(uint32_t argb, WindowHandle owner) override;
    void RunDialog(Dialog& dialog) override;
    // A modeless dialog is a drawn dialog window of its own until it is closed; each change
    // the program makes repaints it at once, since the GUI thread is usually busy meanwhile.
    void ShowModelessDialog(Dialog& dialog) override;
    void CloseModelessDialog(Dialog& dialog) override;
    IClipboardStore& GetClipboard() override;
    void OnDropTargetChanged(Window& window) override;
    // The wheel's button events of the window's X window that Xlib has read or the server has
    // sent and that were not handled yet.
    void DiscardQueuedInput(Window& window, uint32_t message) override;

    // Waits until the server has handled every request and queued its events, then turns the
    // queued events into input. The GUI thread does the second half on its own every few
    // milliseconds.
    void Sync();
    void PumpEvents();
    // The process's message pump while this back end runs (it installs it): hands on one
    // event that waits and paints what it marked, so that a long operation of the thread that
    // holds the GUI lock keeps its dialogs painted and their buttons working. False when none
    // waits.
    bool PumpOneEvent();
    // Waits until the server has sent events or the time is up; true when events wait.
    bool WaitForEvents(int32_t milliseconds);
    // The X window of one of ours; 0 when it has none.
    unsigned long GetXWindow(WindowHandle handle) const;

private:
    struct XWindowState
    {
        unsigned long xid = 0;
        unsigned long parent = 0;
        bool mapped = false;
        // The cursor the window system last set on it; 0 for none (the parent's).
        unsigned long cursor = 0;
    };

    explicit X11Backend(void* display);
    unsigned long ParentXWindow(const Window& window) const;
    WindowHandle FromXWindow(unsigned long xid) const;
    void HandleEvent(void* event);
    void Restack(const Window& window);
    // Creates the X window of the window under state.parent, into state.
    void CreateXWindow(const Window& window, XWindowState& state);
    // The X cursor of a cursor id, made on first use.
    unsigned long GetXCursor(uint32_t cursorId);
    // The pointer hides over our windows while the cursor display count is below 0 (an empty
    // cursor on each), and shows each window's own cursor again when the count comes back.
    void ApplyPointerVisibility();
    void DefineWindowCursor(const XWindowState& state);
    unsigned long EmptyCursor();
    // Reads and hands on events (and paints) until the condition holds.
    void RunModalLoop(const std::function<bool()>& done);
    // XDND: the messages of a drag source over one of our windows.
    void HandleDragMessage(void* event);
    void FetchDragData(unsigned long time);
    void SendDragStatus(unsigned long window, uint32_t effect);
    void EndDrag();
    void UpdateDragAware(const Window& window);

    struct DragState
    {
        unsigned long source = 0;
        unsigned long target = 0;
        std::vector<unsigned long> types;
        bool fetched = false;
        // The last position the source reported, on the screen.
        WindowPoint point;
        std::unique_ptr<DragSession> session;
    };

    void* m_display;
    uint32_t m_pumpTimer = 0;
    MessagePump m_previousPump;
    std::map<WindowHandle, XWindowState> m_windows;
    std::map<uint32_t, unsigned long> m_cursors;
    // Every window of ours shows the wait cursor.
    bool m_waitCursor = false;
    // Made on first use; 0 before.
    unsigned long m_emptyCursor = 0;
    bool m_pointerHidden = false;
    // The X key event whose key the window system is handing to a window; null otherwise.
    const void* m_keyInHand = nullptr;
    std::unique_ptr<X11Clipboard> m_clipboard;
    std::unique_ptr<DragState> m_drag;
    std::map<Dialog*, std::unique_ptr<DialogModelWindow>> m_modelessDialogs;
};

// The name of the display an X11 back end is connected to; empty while none is.
// Any thread.
std::string GetDisplayInUse();

// Installs the X11 back end when the offscreen one runs and a display answers; true when the
// X11 back end runs afterwards. The windows that exist move onto the display.
bool EnsureDisplayBackend();

} // namespace platform
