/*
 * Holds what is being edited on a module's panel, and answers what lies under a point and which
 * area to repaint. SetCurrentModule rebuilds the items and groups that selection, hit tests and
 * bounds then read. Points arrive in canvas pixels; ToPanel takes off the panel's origin, and
 * dividing by zoom gives the grid units of the item rectangles. Handles are collected anew on each
 * rebuild, so items are compared by their GetModuleGui pointer. Later items in the list win over
 * earlier ones in hit tests.
 */
#include "editor/schematic/GuiEditor.h"

#include "editor/schematic/UiFont.h"
#include "engine/Preferences.h"
#include "engine/RectOps.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "platform/draw/Font.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// The coordinate read-out: its font role, width and height in grid squares, gap to the
// selection.
constexpr float kCoordinatesWidth = 20.0f;
constexpr float kCoordinatesHeight = 1.4f;
constexpr float kCoordinatesGap = 0.5f;

// The right and bottom edges are outside, so of two rectangles that share an edge only one holds a
// point on it, and a rectangle without width or height holds none.
bool InsideHalfOpen(const platform::RectF& rect, platform::PointF point)
{
    return point.X >= rect.X && point.X < rect.X + rect.Width && point.Y >= rect.Y &&
           point.Y < rect.Y + rect.Height;
}

// The smallest rectangle holding both edges' extremes.
platform::RectF Enlarged(const platform::RectF& a, const platform::RectF& b)
{
    const float left = std::min(a.X, b.X);
    const float top = std::min(a.Y, b.Y);
    const float right = std::max(a.X + a.Width, b.X + b.Width);
    const float bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    return {left, top, right - left, bottom - top};
}

// Both sides must be without extent: a rectangle with a width but no height still counts as
// filled.
bool IsEmpty(const platform::RectF& rect)
{
    return rect.Width <= 0 && rect.Height <= 0;
}

// v rounded to two decimals, halves away from zero.
double RoundToHundredths(double value)
{
    // The cast cuts towards zero, so the half takes the sign of the value: 0.125 gives 13 and
    // 0.13, -0.125 gives -13 and -0.13.
    return double(int64_t(value * 100 + (value < 0 ? -0.5 : 0.5))) / 100;
}

} // namespace

// State
// --------------------------------------------------------------------------------------------

void CGuiEditor::SetRootModule(const CInstHandle& module)
{
    if (module.IsNull())
    {
        SetCurrentModule(CInstHandle());
        m_root = CInstHandle();
        return;
    }
    // Setting the same root again keeps the nested module that is being edited.
    if (module == m_root && !m_current.IsNull())
        return;
    // Set first, because SetCurrentModule and GetPanelView compare the module with m_root to
    // choose the view and the focus path.
    m_root = module;
    SetCurrentModule(module);
    m_hidden = false;
}

void CGuiEditor::SetCurrentModule(const CInstHandle& module)
{
    // The active group names components of the module being left, which may go with it.
    if (module.IsNull())
    {
        m_current = CInstHandle();
        m_items.clear();
        m_groups.clear();
        m_activeGroup = {};
        m_focusPath.clear();
        return;
    }
    // A component that is not a module leaves the whole state as it was.
    if (!module.IsModule())
        return;
    if (!(module == m_current))
        m_activeGroup = {};
    m_items.clear();
    m_groups.clear();
    if (CInstModuleGui* view = GetPanelView(module))
    {
        view->CollectGuiItems(m_items);
        std::vector<CInstWirelessIn*> ins;
        CInstWirelessOut* out = nullptr;
        // Each wireless input forms a group of its own; all of them carry the same output
        // component.
        if (view->CollectWirelessIns(ins, out))
            for (CInstWirelessIn* in : ins)
                m_groups.push_back({in, out});
    }
    // Setting the current module again is a refresh: the selection keeps its order, takes the
    // newly collected handles and loses items no longer on the panel.
    if (module == m_current)
    {
        std::vector<CGuiItemHandle> kept;
        for (const CGuiItemHandle& selected : m_selection)
            for (const CGuiItemHandle& item : m_items)
                if (item.GetModuleGui() == selected.GetModuleGui())
                {
                    kept.push_back(item);
                    break;
                }
        m_selection = std::move(kept);
    }
    else
    {
        m_selection.clear();
        // The path holds the nested modules from the outermost to the current one, without the
        // root. Going from the root into A and then B gives {A, B}.
        if (!(module == m_root))
            m_focusPath.push_back(module);
    }
    if (module == m_root)
        m_focusPath.clear();
    m_current = module;
}

void CGuiEditor::LeaveModule()
{
    // With fewer than two entries the parent is the root, and setting that clears the path.
    if (m_focusPath.size() < 2)
    {
        SetCurrentModule(m_root);
        return;
    }
    const CInstHandle parent = m_focusPath[m_focusPath.size() - 2];
    // Two entries go because SetCurrentModule appends the parent again: {A, B, C} is cut to {A}
    // and becomes {A, B}.
    m_focusPath.resize(m_focusPath.size() - 2);
    SetCurrentModule(parent);
}

bool CGuiEditor::IsSelected(const CGuiItemHandle& item) const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [&](const CGuiItemHandle& selected)
                       { return selected.GetModuleGui() == item.GetModuleGui(); });
}

// Selection --------------------------------------------------------------------------------------

bool CGuiEditor::SelectItemAt(platform::PointF point, float zoom)
{
    m_hidden = false;
    CGuiItemHandle hit;
    if (!HitTestItem(point, zoom, hit))
    {
        m_selection.clear();
        return false;
    }
    // A press on an item already selected keeps a multiple selection whole. A press beside the
    // items clears it, unlike in ClickItemAt, which leaves it alone.
    if (!IsSelected(hit))
        m_selection = {hit};
    return true;
}

bool CGuiEditor::ClickItemAt(platform::PointF point, float zoom, bool shift, bool ctrl)
{
    CGuiItemHandle hit;
    if (!HitTestItem(point, zoom, hit))
        return false;
    if (shift)
    {
        // Adding toggles: Shift on a selected item takes it out of the selection.
        AddToSelection({hit}, true);
        return true;
    }
    if (!IsSelected(hit))
    {
        m_selection = {hit};
        return true;
    }
    // With the top item selected, Ctrl picks the next one beneath it. Another such click finds the
    // top item unselected and returns to it. Where nothing lies beneath, the search comes back to
    // the same item and the selection stays.
    CGuiItemHandle below;
    if (ctrl && HitTestItem(point, zoom, below, &hit) && below.GetModuleGui() != hit.GetModuleGui())
        m_selection = {below};
    return true;
}

bool CGuiEditor::SelectGroupAt(platform::PointF point, float zoom)
{
    Group group;
    if (!HitTestGroup(point, zoom, group))
    {
        m_activeGroup = {};
        return false;
    }
    m_activeGroup = group;
    m_selection.clear();
    const std::vector<CGuiItemHandle> reached = GetGroupItems(group);
    // Walking m_items instead of the reached items limits the selection to the current panel and
    // puts it in panel order.
    for (const CGuiItemHandle& item : m_items)
        if (std::any_of(reached.begin(), reached.end(),
                        [&](const CGuiItemHandle& other)
                        { return other.GetModuleGui() == item.GetModuleGui(); }))
            m_selection.push_back(item);
    return true;
}

platform::RectF CGuiEditor::BandToGrid(const platform::RectF& band, float zoom) const
{
    const platform::PointF origin = GetPanelOrigin(zoom);
    platform::RectF rect{band.X - origin.X, band.Y - origin.Y, band.Width, band.Height};
    // A band dragged up or to the left has negative sizes: {80, 40, -40, -20} becomes {40, 20, 40,
    // 20} before it is scaled to grid units.
    NormalizeRectF(rect);
    return ScaleRectF(rect, 1 / zoom, true);
}

std::vector<CGuiItemHandle> CGuiEditor::FindItemsInRect(const platform::RectF& rect,
                                                        bool enclosed) const
{
    std::vector<CGuiItemHandle> found;
    const float right = rect.X + rect.Width;
    const float bottom = rect.Y + rect.Height;
    for (const CGuiItemHandle& item : m_items)
    {
        const platform::RectF r = item.GetRect();
        // Enclosed items may share an edge with the rectangle, while touched ones must overlap it:
        // an item from 0 to 4 is not touched by a rectangle that starts at 4.
        const bool hit = enclosed ? r.X >= rect.X && r.X + r.Width <= right && r.Y >= rect.Y &&
                                        r.Y + r.Height <= bottom
                                  : rect.X < r.X + r.Width && r.X < right &&
                                        rect.Y < r.Y + r.Height && r.Y < bottom;
        if (hit)
            found.push_back(item);
    }
    return found;
}

void CGuiEditor::SelectEnclosed(const platform::RectF& band, float zoom, bool add)
{
    AddToSelection(FindItemsInRect(BandToGrid(band, zoom), true), add);
}

void CGuiEditor::SelectTouched(const platform::RectF& band, float zoom, bool add)
{
    AddToSelection(FindItemsInRect(BandToGrid(band, zoom), false), add);
}

void CGuiEditor::AddToSelection(const std::vector<CGuiItemHandle>& items, bool add)
{
    if (!add)
        m_selection.clear();
    for (const CGuiItemHandle& item : items)
    {
        auto found = std::find_if(m_selection.begin(), m_selection.end(),
                                  [&](const CGuiItemHandle& selected)
                                  { return selected.GetModuleGui() == item.GetModuleGui(); });
        // An item already selected is removed, so a list naming one item twice would cancel itself
        // out, even after the clearing above.
        if (found == m_selection.end())
            m_selection.push_back(item);
        else
            m_selection.erase(found);
    }
}

void CGuiEditor::MoveSelection(platform::PointF offset, float zoom) const
{
    MoveGuiItems(m_selection, {offset.X / zoom, offset.Y / zoom});
}

CInstHandle CGuiEditor::GetSelectedModule() const
{
    if (m_selection.size() != 1)
        return {};
    CInstModuleGui* view = m_selection.front().GetModuleGui();
    // A view without a parent or synth gives a null handle, as does any selection other than a
    // single item.
    if (view == nullptr || view->GetParent() == nullptr || view->GetSynth() == nullptr)
        return {};
    return CInstHandle(view);
}

// Geometry ---------------------------------------------------------------------------------------

CInstModuleGui* CGuiEditor::GetPanelView(const CInstHandle& module) const
{
    if (!module.IsModule())
        return nullptr;
    auto* custom = static_cast<CInstCustom*>(module.Get());
    // The root shows its m_currentGui, a nested module the panel it finds itself. The cast relies
    // on the IsModule check above.
    return module == m_root ? custom->m_currentGui : custom->FindPanelGui();
}

platform::PointF CGuiEditor::GetPanelSize() const
{
    CInstModuleGui* view = GetPanelView(m_current);
    if (view == nullptr)
        return {};
    const platform::RectF area = view->GetPanelArea();
    return {area.Width, area.Height};
}

platform::RectF CGuiEditor::GetPanelRect(const CInstHandle& module, float zoom, bool placed) const
{
    CInstModuleGui* view = GetPanelView(module);
    if (view == nullptr)
        return {};
    platform::RectF rect = ScaleRectF(view->GetPanelArea(), zoom, true);
    if (placed)
    {
        const platform::RectF area = view->GetPanelArea();
        const platform::RectF box = module.GetRect(1);
        // The panel starts two grid units right of the module's box, as in GetPanelOrigin: with
        // area.X 1, box.X 10 and zoom 8 this gives 104. The two must change together.
        rect.X = (area.X + box.X + 2) * zoom;
        rect.Y = (area.Y + box.Y) * zoom;
    }
    return rect;
}

platform::PointF CGuiEditor::GetFocusOffset() const
{
    platform::PointF offset{0, 0};
    // The root is not on the path, so GetPanelOrigin adds the root's own panel position
    // separately. Modules without a panel add nothing.
    for (const CInstHandle& module : m_focusPath)
        if (CInstModuleGui* view = GetPanelView(module))
        {
            const platform::RectF area = view->GetPanelArea();
            offset.X += area.X;
            offset.Y += area.Y;
        }
    return offset;
}

platform::PointF CGuiEditor::GetPanelOrigin(float zoom) const
{
    const platform::RectF box = m_root.GetRect(1);
    platform::RectF panel;
    if (CInstModuleGui* view = GetPanelView(m_root))
        panel = view->GetPanelArea();
    const platform::PointF focus = GetFocusOffset();
    return {(box.X + 2 + panel.X + focus.X) * zoom, (box.Y + panel.Y + focus.Y) * zoom};
}

platform::PointF CGuiEditor::ToPanel(platform::PointF point, float zoom) const
{
    const platform::PointF origin = GetPanelOrigin(zoom);
    return {point.X - origin.X, point.Y - origin.Y};
}

platform::RectF CGuiEditor::GetSelectionBounds(float zoom) const
{
    if (m_selection.empty())
        return {};
    platform::RectF bounds = m_selection.front().GetRect();
    for (size_t i = 1; i < m_selection.size(); ++i)
        bounds = Enlarged(bounds, m_selection[i].GetRect());
    // Pixels relative to the panel; GetSelectionCanvasBounds adds the panel's origin for canvas
    // coordinates.
    return ScaleRectF(bounds, zoom, true);
}

platform::RectF CGuiEditor::GetSelectionCanvasBounds(float zoom) const
{
    platform::RectF bounds = GetSelectionBounds(zoom);
    const platform::PointF origin = GetPanelOrigin(zoom);
    bounds.X += origin.X;
    bounds.Y += origin.Y;
    return bounds;
}

std::vector<CGuiItemHandle> CGuiEditor::GetGroupItems(const Group& group) const
{
    std::vector<CGuiItemHandle> items;
    if (group.component == nullptr)
        return items;
    if (CConnectorOut* output = group.component->GetOutput(0))
        output->L2R_GetGuiItems(group.component->NewPassId(), items);
    return items;
}

platform::RectF CGuiEditor::GetGroupBounds(const Group& group) const
{
    const std::vector<CGuiItemHandle> items = GetGroupItems(group);
    // A group of fewer than two items has no frame; HitTestGroup and GetRedrawBounds skip such
    // groups by the same limit.
    if (items.size() < 2)
        return {};
    platform::RectF bounds = items.front().GetRect();
    for (size_t i = 1; i < items.size(); ++i)
        bounds = Enlarged(bounds, items[i].GetRect());
    return bounds;
}

platform::RectF CGuiEditor::GetRedrawBounds(platform::PointF canvasOrigin, float zoom) const
{
    platform::RectF rect = GetSelectionBounds(zoom);
    const platform::RectF coordinates = GetCoordinatesRect(zoom);
    if (!IsEmpty(coordinates))
        rect = Enlarged(rect, coordinates);
    for (const Group& group : m_groups)
    {
        const std::vector<CGuiItemHandle> items = GetGroupItems(group);
        // Only groups with a selected member can change their frame along with the selection.
        if (items.size() < 2 ||
            std::none_of(items.begin(), items.end(),
                         [&](const CGuiItemHandle& item) { return IsSelected(item); }))
            continue;
        rect = Enlarged(rect, ScaleRectF(GetGroupBounds(group), zoom, true));
    }
    const platform::PointF size = GetPanelSize();
    const float width = size.X * zoom;
    const float height = size.Y * zoom;
    float left = rect.X;
    float top = rect.Y;
    float right = rect.X + rect.Width;
    float bottom = rect.Y + rect.Height;
    // Items outside the panel have marks on its edges, which repaint with them.
    if (left >= width - zoom || top >= height - zoom || right <= zoom || bottom <= zoom)
    {
        // The area is stretched to the panel's edges: with a panel 200 wide, a selection from 250
        // to 280 repaints from 200 to 280. The test above starts one grid unit inside the edge.
        left = std::min(left, width);
        top = std::min(top, height);
        right = std::max(right, 0.0f);
        bottom = std::max(bottom, 0.0f);
    }
    if (right - left <= kEmptyRectExtent || bottom - top <= kEmptyRectExtent)
        return {};
    const platform::PointF origin = GetPanelOrigin(zoom);
    // At least 2 pixels, so the margin does not vanish at a small zoom.
    const float margin = std::max(zoom, 2.0f);
    return {left + origin.X - canvasOrigin.X - margin, top + origin.Y - canvasOrigin.Y - margin,
            right - left + 2 * margin, bottom - top + 2 * margin};
}

// Hit tests --------------------------------------------------------------------------------------

bool CGuiEditor::HitTestItem(platform::PointF point, float zoom, CGuiItemHandle& result,
                             const CGuiItemHandle* after) const
{
    const platform::PointF panel = ToPanel(point, zoom);
    const platform::PointF grid{panel.X / zoom, panel.Y / zoom};
    // Looks downwards from just below the given index, so the topmost item is found first. The
    // comparison comes before the decrement, which ends the loop at 0 without wrapping the
    // unsigned index.
    auto search = [&](size_t from) -> bool
    {
        for (size_t i = from; i-- > 0;)
            if (InsideHalfOpen(m_items[i].GetRect(), grid))
            {
                result = m_items[i];
                return true;
            }
        return false;
    };
    // The items beneath the given one come first; if none is hit, the search starts again at the
    // top and may return the given item itself, so callers have to compare.
    if (after != nullptr)
    {
        for (size_t i = m_items.size(); i-- > 0;)
            if (m_items[i].GetModuleGui() == after->GetModuleGui())
            {
                if (search(i))
                    return true;
                break;
            }
    }
    return search(m_items.size());
}

bool CGuiEditor::HitTestItemAt(platform::PointF point, float zoom) const
{
    CGuiItemHandle hit;
    return HitTestItem(point, zoom, hit);
}

bool CGuiEditor::HitTestGroup(platform::PointF point, float zoom, Group& result) const
{
    const platform::PointF panel = ToPanel(point, zoom);
    const platform::PointF grid{panel.X / zoom, panel.Y / zoom};
    // The last group in the list wins. Only the member items count as hits, not the space between
    // them inside the frame.
    for (size_t i = m_groups.size(); i-- > 0;)
    {
        const std::vector<CGuiItemHandle> items = GetGroupItems(m_groups[i]);
        if (items.size() < 2)
            continue;
        if (std::any_of(items.begin(), items.end(),
                        [&](const CGuiItemHandle& item)
                        { return InsideHalfOpen(item.GetRect(), grid); }))
        {
            result = m_groups[i];
            return true;
        }
    }
    return false;
}

bool CGuiEditor::HitTestPanel(platform::PointF point, float zoom) const
{
    const platform::PointF size = GetPanelSize();
    return InsideHalfOpen({0, 0, size.X * zoom, size.Y * zoom}, ToPanel(point, zoom)) ||
           HitTestPanelEdge(point, zoom) != 0;
}

int CGuiEditor::HitTestPanelEdge(platform::PointF point, float zoom) const
{
    // Only the root's panel offers edges; while a nested module is open the result is 0.
    if (m_current.IsNull() || !(m_current == m_root))
        return 0;
    const platform::PointF p = ToPanel(point, zoom);
    const platform::PointF size = GetPanelSize();
    const float width = size.X * zoom;
    const float height = size.Y * zoom;
    // The band around the panel follows the zoom but stays at least 3 pixels wide, so it can still
    // be hit when zoomed out.
    const float t = std::max(GetSchematicFloat(kStyleFloatGuiEditorEdge) * zoom, 3.0f);
    if (!InsideHalfOpen({-t, -t, width + 2 * t, height + 2 * t}, p))
        return 0;
    // Top and bottom are tested first and so own the corners: (-3, -2) in a band of 5 is the top
    // edge, not the left.
    if (p.Y <= 0)
        return kEdgeTop;
    if (p.Y >= height)
        return kEdgeBottom;
    if (p.X <= 0)
        return kEdgeLeft;
    if (p.X >= width)
        return kEdgeRight;
    return 0;
}

int CGuiEditor::HitTestResizeCorner(platform::PointF point, float zoom) const
{
    if (m_selection.size() != 1)
        return 0;
    const platform::RectF r = GetSelectionCanvasBounds(zoom);
    // A corner reaches a quarter grid unit each way, 4 pixels at zoom 16. On a tiny item the zones
    // overlap and the bottom right, tested first, wins.
    const float d = zoom * 0.25f;
    auto near = [&](float x, float y)
    { return std::fabs(point.X - x) < d && std::fabs(point.Y - y) < d; };
    if (near(r.X + r.Width, r.Y + r.Height))
        return kCornerBottomRight;
    if (near(r.X + r.Width, r.Y))
        return kCornerTopRight;
    if (near(r.X, r.Y + r.Height))
        return kCornerBottomLeft;
    if (near(r.X, r.Y))
        return kCornerTopLeft;
    return 0;
}

bool CGuiEditor::GetAlignmentButton(const platform::RectF& item, float zoom, int side,
                                    platform::RectF& button)
{
    // Buttons are one grid square, centred on their edge, and need an edge longer than two
    // squares. At zoom 10 the item {100, 40, 50, 30} has its left button at {95, 50, 10, 10}. The
    // rectangle is filled in even when the result is false.
    const bool tall = item.Height > 2 * zoom;
    const bool wide = item.Width > 2 * zoom;
    const float midX = item.X + (item.Width - zoom) / 2;
    const float midY = item.Y + (item.Height - zoom) / 2;
    switch (side)
    {
    case kEdgeLeft:
        button = {item.X - zoom / 2, midY, zoom, zoom};
        return tall;
    case kEdgeTop:
        button = {midX, item.Y - zoom / 2, zoom, zoom};
        return wide;
    case kEdgeRight:
        button = {item.X + item.Width - zoom / 2, midY, zoom, zoom};
        return tall;
    case kEdgeBottom:
        button = {midX, item.Y + item.Height - zoom / 2, zoom, zoom};
        return wide;
    default:
        return false;
    }
}

int CGuiEditor::HitTestAlignmentButton(platform::PointF point, float zoom) const
{
    // The point must also lie in the root module's box, so a button reaching beyond it cannot be
    // hit there.
    if (m_selection.size() != 1 ||
        !InsideHalfOpen(ScaleRectF(m_root.GetRect(1), zoom, true), point))
        return 0;
    const platform::PointF p = ToPanel(point, zoom);
    const platform::RectF item = GetSelectionBounds(zoom);
    for (int side : {kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom})
    {
        platform::RectF button;
        if (GetAlignmentButton(item, zoom, side, button) && InsideHalfOpen(button, p))
            return side;
    }
    return 0;
}

bool CGuiEditor::HitTestCoordinates(platform::PointF point, float zoom,
                                    platform::Graphics& graphics) const
{
    const platform::RectF rect = GetCoordinatesRect(zoom);
    if (IsEmpty(rect))
        return false;
    const std::unique_ptr<platform::Font> font =
        CreateUiFont(kReadOutFontRole, kReadOutFontScale * zoom);
    // The read-out's rectangle has a fixed width, so the measured text decides how far to the
    // right a hit counts.
    const float width = MeasureTextRect(graphics, GetCoordinatesText(zoom), font.get(), 1000).Width;
    return InsideHalfOpen({rect.X, rect.Y, width, rect.Height}, ToPanel(point, zoom));
}

// Coordinate read-out ----------------------------------------------------------------------------

platform::RectF CGuiEditor::GetCoordinatesRect(float zoom) const
{
    if (m_selection.empty())
        return {};
    const platform::RectF bounds = GetSelectionBounds(zoom);
    const float height = kCoordinatesHeight * zoom;
    // The read-out goes above the selection if its height fits there, else below. At zoom 10 it is
    // 14 high: a selection at 30 puts it at 11, one at 10 with height 20 puts it at 35.
    const float top = bounds.Y >= height ? bounds.Y - height - kCoordinatesGap * zoom
                                         : bounds.Y + bounds.Height + kCoordinatesGap * zoom;
    return {bounds.X, top, kCoordinatesWidth * zoom, height};
}

std::string CGuiEditor::GetCoordinatesText(float zoom) const
{
    if (m_selection.empty())
        return {};
    std::string text;
    for (size_t i = 0; i < m_selection.size(); ++i)
    {
        const std::string name = m_selection[i].GetModuleLabel();
        if (!name.empty())
            text += name + (i + 1 < m_selection.size() ? ", " : " ");
    }
    const platform::RectF bounds = GetSelectionBounds(zoom);
    const bool pixels = GetPreferences().m_showMeasurementsInPixels;
    // Dividing by zoom makes the numbers independent of it, with 8 pixels to a grid square: 25 at
    // zoom 10 reads 2.5 squares or 20 pixels.
    const double scale = pixels ? 8.0 / zoom : 1.0 / zoom;
    char position[64];
    // The format drops trailing zeros, so 2.50 is shown as 2.5.
    std::snprintf(position, sizeof position, pixels ? "(%.6g,%.6g) pxl" : "(%.6g,%.6g) sqr",
                  RoundToHundredths(bounds.X * scale), RoundToHundredths(bounds.Y * scale));
    return text + position;
}
