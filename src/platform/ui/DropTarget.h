#pragma once
// Drops onto windows: a window registers a drop target and receives enter, over, leave and
// drop with the dragged data: a file list (any length), 8-bit text (the bytes handed over,
// never more) and a bitmap. A drag session routes one drag over our windows, to the
// target of the window under the mouse or of its nearest parent that has one; the X11 back
// end runs one for an XDND drag, tests run one for a synthetic drag.
//
// All calls take the GUI lock.

#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

class Bitmap;

constexpr uint32_t kDropEffectNone = 0;
constexpr uint32_t kDropEffectCopy = 1;

struct DragData
{
    // Full paths.
    std::vector<std::string> files;
    bool hasFiles = false;
    // Windows-1252 bytes.
    std::optional<std::string> text;
    std::shared_ptr<const Bitmap> bitmap;
};

// Points are in the client pixels of the target's window; keyState holds kMk* flags.
class IDropTarget
{
public:
    virtual ~IDropTarget() = default;
    virtual uint32_t OnDragEnter(const DragData& data, uint32_t keyState, WindowPoint point) = 0;
    virtual uint32_t OnDragOver(const DragData& data, uint32_t keyState, WindowPoint point) = 0;
    virtual void OnDragLeave() = 0;
    virtual bool OnDrop(const DragData& data, uint32_t effect, WindowPoint point) = 0;
};

// The target stays registered until revoked or the window goes; it must outlive that.
void RegisterDropTarget(WindowHandle window, IDropTarget* target);
void RevokeDropTarget(WindowHandle window);
IDropTarget* GetDropTarget(WindowHandle window);
bool HasDropTargets();

class DragSession
{
public:
    explicit DragSession(DragData data);
    // Leaves the current target when the drag did not end in a drop.
    ~DragSession();
    DragSession(const DragSession&) = delete;
    DragSession& operator=(const DragSession&) = delete;

    // The mouse is at a screen point: the target there is entered (the previous one left)
    // or told about the move. Answers its drop effect.
    uint32_t Move(WindowPoint screenPoint, uint32_t keyState);
    // The drag left our windows.
    void Leave();
    // Drops at the point: true when the target there took the data.
    bool Drop(WindowPoint screenPoint, uint32_t keyState);

    WindowHandle GetTargetWindow() const { return m_window; }
    const DragData& GetData() const { return m_data; }

private:
    DragData m_data;
    WindowHandle m_window = 0;
    uint32_t m_effect = kDropEffectNone;
};

// The window under the point that has a drop target (itself or its nearest parent).
WindowHandle DropTargetWindowAt(WindowPoint screenPoint);

} // namespace platform
