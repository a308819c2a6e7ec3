/*
 * Shows a pop-up list of text rows and reports the entry under the pointer when the button is
 * released. Open measures the items, places the window and takes the mouse capture; after that
 * OnMouseMove sets m_current, and OnTimer moves m_firstVisible while the pointer is above or
 * below. Release, loss of the capture and Close all lead to Finish, which removes the window
 * before it calls the owner. Items, row count and current entry have to be set before Open,
 * because the size and position are computed from them there.
 */
#include "primitives/gui/QMGuiPopupList.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

// The frame: the system's dark 3-D shadow colour.
constexpr uint32_t kFrameColour = 0xFF696969;
constexpr uint32_t kMarkColour = 0xFF000000;
constexpr int32_t kTextInset = 2;
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kRgbMask = 0x00FFFFFF;

} // namespace

// The owner is kept as a plain pointer and not owned, so it has to outlive the list; Finish
// accepts a null one.
CQMGuiPopupList::CQMGuiPopupList(IPopupListOwner* owner) : m_owner(owner) {}

// Defined here because the header only forward-declares platform::Font, and the unique_ptr needs
// the full type to delete it.
CQMGuiPopupList::~CQMGuiPopupList() = default;

void CQMGuiPopupList::SetColours(uint32_t text, uint32_t background)
{
    // The list keeps colours without alpha: a translucent background painted over the last
    // paint of the window would build up.
    m_text = kOpaque | (text & kRgbMask);
    // For example 0x80FF0000 is stored as 0xFFFF0000.
    m_background = kOpaque | (background & kRgbMask);
}

int32_t CQMGuiPopupList::LastFirstVisible() const
{
    // With 20 items and 8 rows the last valid first entry is 12. The floor of 0 keeps the range
    // given to std::clamp in OnTimer valid when there are fewer items than rows.
    return std::max(0, int32_t(m_items.size()) - m_visibleRows);
}

bool CQMGuiPopupList::Open(platform::WindowHandle parent, const platform::WindowRect& box,
                           const std::string& face, int32_t style)
{
    platform::Window* parentWindow = platform::WindowSystem::Get().FromHandle(parent);
    if (parentWindow == nullptr)
        return false;
    const platform::WindowPoint topLeft = parentWindow->ClientToScreen({box.left, box.top});
    // A popup on the screen, placed in screen pixels.
    if (!Exists() && !Create(std::string(), platform::kWsPopup, {0, 0, 0, 0},
                             platform::WindowSystem::GetDesktopWindow()))
        return false;

    const int32_t fontStyle = style == 1   ? platform::FontStyleBold
                              : style == 2 ? platform::FontStyleItalic
                                           : platform::FontStyleRegular;
    // The box's height serves as the font size in pixels, so the text grows with the box.
    m_font = std::make_unique<platform::Font>(face, float(box.Height()), fontStyle,
                                              platform::Unit::Pixel);

    const int32_t itemCount = int32_t(m_items.size());
    // Worked out afresh from the requested count at each opening: 3 items with 8 requested rows
    // show 3.
    m_visibleRows = std::min(itemCount, m_requestedRows);
    // Stays 0 for an empty list, which OnMouseMove checks before it divides by it.
    m_rowHeight = 0;
    int32_t width = 0;
    {
        // Measuring needs a Graphics, and a one-pixel bitmap is enough to get one without drawing
        // anything.
        platform::Bitmap scratch(1, 1);
        platform::Graphics graphics(&scratch);
        for (const std::string& item : m_items)
        {
            platform::RectF extent;
            graphics.MeasureString(item, m_font.get(), platform::PointF{0, 0}, nullptr, &extent);
            // All rows share the tallest item's height, rounded up so that no fraction of a pixel
            // is cut off.
            m_rowHeight = std::max(m_rowHeight, int32_t(std::ceil(extent.Height)));
            width = std::max(width, int32_t(std::ceil(extent.Width)));
        }
    }
    // Room for kTextInset, 2 pixels, on both sides of the text.
    width += 4;
    if (itemCount > m_visibleRows)
        width += kMarkSpace;

    // The row that lies on the box: the middle one, or the current entry's own row near
    // either end of the list.
    int32_t row = m_visibleRows / 2;
    if (m_current >= 0)
    {
        if (m_current < row)
        {
            row = m_current;
        }
        else
        {
            // With 20 items, 8 rows and current entry 10, row is 4 and the first entry is 6. With
            // current entry 18 the first entry is held at 12, and as only one entry follows, row
            // becomes 18 - 20 + 8 = 6; 12 + 6 is 18 again.
            m_firstVisible = std::min(m_current - row, itemCount - m_visibleRows);
            if (itemCount - m_current - 1 < m_visibleRows - row - 1)
                row = m_current - itemCount + m_visibleRows;
        }
    }
    const int32_t left = topLeft.x;
    // Raises the window so that the chosen row starts at the box's top: row 4 of 16-pixel rows
    // moves it up by 64.
    const int32_t top = topLeft.y - row * m_rowHeight;
    Move({left, top, left + std::max(width, box.Width()), top + m_visibleRows * m_rowHeight + 2});
    // Counts as inside from the start, so a release without any move chooses the current entry,
    // and the first move out above or below starts the scroll timer.
    m_pointerInside = true;
    m_finishing = false;
    m_scrollStep = 0;
    SetCapture();
    Show(true);
    return true;
}

void CQMGuiPopupList::Close()
{
    if (Exists())
        Finish(false);
}

void CQMGuiPopupList::Finish(bool choose)
{
    // Releasing the capture or destroying the window can lead back here through OnCaptureChanged;
    // the flag lets the owner be told once per opening. Open clears it.
    if (m_finishing)
        return;
    m_finishing = true;
    // Copied before the owner is called, since a callback may replace the items or the current
    // entry.
    const std::string chosen = m_current >= 0 && size_t(m_current) < m_items.size()
                                   ? m_items[size_t(m_current)]
                                   : std::string();
    ReleaseCapture();
    Destroy();
    m_font.reset();
    if (choose && m_owner != nullptr)
        m_owner->OnListChoice(chosen);
    if (m_owner != nullptr)
        m_owner->OnListClosed();
}

bool CQMGuiPopupList::OnEraseBackground(platform::Graphics&)
{
    // Nothing is erased separately, because OnPaint fills the whole client area itself.
    return true;
}

void CQMGuiPopupList::OnPaint(platform::Graphics& graphics, const platform::WindowRect&)
{
    const platform::WindowRect client = GetClientRect();
    const float width = float(client.Width());
    const platform::SolidBrush background{platform::Color(m_background)};
    // Also covers the 2 extra pixels of height that Open adds below the rows.
    graphics.FillRectangle(&background, platform::RectF{0, 0, width, float(client.Height())});
    const platform::SolidBrush highlight{platform::Color(m_highlightBackground)};
    const platform::SolidBrush text{platform::Color(m_text)};
    const platform::SolidBrush highlightText{platform::Color(m_highlightText)};
    for (int32_t i = 0; i < m_visibleRows; ++i)
    {
        const int32_t entry = m_firstVisible + i;
        if (entry < 0 || size_t(entry) >= m_items.size())
            break;
        const bool current = entry == m_current;
        const float top = float(i * m_rowHeight);
        graphics.FillRectangle(current ? &highlight : &background,
                               platform::RectF{0, top, width, float(m_rowHeight)});
        graphics.DrawString(m_items[size_t(entry)], m_font.get(),
                            platform::PointF{float(kTextInset), top}, nullptr,
                            current ? &highlightText : &text);
    }
    if (int32_t(m_items.size()) > m_visibleRows)
    {
        // Triangles in the top and bottom right corners point to the entries out of sight.
        const platform::SolidBrush mark{platform::Color(kMarkColour)};
        const float right = float(client.right);
        const float bottom = float(client.bottom);
        const float size = float(kMarkSpace);
        if (m_firstVisible > 0)
        {
            const platform::PointF up[] = {
                {right - size + 1, size - 2}, {right - 1, size - 2}, {right - size / 2, 2}};
            graphics.FillPolygon(&mark, up, 3);
        }
        if (m_firstVisible + m_visibleRows < int32_t(m_items.size()))
        {
            const platform::PointF down[] = {{right - size + 1, bottom - size + 2},
                                             {right - 1, bottom - size + 2},
                                             {right - size / 2, bottom - 2}};
            graphics.FillPolygon(&mark, down, 3);
        }
    }
    const platform::Pen frame{platform::Color(kFrameColour), 1.0f};
    // The half-pixel offset centres the one-pixel pen on the edge pixels, so the frame stays sharp
    // and inside the window.
    graphics.DrawRectangle(&frame,
                           platform::RectF{0.5f, 0.5f, width - 1, float(client.Height()) - 1});
}

// The capture delivers moves from outside the window too, so the position is tested against the
// window's screen rectangle first.
void CQMGuiPopupList::OnMouseMove(uint32_t, platform::WindowPoint point)
{
    const platform::WindowRect screen = GetScreenRect();
    const platform::WindowPoint pointer = ClientToScreen(point);
    if (screen.Contains(pointer.x, pointer.y))
    {
        if (!m_pointerInside)
            KillTimer(kScrollTimer);
        m_pointerInside = true;
        if (m_rowHeight != 0)
        {
            // The frame's bottom pixels lie below the last shown row: they hover that row.
            const int32_t lastShown =
                std::min(m_firstVisible + m_visibleRows, int32_t(m_items.size())) - 1;
            // With 16-pixel rows and first entry 6, a pointer 50 pixels below the top gives 50 /
            // 16 + 6 = 9.
            const int32_t hovered =
                std::min((pointer.y - screen.top) / m_rowHeight + m_firstVisible, lastShown);
            if (hovered != m_current)
            {
                m_current = hovered;
                Invalidate(false);
            }
        }
        return;
    }
    if (m_current != -1)
    {
        m_current = -1;
        Invalidate(false);
    }
    if (pointer.x >= screen.left && pointer.x < screen.right)
    {
        if (m_pointerInside)
            SetTimer(kScrollTimer, kScrollPeriod);
        // One row per 50 pixels from the window's top edge, on either side: above it at
        // least one row up; below it the distance runs from the top edge too.
        m_scrollStep = (pointer.y - screen.top) / kScrollDistance;
        if (pointer.y < screen.top && m_scrollStep == 0)
            m_scrollStep = -1;
    }
    m_pointerInside = false;
}

void CQMGuiPopupList::OnTimer(uint32_t id)
{
    if (id != kScrollTimer)
        return;
    // The clamp stops scrolling at either end, so the visible rows stay filled.
    m_firstVisible = std::clamp(m_firstVisible + m_scrollStep, 0, LastFirstVisible());
    if (m_scrollStep != 0)
        Invalidate(false);
}

void CQMGuiPopupList::OnLButtonUp(uint32_t, platform::WindowPoint)
{
    // The choice rests on the state left by the last move or by Open; the release position itself
    // is not tested.
    Finish(m_pointerInside);
}

// Taking the capture in Open and giving it up in Finish must not count as a loss, hence the tests
// of the handle and of m_finishing.
void CQMGuiPopupList::OnCaptureChanged(platform::WindowHandle newCapture)
{
    // Another window took the mouse: the list closes without a choice.
    if (Exists() && newCapture != GetHandle() && !m_finishing)
        Finish(false);
}
