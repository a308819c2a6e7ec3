#pragma once
// A picture that follows the mouse while something is dragged: a borderless topmost popup
// showing the bitmap, placed so that its hot spot lies under the mouse. Transparent parts of
// the picture are drawn over light grey (200, 200, 200).

#include "platform/ui/Window.h"

#include <memory>

namespace platform
{

class Bitmap;

class DragImage
{
public:
    DragImage();
    explicit DragImage(const Bitmap& image);
    ~DragImage();
    DragImage(const DragImage&) = delete;
    DragImage& operator=(const DragImage&) = delete;

    // Ends a drag that runs, then takes a copy of the picture.
    void SetImage(const Bitmap& image);
    // Starts showing the picture over the window (0 for the whole screen) with its hot spot
    // at the start point (the window's client pixels).
    bool BeginDrag(WindowHandle window, WindowPoint hotSpot, WindowPoint start);
    // Moves the picture's hot spot to the point (the drag window's client pixels).
    void DragMove(WindowPoint point);
    // Hides the picture; answers the window the drag ran over.
    WindowHandle EndDrag();
    bool IsDragging() const { return m_dragging; }
    // The popup showing the picture while dragging.
    const Window* GetImageWindow() const;

private:
    class ImageWindow;

    WindowPoint ToScreen(WindowPoint point) const;

    std::unique_ptr<Bitmap> m_image;
    std::unique_ptr<ImageWindow> m_window;
    WindowHandle m_dragWindow = 0;
    WindowPoint m_hotSpot;
    bool m_dragging = false;
};

} // namespace platform
