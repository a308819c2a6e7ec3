/*
 * Shows a bitmap in a popup window that follows the pointer during a drag. BeginDrag creates the
 * popup, DragMove repositions it and EndDrag destroys it; starting again or changing the picture
 * ends a running drag first. Points come in as client pixels of the drag window and are converted
 * to screen pixels.
 */
#include "platform/ui/DragImage.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

namespace platform
{

namespace
{

constexpr uint32_t kDragBackground = 0xFFC8C8C8;

} // namespace

class DragImage::ImageWindow : public Window
{
public:
    explicit ImageWindow(const Bitmap& image) : m_image(image)
    {
        m_backgroundColour = kDragBackground;
    }

protected:
    void OnPaint(Graphics& graphics, const WindowRect&) override
    {
        graphics.DrawImage(&m_image, 0.0f, 0.0f);
    }

private:
    // Only a reference to the DragImage's own copy, so the popup must be gone before that bitmap
    // is replaced; SetImage ends the drag first for this reason.
    const Bitmap& m_image;
};

DragImage::DragImage() = default;

DragImage::DragImage(const Bitmap& image)
{
    SetImage(image);
}

DragImage::~DragImage()
{
    EndDrag();
}

void DragImage::SetImage(const Bitmap& image)
{
    EndDrag();
    m_image = image.Clone(image.GetPixelFormat());
}

const Window* DragImage::GetImageWindow() const
{
    return m_window.get();
}

WindowPoint DragImage::ToScreen(WindowPoint point) const
{
    Window* window = WindowSystem::Get().FromHandle(m_dragWindow);
    return window != nullptr ? window->ClientToScreen(point) : point;
}

bool DragImage::BeginDrag(WindowHandle window, WindowPoint hotSpot, WindowPoint start)
{
    EndDrag();
    if (!m_image)
        return false;
    // Set before ToScreen, which converts through this window.
    m_dragWindow = window != 0 ? window : WindowSystem::kDesktopWindow;
    m_hotSpot = hotSpot;
    WindowPoint at = ToScreen(start);
    m_window = std::make_unique<ImageWindow>(*m_image);
    // Offsets by the hot spot: a start at screen (300, 200) with hot spot (10, 5) puts the corner
    // at (290, 195).
    const WindowRect rect{at.x - hotSpot.x, at.y - hotSpot.y,
                          at.x - hotSpot.x + m_image->GetWidth(),
                          at.y - hotSpot.y + m_image->GetHeight()};
    // The picture under the pointer must not hide the window it is dragged over.
    if (!m_window->Create("drag", kWsPopup | kWsVisible | kWsDisabled, rect,
                          WindowSystem::kDesktopWindow))
    {
        m_window.reset();
        return false;
    }
    m_dragging = true;
    return true;
}

void DragImage::DragMove(WindowPoint point)
{
    if (!m_dragging || !m_window)
        return;
    WindowPoint at = ToScreen(point);
    const WindowRect rect = m_window->GetRect();
    m_window->Move({at.x - m_hotSpot.x, at.y - m_hotSpot.y, at.x - m_hotSpot.x + rect.Width(),
                    at.y - m_hotSpot.y + rect.Height()},
                   false);
}

WindowHandle DragImage::EndDrag()
{
    // Read before the state is cleared. The desktop stands for "no window" inside, so it goes back
    // out as 0.
    WindowHandle window = m_dragging ? m_dragWindow : 0;
    m_window.reset();
    m_dragging = false;
    m_dragWindow = 0;
    return window == WindowSystem::kDesktopWindow ? 0 : window;
}

} // namespace platform
