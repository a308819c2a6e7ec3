#pragma once
// The side panels beside the schematic view: a window that shows one viewport item list (the
// navigator or the bookmarks) as a horizontal strip with a thin scroll bar at the bottom,
// scrolls it (at once, or in a short animation timed on the window's clock) and lets its
// entries be clicked. The canvas that owns the list fills it and is told of clicks.

#include "editor/schematic/widgets/ToolTip.h"
#include "platform/ui/Window.h"
#include "primitives/gui/draw/BackBuffer.h"

#include <cstdint>
#include <string>

class CGOViewportItem;
class CGOViewportItemList;

namespace platform
{
class IClock;
}

// The panel's scroll bar: position and thumb proportion 0..1, and its rectangle.
struct CPanelScrollBar
{
    float position = 0;
    float thumb = 1;
    platform::RectF rect;
};

class CViewportPanelWnd : public platform::Window
{
public:
    // The clock times the scroll animation (the system clock unless given).
    CViewportPanelWnd();
    explicit CViewportPanelWnd(platform::IClock& clock);
    ~CViewportPanelWnd() override;

    // Shows another list (null for none), laid out and scrolled to its selected entry.
    void SetList(CGOViewportItemList* list);
    CGOViewportItemList* GetList() const { return m_list; }
    // The list takes the client rectangle and the scroll bar its thumb; ignored when called
    // from inside itself.
    void UpdateLayout();
    // Moves the list by d pixels, clamped to its scroll range.
    void ScrollBy(float d);
    // Brings the entry into view: at once, or animated for more than 10 pixels.
    void ScrollToEntry(CGOViewportItem* entry, bool animate);
    void ScrollToSelected(bool animate);
    // Repaints at once while shown; with dropCached the entries first drop their thumbnails
    // (all for which 0, else the current ones).
    void Refresh(int which, bool dropCached);
    // Scrolls by d in halving steps, painting each, for at most 50 ms.
    void AnimateScroll(float d);
    // A mouse move at the cursor, so hover effects follow a change of content.
    void RefreshHover();
    // Hides the tooltip, clears the status texts and refreshes the hover.
    void ClearHoverInfo();
    CToolTip& GetToolTip() { return m_toolTip; }

    // The window is visible and painted; the canvas clears it while an edit runs.
    void SetShownFlag(bool shown) { m_shownFlag = shown; }
    int GetItemCount() const { return m_itemCount; }
    const CPanelScrollBar& GetScrollBarState() const { return m_scrollBar; }

    // The panel's picture: the list and the scroll bar.
    virtual void PaintContent(platform::Graphics& graphics);
    // The mouse's messages pass the tooltip first.
    intptr_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override;

protected:
    // Notifications of the list's changes.
    virtual void OnBeforeListChange() {}
    virtual void OnItemCountChanged(int count) { (void)count; }
    virtual CPanelScrollBar& GetScrollBar() { return m_scrollBar; }

    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int32_t width, int32_t height) override;
    void OnShowWindow(bool show) override;
    bool OnEraseBackground(platform::Graphics& graphics) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnMouseLeave() override;

private:
    void RepaintNow();
    // The entry under the point takes the hover flag; true when a flag changed.
    bool UpdateHover(platform::WindowPoint point);

    platform::IClock& m_clock;
    CGOViewportItemList* m_list = nullptr;
    CBackBuffer m_buffer;
    CToolTip m_toolTip{this};
    int m_itemCount = 0;
    bool m_inLayout = false;
    bool m_shownFlag = false;
    CPanelScrollBar m_scrollBar;
};
