#pragma once
// The toolbox's scrolling list of items: the items one under the other at the list's width,
// a selected item, a thin scroll bar at the right, a loading bar at the top and the texts
// "Loading..." and "<no items>" when there is nothing to show. The toolbox window owns the
// items and fills, lays out and selects through this window; the list loads the library
// modules of the items near its view for their previews and frees those far out of it.

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/graphics/GOButton.h"
#include "platform/ui/Window.h"
#include "primitives/gui/draw/BackBuffer.h"

class CGOToolboxItem;

// The list's scroll bar: a track over its rectangle and a thumb whose length is the visible
// share of the content and whose place follows the scroll position.
class CGOToolboxListScrollBar : public CGOButton
{
public:
    CGOToolboxListScrollBar();
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // 0 at the top, 1 at the bottom.
    void SetPosition(float position) { m_position = position; }
    float GetPosition() const { return m_position; }
    // The visible share of the content, 0 to 1.
    void SetProportion(float proportion) { m_proportion = proportion; }
    float GetProportion() const { return m_proportion; }

private:
    float m_position = 0;
    float m_proportion = 1;
};

class CToolboxListWnd : public platform::Window
{
public:
    static constexpr float kScrollBarWidth = 10;

    CToolboxListWnd();
    ~CToolboxListWnd() override;

    // The items to show, in order (not owned). Items that leave the list have their library
    // modules freed.
    void SetItems(const std::vector<CGOToolboxItem*>& items);
    const std::vector<CGOToolboxItem*>& GetItems() const { return m_items; }
    // Lays the items out from the top at the client width.
    void Layout();
    // Clamps the offset (0 or below: how far the content is moved up) to the content.
    void SetScroll(float offset);
    float GetScroll() const { return m_scroll; }
    // Loads the library modules of the items near the view and frees those far from it. In a
    // pass (the audio mutex held: a mouse or key message) the files are read and the previews
    // drawn in the GUI thread's next step, which holds the GUI lock alone, and the list then
    // repaints.
    void UpdateVisibleItems();
    // Selects the item (null or an item not in the list clears the selection) and scrolls it
    // into view.
    void SelectItem(CGOToolboxItem* item, bool animate);
    void ScrollToItem(CGOToolboxItem* item, bool animate);
    // Scrolls by the distance in steps of the step's size; returns the change of the offset.
    float AnimateScroll(float distance, float step);
    // Releases the picture; with relayout the items drop their previews. Paints at once when
    // the window is visible.
    void Redraw(bool relayoutItems);
    void Paint(platform::Graphics& graphics);
    void PaintItems(platform::Graphics& graphics);

    CGOToolboxItem* GetSelectedItem() const { return m_selectedItem; }
    int32_t GetSelectionCount() const { return m_selectionCount; }
    // Every change of selection sets the count to 1; the owner may raise it (the selected
    // item then shows "+n" for a count n of 2 or more).
    void SetSelectionCount(int32_t count) { m_selectionCount = m_selectedItem ? count : 0; }
    bool HasSelectionChanged() const { return m_selectionChanged; }
    void ClearSelectionChanged() { m_selectionChanged = false; }
    // The preview scale handed to each item's layout (0 or less: rows without previews).
    void SetLayoutParameter(float parameter) { m_layoutParameter = parameter; }
    // The loading progress: above 0 and below 1 while loading, 1 when done.
    void SetProgress(float progress) { m_progress = progress; }
    // The object shown at the top right when there is room; the owner's, may be null.
    void SetCornerObject(CGraphicsObj* corner) { m_corner = corner; }
    const CGOToolboxListScrollBar& GetScrollBar() const { return m_scrollBar; }
    float GetItemsThatFit() const { return m_itemsThatFit; }
    // Hides the tooltip, clears the status texts and refreshes the hover.
    void ClearHoverInfo();
    CToolTip& GetToolTip() { return m_toolTip; }
    // The mouse's messages pass the tooltip first.
    intptr_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int32_t width, int32_t height) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    bool OnEraseBackground(platform::Graphics&) override { return true; }
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnMouseLeave() override;
    bool OnMouseWheel(uint32_t flags, int32_t delta, platform::WindowPoint screenPoint) override;

private:
    // Forgets the pressed button and takes the hover state off the hovered object.
    void ResetPressAndHover();
    bool Contains(const CGOToolboxItem* item) const;
    // The part of an item under a client point; null when none.
    CGraphicsObj* HitTest(platform::WindowPoint point) const;
    // The item under a client point; null when none.
    CGOToolboxItem* ItemAt(platform::WindowPoint point) const;
    // The offset rounded down to whole pixels, as items are drawn.
    float PixelOffset() const;
    float ContentHeight() const;
    void ClearSelection();
    // Whether the item lies within a view height of the view.
    bool IsNearView(const CGOToolboxItem& item) const;
    // Loads the modules of the items near the view and draws their previews.
    void RenderNearPreviews();

    // Cleared when the window goes, for the previews handed to the GUI thread.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_previewsHandedOver = false;
    CBackBuffer m_backBuffer;
    CToolTip m_toolTip{this};
    CGraphicsObj* m_corner = nullptr;
    CGOToolboxListScrollBar m_scrollBar;
    std::vector<CGOToolboxItem*> m_items;
    float m_scroll = 0;
    float m_width = 0;
    float m_height = 0;
    float m_itemsThatFit = 0;
    float m_layoutParameter = 0;
    float m_progress = 0;
    CGOButton* m_pressed = nullptr;
    CGraphicsObj* m_hovered = nullptr;
    CGOToolboxItem* m_selectedItem = nullptr;
    CGraphicsObj* m_selectedSubObject = nullptr;
    int32_t m_selectionCount = 0;
    bool m_selectionChanged = false;
};
