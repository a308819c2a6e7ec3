// CSchematicCanvas: the view state, the coordinate conversions and the view changes.

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/ViewportPanelWnd.h"
#include "editor/schematic/ZoomBarWnd.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/StoredGeometry.h"
#include "platform/ProcessState.h"
#include "platform/sys/Timer.h"

#include <algorithm>
#include <cmath>

namespace
{

// The right and bottom edges of the scroll range stop this many units short of the extent.
constexpr int32_t kScrollMarginUnits = 5;
// Must not be zero: GetVisibleRect and SetPlacementPoint divide by the zoom even when no module is
// shown.
constexpr float kDefaultViewZoom = 8.0f;

} // namespace

CSchematicCanvas::CSchematicCanvas(CSchematicWnd* window)
    : CSchematicCanvas(window, platform::GetSystemClock())
{
}

// The clock is held by reference, so it must outlive the canvas.
CSchematicCanvas::CSchematicCanvas(CSchematicWnd* window, platform::IClock& clock)
    : m_window(window), m_clock(clock)
{
}

// View state ----------------------------------------------------------------------------------

CInstHandle CSchematicCanvas::GetCurrentModule() const
{
    return CInstHandle(m_engine != nullptr ? m_engine->m_currentModule : nullptr);
}

bool CSchematicCanvas::ShowsComponent(const CInstHandle& component) const
{
    const CInstCustom* module = m_engine != nullptr ? m_engine->m_currentModule : nullptr;
    return module != nullptr && !component.IsNull() && module->m_content->Contains(component.Get());
}

bool CSchematicCanvas::ShowsLink(const CLinkHandle& link) const
{
    const CInstCustom* module = m_engine != nullptr ? m_engine->m_currentModule : nullptr;
    if (module == nullptr || link.IsNull())
        return false;
    const std::vector<CLink*>& links = module->m_content->m_links;
    // Looks only for the address in the module's list and never reads through the link pointer.
    return std::find(links.begin(), links.end(), link.Get()) != links.end();
}

float CSchematicCanvas::GetZoom() const
{
    const CInstHandle module = GetCurrentModule();
    return module.IsNull() ? kDefaultViewZoom : module.GetZoom();
}

platform::PointF CSchematicCanvas::GetOrigin() const
{
    return GetCurrentModule().GetViewOrigin();
}

platform::RectF CSchematicCanvas::GetVisibleRect() const
{
    if (m_window == nullptr)
        return {};
    const platform::WindowRect client = m_window->GetClientRect();
    const platform::PointF origin = GetOrigin();
    const float zoom = GetZoom();
    // Position and size are both divided by the zoom. At origin 160 and zoom 8, a client area 800
    // pixels wide starting at 0 gives X = 20 and a width of 100 units.
    return {(float(client.left) + origin.X) / zoom, (float(client.top) + origin.Y) / zoom,
            float(client.Width()) / zoom, float(client.Height()) / zoom};
}

platform::PointF CSchematicCanvas::ClientToContent(platform::PointF point) const
{
    const platform::PointF origin = GetOrigin();
    return {point.X + origin.X, point.Y + origin.Y};
}

platform::PointF CSchematicCanvas::ClientPointToContent(platform::WindowPoint point) const
{
    return ClientToContent({float(point.x), float(point.y)});
}

platform::PointF CSchematicCanvas::ContentToClient(platform::PointF point) const
{
    const platform::PointF origin = GetOrigin();
    return {point.X - origin.X, point.Y - origin.Y};
}

platform::RectF CSchematicCanvas::ContentRectToClient(const platform::RectF& rect) const
{
    // Only the corner is shifted. Both spaces are measured in pixels, so width and height carry
    // over unchanged.
    const platform::PointF corner = ContentToClient({rect.X, rect.Y});
    return {corner.X, corner.Y, rect.Width, rect.Height};
}

platform::RectF CSchematicCanvas::ClientRectToContent(const platform::RectF& rect) const
{
    const platform::PointF corner = ClientToContent({rect.X, rect.Y});
    return {corner.X, corner.Y, rect.Width, rect.Height};
}

platform::RectF CSchematicCanvas::WindowRectToContent(const platform::WindowRect& rect) const
{
    const platform::PointF corner = ClientToContent({float(rect.left), float(rect.top)});
    return {corner.X, corner.Y, float(rect.Width()), float(rect.Height())};
}

// View changes -----------------------------------------------------------------------------------

bool CSchematicCanvas::SetOrigin(float x, float y, bool clamp)
{
    const CInstHandle module = GetCurrentModule();
    if (module.IsNull())
        return false;
    if (clamp)
    {
        // At zoom 8 the limit is 8 * (1024 - 5) = 8152 pixels. Without clamp, negative origins and
        // origins past the limit are stored as they come.
        const float limit = module.GetZoom() * float(kSchematicExtent - kScrollMarginUnits);
        x = std::clamp(x, 0.0f, limit);
        y = std::clamp(y, 0.0f, limit);
    }
    // Rounding comes before the comparison, so a move that rounds back to the stored origin counts
    // as no change: from 100 to 100.4 returns false.
    const platform::PointF origin{std::round(x), std::round(y)};
    if (origin == module.GetViewOrigin())
        return false;
    module.SetViewOrigin(origin);
    return true;
}

void CSchematicCanvas::ScrollTo(platform::PointF base, platform::PointF offset)
{
    // The offset is scaled to pixels before it is added: base 80 and offset 5 at zoom 8 ask for
    // origin 120, which SetOrigin then clamps.
    const float zoom = GetZoom();
    SetOrigin(base.X + offset.X * zoom, base.Y + offset.Y * zoom, true);
}

void CSchematicCanvas::SetView(platform::PointF origin, float zoom)
{
    // The lower bound keeps the zoom usable as a divisor: 7.6 becomes 8, while 0.3 would round to
    // 0 and becomes 1.
    GetCurrentModule().SetZoom(std::max(std::round(zoom), 1.0f));
    SetOrigin(origin.X, origin.Y, false);
    // The strip is given the zoom read back from the module, not the argument, so it shows the
    // value in use after rounding.
    if (m_zoomBar != nullptr)
        m_zoomBar->SetZoom(GetZoom());
    RefreshSidePanels(1, false);
}

void CSchematicCanvas::ResetZoom()
{
    // The limit is applied after rounding, so the value stored is the one LimitStoredZoom returns.
    const float zoom = LimitStoredZoom(std::round(GetPreferences().m_defaultZoom));
    GetCurrentModule().SetZoom(zoom);
    SetOrigin(0, 0, false);
    if (m_zoomBar != nullptr)
        m_zoomBar->SetZoom(GetZoom());
    RefreshSidePanels(1, false);
}

void CSchematicCanvas::SetPlacementPoint(platform::PointF clientPoint)
{
    const platform::PointF content = ClientToContent(clientPoint);
    const float zoom = GetZoom();
    // Kept in schematic units, so later scrolling or zooming does not move the point within the
    // schematic. Client 40 at origin 80 and zoom 8 gives 15.
    m_placementPoint = {content.X / zoom, content.Y / zoom};
}

bool CSchematicCanvas::OpenModule(const CInstHandle& module, bool selectTarget)
{
    if (!module.IsModule())
        return false;
    // Has to come before the steps below: SetOrigin, GetZoom and the navigator refresh work on the
    // engine's current module.
    module.ShowInside();
    // Emptied without closing property panels: the module left keeps its view.
    m_selection.clear();
    if (m_window != nullptr)
        m_window->ClearGuiEditorModule();
    // Each module keeps its own origin, so this writes the module's stored one back, only rounded
    // to whole pixels and not clamped.
    const platform::PointF origin = module.GetViewOrigin();
    SetOrigin(origin.X, origin.Y, false);
    if (m_zoomBar != nullptr)
        m_zoomBar->SetZoom(GetZoom());
    // Must run before GetNavigatorModule below, which counts from the navigator's selected entry.
    RefreshNavigator(true, true);
    if (m_bookmarkPanel != nullptr)
        ShowSelectedEntry(true, true, true);
    // A follow target takes precedence over the module just left. The index check matters because
    // with nothing selected (-1) the relative step of 1 would land on entry 0, the outermost
    // module.
    if (selectTarget && !SelectFollowTarget() && m_navigatorList.GetSelectedIndex() >= 0)
    {
        // After going up, the module just left is selected.
        const CInstHandle left = GetNavigatorModule(1, true);
        if (!left.IsNull() && !IsSelected(left.Get()))
            SetSelected(left, true);
    }
    return true;
}

bool CSchematicCanvas::OpenModuleOf(const CInstHandle& component, bool selectIt)
{
    // OpenModule empties the selection even if the module is already shown. Passing false keeps it
    // from selecting a follow target or the module just left, which would otherwise end up
    // selected beside the component. A component whose parent is not a module fails here with the
    // view unchanged.
    if (!OpenModule(component.GetParent(), false))
        return false;
    if (selectIt && !IsSelected(component.Get()))
        SetSelected(component, true);
    return true;
}

void CSchematicCanvas::RepaintAll() const
{
    if (m_window != nullptr)
        m_window->RedrawAll(true);
}
