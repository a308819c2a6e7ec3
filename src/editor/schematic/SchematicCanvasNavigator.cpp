// CSchematicCanvas: the windows around the view (zoom strip and side panels), the navigator
// path and the bookmarks.

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "editor/schematic/ZoomBarWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/ProcessState.h"

#include <cstdio>

// Connects the canvas to its zoom strip and two side panels, and keeps the lists those panels
// show: the path of modules down to the current one, and the numbered bookmarks. The panels point
// at lists inside the canvas, so they are detached before the lists are emptied. Requests to
// repaint or scroll are collected as bits in m_sidePanelRequests and carried out by
// FlushSidePanels, at once unless the calling thread holds the audio engine mutex. In the
// navigator, the entries change first, then the layout, then the painting is requested.
CSchematicCanvas::~CSchematicCanvas()
{
    AttachNavigatorPanel(nullptr);
    AttachBookmarkPanel(nullptr);
    if (m_zoomBar != nullptr)
    {
        // The member is cleared before the bar is told, so a nested AttachZoomBar(nullptr) would
        // find nothing to do.
        CZoomBarWnd* bar = m_zoomBar;
        m_zoomBar = nullptr;
        bar->AttachCanvas(nullptr);
    }
    m_navigatorList.Clear();
    m_bookmarkList.Clear();
}

// The windows around the view --------------------------------------------------------------------

void CSchematicCanvas::AttachZoomBar(CZoomBarWnd* bar)
{
    if (bar == m_zoomBar)
        return;
    // Stored before the bar is called, so a nested call with the same bar returns at the test
    // above.
    m_zoomBar = bar;
    if (bar == nullptr)
        return;
    bar->AttachCanvas(this);
    bar->SetZoom(GetZoom());
}

// A panel being replaced loses its list before the new one gets it. Passing null only detaches;
// passing the same panel again just hands it the list once more.
void CSchematicCanvas::AttachNavigatorPanel(CViewportPanelWnd* panel)
{
    if (m_navigatorPanel != nullptr && m_navigatorPanel != panel)
        m_navigatorPanel->SetList(nullptr);
    m_navigatorPanel = panel;
    if (panel != nullptr)
        panel->SetList(&m_navigatorList);
}

void CSchematicCanvas::AttachBookmarkPanel(CViewportPanelWnd* panel)
{
    if (m_bookmarkPanel != nullptr && m_bookmarkPanel != panel)
        m_bookmarkPanel->SetList(nullptr);
    m_bookmarkPanel = panel;
    if (panel != nullptr)
        panel->SetList(&m_bookmarkList);
}

// Only drops the pointers. Unlike attaching null, it makes no call on the panel.
void CSchematicCanvas::ForgetPanel(const CViewportPanelWnd* panel)
{
    if (m_navigatorPanel == panel)
        m_navigatorPanel = nullptr;
    if (m_bookmarkPanel == panel)
        m_bookmarkPanel = nullptr;
}

namespace
{

// What the side panel refreshes asked for: a repaint, and the thumbnails to drop first.
constexpr uint32_t kSidePanelsRepaint = 1;
// Which thumbnails to drop: the current ones or all of them. Both bits may be set when several
// requests have piled up.
constexpr uint32_t kSidePanelsDropCurrent = 2;
constexpr uint32_t kSidePanelsDropAll = 4;
// What the navigator panel was asked for on its own: a repaint, a scroll to its selected entry,
// animated; the bookmark panel's the same, shifted.
constexpr uint32_t kPanelRepaint = 8;
// Shifted by 3, the bits 8, 16 and 32 become 64, 128 and 256, clear of the navigator's and of the
// shared ones. A new flag must not collide with either set.
constexpr uint32_t kPanelScroll = 16;
constexpr uint32_t kPanelAnimate = 32;
constexpr int kBookmarkPanelShift = 3;

} // namespace

void CSchematicCanvas::RefreshSidePanels(int which, bool dropCached)
{
    RequestSidePanels(which, dropCached);
    // Drawing the entries' module pictures is no work for a pass.
    if (!GetAudioEngineMutex().IsHeldByThisThread())
        FlushSidePanels();
}

// Records the request without touching a panel. The value of which matters only with dropCached:
// zero drops all thumbnails, anything else the current ones. The atomic OR merges repeated
// requests and loses none made on another thread.
void CSchematicCanvas::RequestSidePanels(int which, bool dropCached)
{
    uint32_t request = kSidePanelsRepaint;
    if (dropCached)
        request |= which != 0 ? kSidePanelsDropCurrent : kSidePanelsDropAll;
    m_sidePanelRequests.fetch_or(request, std::memory_order_relaxed);
}

// A scroll request replaces the plain repaint, and animate has no effect without scroll. An
// animated scroll of the bookmark panel sets (16 | 32) << 3, which is 384.
void CSchematicCanvas::ShowSelectedEntry(bool bookmarks, bool scroll, bool animate)
{
    uint32_t request = kPanelRepaint;
    if (scroll)
        request = animate ? kPanelScroll | kPanelAnimate : kPanelScroll;
    m_sidePanelRequests.fetch_or(request << (bookmarks ? kBookmarkPanelShift : 0),
                                 std::memory_order_relaxed);
    // Scrolling paints the panel, an animated scroll for up to 50 ms: no work for a pass.
    if (!GetAudioEngineMutex().IsHeldByThisThread())
        FlushSidePanels();
}

void CSchematicCanvas::FlushSidePanels()
{
    // Reading and clearing in one step means a request that arrives during the flush stays for the
    // next one.
    const uint32_t requests = m_sidePanelRequests.exchange(0, std::memory_order_relaxed);
    const bool refreshed = (requests & kSidePanelsRepaint) != 0;
    if (refreshed)
    {
        // Dropping every thumbnail covers the current ones.
        const int which = (requests & kSidePanelsDropAll) != 0 ? 0 : 1;
        const bool dropCached = (requests & (kSidePanelsDropAll | kSidePanelsDropCurrent)) != 0;
        for (CViewportPanelWnd* panel : {m_navigatorPanel, m_bookmarkPanel})
            if (panel != nullptr)
                panel->Refresh(which, dropCached);
    }
    for (const bool bookmarks : {false, true})
    {
        CViewportPanelWnd* panel = bookmarks ? m_bookmarkPanel : m_navigatorPanel;
        // Shifting back lets both panels be tested with the same constants: 384 >> 3 is 48, scroll
        // and animate. The navigator's value still carries the bookmark bits, which the masks
        // below ignore.
        const uint32_t own = requests >> (bookmarks ? kBookmarkPanelShift : 0);
        if (panel == nullptr)
            continue;
        // A scroll wins over a repaint, and a repaint of its own is skipped when the shared
        // refresh above has already reached the panel.
        if ((own & kPanelScroll) != 0)
            panel->ScrollToSelected((own & kPanelAnimate) != 0);
        else if ((own & kPanelRepaint) != 0 && !refreshed)
            panel->Refresh(0, false);
    }
}

void CSchematicCanvas::SuspendSidePanels()
{
    m_sidePanelsSuspended = true;
    for (CViewportPanelWnd* panel : {m_navigatorPanel, m_bookmarkPanel})
        if (panel != nullptr)
            panel->SetShownFlag(false);
}

// The flags are worked out afresh from what IsVisible reports now, not restored from values saved
// when suspending.
void CSchematicCanvas::ResumeSidePanels()
{
    m_sidePanelsSuspended = false;
    for (CViewportPanelWnd* panel : {m_navigatorPanel, m_bookmarkPanel})
        if (panel != nullptr)
            panel->SetShownFlag(panel->IsVisible());
}

// Navigator ------------------------------------------------------------------------------------

void CSchematicCanvas::UpdateNavigatorPanel(bool scroll, bool animate)
{
    if (m_navigatorPanel == nullptr)
        return;
    // The layout must come first, as the next call may scroll to the selected entry straight away.
    m_navigatorPanel->UpdateLayout();
    ShowSelectedEntry(false, scroll, animate);
}

void CSchematicCanvas::RefreshNavigator(bool scroll, bool animate)
{
    // The navigator follows the shown module only in run mode 0; otherwise the list stays as it
    // is.
    if (GetRunMode() != 0)
        return;
    CInstCustom* shown = m_engine != nullptr ? m_engine->m_currentModule : nullptr;
    if (shown == nullptr)
    {
        m_navigatorList.Clear();
        UpdateNavigatorPanel(false, false);
        return;
    }
    for (CGOViewportItem* item : m_navigatorList.GetItems())
        if (item->GetModule() == shown)
        {
            // Going up keeps the entries below.
            if (m_navigatorPanel != nullptr)
                ShowSelectedEntry(false, scroll, animate);
            return;
        }
    // Walking up from the shown module and inserting each entry at the front puts the outermost
    // module first. If the list holds Root, A, B and C inside A is now shown, Root and A are
    // reused, C is created and B is left behind in the old list.
    CGONavigatorItemList path(this);
    for (CInstCustom* module = shown; module != nullptr; module = module->m_parent)
    {
        CGOViewportItem* entry = nullptr;
        for (CGOViewportItem* item : m_navigatorList.GetItems())
            if (item->GetModule() == module)
            {
                entry = item;
                break;
            }
        // A reused entry leaves the old list before it joins the new path, so it is not in both
        // when TakeOver disposes of the old entries.
        if (entry != nullptr)
            m_navigatorList.Detach(entry);
        else
            entry = new CGONavigatorItem(this, module);
        path.InsertFront(entry);
    }
    // The old path's modules that are not on the new one go with the old list's entries.
    m_navigatorList.TakeOver(path);
    UpdateNavigatorPanel(scroll, animate);
}

void CSchematicCanvas::RemoveNavigatorEntriesFrom(const CInstHandle& module)
{
    // This refers to the list's own vector, which shrinks below, so the method returns right after
    // the removal instead of going on with the loop.
    const std::vector<CGOViewportItem*>& items = m_navigatorList.GetItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->GetModule() == module.Get())
        {
            // Entries after the module lie deeper on the path, so they go too, last one first.
            // With four entries and the module at index 1, one entry remains.
            while (m_navigatorList.GetCount() > i)
            {
                CGOViewportItem* last = m_navigatorList.GetItem(m_navigatorList.GetCount() - 1);
                // Detach only takes the entry out of the list; deleting it is up to the caller.
                m_navigatorList.Detach(last);
                delete last;
            }
            m_navigatorList.Layout();
            return;
        }
}

CInstHandle CSchematicCanvas::GetNavigatorModule(int index, bool relative) const
{
    // With entry 2 selected, a relative index of -1 gives entry 1. An index off either end gives a
    // null handle.
    if (relative)
        index += m_navigatorList.GetSelectedIndex();
    if (index < 0 || size_t(index) >= m_navigatorList.GetCount())
        return {};
    return CInstHandle(m_navigatorList.GetItem(size_t(index))->GetModule());
}

// Bookmarks ------------------------------------------------------------------------------------

bool CSchematicCanvas::SetBookmark(const CInstHandle& module, int number)
{
    // Keeps one entry per module and one module per number. If M holds 2 and N holds 5, setting M
    // to 5 deletes N's entry and renumbers M's. False means nothing changed.
    if (!module.IsModule())
        return false;
    CGOBookmarkItem* own = m_bookmarkList.FindItemForInst(module);
    bool removed = false;
    if (CGOBookmarkItem* holder = m_bookmarkList.FindItemByNumber(number))
    {
        if (holder == own)
            return false;
        m_bookmarkList.Detach(holder);
        delete holder;
        removed = true;
    }
    if (own != nullptr)
    {
        own->m_number = number;
        // A mere change of number keeps the same entries, so the layout is needed only if another
        // entry was removed.
        if (!removed)
            return true;
    }
    else
    {
        auto* entry = new CGOBookmarkItem(this, static_cast<CInstCustom*>(module.Get()));
        entry->m_number = number;
        m_bookmarkList.Append(entry);
    }
    if (m_bookmarkPanel != nullptr)
        m_bookmarkPanel->UpdateLayout();
    else
        m_bookmarkList.Layout();
    return true;
}

bool CSchematicCanvas::JumpToBookmark(int number)
{
    const CGOBookmarkItem* bookmark = m_bookmarkList.FindItemByNumber(number);
    if (bookmark == nullptr)
        return false;
    CInstHandle target(bookmark->GetModule());
    const CInstHandle shown = GetCurrentModule();
    CInstHandle& back = m_bookmarkList.m_return;
    // Jumping to the bookmark already shown goes back instead. From A, the first jump opens B and
    // remembers A; the second opens A and remembers B.
    if (target.IsSame(shown) && !back.IsNull())
        target = back;
    // Overwritten only after target has taken its copy, or the way back would be lost.
    back = shown;
    return OpenModule(target, true);
}

std::string CSchematicCanvas::GetBookmarkName(const CInstHandle& component) const
{
    const CGOBookmarkItem* bookmark = m_bookmarkList.FindItemForInst(component);
    if (bookmark == nullptr)
        return {};
    char name[16];
    // Numbers count from zero, so bookmark 0 reads F1 and bookmark 11 reads F12.
    std::snprintf(name, sizeof name, "F%d", bookmark->m_number + 1);
    return name;
}

void CSchematicCanvas::RemoveBookmarksInside(const CInstHandle& module)
{
    if (module.IsNull())
        return;
    // A copy, because Detach changes the list while the loop runs.
    const std::vector<CGOViewportItem*> items = m_bookmarkList.GetItems();
    for (CGOViewportItem* item : items)
        for (CInst* up = item->GetModule(); up != nullptr; up = up->m_parent)
            if (up == module.Get())
            {
                m_bookmarkList.Detach(item);
                delete item;
                // The entry is gone, so the climb must end here and the next entry be taken up.
                break;
            }
}
