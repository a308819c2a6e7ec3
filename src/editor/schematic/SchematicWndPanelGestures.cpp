// CSchematicWnd: the gestures on a module's front panel in edit mode: the band over panel items
// (mode 7), the panel resize by an edge (8), the read-out unit toggle (9), the alignment toggle
// (10), the item resize by a corner (11), the items move (12); and the arrow-key nudge. Each
// changes the panel live and records one action at its end.

#include "editor/schematic/SchematicWnd.h"
#include "platform/ui/PopupMenu.h"

#include "editor/support/TextMeasurer.h"
#include "editor/support/undo/SchematicGuiActions.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "engine/Preferences.h"
#include "engine/RectOps.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{

// The value rounded to the nearest multiple of the step, halves away from zero.
float RoundToStep(float value, float step)
{
    // With a step of 8, 11 gives 1.375 steps and returns 8, 12 gives 1.5 and returns 16, and -12
    // returns -16.
    return std::round(value / step) * step;
}

// The key is asked for on each call instead of being remembered from the press, so a drag can
// change its step while Ctrl goes down or up.
bool HeldCtrl()
{
    return platform::IsKeyDown(platform::kVkControl);
}

bool HeldShift()
{
    return platform::IsKeyDown(platform::kVkShift);
}

} // namespace

// A null root also matters to GetPanelEditorCursor, which then tests edges with a short-lived
// editor instead of this one.
void CSchematicWnd::ClearGuiEditorModule()
{
    m_guiEditor.SetRootModule(CInstHandle());
    m_guiEditor.SetSelection({});
}

// The current module is read back after the new root is set, so what is applied again is the
// module the editor holds under that root.
void CSchematicWnd::ResyncGuiEditor(const CInstHandle& module)
{
    m_guiEditor.SetRootModule(module);
    m_guiEditor.SetCurrentModule(m_guiEditor.GetCurrentModule());
}

// This does more than answer: it points the editor at the module, which OnPanelEditorPress relies
// on because it is given no module itself. The alignment buttons are asked apart from the panel,
// so a hit on one takes the press even where the panel's own test would fail.
bool CSchematicWnd::PanelEditorTakesPress(const CInstHandle& module, platform::PointF view)
{
    ResyncGuiEditor(module);
    const float zoom = m_canvas.GetZoom();
    if (m_guiEditor.HitTestAlignmentButton(view, zoom) != 0)
        return true;
    return CGuiEditor(module).HitTestPanel(view, zoom);
}

// The first hit wins, in the order alignment button, panel edge, read-out (with Ctrl), resize
// corner, item, and last the band over empty panel. GetPanelEditorCursor tests in the same order,
// so a change here needs the same change there or the cursor will promise a different gesture. Hit
// tests take content coordinates, while the gestures are started with the client point.
void CSchematicWnd::OnPanelEditorPress(platform::PointF press)
{
    const float zoom = m_canvas.GetZoom();
    const platform::PointF view = m_canvas.ClientToContent(press);
    if (const int side = m_guiEditor.HitTestAlignmentButton(view, zoom))
    {
        ToggleItemAlignment(side);
        return;
    }
    if (const int edge = m_guiEditor.HitTestPanelEdge(view, zoom))
    {
        BeginFrontPanelResize(edge, press);
        return;
    }
    if (HeldCtrl())
    {
        // The read-out can be hit only with a graphics to measure its text. Without one the press
        // goes on to the corner and item tests.
        const CMeasuringGraphicsScope graphics;
        if (graphics.Get() != nullptr &&
            m_guiEditor.HitTestCoordinates(view, zoom, *graphics.Get()))
        {
            ToggleMeasurementUnits();
            return;
        }
    }
    if (const int corner = m_guiEditor.HitTestResizeCorner(view, zoom))
    {
        BeginPanelItemResize(corner, press);
        return;
    }
    // The click updates the editor's selection first, so the move that follows takes its bounds
    // from the items selected now.
    if (m_guiEditor.ClickItemAt(view, zoom, HeldShift(), HeldCtrl()))
        BeginPanelItemsMove(press);
    else
        BeginPanelSelectionBand(press);
}

// Returns true when the double click is used up here. Edges and corners are not tested, since they
// only start drags.
bool CSchematicWnd::OnPanelEditorDoubleClick(const CInstHandle& module, platform::PointF view)
{
    ResyncGuiEditor(module);
    const float zoom = m_canvas.GetZoom();
    if (const int side = m_guiEditor.HitTestAlignmentButton(view, zoom))
    {
        ToggleItemAlignment(side);
        return true;
    }
    if (!module.HitTestPanel(view, zoom))
        return false;
    if (HeldCtrl())
    {
        const CMeasuringGraphicsScope graphics;
        if (graphics.Get() != nullptr &&
            m_guiEditor.HitTestCoordinates(view, zoom, *graphics.Get()))
        {
            ToggleMeasurementUnits();
            return true;
        }
    }
    // An item that gives a module (a panel view) opens it; a miss, or an item of a selection
    // that names no module, leaves an entered sub-panel.
    const CInstHandle selected =
        m_guiEditor.SelectItemAt(view, zoom) ? m_guiEditor.GetSelectedModule() : CInstHandle();
    if (!selected.IsNull())
    {
        // Both branches below work with the parent of the instance the item gives, not with that
        // instance.
        const CInstHandle itemModule(selected.Get()->GetParent());
        if (HeldShift())
        {
            // The schematic shows the module that holds the item's module, selected there.
            if (m_canvas.OpenModuleOf(itemModule, true))
                RedrawAll(true);
            return true;
        }
        // The sub-panel is entered in place: the root stays the same and only the current module
        // changes, so redrawing the outer module is enough.
        m_guiEditor.SetCurrentModule(itemModule);
        RedrawItem(module.Get());
    }
    else if (!m_guiEditor.GetFocusPath().empty())
    {
        m_guiEditor.LeaveModule();
        RedrawItem(module.Get());
    }
    return true;
}

// The caller must take the old bounds before it changes anything. The union of old and new bounds
// then wipes the place the items left and draws the place they took.
void CSchematicWnd::RedrawPanelArea(const platform::RectF& before)
{
    const platform::RectF after =
        m_guiEditor.GetRedrawBounds(m_canvas.GetOrigin(), m_canvas.GetZoom());
    if (after == before)
        return;
    RedrawItemClipped(m_guiEditor.GetRootModule().Get(),
                      RectFToRect(RoundRectOut(UnionRectF(before, after))));
}

// Mode 12: moving panel items --------------------------------------------------------------------

void CSchematicWnd::BeginPanelItemsMove(platform::PointF point)
{
    m_mouseMode = kModePanelItemsMove;
    // The bounds are in canvas pixels at the current zoom, and so are the start, current and grab
    // points derived from them.
    const platform::RectF bounds = m_guiEditor.GetSelectionCanvasBounds(m_canvas.GetZoom());
    m_panelMoveStart = {bounds.X, bounds.Y};
    m_panelMoveCurrent = m_panelMoveStart;
    const platform::PointF canvas = m_canvas.ClientToContent(point);
    // The grab is the pointer's offset from the selection's top left corner. With the corner at
    // 100 and the pointer at 107 it is 7, so a later pointer position less 7 is where the corner
    // should be.
    m_panelGrab = {canvas.X - bounds.X, canvas.Y - bounds.Y};
    RedrawAll(false);
}

void CSchematicWnd::DragPanelItems(platform::PointF point)
{
    const float zoom = m_canvas.GetZoom();
    const bool ctrl = HeldCtrl();
    // One grid unit is zoom pixels. Ctrl moves by eighths of a unit and overrides Shift, which
    // otherwise lines the corner up with whole units.
    const float step = ctrl ? zoom / 8 : zoom;
    const bool wholeGrid = HeldShift() && !ctrl;
    const platform::PointF canvas = m_canvas.ClientToContent(point);
    // The distance still to go is rounded, not the position, so items that start between grid
    // lines keep their offset. At zoom 16 with the grab at 7, the corner at 100 and the pointer at
    // 130, 23 pixels remain and the move is 16. The other 7 are not lost, because the next call
    // measures from 116 again.
    platform::PointF d{RoundToStep(canvas.X - m_panelGrab.X - m_panelMoveCurrent.X, step),
                       RoundToStep(canvas.Y - m_panelGrab.Y - m_panelMoveCurrent.Y, step)};
    // With Shift the target itself is rounded. In the same example 116 becomes 112, so the move
    // shrinks to 12 and the corner lands on a multiple of 16.
    if (wholeGrid)
        d = {RoundToStep(m_panelMoveCurrent.X + d.X, zoom) - m_panelMoveCurrent.X,
             RoundToStep(m_panelMoveCurrent.Y + d.Y, zoom) - m_panelMoveCurrent.Y};
    // Until the pointer is at least half a step away there is nothing to move or redraw.
    if (d.X == 0 && d.Y == 0)
        return;
    m_panelMoveCurrent = {m_panelMoveCurrent.X + d.X, m_panelMoveCurrent.Y + d.Y};
    // Taken before the move, as RedrawPanelArea needs the area the items are about to leave.
    const platform::RectF before =
        RoundRectOut(m_guiEditor.GetRedrawBounds(m_canvas.GetOrigin(), zoom));
    m_guiEditor.MoveSelection(d, zoom);
    RedrawPanelArea(before);
}

void CSchematicWnd::EndPanelItemsMove()
{
    const platform::PointF d{m_panelMoveCurrent.X - m_panelMoveStart.X,
                             m_panelMoveCurrent.Y - m_panelMoveStart.Y};
    m_mouseMode = kModeIdle;
    // Only the net move counts: items dragged away and back to their start record no action.
    if (d.X == 0 && d.Y == 0)
        return;
    // The live move is taken back so that the action makes it again as one step.
    m_guiEditor.MoveSelection({-d.X, -d.Y}, m_canvas.GetZoom());
    m_panelMoveCurrent = m_panelMoveStart;
    RunAction(
        std::make_unique<CSchematicGuiActionMoveItems>(&m_canvas, m_guiEditor.GetSelection(), d));
}

// Mode 11: resizing one panel item ---------------------------------------------------------------

void CSchematicWnd::BeginPanelItemResize(int corner, platform::PointF point)
{
    (void)point;
    // Only a single item can be resized. Otherwise the mode is left alone and no gesture begins.
    if (m_guiEditor.GetSelection().size() != 1)
        return;
    m_mouseMode = kModePanelItemResize;
    m_panelResizeItem = m_guiEditor.GetSelection().front();
    m_panelResizeCorner = corner;
    // The starting rectangle is kept twice, in grid units here and in client pixels below.
    // GetPanelItemResizeRect measures the pointer against the pixel one and applies the result to
    // the grid one.
    m_panelResizeStart = m_panelResizeItem.GetRect();
    m_panelResizeClient =
        m_canvas.ContentRectToClient(m_guiEditor.GetSelectionCanvasBounds(m_canvas.GetZoom()));
}

// Works from the rectangles saved at the press, never from the item's present size, so repeated
// drag steps do not add up and the release can compute the final rectangle after the item has been
// changed live.
platform::RectF CSchematicWnd::GetPanelItemResizeRect(platform::PointF point) const
{
    const float zoom = m_canvas.GetZoom();
    const platform::PointF q = SnapClientPoint(point, true);
    const platform::RectF& grid = m_panelResizeStart;
    const platform::RectF& client = m_panelResizeClient;
    float left = grid.X;
    float top = grid.Y;
    float right = grid.X + grid.Width;
    float bottom = grid.Y + grid.Height;
    const int corner = m_panelResizeCorner;
    // Each corner moves one vertical and one horizontal edge, and the opposite edges stay put with
    // at least one unit between. At zoom 16, with grid edges 2 and 5 and the client right edge at
    // 148, a snapped pointer at 180 gives 32 / 16 + 5 = 7. At 100 it gives 2, which is held at 3.
    if (corner & (CGuiEditor::kCornerBottomRight | CGuiEditor::kCornerTopRight))
        right = std::max(left + 1, (q.X - (client.X + client.Width)) / zoom + right);
    // The left edge mirrors this: it stops one unit short of the fixed right edge.
    if (corner & (CGuiEditor::kCornerBottomLeft | CGuiEditor::kCornerTopLeft))
        left = std::min(right - 1, (q.X - client.X) / zoom + left);
    if (corner & (CGuiEditor::kCornerBottomRight | CGuiEditor::kCornerBottomLeft))
        bottom = std::max(top + 1, (q.Y - (client.Y + client.Height)) / zoom + bottom);
    if (corner & (CGuiEditor::kCornerTopRight | CGuiEditor::kCornerTopLeft))
        top = std::min(bottom - 1, (q.Y - client.Y) / zoom + top);
    return {left, top, right - left, bottom - top};
}

void CSchematicWnd::DragPanelItemResize(platform::PointF point)
{
    const platform::RectF before =
        RoundRectOut(m_guiEditor.GetRedrawBounds(m_canvas.GetOrigin(), m_canvas.GetZoom()));
    // When SetRect reports false, the redraw is skipped.
    if (!m_panelResizeItem.SetRect(GetPanelItemResizeRect(point)))
        return;
    RedrawPanelArea(before);
}

void CSchematicWnd::EndPanelItemResize(platform::PointF point)
{
    m_mouseMode = kModeIdle;
    const platform::RectF rect = GetPanelItemResizeRect(point);
    // The item goes back to its starting size first, so the action applies the whole resize as one
    // step.
    m_panelResizeItem.SetRect(m_panelResizeStart);
    RunAction(std::make_unique<CSchematicGuiActionResizeItem>(&m_canvas, m_panelResizeItem, rect));
    m_panelResizeItem = CGuiItemHandle();
}

// Mode 8: resizing the front panel ---------------------------------------------------------------

void CSchematicWnd::BeginFrontPanelResize(int edge, platform::PointF point)
{
    m_mouseMode = kModePanelResize;
    m_panelEdge = edge;
    m_panelResizePress = point;
    // The area is in pixels at the current zoom, so the pointer's movement can be added to it
    // without scaling.
    m_frontPanelStart = m_guiEditor.GetRootModule().GetPanelArea(m_canvas.GetZoom());
}

platform::RectF CSchematicWnd::GetFrontPanelResizeRect(platform::PointF point) const
{
    const platform::PointF to = SnapClientPoint(point, true);
    // The press is snapped as well as the pointer, so the difference is between two snapped points
    // and a press slightly off the grid adds no offset.
    const platform::PointF from = SnapClientPoint(m_panelResizePress, true);
    const platform::PointF d{to.X - from.X, to.Y - from.Y};
    platform::RectF rect = m_frontPanelStart;
    switch (m_panelEdge)
    {
    // Moving the left or top edge changes position and size by opposite amounts, which keeps the
    // far edge still. With X 100, width 200 and a move of 16, X becomes 116 and the width 184, so
    // the right edge stays at 300.
    case CGuiEditor::kEdgeLeft:
        rect.X += d.X;
        rect.Width -= d.X;
        break;
    case CGuiEditor::kEdgeTop:
        rect.Y += d.Y;
        rect.Height -= d.Y;
        break;
    case CGuiEditor::kEdgeRight:
        rect.Width += d.X;
        break;
    case CGuiEditor::kEdgeBottom:
        rect.Height += d.Y;
        break;
    default:
        break;
    }
    return rect;
}

void CSchematicWnd::DragFrontPanelResize(platform::PointF point)
{
    // The rectangle is computed from the start of the gesture, so each step replaces the previous
    // one instead of adding to it.
    m_guiEditor.GetRootModule().ResizeFrontPanel(GetFrontPanelResizeRect(point),
                                                 m_canvas.GetZoom());
    RedrawAll(false);
}

void CSchematicWnd::EndFrontPanelResize(platform::PointF point)
{
    m_mouseMode = kModeIdle;
    const platform::RectF rect = GetFrontPanelResizeRect(point);
    // The live change is taken back so that the action makes it again as one step.
    const CInstHandle module = m_guiEditor.GetRootModule();
    module.ResizeFrontPanel(m_frontPanelStart, m_canvas.GetZoom());
    RunAction(std::make_unique<CSchematicActionResizeFrontPanel>(&m_canvas, module,
                                                                 m_frontPanelStart, rect));
}

// Mode 7: the band over panel items --------------------------------------------------------------

void CSchematicWnd::BeginPanelSelectionBand(platform::PointF point)
{
    // Without Shift the old selection is dropped before it is saved below, so the band then starts
    // from an empty selection.
    if (!HeldShift())
        m_guiEditor.SetSelection({});
    m_mouseMode = kModePanelBand;
    m_panelBandStart = point;
    m_panelBandSaved = m_guiEditor.GetSelection();
    const platform::PointF canvas = m_canvas.ClientToContent(point);
    m_panelBandRect = {canvas.X, canvas.Y, 0, 0};
    RedrawAll(false);
}

void CSchematicWnd::ApplyPanelBandSelection()
{
    const float zoom = m_canvas.GetZoom();
    // Every step starts again from the selection saved at the press. Without this, items the band
    // had covered and then left would stay selected.
    m_guiEditor.SetSelection(m_panelBandSaved);
    // The sign of the width tells the direction: a drag to the right takes only enclosed items, a
    // drag to the left also those it touches. The stored band must therefore keep a negative width
    // and not be normalized.
    if (m_panelBandRect.Width >= 0)
        m_guiEditor.SelectEnclosed(m_panelBandRect, zoom, HeldShift());
    else
        m_guiEditor.SelectTouched(m_panelBandRect, zoom, HeldShift());
}

void CSchematicWnd::DragPanelSelectionBand(platform::PointF previous, platform::PointF point)
{
    const float zoom = m_canvas.GetZoom();
    // Width and height are signed, negative when the pointer is left of or above the start.
    platform::RectF band{m_panelBandStart.X, m_panelBandStart.Y, point.X - m_panelBandStart.X,
                         point.Y - m_panelBandStart.Y};
    // Content and client pixels have the same scale, so only the start point is converted and the
    // signed size is used as it is.
    const platform::PointF canvas = m_canvas.ClientToContent(m_panelBandStart);
    m_panelBandRect = {canvas.X, canvas.Y, band.Width, band.Height};
    NormalizeRectF(band);
    // This covers what the previous, possibly larger band had drawn. With the start at 50, the
    // previous pointer at 90 and the new one at 70, the area still reaches 90.
    ExtendRectToPoint(band, previous);
    platform::RectF area =
        UnionRectF(InflateRectF(band, 2), m_guiEditor.GetRedrawBounds(m_canvas.GetOrigin(), zoom));
    ApplyPanelBandSelection();
    // The bounds are added both before and after the selection changes, so the marks of items just
    // dropped are repainted as well as those of items just taken.
    area = UnionRectF(area, m_guiEditor.GetRedrawBounds(m_canvas.GetOrigin(), zoom));
    RedrawItemClipped(m_guiEditor.GetRootModule().Get(), RectFToRect(RoundRectOut(area)));
}

void CSchematicWnd::EndPanelSelectionBand()
{
    // The selection is applied before the saved selection and the band are cleared, because it is
    // computed from both. Shift is read again here, so its state at the release counts.
    ApplyPanelBandSelection();
    m_panelBandSaved.clear();
    m_panelBandRect = {};
    m_mouseMode = kModeIdle;
}

void CSchematicWnd::DrawPanelSelectionBand(platform::Graphics& graphics) const
{
    DrawBand(graphics, m_panelBandRect);
}

// Modes 10 and 9: alignment and read-out unit toggles --------------------------------------------

void CSchematicWnd::ToggleItemAlignment(int side)
{
    // The mode is set before the selection is checked, so the press enters the toggle mode even
    // with nothing selected.
    m_mouseMode = kModeAlignmentToggle;
    if (m_guiEditor.GetSelection().empty())
        return;
    const CGuiItemHandle item = m_guiEditor.GetSelection().front();
    // Only the first selected item changes. The new value is the opposite of the flag it has now
    // for that side: set becomes cleared, and cleared becomes set.
    RunAction(std::make_unique<CSchematicGuiActionChangeItemAlignment>(
        &m_canvas, item, uint8_t(side), !item.HasAlignmentFlag(uint8_t(side))));
    RedrawAll(false);
    m_canvas.RefreshSidePanels(1, true);
}

void CSchematicWnd::ToggleMeasurementUnits()
{
    m_mouseMode = kModeMeasurementToggle;
    CPreferences& preferences = GetPreferences();
    // The units are a preference, not part of the panel, so the value is flipped directly and no
    // action is run for it.
    preferences.m_showMeasurementsInPixels = !preferences.m_showMeasurementsInPixels;
    RedrawAll(false);
}

// The arrow keys ---------------------------------------------------------------------------------

bool CSchematicWnd::NudgePanelItems(uint32_t virtualKey)
{
    const CInstHandle& root = m_guiEditor.GetRootModule();
    // The selection is asked first: a module that is gone is no longer selected.
    if (m_guiEditor.GetSelection().empty() || !m_canvas.IsSelected(root.Get()) ||
        !IsPanelBeingEdited(root))
        return false;
    const float zoom = m_canvas.GetZoom();
    const bool ctrl = HeldCtrl();
    // The step is in zoomed pixels, the same measure DragPanelItems uses.
    const float step = ctrl ? zoom / 8 : zoom;
    const bool wholeGrid = HeldShift() && !ctrl;
    // Bounds at zoom 1 are in grid units, which the whole-unit rounding below needs. Its results
    // are multiplied by the zoom afterwards.
    const platform::RectF at = m_guiEditor.GetSelectionCanvasBounds(1);
    platform::PointF d{0, 0};
    switch (virtualKey)
    {
    case platform::kVkLeft:
        // With Shift the edge goes to the next whole unit in the key's direction. From 3.25 the
        // left key goes to ceil(2.25) = 3, a quarter unit; from exactly 3 it goes to 2, a full
        // unit.
        d.X = wholeGrid ? (std::ceil(at.X - 1) - at.X) * zoom : -step;
        break;
    case platform::kVkRight:
        // From 3.25 the right key goes to floor(4.25) = 4, and from exactly 3 also to 4.
        d.X = wholeGrid ? (std::floor(at.X + 1) - at.X) * zoom : step;
        break;
    case platform::kVkUp:
        d.Y = wholeGrid ? (std::ceil(at.Y - 1) - at.Y) * zoom : -step;
        break;
    case platform::kVkDown:
        d.Y = wholeGrid ? (std::floor(at.Y + 1) - at.Y) * zoom : step;
        break;
    default:
        return false;
    }
    // The arrow key still counts as handled when there is no distance to move.
    if (d.X == 0 && d.Y == 0)
        return true;
    // Nothing was moved live, so unlike the end of a drag there is no move to take back first.
    // Each key press runs an action of its own.
    RunAction(
        std::make_unique<CSchematicGuiActionMoveItems>(&m_canvas, m_guiEditor.GetSelection(), d));
    RedrawAll(false);
    m_canvas.RefreshSidePanels(1, true);
    return true;
}

// The right press
// ----------------------------------------------------------------------------------

bool CSchematicWnd::PanelRButtonDown(const CInstHandle& module, uint32_t keyFlags,
                                     platform::WindowPoint point)
{
    (void)keyFlags;
    // The editor must be on this module before the selection below is made in it.
    ResyncGuiEditor(module);
    if (m_guiEditor.SelectGroupAt(ViewPoint(point), m_canvas.GetZoom()))
        RedrawAll(false);
    // The menu opens whether or not something was selected under the pointer.
    TrackContextMenu(*LoadMenu(kMenuPanel), point, false);
    return true;
}

// Cursors ----------------------------------------------------------------------------------------

namespace
{

// The program's cursor of the read-out and alignment toggles.
constexpr uint32_t kCursorToggle = 5017;
// The program's cursor over a panel item.
constexpr uint32_t kCursorPanelItem = 5002;

// An edge other than left or right gets the vertical cursor, so callers rule out 0, meaning no
// edge, first.
uint32_t EdgeCursor(int edge)
{
    return (edge == CGuiEditor::kEdgeLeft || edge == CGuiEditor::kEdgeRight) ? platform::kIdcSizeWe
                                                                             : platform::kIdcSizeNs;
}

// Opposite corners lie on the same diagonal and share a cursor.
uint32_t CornerCursor(int corner)
{
    return (corner == CGuiEditor::kCornerTopLeft || corner == CGuiEditor::kCornerBottomRight)
               ? platform::kIdcSizeNwse
               : platform::kIdcSizeNesw;
}

} // namespace

// During the drag the edge saved at the press decides, so the cursor holds even when the pointer
// runs off the edge.
uint32_t CSchematicWnd::GetFrontPanelResizeCursor() const
{
    return EdgeCursor(m_panelEdge);
}

uint32_t CSchematicWnd::GetPanelItemResizeCursor() const
{
    return CornerCursor(m_panelResizeCorner);
}

// Returns 0 when the panel editor has no cursor to offer at this point.
uint32_t CSchematicWnd::GetPanelEditorCursor(const CInstHandle& item, platform::PointF view)
{
    const float zoom = m_canvas.GetZoom();
    const bool edited = IsPanelBeingEdited(item);
    const bool editorsModule = item == m_guiEditor.GetRootModule();
    if (edited && editorsModule && m_guiEditor.HitTestAlignmentButton(view, zoom) != 0)
        return kCursorToggle;
    // The edge bands: of the window's editor while it has a module, else of a short-lived
    // editor of another edited module.
    int edge = 0;
    // Edges are tested before the check that the item is being edited, so an edge of the editor's
    // module is found even when the item given is a different one.
    if (!m_guiEditor.GetRootModule().IsNull())
        edge = m_guiEditor.HitTestPanelEdge(view, zoom);
    else if (edited && !editorsModule)
        edge = CGuiEditor(item).HitTestPanelEdge(view, zoom);
    if (edge != 0)
        return EdgeCursor(edge);
    if (!edited)
        return 0;
    if (editorsModule)
    {
        // The key is tested first so that text is measured only while Ctrl is down, the only time
        // a press can toggle the units.
        if (HeldCtrl())
        {
            const CMeasuringGraphicsScope graphics;
            if (graphics.Get() != nullptr &&
                m_guiEditor.HitTestCoordinates(view, zoom, *graphics.Get()))
                return kCursorToggle;
        }
        if (const int corner = m_guiEditor.HitTestResizeCorner(view, zoom))
            return CornerCursor(corner);
    }
    if (m_guiEditor.HitTestItemAt(view, zoom))
        return kCursorPanelItem;
    if (item.HitTestPanel(view, zoom))
        return platform::kIdcArrow;
    return 0;
}
