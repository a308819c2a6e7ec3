#pragma once
// What shows the windows of the window layer. The window system tells its back end about every
// change of a window and hands it the painted surface; a back end turns its own input into the
// window system's input calls. The offscreen back end (the default) shows nothing and records
// what it was told; the X11 back end makes real windows.

#include "platform/ui/Clipboard.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <optional>

namespace platform
{

class Dialog;
class PopupMenu;
class Window;

class IWindowBackend
{
public:
    virtual ~IWindowBackend() = default;
    virtual const char* GetName() const = 0;

    virtual void OnCreate(Window& window) = 0;
    virtual void OnDestroy(Window& window) = 0;
    // Position, size, parent, visibility or z-order changed.
    virtual void OnChange(Window& window) = 0;
    // The area of the window's surface has been painted and should show.
    virtual void Present(Window& window, const WindowRect& area) = 0;
    virtual void SetCursor(Window* over, uint32_t cursorId) = 0;
    // The wait cursor shows over every window of ours (those made meanwhile included) until
    // called with false, which gives each its own cursor back; the window system then sets the
    // cursor of the window under the mouse again. Offscreen there is nothing to show.
    virtual void ShowWaitCursor(bool shown) { (void)shown; }
    virtual void SetCursorPos(WindowPoint screenPoint) = 0;
    // The window (null for none of ours) gets the keyboard.
    virtual void SetFocus(Window* window) = 0;
    virtual WindowRect GetScreenRect() = 0;
    // Where a window that is not ours sits on the screen.
    virtual WindowPoint GetForeignOrigin(WindowHandle handle) = 0;
    // A key message that none of our windows took, for the top-level window that holds the
    // foreign window (the host's), as the key event being handled. Offscreen there is none.
    virtual void SendKeyToForeignRoot(WindowHandle foreign, uint32_t message, uint64_t virtualKey,
                                      int64_t keyData)
    {
        (void)foreign;
        (void)message;
        (void)virtualKey;
        (void)keyData;
    }
    // True for a back end that holds a display: it goes when the last window goes.
    virtual bool ReleaseWhenUnused() const { return false; }

    // Menus, dialogs, the clipboard, drops. The defaults are the offscreen ones: scripted
    // answers (OffscreenResponder) and a clipboard inside the process.
    // The command chosen in the menu tracked at the point; 0 for none.
    virtual uint32_t TrackMenu(const PopupMenu& menu, WindowPoint screenPoint, WindowHandle owner);
    virtual FileDialogResult ShowFileDialog(const FileDialogRequest& request);
    virtual std::optional<uint32_t> ShowColourDialog(uint32_t argb, WindowHandle owner);
    // Runs the initialised dialog until it ends or is closed.
    virtual void RunDialog(Dialog& dialog);
    // Shows the initialised dialog without waiting for it (a modeless dialog), and takes it
    // away again. Offscreen, showing hands the dialog to its scripted answer, if one is
    // queued, and nothing dismisses it.
    virtual void ShowModelessDialog(Dialog& dialog);
    virtual void CloseModelessDialog(Dialog& dialog) { (void)dialog; }
    // The process's own store, shared by every back end that has no other.
    virtual IClipboardStore& GetClipboard();
    // The window got or lost its drop target.
    virtual void OnDropTargetChanged(Window& window) { (void)window; }
    // Drops the input of the message kind that the back end has read for the window and not
    // yet handed on (only the wheel is looked for). The offscreen back end holds none.
    virtual void DiscardQueuedInput(Window& window, uint32_t message)
    {
        (void)window;
        (void)message;
    }
};

// Shows nothing; the screen is 1920 by 1080 and foreign windows sit at its origin.
class OffscreenBackend : public IWindowBackend
{
public:
    const char* GetName() const override { return "offscreen"; }
    void OnCreate(Window&) override {}
    void OnDestroy(Window&) override {}
    void OnChange(Window&) override {}
    void Present(Window&, const WindowRect&) override { ++m_presentCount; }
    void SetCursor(Window*, uint32_t) override {}
    void SetCursorPos(WindowPoint) override {}
    void SetFocus(Window*) override {}
    WindowRect GetScreenRect() override { return {0, 0, 1920, 1080}; }
    WindowPoint GetForeignOrigin(WindowHandle) override { return {}; }

    int32_t GetPresentCount() const { return m_presentCount; }

private:
    int32_t m_presentCount = 0;
};

} // namespace platform
