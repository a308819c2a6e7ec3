/*
 * Stacks items from content height 0 and shows a window-high slice of them, moved by an offset
 * that is 0 at the top and negative further down. Layout places the items, SetScroll clamps the
 * offset to their heights, UpdateVisibleItems loads or frees modules by distance from the view,
 * and Redraw paints. Resizing runs these four in that order, scrolling the last three. The painted
 * picture is kept until released, so a state change needs a Redraw to show. Preview work met while
 * the audio mutex is held is posted to the GUI thread.
 */
#include "editor/support/graphics/ToolboxListWnd.h"

#include <algorithm>
#include <cmath>

#include "editor/schematic/UiFont.h"
#include "editor/schematic/widgets/HoverInfo.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "engine/AudioEngineLock.h"
#include "engine/OutsidePass.h"
#include "platform/sys/GuiThread.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/UiStyle.h"

namespace
{

constexpr int32_t kListBackground = 384;
constexpr int32_t kListProgress = 385;
constexpr int32_t kListText = 386;
// Track and handle colours alternate, so adding a state of 2 or 4 to either index stays within its
// own series: 391, 393, 395 and 392, 394, 396.
constexpr int32_t kScrollbarTrack = 391; // + 2 hover, + 4 down
constexpr int32_t kScrollbarHandle = 392;
constexpr int32_t kEmptyTextFontRole = 29;
constexpr float kOverlapEpsilon = 1.1920929e-7f;
constexpr float kWheelStep = 40;

// Both comparisons are strict, so ranges that only touch do not overlap: an item from 0 to 40 is
// outside a view that starts at 40.
bool Overlaps(float start, float length, float from, float to)
{
    return start + length > from + kOverlapEpsilon && start < to - kOverlapEpsilon;
}

} // namespace

// Scroll bar ---------------------------------------------------------------------------------

CGOToolboxListScrollBar::CGOToolboxListScrollBar() : CGOButton({}, true) {}

void CGOToolboxListScrollBar::Draw(platform::Graphics* graphics, float scale,
                                   platform::PointF offset)
{
    if (graphics == nullptr)
        return;
    const int32_t state = IsPressed() ? 4 : IsHover() ? 2 : 0;
    const platform::RectF track = GetPixelRect(scale, offset);
    platform::SolidBrush trackBrush(GetUiColour(kScrollbarTrack + state));
    graphics->FillRectangle(&trackBrush, track);
    // With everything in view there is nothing to scroll, so the track stays without a handle.
    if (m_proportion >= 1)
        return;
    const float thumb = track.Height * m_proportion;
    // The handle travels only the part of the track it does not fill: a track of 300 with
    // proportion 0.25 gives a handle of 75, and position 0.5 puts it 112.5 below the track's top.
    const float top = track.Y + (track.Height - thumb) * m_position;
    platform::SolidBrush handle(GetUiColour(kScrollbarHandle + state));
    graphics->FillRectangle(&handle, platform::RectF{track.X + 2, top, track.Width - 4, thumb});
}

// The list --------------------------------------------------------------------------------

CToolboxListWnd::CToolboxListWnd() = default;

// Previews posted to the GUI thread may still be waiting when the window goes; they hold their own
// reference to this flag and test it before they touch the window.
CToolboxListWnd::~CToolboxListWnd()
{
    *m_alive = false;
}

// Compares pointers without following them, so it can be asked about an item that may already be
// gone, as Layout does for the selected item.
bool CToolboxListWnd::Contains(const CGOToolboxItem* item) const
{
    return item != nullptr && std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

float CToolboxListWnd::PixelOffset() const
{
    // Rounds towards the lower number, so -12.3 becomes -13. Drawing, hit testing and the
    // near-view test share this value, which keeps clicks on the pixels the user sees.
    return std::floor(m_scroll);
}

float CToolboxListWnd::ContentHeight() const
{
    if (m_items.empty())
        return 0;
    // Layout stacks the items without gaps from 0, so the bottom edge of the last one is the
    // height of the whole content.
    const platform::RectF last = m_items.back()->GetRect();
    return last.Y + last.Height;
}

void CToolboxListWnd::ClearHoverInfo()
{
    ::ClearHoverInfo(*this, m_toolTip);
}

intptr_t CToolboxListWnd::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    m_toolTip.RelayWindowMessage(message, wParam, lParam);
    return platform::Window::WindowProc(message, wParam, lParam);
}

bool CToolboxListWnd::OnCreate()
{
    m_toolTip.OnOwnerCreated();
    return true;
}

void CToolboxListWnd::OnDestroy()
{
    m_toolTip.Destroy();
}

// Follows the stored pointers to reset the buttons' states, so it must run while those objects
// still exist. It does not repaint; callers do that.
void CToolboxListWnd::ResetPressAndHover()
{
    if (m_pressed != nullptr)
        m_pressed->SetPressed(false);
    m_pressed = nullptr;
    if (auto* button = dynamic_cast<CGOButton*>(m_hovered))
        button->SetHover(false);
    m_hovered = nullptr;
}

void CToolboxListWnd::ClearSelection()
{
    m_selectedSubObject = nullptr;
    m_selectedItem = nullptr;
    m_selectionCount = 0;
    m_selectionChanged = true;
}

// Items of the previous list must still exist during this call: their states are reset and their
// modules read. A selected item that is not in the new list is deselected by Layout. The caller
// has to redraw.
void CToolboxListWnd::SetItems(const std::vector<CGOToolboxItem*>& items)
{
    ResetPressAndHover();
    const std::vector<CGOToolboxItem*> old = std::move(m_items);
    m_items = items;
    Layout();
    UpdateVisibleItems();
    // Frees after the new list is in place, so that an item present in both lists keeps its loaded
    // module.
    for (CGOToolboxItem* item : old)
        if (!Contains(item) && item->GetModule() != nullptr)
            item->GetModule()->FreeLoadedModule();
}

void CToolboxListWnd::Layout()
{
    const platform::WindowRect client = GetClientRect();
    m_width = float(client.Width());
    m_height = float(client.Height());
    // A graphics to measure the items' texts with.
    platform::Bitmap scratch(1, 1, platform::kPixelFormat32bppPArgb);
    platform::Graphics measure(&scratch);
    if (m_corner != nullptr)
    {
        const platform::SizeF size = m_corner->MeasureSize(&measure);
        // Keeps 25 pixels free at the right, and hides the object when less than about 10 would
        // remain at its left: a 60 wide object sits at x 115 in a 200 wide list and is hidden in a
        // 90 wide one, where x would be 5.
        const float x = m_width - size.Width - 25;
        m_corner->SetVisible(x > 10);
        if (x > 10)
            m_corner->SetRect({x, 0, size.Width, size.Height});
    }
    // Must come before anything uses the selection, as the item may have left the list.
    if (m_selectedItem != nullptr && !Contains(m_selectedItem))
        ClearSelection();
    float y = 0;
    for (CGOToolboxItem* item : m_items)
    {
        item->Layout(&measure, {0, y}, m_width, m_layoutParameter);
        y += item->GetRect().Height;
    }
    const platform::RectF bar{m_width - kScrollBarWidth, 0, kScrollBarWidth, m_height};
    const platform::RectF current = m_scrollBar.GetRect();
    if (current.X != bar.X || current.Y != bar.Y || current.Width != bar.Width ||
        current.Height != bar.Height)
        m_scrollBar.SetRect(bar);
    const float total = ContentHeight();
    m_scrollBar.SetProportion(total > 0 ? std::clamp(m_height / total, 0.0f, 1.0f) : 1.0f);
    // Divides the view by the average item height: 24 items with a total of 1200 average 50, so a
    // view of 300 fits 6.
    m_itemsThatFit = m_items.empty() || total <= 0 ? 0 : m_height / (total / float(m_items.size()));
}

// Needs the heights from Layout. With a view of 300 and content of 1200 the offset runs from 0 to
// -900, and -450 sets the bar to 0.5. Content that fits gives a lowest offset of 0, which is
// tested first to avoid dividing by zero.
void CToolboxListWnd::SetScroll(float offset)
{
    const float lowest = m_items.empty() ? 0 : std::min(0.0f, m_height - ContentHeight());
    m_scroll = std::clamp(offset, lowest, 0.0f);
    m_scrollBar.SetPosition(lowest == 0 ? 0 : std::clamp(m_scroll / lowest, 0.0f, 1.0f));
}

bool CToolboxListWnd::IsNearView(const CGOToolboxItem& item) const
{
    const float offset = PixelOffset();
    const platform::RectF rect = item.GetRect();
    // The tested band reaches one view height beyond each edge: for a view of 300 it runs from
    // -300 to 600, so items just outside are loaded before they scroll in.
    return Overlaps(rect.X, rect.Width, 0, m_width) &&
           Overlaps(rect.Y + offset, rect.Height, -m_height, 2 * m_height);
}

void CToolboxListWnd::UpdateVisibleItems()
{
    // Holding the audio mutex means this call came from within a pass, where reading files would
    // keep the mutex busy. Far items are still freed at once; only the loading is put off.
    const bool inPass = GetAudioEngineMutex().IsHeldByThisThread();
    bool handOver = false;
    for (CGOToolboxItem* item : m_items)
    {
        CModule* module = item->GetModule();
        if (module == nullptr)
            continue;
        if (!IsNearView(*item))
            module->FreeLoadedModule();
        else if (inPass)
            handOver = true;
        else
            item->RenderPreview();
    }
    // One waiting step is enough, because it looks up the near items and the scroll position when
    // it runs, not when it was posted.
    if (!handOver || m_previewsHandedOver)
        return;
    m_previewsHandedOver = true;
    platform::GuiThread::Get().Post(
        [this, alive = m_alive]
        {
            if (!*alive)
                return;
            // Cleared before the rendering, so that a later pass can post another step.
            m_previewsHandedOver = false;
            RenderNearPreviews();
            // Without the release the next paint would copy the old picture, which lacks the new
            // previews.
            m_backBuffer.Release();
            Invalidate(false);
        });
}

void CToolboxListWnd::RenderNearPreviews()
{
    const CSlowStep slow("library previews");
    for (CGOToolboxItem* item : m_items)
        if (item->GetModule() != nullptr && IsNearView(*item))
            item->RenderPreview();
}

void CToolboxListWnd::SelectItem(CGOToolboxItem* item, bool animate)
{
    // Selecting the selected item again keeps its sub-object, count and change flag and only
    // scrolls.
    if (item != nullptr && item == m_selectedItem)
    {
        ScrollToItem(item, animate);
        return;
    }
    if (Contains(item))
    {
        m_selectedSubObject = nullptr;
        m_selectedItem = item;
        m_selectionCount = 1;
        m_selectionChanged = true;
        ScrollToItem(item, animate);
        return;
    }
    if (m_selectedItem != nullptr)
        ClearSelection();
    Redraw(false);
}

// Moves as little as needed: an item cut off at the top is aligned to the top, one cut off at the
// bottom to the bottom. In a view of 300 at offset 0, an item from 400 to 450 gives a target of
// -150.
void CToolboxListWnd::ScrollToItem(CGOToolboxItem* item, bool animate)
{
    if (item == nullptr)
        return;
    const platform::RectF rect = item->GetRect();
    float target = m_scroll;
    if (m_scroll + rect.Y < 0)
        target = -rect.Y;
    else if (rect.Y + rect.Height + m_scroll > m_height)
        target = m_height - (rect.Y + rect.Height);
    if (animate && std::fabs(m_scroll - target) > 10)
    {
        // A positive distance lowers the offset, which moves the content up. Going from 0 to -150
        // gives distance 150 and step 15, so each frame moves 30. Gaps of 10 pixels or less jump
        // directly.
        const float distance = m_scroll - target;
        AnimateScroll(distance, distance / 10);
        return;
    }
    SetScroll(target);
    UpdateVisibleItems();
    Redraw(false);
}

// Runs to its end within the call, painting each frame at once. The result has the opposite sign
// of the distance: a move down the list returns a negative change.
float CToolboxListWnd::AnimateScroll(float distance, float step)
{
    const float start = m_scroll;
    float remaining = std::fabs(distance);
    const float stepSize = std::fabs(step);
    while (remaining > 0)
    {
        float move = std::min(remaining, stepSize);
        if (distance >= 0)
            move = -move;
        // A step of zero would never reduce the remaining distance, so the loop has to stop here.
        if (move == 0 || m_items.empty())
            break;
        // The content moves under the pointer, so the pressed and hovered objects no longer match
        // what lies there.
        ResetPressAndHover();
        const float before = m_scroll;
        // Each frame moves by twice the step: a tenth of the distance takes five frames.
        SetScroll(m_scroll + 2 * move);
        UpdateVisibleItems();
        Redraw(false);
        const float moved = std::fabs(m_scroll - before);
        // SetScroll clamps at both ends; a frame that no longer moves means the end was reached,
        // and the loop would not finish otherwise.
        if (moved < 1e-5f)
            break;
        remaining -= moved;
    }
    return m_scroll - start;
}

void CToolboxListWnd::Redraw(bool relayoutItems)
{
    m_backBuffer.Release();
    if (relayoutItems)
        for (CGOToolboxItem* item : m_items)
            item->DiscardPreview();
    if (Exists() && IsVisible())
        if (std::unique_ptr<platform::Graphics> graphics = GetGraphics())
            Paint(*graphics);
}

void CToolboxListWnd::Paint(platform::Graphics& target)
{
    const platform::WindowRect client = GetClientRect();
    m_backBuffer.SetSize(client.Width(), client.Height());
    // A picture that is still held is copied as it is and nothing is drawn anew, which makes plain
    // repaints cheap.
    if (m_backBuffer.DrawTo(target))
        return;
    platform::Graphics* graphics = m_backBuffer.GetGraphics();
    if (graphics == nullptr)
        return;
    const platform::RectF area{0, 0, float(client.Width()), float(client.Height())};
    platform::SolidBrush background(GetUiColour(kListBackground));
    graphics->FillRectangle(&background, area);
    if (m_items.empty())
    {
        CSmoothingScope smoothing(*graphics, true);
        const std::unique_ptr<platform::Font> font = CreateUiFont(kEmptyTextFontRole, 11);
        // Progress starts at 0, so an empty list reads as loading until the owner reports 1; the
        // bar further down also needs progress above 0.
        DrawStringInRect(*graphics, area, m_progress < 1 ? "Loading..." : "<no items>", font.get(),
                         GetUiColour(kListText).GetValue(), 1, 1, true);
    }
    else
        PaintItems(*graphics);
    if (m_corner != nullptr && m_corner->IsVisible())
        m_corner->Draw(graphics, 1, {0, 0});
    if (m_scrollBar.IsVisible())
        m_scrollBar.Draw(graphics, 1, {0, 0});
    if (m_progress > 0 && m_progress < 1)
    {
        platform::SolidBrush progress(GetUiColour(kListProgress));
        // Drawn after the items so that it lies over them: progress 0.5 in a 200 wide list fills
        // 100 by 3 pixels.
        graphics->FillRectangle(&progress, platform::RectF{0, 0, area.Width * m_progress, 3});
    }
    m_backBuffer.DrawTo(target);
}

void CToolboxListWnd::PaintItems(platform::Graphics& graphics)
{
    const float offset = PixelOffset();
    bool drawn = false;
    for (CGOToolboxItem* item : m_items)
    {
        const platform::RectF rect = item->GetRect();
        const bool inView = Overlaps(rect.X, rect.Width, 0, m_width) &&
                            Overlaps(rect.Y + offset, rect.Height, 0, m_height);
        if (!inView)
        {
            // Items are ordered from top to bottom, so the first one out of view after one in view
            // ends the search.
            if (drawn)
                break;
            continue;
        }
        if (item->IsVisible())
            item->Draw(&graphics, 1, {0, offset});
        // Set for a hidden item as well, since its place in the view is what matters for the early
        // stop.
        drawn = true;
    }
}

// Window messages ---------------------------------------------------------------------------

CGraphicsObj* CToolboxListWnd::HitTest(platform::WindowPoint point) const
{
    // Takes the offset back out to get content coordinates: client y 20 at offset -100 is content
    // y 120.
    const platform::PointF content{float(point.x), float(point.y) - PixelOffset()};
    for (CGOToolboxItem* item : m_items)
        if (CGraphicsObj* hit = item->HitTest(content))
            return hit;
    return nullptr;
}

// Returns the item even when the hit is one of its inner parts, whereas HitTest returns the part.
CGOToolboxItem* CToolboxListWnd::ItemAt(platform::WindowPoint point) const
{
    const platform::PointF content{float(point.x), float(point.y) - PixelOffset()};
    for (CGOToolboxItem* item : m_items)
        if (item->HitTest(content) != nullptr)
            return item;
    return nullptr;
}

void CToolboxListWnd::OnSize(int32_t, int32_t)
{
    Layout();
    // The new size changes the lowest offset, so the old offset is clamped again.
    SetScroll(m_scroll);
    UpdateVisibleItems();
    Redraw(false);
}

void CToolboxListWnd::OnPaint(platform::Graphics& graphics, const platform::WindowRect&)
{
    Paint(graphics);
}

void CToolboxListWnd::OnMouseMove(uint32_t, platform::WindowPoint point)
{
    CGraphicsObj* hit = HitTest(point);
    CGOToolboxItem* under = ItemAt(point);
    bool changed = false;
    // SetHover stands first in the expression so that it runs for each item; the other way round,
    // the first change would skip the rest.
    for (CGOToolboxItem* item : m_items)
        changed = item->SetHover(item == under) || changed;
    if (hit != m_hovered)
    {
        // When the pointer moves from an item onto a part inside it, the item is still under the
        // pointer and keeps its hover state.
        if (auto* button = dynamic_cast<CGOButton*>(m_hovered); button && button != under)
            button->SetHover(false);
        m_hovered = hit;
        if (auto* button = dynamic_cast<CGOButton*>(hit))
            button->SetHover(true);
        changed = true;
    }
    TrackMouseLeave();
    if (changed)
        Redraw(false);
}

void CToolboxListWnd::OnLButtonDown(uint32_t, platform::WindowPoint point)
{
    CGraphicsObj* hit = HitTest(point);
    if (auto* button = dynamic_cast<CGOButton*>(hit))
    {
        m_pressed = button;
        button->SetPressed(true);
    }
    if (CGOToolboxItem* item = ItemAt(point))
    {
        SelectItem(item, false);
        // Set after SelectItem, which clears it for a newly selected item. The hit was taken
        // before that call could scroll the content.
        m_selectedSubObject = hit != item ? hit : nullptr;
    }
    Redraw(false);
}

// Releases the button that was pressed, wherever the pointer is now.
void CToolboxListWnd::OnLButtonUp(uint32_t, platform::WindowPoint)
{
    if (m_pressed != nullptr)
        m_pressed->SetPressed(false);
    m_pressed = nullptr;
    Redraw(false);
}

void CToolboxListWnd::OnMouseLeave()
{
    ResetPressAndHover();
    // The hovered object may be an inner part while its item carries a hover state of its own, so
    // the items are reset separately.
    for (CGOToolboxItem* item : m_items)
        item->SetHover(false);
    Redraw(false);
}

bool CToolboxListWnd::OnMouseWheel(uint32_t, int32_t delta, platform::WindowPoint)
{
    // A delta of 120 moves 40 pixels towards the top, and -240 moves 80 down; smaller deltas move
    // by their fraction.
    SetScroll(m_scroll + kWheelStep * float(delta) / 120.0f);
    UpdateVisibleItems();
    Redraw(false);
    return true;
}
