// CSchematicWnd: the gestures on the selection: moving it (mode 2), the selection band (mode 5)
// and resizing the single selected item by its corner (mode 6); and the grid snap they share.

#include "editor/schematic/SchematicWnd.h"

#include "editor/support/graphics/ToolboxListWnd.h"
#include "editor/support/undo/SchematicItemActions.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "platform/Numbers.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// The band's pen width in pixels.
constexpr float kBandPenWidth = 1.3f;

platform::PointF Subtract(platform::PointF a, platform::PointF b)
{
    return {a.X - b.X, a.Y - b.Y};
}

// The rectangle from one point to another, either direction, grown by two pixels.
platform::RectF BandArea(platform::PointF from, platform::PointF to)
{
    platform::RectF rect{from.X, from.Y, to.X - from.X, to.Y - from.Y};
    NormalizeRectF(rect);
    // The band's pen is 1.3 pixels wide and paints past the rectangle's edge, so without the
    // margin a repaint of this area could leave traces of an old outline.
    return InflateRectF(rect, 2);
}

} // namespace

// Rounds in content coordinates, where one grid unit is zoom wide, so the grid stays fixed to the
// schematic when the view is scrolled. At zoom 8 a content X of 21 is 2.625 units, rounds to 3 and
// becomes 24. With snap false the point is just limited to the visible part of the schematic.
platform::PointF CSchematicWnd::SnapClientPoint(platform::PointF point, bool snap) const
{
    const float zoom = m_canvas.GetZoom();
    platform::PointF view = m_canvas.ClientToContent(point);
    if (snap)
        view = {std::round(view.X / zoom) * zoom, std::round(view.Y / zoom) * zoom};
    platform::PointF client = m_canvas.ContentToClient(view);
    const platform::PointF end =
        m_canvas.ContentToClient({float(kSchematicExtent) * zoom, float(kSchematicExtent) * zoom});
    const platform::WindowRect area = GetClientRect();
    // The limits are applied after the rounding, so a point held at the window's edge may lie off
    // the grid. The upper limit is the nearer of the schematic's end and the client area's edge,
    // and it wins over the lower limit of 0.
    client.X = std::min(std::max(client.X, 0.0f), std::min(end.X, float(area.Width())));
    client.Y = std::min(std::max(client.Y, 0.0f), std::min(end.Y, float(area.Height())));
    return client;
}

// Mode 2: moving the selection -------------------------------------------------------------------

void CSchematicWnd::BeginMove(platform::PointF press)
{
    if (!IsEditingAllowed())
        return;
    // OnEditFinishedNotify sets this flag before it replays a press and looks at it afterwards.
    // Clearing it says that this gesture renders the view itself, so no second rendering is asked
    // for.
    m_fullRepaint = false;
    RebuildBackBufferOutsideHold();
    m_mouseMode = kModeMoveSelection;
    m_canvas.SuspendSidePanels();
    // This is a copy, so the list of dragged items does not follow later changes of the selection.
    m_moveItems = m_canvas.GetSelection();
    m_movePress = press;
    m_moveOffset = {0, 0};
    m_movedBack = false;
    const platform::RectF bounds = m_canvas.GetSelectionBounds(false, false, false);
    // The grab point is snapped as the drag's later points are. ClampMovePoint takes this offset
    // off a pointer position to learn where the selection's top-left corner would land.
    const platform::PointF grab = m_canvas.ClientToContent(SnapClientPoint(press, true));
    m_grabOffset = {grab.X - bounds.X, grab.Y - bounds.Y};
    for (const CInstHandle& item : m_moveItems)
        item.HideSyncMark();
    // Links are searched for a single moved item; with several items selected the search is left
    // out, here and in DragMove.
    if (m_moveItems.size() == 1)
        m_autoLinks.Search(m_moveItems.front());
}

// Shifts a pointer position so that the selection grabbed there stays inside the schematic, then
// snaps it. The grab offset is measured in content coordinates but taken off a client point, which
// relies on the two differing by a shift and not by a scale.
platform::PointF CSchematicWnd::ClampMovePoint(platform::PointF point) const
{
    const platform::RectF bounds = m_canvas.GetSelectionBounds(false, false, false);
    const float extent = float(kSchematicExtent) * m_canvas.GetZoom();
    // Where the selection's top-left corner would go.
    const platform::PointF corner = m_canvas.ClientToContent(Subtract(point, m_grabOffset));
    platform::PointF result = point;
    if (corner.X < 0)
        result.X -= corner.X;
    if (corner.Y < 0)
        result.Y -= corner.Y;
    // With an extent of 1000, a selection 100 wide and its corner heading for 950, the point goes
    // back by 100 + 950 - 1000 = 50, which leaves the corner at 900 and the right edge on the
    // limit.
    if (corner.X > extent - bounds.Width)
        result.X -= bounds.Width + corner.X - extent;
    if (corner.Y > extent - bounds.Height)
        result.Y -= bounds.Height + corner.Y - extent;
    return SnapClientPoint(result, true);
}

// Moves the items live by the difference of two clamped and snapped points, so they stand still
// until the pointer reaches another grid position. At zoom 8, going from content X 21 to 23 gives
// 24 both times and no move; going on to 29 gives 32, a step of 8.
void CSchematicWnd::DragMove(platform::PointF previous, platform::PointF next)
{
    next = {std::round(next.X), std::round(next.Y)};
    // Modules dragged over the toolbox's list go back, and their picture follows the pointer.
    if (IsOverToolboxItemsWnd(next) && m_canvas.SelectionHasModule())
    {
        MoveBack(previous);
        ShowDragImage(next);
        return;
    }
    // The picture's drag ends when the pointer leaves the list, but the picture itself is kept for
    // a return to the list during the same gesture.
    if (m_dragImage != nullptr && m_dragImage->IsDragging())
        m_dragImage->EndDrag();
    if (next == previous)
        return;
    // After MoveBack the items stand where the press found them, so the step has to be measured
    // from the press. Measured from the previous point, they would lag behind the pointer by the
    // whole distance taken back.
    const platform::PointF from = ClampMovePoint(m_movedBack ? m_movePress : previous);
    const platform::PointF to = ClampMovePoint(next);
    m_movedBack = false;
    if (from == to)
        return;
    // Taken before the move, since the old places of the items and of the proposed links must be
    // repainted as well as the new ones.
    const platform::RectF before = UnionRectF(GetSelectionRect(), m_autoLinks.GetBounds());
    const platform::PointF step = Subtract(to, from);
    if (!m_canvas.MoveSelection(step, false))
        return;
    // Steps are added up after MoveSelection has accepted them. The total must match what the
    // items have really moved, because UndoLiveMove and MoveBack return them by its negative.
    m_moveOffset = {m_moveOffset.X + step.X, m_moveOffset.Y + step.Y};
    if (m_moveItems.size() == 1)
        m_autoLinks.Search(m_moveItems.front());
    platform::RectF area =
        UnionRectF(UnionRectF(before, GetSelectionRect()), m_autoLinks.GetBounds());
    NormalizeRectF(area);
    RedrawArea(RoundRectOut(area), 0);
}

void CSchematicWnd::UndoLiveMove()
{
    m_canvas.MoveSelection({-m_moveOffset.X, -m_moveOffset.Y}, false);
    m_moveOffset = {0, 0};
    std::vector<std::unique_ptr<CSchematicAction>> queued = m_autoLinks.TakeQueuedActions();
    // The queued link actions are already in effect, so they are undone newest first, in case a
    // later one builds on an earlier one.
    for (auto action = queued.rbegin(); action != queued.rend(); ++action)
        (*action)->Dispatch(kActionUndo, 0);
}

void CSchematicWnd::MoveBack(platform::PointF point)
{
    (void)point;
    // DragMove calls this for each pointer move over the list. Further calls would shift the items
    // by zero, yet repaint the whole view each time.
    if (m_movedBack)
        return;
    // The items go back by what they have moved, which is where the press found them.
    m_canvas.MoveSelection({-m_moveOffset.X, -m_moveOffset.Y}, false);
    m_moveOffset = {0, 0};
    m_movedBack = true;
    RedrawAll(false);
}

// The window found under the pointer decides, not the list's position alone. For any other kind of
// window the cast gives null and the answer is false.
bool CSchematicWnd::IsOverToolboxItemsWnd(platform::PointF point) const
{
    const platform::WindowPoint screen =
        ClientToScreen({int32_t(std::lround(point.X)), int32_t(std::lround(point.Y))});
    platform::WindowSystem& system = platform::WindowSystem::Get();
    const auto* items =
        dynamic_cast<const CToolboxListWnd*>(system.FromHandle(system.WindowFromPoint(screen)));
    return items != nullptr && items->GetScreenRect().Contains(screen.x, screen.y);
}

// Climbs the parent chain to its top; a window without a parent gives its own handle.
platform::WindowHandle CSchematicWnd::GetFrameWindow() const
{
    const platform::Window* frame = this;
    while (const platform::Window* parent = frame->GetParentWindow())
        frame = parent;
    return frame->GetHandle();
}

// The result counts from the top-left corner of the frame's screen rectangle: screen point (500,
// 300) with the frame at (100, 50) gives (400, 250).
platform::WindowPoint CSchematicWnd::ToFrameWindowPoint(platform::WindowPoint point) const
{
    const platform::WindowPoint screen = ClientToScreen(point);
    const platform::Window* frame = platform::WindowSystem::Get().FromHandle(GetFrameWindow());
    const platform::WindowRect rect = frame->GetScreenRect();
    return {screen.x - rect.left, screen.y - rect.top};
}

// The picture is drawn on the first call of a gesture and reused until EndMove drops it. DragMove
// must have put the items back before, as their bounds are read here.
void CSchematicWnd::ShowDragImage(platform::PointF point)
{
    const platform::WindowPoint at =
        ToFrameWindowPoint({int32_t(std::lround(point.X)), int32_t(std::lround(point.Y))});
    if (m_dragImage == nullptr)
    {
        const float zoom = m_canvas.GetZoom();
        const platform::RectF bounds = m_canvas.GetSelectionBounds(true, true, false);
        // The sizes are kept in 64 bits until the pixel limit has been checked, so that a large
        // selection at a high zoom is turned down before the narrowing to 32 bits.
        const int64_t width = std::llround(bounds.Width + zoom);
        const int64_t height = std::llround(bounds.Height + zoom);
        // A selection whose picture would pass the largest picture shows none: its modules are
        // back at their start all the same, and a release here still hands them over.
        if (width <= 0 || height <= 0 ||
            !platform::ProductWithin(platform::Bitmap::kMaxPixels, {width, height}))
            return;
        platform::Bitmap bitmap(int32_t(width), int32_t(height), platform::kPixelFormat32bppPArgb);
        {
            // The inner scope ends the drawing on the bitmap before the drag image is made from
            // it. Selected items that are not modules are left out of the picture, though the
            // bounds include them.
            platform::Graphics graphics(&bitmap);
            for (const CInstHandle& item : m_moveItems)
                if (item.IsModule())
                    item.DrawAt(graphics, {bounds.X, bounds.Y}, zoom, nullptr, 0);
        }
        m_dragImage = std::make_unique<CDragImage>(bitmap);
    }
    // True on the first call and again each time the pointer comes back to the list after DragMove
    // ended the drag.
    if (!m_dragImage->IsDragging())
        m_dragImage->BeginDrag(
            GetFrameWindow(),
            {int32_t(std::lround(m_grabOffset.X)), int32_t(std::lround(m_grabOffset.Y))}, at);
    m_dragImage->DragMove(at);
}

// Turns the live move into undoable actions. The offset arrives by value, so clearing m_moveOffset
// below cannot change it even if the caller passes that very member.
void CSchematicWnd::CommitMove(platform::PointF offset)
{
    if (!IsEditingAllowed())
    {
        // Editing stopped while the items moved: the move and its links are taken back.
        UndoLiveMove();
        return;
    }
    // The live move is taken back so that the action makes the change.
    m_canvas.MoveSelection({-offset.X, -offset.Y}, false);
    m_moveOffset = {0, 0};
    // A move that ends where it began gets no action of its own, but links queued meanwhile are
    // still handled below.
    if (offset.X != 0 || offset.Y != 0)
        RunAction(std::make_unique<CSchematicActionMoveItems>(&m_canvas, m_canvas.GetSelection(),
                                                              offset));
    // The links made while the items moved follow the move on the undo list.
    for (std::unique_ptr<CSchematicAction>& action : m_autoLinks.TakeQueuedActions())
    {
        // The link is already in place from the live move, so it is undone first and RunAction
        // then makes it anew.
        action->Dispatch(kActionUndo, 0);
        RunAction(std::move(action));
    }
}

// Cleans up after the move and must come after CommitMove or UndoLiveMove: link actions still
// queued at this point are dropped without being run or undone.
void CSchematicWnd::EndMove()
{
    if (m_dragImage != nullptr)
    {
        m_dragImage->EndDrag();
        m_dragImage.reset();
    }
    m_autoLinks.TakeQueuedActions();
    // The moved items are the selection; the dragged list may have been emptied meanwhile
    // (the window lost the focus).
    ShowSyncMarksOfSelection(true);
    m_moveItems.clear();
    // A different mode set in the meantime is left alone.
    if (m_mouseMode == kModeMoveSelection)
        m_mouseMode = kModeIdle;
    // Pairs with SuspendSidePanels in BeginMove; leaving it out would keep the side panels
    // suspended after the gesture.
    m_canvas.ResumeSidePanels();
}

// Mode 5: the selection band ---------------------------------------------------------------------

void CSchematicWnd::BeginSelectionBand(platform::PointF press)
{
    if (!IsEditingAllowed())
        return;
    // Without Shift an existing selection is dropped; with Shift it stays and becomes the base
    // that the band works on.
    if (!platform::IsKeyDown(platform::kVkShift) && !m_canvas.GetSelection().empty())
    {
        m_canvas.ClearSelection(true);
        m_canvas.RefreshSidePanels(1, true);
        // The whole view rendered and shown once, its buffers with it.
        RedrawAll(false);
        m_fullRepaint = false;
    }
    else if (m_viewBuffer.GetWidth() > 0 && m_viewBuffer.GetHeight() > 0)
        RebuildBackBufferOutsideHold();
    m_mouseMode = kModeSelectionBand;
    m_bandSavedSelection = m_canvas.GetSelection();
    const platform::PointF view = m_canvas.ClientToContent(press);
    // The anchor is held in content coordinates. Width and height are signed, and a negative width
    // later means that the band was drawn leftwards.
    m_bandRect = {view.X, view.Y, 0, 0};
    m_captureHolder = CInstHandle();
}

void CSchematicWnd::ShowSyncMarksOfSelection(bool show)
{
    for (const CInstHandle& item : m_canvas.GetSelection())
        if (show)
            item.ShowSyncMark();
        else
            item.HideSyncMark();
}

// Starts afresh from the selection saved at the press on each call, so items that a shrinking band
// no longer covers drop out again. A width of exactly 0 counts as rightwards, and the vertical
// direction plays no part in the choice.
void CSchematicWnd::ApplyBandSelection(bool shift)
{
    // An item the band has left shows its sync mark again.
    ShowSyncMarksOfSelection(true);
    m_canvas.SelectItems(m_bandSavedSelection, false);
    ShowSyncMarksOfSelection(true);
    if (m_bandRect.Width >= 0)
        m_canvas.SelectEnclosed(m_bandRect, shift);
    else
        m_canvas.SelectTouched(m_bandRect, shift);
}

void CSchematicWnd::DragSelectionBand(platform::PointF previous, platform::PointF current)
{
    const CViewLock lock = LockView();
    const platform::PointF view = m_canvas.ClientToContent(current);
    m_bandRect.Width = view.X - m_bandRect.X;
    m_bandRect.Height = view.Y - m_bandRect.Y;
    const platform::RectF before = GetSelectionRect();
    ApplyBandSelection(platform::IsKeyDown(platform::kVkShift));
    // Marks stay hidden on the selected items while the band is dragged; EndSelectionBand shows
    // them again.
    ShowSyncMarksOfSelection(false);
    const platform::PointF press = m_canvas.ContentToClient({m_bandRect.X, m_bandRect.Y});
    platform::RectF area = UnionRectF(before, GetSelectionRect());
    area = UnionRectF(area, BandArea(press, current));
    // The band's previous outline is included so that it is wiped when the band shrinks or changes
    // direction.
    area = UnionRectF(area, BandArea(press, previous));
    RedrawArea(RoundRectOut(area), 0);
}

void CSchematicWnd::EndSelectionBand()
{
    const CViewLock lock = LockView();
    // The selection is worked out once more with the Shift state at the release. This has to
    // precede the clearing of the saved selection and the band, as it reads both.
    ApplyBandSelection(platform::IsKeyDown(platform::kVkShift));
    ShowSyncMarksOfSelection(true);
    m_bandSavedSelection.clear();
    m_bandRect = {};
    m_mouseMode = kModeIdle;
}

void CSchematicWnd::DrawSelectionBand(platform::Graphics& graphics) const
{
    DrawBand(graphics, m_bandRect);
}

void CSchematicWnd::DrawBand(platform::Graphics& graphics, const platform::RectF& band) const
{
    const float zoom = m_canvas.GetZoom();
    platform::RectF rect = m_canvas.ContentRectToClient(band);
    NormalizeRectF(rect);
    const CSmoothingScope smoothing(graphics, false);
    // Rightwards (enclosing) the band is sharp, leftwards (touching) it is not.
    const bool enclosing = band.Width >= 0;
    platform::Pen pen(platform::Color(GetSchematicColour(enclosing ? kStyleColorSelectionSharp
                                                                   : kStyleColorSelectionUnsharp)),
                      kBandPenWidth);
    if (enclosing)
    {
        // The pattern grows with the zoom: at zoom 6 it is a dash of 3 and a gap of 1.5. The
        // leftward pattern below gives 2, 1, 2, 3 there, two short dashes followed by a wider gap.
        const float dashes[] = {0.5f * zoom, 0.25f * zoom};
        pen.SetDashPattern(dashes, 2);
    }
    else
    {
        const float dashes[] = {zoom / 3, zoom / 6, zoom / 3, zoom / 2};
        pen.SetDashPattern(dashes, 4);
    }
    graphics.DrawRectangle(&pen, rect);
}

// Mode 6: the item resize ------------------------------------------------------------------------

void CSchematicWnd::BeginItemResize()
{
    // This is a reference to the canvas's own list, so the second check below sees the selection
    // as it stands after the repaint.
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (selection.empty())
        return;
    RedrawAll(false);
    // The render gave the audio mutex up: the resized item is found again.
    if (selection.empty() || !m_canvas.ShowsComponent(selection.front()))
        return;
    m_mouseMode = kModeResizeItem;
    // Measured at zoom 1, as the new size in EndItemResize is, so a change of zoom does not enter
    // the comparison of old and new size.
    m_resizeStart = selection.front().GetRect(1);
}

void CSchematicWnd::DragItemResize(platform::PointF previous, platform::PointF current)
{
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (selection.empty())
        return;
    const platform::RectF item =
        m_canvas.ContentRectToClient(selection.front().GetRect(m_canvas.GetZoom()));
    // The item grows only while the pointer is beyond its edge and shrinks at once.
    platform::PointF working = current;
    // Each axis is judged on its own. With the right edge at 100, a pointer going from 80 to 90 is
    // put back to 80 and changes nothing, while one going from 80 to 70 shrinks the item. This
    // keeps the edge from running ahead of the pointer after it has been inside the item.
    if (current.X > previous.X && current.X < item.X + item.Width)
        working.X = previous.X;
    if (current.Y > previous.Y && current.Y < item.Y + item.Height)
        working.Y = previous.Y;
    // Both points are snapped before they are subtracted, so pointer moves within one grid
    // position give a change of zero.
    const platform::PointF change =
        Subtract(SnapClientPoint(working, true), SnapClientPoint(previous, true));
    const platform::RectF before = GetSelectionRect();
    if (!m_canvas.ResizeSelectedItem(change))
        return;
    platform::RectF area = UnionRectF(before, GetSelectionRect());
    NormalizeRectF(area);
    RedrawArea(RoundRectOut(area), 0);
}

void CSchematicWnd::EndItemResize()
{
    m_mouseMode = kModeIdle;
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (selection.empty())
        return;
    const CInstHandle item = selection.front();
    const platform::RectF now = item.GetRect(1);
    // Unlike CommitMove, this does not put the item back first: the action receives both the size
    // at the start and the size now.
    RunAction(std::make_unique<CSchematicActionResizeItem>(
        &m_canvas, item, platform::PointF{m_resizeStart.Width, m_resizeStart.Height},
        platform::PointF{now.Width, now.Height}));
    m_canvas.RefreshSidePanels(1, true);
}
