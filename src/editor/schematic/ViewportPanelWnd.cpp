// CViewportPanelWnd: a side panel showing the navigator or the bookmark strip.

#include "editor/schematic/ViewportPanelWnd.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/HoverInfo.h"
#include "editor/support/graphics/GOViewportItems.h"
#include "graph/InstCustom.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

// The scroll bar's height at the bottom of the panel, and the margin the list keeps a side.
constexpr float kScrollBarHeight = 10;
// Scrolls of more pixels than this are animated when asked; smaller ones jump.
constexpr float kAnimateThreshold = 10;
// At this distance or less ScrollToEntry leaves the offset alone and only repaints.
constexpr float kJumpThreshold = 0.5f;
// The animation ends after this long, the rest applied at once.
constexpr uint32_t kAnimationMilliseconds = 50;
constexpr uint32_t kScrollThumbColour = 0x60000000;

} // namespace

CViewportPanelWnd::CViewportPanelWnd() : CViewportPanelWnd(platform::GetSystemClock()) {}

// The clock is kept by reference, so it must outlive the panel.
CViewportPanelWnd::CViewportPanelWnd(platform::IClock& clock) : m_clock(clock) {}

// The list is borrowed and is read here once more, so whoever deletes it before the panel must
// call SetList(nullptr) first.
CViewportPanelWnd::~CViewportPanelWnd()
{
    // The canvas must not call a panel that is gone.
    if (m_list != nullptr && m_list->GetCanvas() != nullptr)
        m_list->GetCanvas()->ForgetPanel(this);
}

void CViewportPanelWnd::SetList(CGOViewportItemList* list)
{
    // The hook runs while GetList() still returns the old list, so an override can finish with it.
    if (m_list != nullptr)
        OnBeforeListChange();
    m_list = list;
    // Layout comes before the scroll, because ScrollToSelected works from the entries' rectangles
    // and the list's scroll range.
    UpdateLayout();
    ScrollToSelected(false);
}

void CViewportPanelWnd::UpdateLayout()
{
    // The calls below can lead back here, for instance through OnSize when an override of
    // OnItemCountChanged resizes the panel; the flag turns the nested call away.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int count = m_list != nullptr ? int(m_list->GetCount()) : 0;
    if (count != m_itemCount)
    {
        // The hook runs before the client rectangle is read, so a size it changes is already used
        // below. GetItemCount() still gives the old count during the call.
        OnItemCountChanged(count);
        m_itemCount = count;
    }
    const platform::WindowRect client = GetClientRect();
    const float width = float(client.Width());
    const float height = float(client.Height());
    float thumb = 1;
    if (m_list != nullptr)
    {
        if (!m_list->SetRect({float(client.left), float(client.top), width, height}))
            m_list->Layout();
        // The lowest scroll offset is zero or negative: at -100 in a panel 400 wide the thumb is
        // (-100 + 400) / 400 = 0.75. With no entries or no width the division is skipped and the
        // thumb stays 1, which PaintContent takes as no bar to draw.
        if (count > 0 && width > 0)
            thumb = (m_list->GetMinScroll() + width) / width;
    }
    CPanelScrollBar& bar = GetScrollBar();
    bar.rect = {0, height - kScrollBarHeight, width, kScrollBarHeight};
    bar.thumb = std::clamp(thumb, 0.0f, 1.0f);
    // A scroll by nothing clamps the old offset to the new range and brings the bar's position up
    // to date.
    ScrollBy(0);
    m_inLayout = false;
}

// Changes the offset and the bar's position but paints nothing; callers repaint afterwards.
void CViewportPanelWnd::ScrollBy(float d)
{
    if (m_list == nullptr)
        return;
    const float minimum = m_list->GetMinScroll();
    // Offsets run from the minimum up to 0, the strip's start, so a negative d moves on to later
    // entries. The minimum must not be above 0, as std::clamp needs ordered bounds.
    const float offset = std::clamp(m_list->GetScroll() + d, minimum, 0.0f);
    m_list->SetScroll(offset);
    // Offset -50 of a minimum of -100 gives position 0.5; a minimum of 0 would divide by zero, so
    // the bar then rests at 0.
    GetScrollBar().position = minimum != 0 ? std::clamp(offset / minimum, 0.0f, 1.0f) : 0.0f;
}

void CViewportPanelWnd::ScrollToEntry(CGOViewportItem* entry, bool animate)
{
    // No entry still means a repaint: SetList relies on it to show a list without a selection.
    if (entry == nullptr)
    {
        RepaintNow();
        return;
    }
    const platform::RectF rect = entry->GetRect();
    const float width = float(GetClientRect().Width());
    // The smallest move that brings the entry inside: in a panel 400 wide, an entry at 380 with
    // width 100 ends at 480 and gives d = -80, while one at -30 gives 30. An entry already in view
    // leaves d at 0.
    float d = 0;
    if (rect.X + rect.Width > width)
        d = width - (rect.X + rect.Width);
    else if (rect.X < 0)
        d = -rect.X;
    if (animate && std::fabs(d) > kAnimateThreshold)
    {
        // AnimateScroll paints its own steps, so no RepaintNow follows as it does after the jump.
        AnimateScroll(d);
        RefreshHover();
    }
    else if (std::fabs(d) > kJumpThreshold)
    {
        ScrollBy(d);
        RefreshHover();
        RepaintNow();
    }
    else
        RepaintNow();
}

void CViewportPanelWnd::ScrollToSelected(bool animate)
{
    if (m_list == nullptr)
    {
        if (m_shownFlag)
        {
            RepaintNow();
            RefreshHover();
        }
        return;
    }
    const int index = m_list->GetSelectedIndex();
    ScrollToEntry(index >= 0 ? m_list->GetItem(size_t(index)) : nullptr, animate);
}

void CViewportPanelWnd::Refresh(int which, bool dropCached)
{
    if (!m_shownFlag)
        return;
    if (dropCached && m_list != nullptr)
        m_list->ReleaseThumbnails(which != 0);
    RepaintNow();
    RefreshHover();
}

// Runs to its end before returning. Each step scrolls half of what is left, and the last one
// applies the rest, so the sum is d: 80 goes as 40, 20, 10, 5, 2.5, 1.25, 0.625 and a final 0.625.
// A hidden panel is scrolled without being painted.
void CViewportPanelWnd::AnimateScroll(float d)
{
    const uint32_t start = m_clock.GetMilliseconds();
    for (;;)
    {
        // The unsigned difference stays right when the millisecond counter wraps. Running out of
        // time makes this step the last, with d not halved, so the whole rest is applied.
        const bool last =
            std::fabs(d) <= 1 || m_clock.GetMilliseconds() - start > kAnimationMilliseconds;
        if (!last)
            d /= 2;
        ScrollBy(d);
        if (m_shownFlag && Exists())
        {
            const platform::WindowRect client = GetClientRect();
            // Each step is drawn straight to the window through the back buffer, without waiting
            // for a paint message. If the buffer can't be made, the step is not shown but its
            // scroll still counts.
            m_buffer.SetSize(client.Width(), client.Height());
            if (platform::Graphics* buffer = m_buffer.Create())
            {
                PaintContent(*buffer);
                if (std::unique_ptr<platform::Graphics> window = GetGraphics())
                    window->DrawImage(m_buffer.GetBitmap(), 0.0f, 0.0f);
            }
        }
        if (last)
            return;
    }
}

void CViewportPanelWnd::RefreshHover()
{
    RefreshHoverAtCursor(*this);
}

void CViewportPanelWnd::ClearHoverInfo()
{
    ::ClearHoverInfo(*this, m_toolTip);
}

void CViewportPanelWnd::PaintContent(platform::Graphics& graphics)
{
    const platform::WindowRect client = GetClientRect();
    if (m_list == nullptr)
    {
        const platform::SolidBrush empty{platform::Color(m_backgroundColour)};
        graphics.FillRectangle(
            &empty, platform::RectF{0, 0, float(client.Width()), float(client.Height())});
        return;
    }
    m_list->Draw(&graphics, 1, {0, 0});
    // This reads m_scrollBar, not GetScrollBar(). When a subclass supplies its own bar, this one
    // keeps its initial thumb of 1 and is not drawn here.
    const CPanelScrollBar& bar = m_scrollBar;
    if (bar.thumb >= 1)
        return;
    const float thumbWidth = bar.rect.Width * bar.thumb;
    // The thumb travels only over the part of the bar it leaves free: 300 wide in a bar of 400 at
    // position 0.5, it starts at 50.
    const float x = bar.rect.X + (bar.rect.Width - thumbWidth) * bar.position;
    const platform::SolidBrush thumb{platform::Color(kScrollThumbColour)};
    graphics.FillRectangle(&thumb,
                           platform::RectF{x, bar.rect.Y + 3, thumbWidth, bar.rect.Height - 6});
}

void CViewportPanelWnd::RepaintNow()
{
    if (!Exists())
        return;
    Invalidate(true);
    Update();
}

bool CViewportPanelWnd::UpdateHover(platform::WindowPoint point)
{
    if (m_list == nullptr)
        return false;
    const platform::PointF at{float(point.x), float(point.y)};
    bool changed = false;
    // The loop visits every entry even after a hit, since the one the mouse has left must drop its
    // flag too.
    for (CGOViewportItem* item : m_list->GetItems())
        changed |= item->SetHover(item->GetRect().Contains(at));
    return changed;
}

intptr_t CViewportPanelWnd::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    m_toolTip.RelayWindowMessage(message, wParam, lParam);
    return platform::Window::WindowProc(message, wParam, lParam);
}

bool CViewportPanelWnd::OnCreate()
{
    m_toolTip.OnOwnerCreated();
    // Takes the starting state from the window; later changes come through OnShowWindow and
    // SetShownFlag.
    m_shownFlag = IsShown();
    UpdateLayout();
    return true;
}

void CViewportPanelWnd::OnDestroy()
{
    if (m_toolTip.Exists())
        m_toolTip.Destroy();
}

void CViewportPanelWnd::OnSize(int32_t width, int32_t height)
{
    m_buffer.SetSize(width, height);
    UpdateLayout();
}

void CViewportPanelWnd::OnShowWindow(bool show)
{
    m_shownFlag = show;
}

bool CViewportPanelWnd::OnEraseBackground(platform::Graphics&)
{
    // The paint covers the whole client area.
    return true;
}

void CViewportPanelWnd::OnPaint(platform::Graphics& graphics, const platform::WindowRect&)
{
    const platform::WindowRect client = GetClientRect();
    m_buffer.SetSize(client.Width(), client.Height());
    platform::Graphics* buffer = m_buffer.Create();
    if (buffer == nullptr)
        return;
    PaintContent(*buffer);
    graphics.DrawImage(m_buffer.GetBitmap(), 0.0f, 0.0f);
}

void CViewportPanelWnd::OnMouseMove(uint32_t, platform::WindowPoint point)
{
    if (UpdateHover(point))
        RepaintNow();
    // Leave tracking is needed for OnMouseLeave, without which the last entry would keep its hover
    // flag.
    if (!IsTrackingLeave())
        TrackMouseLeave();
}

void CViewportPanelWnd::OnMouseLeave()
{
    // A point outside the client area clears the flag of the entry that held it.
    if (UpdateHover({-1, -1}))
        RepaintNow();
}

void CViewportPanelWnd::OnLButtonDown(uint32_t, platform::WindowPoint point)
{
    if (m_list == nullptr)
        return;
    CGraphicsObj* hit = m_list->HitTest({float(point.x), float(point.y)});
    // A hit on an entry or on its bookmark button leads to the same entry. The kind is tested
    // before each cast because HitTest returns only the base type.
    CGOViewportItem* entry = nullptr;
    if (hit != nullptr && hit->GetKind() == kKindViewportItem)
        entry = static_cast<CGOViewportItem*>(hit);
    else if (hit != nullptr && hit->GetKind() == kKindViewportBookmarkButton)
        entry = static_cast<CGOViewportItemBookmarkBtn*>(hit)->GetItem();
    CSchematicCanvas* canvas = m_list->GetCanvas();
    // A click on the entry that is already current is ignored.
    if (entry == nullptr || canvas == nullptr || entry->IsCurrent())
        return;
    // A click on an entry opens its module in the view.
    if (!canvas->OpenModule(CInstHandle(entry->GetModule()), true))
        return;
    if (CSchematicWnd* window = canvas->GetWindow())
        window->RedrawAll(true);
}
