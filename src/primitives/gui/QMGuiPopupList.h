#pragma once
// The list window of the popup list component: a borderless popup over the component's box,
// placed so that the current entry's row lies on the box. It holds the mouse capture while
// open: the entry under the pointer is highlighted, the list scrolls every 100 ms while the
// pointer is held above or below it, and the button's release chooses the entry under the
// pointer (released outside, nothing is chosen).

#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Font;
}

// What the list reports to the component that opened it.
class IPopupListOwner
{
public:
    virtual ~IPopupListOwner() = default;
    // The entry chosen on release inside the list; empty when no valid entry was under it.
    virtual void OnListChoice(const std::string& text) = 0;
    // The list closed, with or without a choice.
    virtual void OnListClosed() {}
};

class CQMGuiPopupList final : public platform::Window
{
public:
    static constexpr uint32_t kScrollTimer = 1;
    static constexpr uint32_t kScrollPeriod = 100;
    // Pixels of pointer distance per row of scroll step.
    static constexpr int32_t kScrollDistance = 50;
    // The width kept for the scroll marks.
    static constexpr int32_t kMarkSpace = 8;

    explicit CQMGuiPopupList(IPopupListOwner* owner);
    ~CQMGuiPopupList() override;

    void SetItems(const std::vector<std::string>& items) { m_items = items; }
    const std::vector<std::string>& GetItems() const { return m_items; }
    void SetRequestedRows(int32_t rows) { m_requestedRows = rows; }
    int32_t GetRequestedRows() const { return m_requestedRows; }
    // The colours' red, green and blue; the list paints them opaque, whatever their alpha.
    void SetColours(uint32_t text, uint32_t background);
    // The highlighted entry, -1 for none.
    void SetCurrent(int32_t current) { m_current = current; }
    int32_t GetCurrent() const { return m_current; }
    void SetFirstVisible(int32_t first) { m_firstVisible = first; }
    int32_t GetFirstVisible() const { return m_firstVisible; }
    int32_t GetVisibleRows() const { return m_visibleRows; }
    int32_t GetRowHeight() const { return m_rowHeight; }
    int32_t GetScrollStep() const { return m_scrollStep; }

    // Opens over the box (the parent's client pixels) with the font's face and style (1 bold,
    // 2 italic), the current entry's row on the box, holding the capture.
    bool Open(platform::WindowHandle parent, const platform::WindowRect& box,
              const std::string& face, int32_t style);
    // Closes without a choice.
    void Close();

protected:
    bool OnEraseBackground(platform::Graphics& graphics) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnTimer(uint32_t id) override;
    void OnCaptureChanged(platform::WindowHandle newCapture) override;

private:
    int32_t LastFirstVisible() const;
    // Closes the window; with choose the entry under the pointer goes to the owner.
    void Finish(bool choose);

    IPopupListOwner* m_owner;
    std::vector<std::string> m_items;
    std::unique_ptr<platform::Font> m_font;
    int32_t m_requestedRows = 8;
    int32_t m_visibleRows = 8;
    int32_t m_rowHeight = 0;
    int32_t m_firstVisible = 0;
    int32_t m_current = -1;
    bool m_pointerInside = true;
    bool m_finishing = false;
    int32_t m_scrollStep = 0;
    uint32_t m_background = 0xFFFFFFFF;
    uint32_t m_highlightBackground = 0xFF3269C3;
    uint32_t m_text = 0xFF000000;
    uint32_t m_highlightText = 0xFFFFFFFF;
};
