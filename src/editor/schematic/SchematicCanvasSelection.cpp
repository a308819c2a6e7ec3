// CSchematicCanvas: the selection, item bounds, hit tests and Tab navigation.

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/ItemSets.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/TextMeasurer.h"
#include "engine/Preferences.h"
#include "engine/RectOps.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <algorithm>
#include <memory>

namespace
{

// Shared edges count as inside: an outer span from 0 to 10 encloses an inner one that starts at 4
// and is 6 wide, since both end at 10.
bool Encloses(const platform::RectF& outer, const platform::RectF& inner)
{
    return inner.X >= outer.X && inner.Y >= outer.Y &&
           inner.X + inner.Width <= outer.X + outer.Width &&
           inner.Y + inner.Height <= outer.Y + outer.Height;
}

// The union, where an empty running bound takes the rectangle as it is.
void AddToBounds(platform::RectF& bounds, bool& started, const platform::RectF& rect)
{
    // The flag, not the size of the running bound, tells whether a rectangle has been added, so a
    // first rectangle of zero width still counts as the start.
    bounds = started ? UnionRectF(bounds, rect) : rect;
    started = true;
}

} // namespace

// Changing the selection -------------------------------------------------------------------------

bool CSchematicCanvas::IsSelected(const CInst* component) const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [component](const CInstHandle& item) { return item.Get() == component; });
}

// Setting a state the item already has does nothing, so a component enters the list once. New
// items go to the end and removal keeps the order of the rest, which leaves the longest selected
// item at the front, the one FlashSelection marks. The stored handle is built from the component
// pointer alone and takes no other state, such as m_flags, from the caller's handle.
void CSchematicCanvas::SetSelected(const CInstHandle& item, bool on)
{
    if (item.IsNull())
        return;
    const int index = IndexOfHandle(item, m_selection);
    if (on && index < 0)
        m_selection.push_back(CInstHandle(item.Get()));
    else if (!on && index >= 0)
        m_selection.erase(m_selection.begin() + index);
}

void CSchematicCanvas::ToggleSelected(const CInstHandle& item)
{
    SetSelected(item, IndexOfHandle(item, m_selection) < 0);
}

// Adding toggles instead of only putting in: with A and B selected, adding B and C leaves A and C.
// Without add the list is empty by then, so each item goes in, but an item listed twice would be
// toggled out again.
void CSchematicCanvas::SelectItems(const std::vector<CInstHandle>& items, bool add)
{
    if (!add)
        ClearSelection(true);
    for (const CInstHandle& item : items)
        ToggleSelected(item);
}

void CSchematicCanvas::ClearSelection(bool closeProperties)
{
    if (closeProperties && GetPreferences().m_autoCloseProperties)
    {
        // Stays 0 while the unpinned property panels refresh and becomes 1 afterwards, whatever it
        // held before. The selection is still complete during the loop because it is cleared only
        // after it.
        m_decorations = 0;
        // Runs over a copy, so a refresh that changes m_selection cannot invalidate the iteration.
        for (const CInstHandle& item : std::vector<CInstHandle>(m_selection))
            if (item.IsPropertiesView() && !item.IsPropertiesPinned())
                item.RefreshPanelView();
        m_decorations = 1;
    }
    m_selection.clear();
    if (m_window != nullptr)
        m_window->ClearGuiEditorModule();
}

// A point that hits nothing leaves the selection as it is. Without toggle, a hit on one of several
// selected items narrows the selection to that item.
void CSchematicCanvas::SelectAt(int32_t x, int32_t y, bool toggle)
{
    CInstHandle hit;
    if (!HitTestItem({float(x), float(y)}, hit))
        return;
    if (toggle)
    {
        ToggleSelected(hit);
        return;
    }
    ClearSelection(true);
    SetSelected(hit, true);
}

std::vector<CInstHandle> CSchematicCanvas::FindItemsInRect(const platform::RectF& rect,
                                                           bool contained) const
{
    std::vector<CInstHandle> found;
    const CInstHandle module = GetCurrentModule();
    if (module.IsNull())
        return found;
    // The comparisons below add width to X and height to Y, so they need sizes that are not
    // negative. A band drawn from right to left, such as X 50 with width -30, has to become X 20
    // with width 30 first.
    platform::RectF band = rect;
    NormalizeRectF(band);
    const float zoom = GetZoom();
    for (CInst* component : static_cast<CInstCustom*>(module.Get())->m_content->m_components)
    {
        const CInstHandle item(component);
        const platform::RectF box = item.GetRect(zoom);
        // The band must hold the whole box for a contained search, while a touching search is
        // content with an overlap. Matches are gathered in the module's component order, which
        // becomes the order in which SelectItems appends them.
        if (contained ? Encloses(band, box) : OverlapsRectF(band, box))
            found.push_back(item);
    }
    return found;
}

void CSchematicCanvas::SelectEnclosed(const platform::RectF& rect, bool add)
{
    SelectItems(FindItemsInRect(rect, true), add);
}

void CSchematicCanvas::SelectTouched(const platform::RectF& rect, bool add)
{
    SelectItems(FindItemsInRect(rect, false), add);
}

void CSchematicCanvas::FlashSelection()
{
    if (m_window == nullptr || m_selection.empty())
        return;
    // The renders and the wait run with the audio mutex given up; the GUI lock stays held.
    platform::GuiPassPause pause;
    m_window->RebuildBackBuffer();
    // DrawQuickActionStrip reads this flag from the front item and picks the flash colour for the
    // border, so it has to be set before the redraw and stay set through the wait.
    m_selection.front().m_flags = 1;
    m_window->RedrawSelection();
    m_clock.Wait(kFlashMilliseconds);
    // The selection is tested again because it may have changed during the redraw and the wait,
    // and front() on an empty vector is undefined.
    if (!m_selection.empty())
        m_selection.front().m_flags = 0;
    m_window->RedrawAll(true);
}

// Queries on the selection
// -------------------------------------------------------------------------

bool CSchematicCanvas::SelectionHasModule() const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](const CInstHandle& item) { return item.IsModule(); });
}

// True for an empty selection as well, unlike SelectionHasModule, so a caller that needs at least
// one module has to test for that too.
bool CSchematicCanvas::SelectionAllModules() const
{
    return std::all_of(m_selection.begin(), m_selection.end(),
                       [](const CInstHandle& item) { return item.IsModule(); });
}

bool CSchematicCanvas::SelectionHasFixedPanel() const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](const CInstHandle& item)
                       { return item.HasPanelView() && item.IsPanelFixed(); });
}

bool CSchematicCanvas::SelectionHasShownInParent() const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](const CInstHandle& item) { return item.IsShownInParent(); });
}

std::vector<CInst*> CSchematicCanvas::GetSelectedComponents() const
{
    std::vector<CInst*> components;
    for (const CInstHandle& item : m_selection)
        components.push_back(item.Get());
    return components;
}

std::vector<CLinkHandle> CSchematicCanvas::GetSelectionLinks() const
{
    return CollectLinksOfItems(m_selection);
}

platform::RectF CSchematicCanvas::GetSelectionBounds(bool withInternalLinks, bool withLabels,
                                                     bool withSelectionLinks) const
{
    return GetItemsBounds(m_selection, withInternalLinks, withLabels, withSelectionLinks);
}

std::vector<CLinkHandle> CSchematicCanvas::GetModuleLinks() const
{
    std::vector<CLinkHandle> links;
    const CInstHandle module = GetCurrentModule();
    if (module.IsNull())
        return links;
    for (CLink* link : static_cast<CInstCustom*>(module.Get())->m_content->m_links)
        links.push_back(CLinkHandle(link));
    return links;
}

// An empty item list gives a default rectangle, even when links are asked for.
platform::RectF CSchematicCanvas::GetItemsBounds(const std::vector<CInstHandle>& items,
                                                 bool withInternalLinks, bool withLabels,
                                                 bool withSelectionLinks) const
{
    platform::RectF bounds;
    if (items.empty())
        return bounds;
    bool started = false;
    const float zoom = GetZoom();
    const CMeasuringGraphicsScope graphics;
    for (const CInstHandle& item : items)
    {
        AddToBounds(bounds, started, item.GetRect(zoom));
        // Labels can only be measured with a graphics object; when the scope has none, the bounds
        // simply leave them out.
        if (withLabels && graphics.Get() != nullptr && !item.GetLabel().empty())
            AddToBounds(bounds, started, item.GetLabelArea(*graphics.Get(), zoom));
    }
    std::vector<CLinkHandle> links;
    // This flag wins over withInternalLinks, and it takes the links of m_selection, not those of
    // the items passed in. The two differ as soon as a caller asks for the bounds of some other
    // list.
    if (withSelectionLinks)
        links = GetSelectionLinks();
    else if (withInternalLinks)
        links = CollectInternalLinks(items);
    for (const CLinkHandle& link : links)
        AddToBounds(bounds, started, link.GetBounds(zoom));
    return bounds;
}

// Hit tests ---------------------------------------------------------------------------------------

std::vector<CInstHandle> CSchematicCanvas::HitTestOrder() const
{
    // Selected items come first, the latest selected leading, so they win over whatever overlaps
    // them. All components follow from last to first, which lists a selected one twice: components
    // A, B, C with A selected give A, C, B, A. The tests stop at the first hit, so the repeat
    // changes no result.
    std::vector<CInstHandle> order(m_selection.rbegin(), m_selection.rend());
    const CInstHandle module = GetCurrentModule();
    if (module.IsNull())
        return {};
    const std::vector<CInst*>& components =
        static_cast<CInstCustom*>(module.Get())->m_content->m_components;
    for (auto component = components.rbegin(); component != components.rend(); ++component)
        order.push_back(CInstHandle(*component));
    return order;
}

bool CSchematicCanvas::HitTestConnector(platform::PointF point, CInstHandle& component,
                                        int& number) const
{
    // Both results are reset first, so a miss leaves a null handle and -1 instead of the caller's
    // old values.
    component = CInstHandle();
    number = -1;
    const float zoom = GetZoom();
    for (const CInstHandle& item : HitTestOrder())
    {
        if (!item.GetRect(zoom).Contains(point))
            continue;
        const int at = item.GetConnectorIndexAt(point, zoom);
        // A body without a connector at the point does not end the search, so a connector of a
        // component further down the order can still be found.
        if (at >= 0)
        {
            component = item;
            number = at;
            return true;
        }
    }
    return false;
}

bool CSchematicCanvas::HitTestItem(platform::PointF point, CInstHandle& component) const
{
    component = CInstHandle();
    const float zoom = GetZoom();
    const bool editing = IsEditingRunMode();
    // With Ctrl held, an empty label or connector name can be hit too, which makes the place of a
    // text that is not there yet reachable.
    const bool ctrl = platform::IsKeyDown(platform::kVkControl);
    const CMeasuringGraphicsScope graphics;
    for (const CInstHandle& item : HitTestOrder())
    {
        // Outside run-mode editing only a module's body can be hit; other components are then
        // reached through their labels.
        const bool bodyHit = (editing || item.IsModule()) && item.GetRect(zoom).Contains(point);
        const bool labelHit = (!item.GetLabel().empty() || ctrl) && graphics.Get() != nullptr &&
                              item.HitTestLabel(*graphics.Get(), point, zoom);
        // A connector's long label lies outside the body.
        if (bodyHit || labelHit || HitTestConnectorName(item, point, ctrl) >= 0)
        {
            component = item;
            return true;
        }
    }
    return false;
}

// Gives the index of the first connector whose name area holds the point, or -1. Names count only
// while editing and only on selected items, so an unselected component is never hit through a
// connector name.
int CSchematicCanvas::HitTestConnectorName(const CInstHandle& item, platform::PointF point,
                                           bool ctrl) const
{
    if (!IsEditingRunMode() || !IsSelected(item.Get()))
        return -1;
    for (int number = 0; number < item.GetConnectorCount(); ++number)
        if (item.CanEditConnector(number) && GetConnectorLabelRect(item, number).Contains(point) &&
            (ctrl || !item.GetConnectorName(number).empty()))
            return number;
    return -1;
}

// Tab navigation
// ------------------------------------------------------------------------------------

CInstHandle CSchematicCanvas::GetNextEditHandle(const CInstHandle& component) const
{
    const CInstHandle module = GetCurrentModule();
    if (module.IsNull())
        return CInstHandle();
    CInst* next =
        static_cast<CInstCustom*>(module.Get())->m_content->GetNextEdit(component.Get(), true);
    // A search that comes back to its starting component found no other edit, and the caller gets
    // a null handle for that.
    return next == component.Get() ? CInstHandle() : CInstHandle(next);
}

CInstHandle CSchematicCanvas::GetPreviousEditHandle(const CInstHandle& component) const
{
    const CInstHandle module = GetCurrentModule();
    if (module.IsNull())
        return CInstHandle();
    CModuleContent* content = static_cast<CInstCustom*>(module.Get())->m_content;
    CInst* previous = content->GetPreviousEdit(component.Get(), true);
    return previous == component.Get() ? CInstHandle() : CInstHandle(previous);
}

// A call without a component, while one synced module is the whole selection, follows the synced
// items. A call that names a component always takes the edit order.
void CSchematicCanvas::SelectNextEdit(const CInstHandle& component)
{
    if (component.IsNull() && m_selection.size() == 1 && m_selection.front().IsModule() &&
        m_selection.front().IsSynced())
        FollowNextSynced();
    else
        SelectEdit(component, true);
}

void CSchematicCanvas::SelectPreviousEdit(const CInstHandle& component)
{
    if (component.IsNull() && m_selection.size() == 1 && m_selection.front().IsModule() &&
        m_selection.front().IsSynced())
        FollowPreviousSynced();
    else
        SelectEdit(component, false);
}

void CSchematicCanvas::SelectEdit(const CInstHandle& component, bool forward)
{
    const CInstHandle module = GetCurrentModule();
    if (module.IsNull())
        return;
    // Without a given component, the first selected item that qualifies is the starting point;
    // with none, the search enters the order at its first or last edit, depending on the
    // direction.
    CInstHandle start = component;
    if (start.IsNull())
        for (const CInstHandle& item : m_selection)
            if (item.IsAllEdit())
            {
                start = item;
                break;
            }
    CModuleContent* content = static_cast<CInstCustom*>(module.Get())->m_content;
    CInstHandle target;
    if (start.IsNull())
    {
        std::vector<CInst*> order;
        content->GetEditOrder(order, true);
        if (!order.empty())
            target = CInstHandle(forward ? order.front() : order.back());
    }
    else
    {
        target = CInstHandle(forward ? content->GetNextEdit(start.Get(), true)
                                     : content->GetPreviousEdit(start.Get(), true));
    }
    // The search came round to where it began, so the views are refreshed and no property edit is
    // applied.
    if (!start.IsNull() && target.IsSame(start))
    {
        RepaintAll();
        RefreshSidePanels(0, false);
        return;
    }
    if (target.IsNull())
        return;
    // A target that is already selected keeps the whole selection, so stepping within a group does
    // not break it up.
    if (IndexOfHandle(target, m_selection) < 0)
    {
        ClearSelection(true);
        SetSelected(target, true);
    }
    if (component.IsNull())
    {
        RepaintAll();
        RefreshSidePanels(0, false);
        // The render gave the audio mutex up: the target is found again.
        if (!ShowsComponent(target))
            return;
    }
    target.ApplyPropertyEdit();
}
