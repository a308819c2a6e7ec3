// CSchematicWnd: the left press in the editor and the link gestures it starts: a new or
// re-routed link end dragged from a connector (mode 3), a link bent by its points (mode 4),
// a link deleted or straightened by a click; and the automatic link candidates over the view.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/LeftPress.h"
#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/undo/SchematicLinkActions.h"
#include "engine/RectOps.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawImages.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

platform::PointF ToPointF(platform::WindowPoint point)
{
    return {float(point.x), float(point.y)};
}

} // namespace

// The left press ---------------------------------------------------------------------------------

void CSchematicWnd::OnLeftPressInEditor(uint32_t keyFlags, platform::WindowPoint point)
{
    (void)keyFlags;
    // The press edits links and the selection, which a redraw from another thread paints.
    const CInputLock lock = LockInput();
    DropStaleHover();
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    LeftPressTarget target;
    const LeftPressFacts facts = GatherLeftPressFacts(
        m_canvas, view, m_mouseMode, m_quickActionIndex != -1, IsEditingAllowed(), m_hoveredLink,
        [this](const CInstHandle& module, platform::PointF at)
        { return PanelEditorTakesPress(module, at); },
        target);
    const LeftPressDecision decision = DecideLeftPress(facts);
    const platform::PointF press = ToPointF(point);
    switch (decision.gesture)
    {
    case LeftPressGesture::kComponentMouse:
        if (m_captureHolder.IsNull())
            m_captureHolder = target.item;
        target.item.SendLeftPress(view, zoom);
        return;
    case LeftPressGesture::kLinkFromOutput:
    case LeftPressGesture::kLinkFromInput:
        BeginLinkDrag(m_canvas.ContentToClient(target.linkOrigin), press);
        return;
    case LeftPressGesture::kBendLink:
        BeginLinkBend(target.link, press);
        return;
    // A click deletes or straightens only the link the pointer marks: a link found under a
    // connector or under a component is not marked, and the click leaves it alone.
    case LeftPressGesture::kDeleteLink:
        if (!m_hoveredLink.IsNull())
            DeleteHoveredLink();
        return;
    case LeftPressGesture::kStraightenLink:
        StraightenLinkAsAction(m_hoveredLink);
        return;
    case LeftPressGesture::kSelectionBand:
        BeginSelectionBand(press);
        return;
    case LeftPressGesture::kPanelEditor:
        OnPanelEditorPress(press);
        return;
    default:
        break;
    }
    // The selection changes by the press, then the move, the resize, the rename or the
    // properties box acts.
    switch (decision.selection)
    {
    case LeftPressSelection::kToggle:
        m_canvas.ToggleSelected(target.item);
        RedrawAll(false);
        break;
    case LeftPressSelection::kSelectAlone:
    {
        // Only the old and the new selection's areas change. The static layer leaves the
        // selected items out, so it is painted again there too.
        const bool hadSelection = !m_canvas.GetSelection().empty();
        const platform::RectF before = RoundRectF(GetSelectionRect());
        m_canvas.ClearSelection(true);
        m_canvas.SetSelected(target.item, true);
        if (hadSelection)
            RedrawAreaAndLayer(before, 0);
        RedrawAreaAndLayer(RoundRectF(GetSelectionRect()), 0);
        break;
    }
    case LeftPressSelection::kKeep:
        break;
    }
    // A Shift-press that deselected the last item still starts the move, of nothing.
    if (decision.gesture == LeftPressGesture::kMove)
        BeginMove(press);
    else if (decision.gesture == LeftPressGesture::kResize)
        BeginItemResize();
    else if (decision.gesture == LeftPressGesture::kRename)
    {
        SetNameTarget(target.item, target.nameTarget);
        BeginRename();
    }
    else if (decision.gesture == LeftPressGesture::kPropertiesBox)
        PressPropertiesBox(target.item, facts.ctrl);
}

void CSchematicWnd::PressPropertiesBox(const CInstHandle& module, bool ctrl)
{
    RebuildBackBufferOutsideHold();
    // Another thread's pass may have changed the schematic while the render gave the audio
    // mutex up.
    if (!m_canvas.ShowsComponent(module))
        return;
    const std::vector<CInstHandle> selection = m_canvas.GetSelection();
    if (!ctrl)
        m_canvas.RefreshPanelViewForItems(selection);
    else if (module.IsPropertiesView())
        m_canvas.SetPropertiesPinnedForItems(selection, !module.IsPropertiesPinned());
    else
    {
        m_canvas.RefreshPanelViewForItems(selection);
        m_canvas.SetPropertiesPinnedForItems(selection, true);
    }
}

// Gesture hooks ----------------------------------------------------------------------------------

void CSchematicWnd::OnGestureStep(int32_t mode, platform::WindowPoint previous,
                                  platform::WindowPoint current)
{
    switch (mode)
    {
    case kModeMoveSelection:
        DragMove(ToPointF(previous), ToPointF(current));
        break;
    case kModeNewLink:
        UpdateLinkDrag(ToPointF(previous), ToPointF(current));
        break;
    case kModeBendLink:
        UpdateLinkBend(ToPointF(current));
        break;
    case kModeSelectionBand:
        DragSelectionBand(ToPointF(previous), ToPointF(current));
        break;
    case kModeResizeItem:
        DragItemResize(ToPointF(previous), ToPointF(current));
        break;
    case kModePanelBand:
        DragPanelSelectionBand(ToPointF(previous), ToPointF(current));
        break;
    case kModePanelResize:
        DragFrontPanelResize(ToPointF(current));
        break;
    case kModePanelItemResize:
        DragPanelItemResize(ToPointF(current));
        break;
    case kModePanelItemsMove:
        DragPanelItems(ToPointF(current));
        break;
    default:
        break;
    }
}

bool CSchematicWnd::OnGestureEnd(int32_t mode, platform::WindowPoint point)
{
    switch (mode)
    {
    case kModeMoveSelection:
        // The items follow the pointer to the release, and the whole move is one step. Over
        // the toolbox's list the items are back at their start, nothing is recorded and the
        // toolbox takes the selected modules. The move ends on every way out, also one that
        // throws, so that the window never stays moving with its side panels suspended.
        try
        {
            DragMove(ToPointF(m_previousPoint), ToPointF(point));
            if (m_movedBack)
            {
                UndoLiveMove();
                // Dropped on the toolbox's list: the selected modules join the library.
                if (m_toolbox != nullptr && IsOverToolboxItemsWnd(ToPointF(point)))
                    m_toolbox->AddModulesFromSelection(m_canvas.GetSelection());
            }
            else
                CommitMove(m_moveOffset);
        }
        catch (...)
        {
            EndMove();
            m_mouseMode = kModeIdle;
            throw;
        }
        EndMove();
        break;
    case kModeNewLink:
        EndLinkDrag(ToPointF(point));
        break;
    case kModeBendLink:
        EndLinkBend();
        break;
    case kModeSelectionBand:
        EndSelectionBand();
        break;
    case kModeResizeItem:
        EndItemResize();
        break;
    case kModePanelBand:
        EndPanelSelectionBand();
        break;
    case kModePanelResize:
        EndFrontPanelResize(ToPointF(point));
        break;
    case kModePanelItemResize:
        EndPanelItemResize(ToPointF(point));
        break;
    case kModePanelItemsMove:
        DragPanelItems(ToPointF(point));
        EndPanelItemsMove();
        break;
    default:
        break;
    }
    m_mouseMode = kModeIdle;
    return true;
}

void CSchematicWnd::OnGestureCancel(int32_t mode)
{
    // A bent link takes its starting points back; a dragged link end makes nothing; moved
    // items go back with the links made while they moved; the band's selection is dropped; a
    // resized item takes its size back.
    if (mode == kModeBendLink && !m_bentLink.IsNull())
        m_bentLink.SetPoints(m_bentLinkPoints, m_canvas.GetZoom());
    if (mode == kModeMoveSelection)
    {
        UndoLiveMove();
        // The candidates found for the abandoned position are never made.
        m_autoLinks.Cancel();
        EndMove();
    }
    if (mode == kModeSelectionBand)
    {
        ShowSyncMarksOfSelection(true);
        m_canvas.SelectItems(m_bandSavedSelection, false);
        ShowSyncMarksOfSelection(true);
        m_bandSavedSelection.clear();
        m_bandRect = {};
    }
    if (mode == kModeResizeItem && !m_canvas.GetSelection().empty())
        m_canvas.GetSelection().front().ResizeBody({m_resizeStart.Width, m_resizeStart.Height});
    // Panel gestures put the panel back as it was at the press.
    if (mode == kModePanelItemsMove)
        m_guiEditor.MoveSelection(
            {m_panelMoveStart.X - m_panelMoveCurrent.X, m_panelMoveStart.Y - m_panelMoveCurrent.Y},
            m_canvas.GetZoom());
    if (mode == kModePanelItemResize)
        m_panelResizeItem.SetRect(m_panelResizeStart);
    if (mode == kModePanelResize)
        m_guiEditor.GetRootModule().ResizeFrontPanel(m_frontPanelStart, m_canvas.GetZoom());
    if (mode == kModePanelBand)
    {
        m_guiEditor.SetSelection(m_panelBandSaved);
        m_panelBandSaved.clear();
        m_panelBandRect = {};
    }
    m_bentLink = CLinkHandle();
    m_bendIndex = -1;
    m_linkEndValid = false;
    m_canvas.SetSkippedLink(nullptr);
    m_mouseMode = kModeIdle;
}

void CSchematicWnd::OnGestureOverlay(platform::Graphics& graphics, int32_t mode)
{
    if (mode == kModeNewLink)
        DrawLinkDrag(graphics);
    else if (mode == kModeBendLink)
        DrawLinkBend(graphics);
    else if (mode == kModeSelectionBand)
        DrawSelectionBand(graphics);
    else if (mode == kModePanelBand)
        DrawPanelSelectionBand(graphics);
    m_autoLinks.Draw(graphics);
}

// Mode 3: a link end dragged ---------------------------------------------------------------------

void CSchematicWnd::BeginLinkDrag(platform::PointF origin, platform::PointF press)
{
    RebuildStaleBuffers();
    // The drag paints only what it changes: what a tip covered is painted first.
    if (m_toolTip->IsActive())
    {
        m_toolTip->Hide();
        platform::WindowSystem::Get().PaintPending();
    }
    m_autoLinks.Cancel();
    m_linkOrigin = origin;
    m_linkPress = press;
    // A re-routed link is drawn by the gesture only: the layer is rendered again without it
    // before the mode freezes the layer.
    if (CLink* rerouted = GetReroutedLink())
    {
        m_canvas.SetSkippedLink(rerouted);
        RedrawAll(false);
    }
    m_mouseMode = kModeNewLink;
    // The output the link leaves from: the pressed one, or the re-routed link's.
    m_linkFrom = CInstHandle();
    m_linkFromNumber = -1;
    if (m_canvas.HitTestConnector(m_canvas.ClientToContent(press), m_linkFrom, m_linkFromNumber) &&
        !m_linkFrom.IsValidOutputIndex(m_linkFromNumber))
    {
        const CLinkHandle rerouted(GetReroutedLink());
        m_linkFrom = rerouted.GetOutComponent();
        m_linkFromNumber = rerouted.IsNull() ? -1 : rerouted.GetOutIndex();
    }
    UpdateLinkDrag(press, press);
}

CLink* CSchematicWnd::GetReroutedLink() const
{
    CInstHandle component;
    int number = -1;
    if (!m_canvas.HitTestConnector(m_canvas.ClientToContent(m_linkPress), component, number) ||
        !component.IsValidInputIndex(number))
        return nullptr;
    return component.GetNewestInputLink(number);
}

void CSchematicWnd::UpdateLinkDrag(platform::PointF previous, platform::PointF next)
{
    const float zoom = m_canvas.GetZoom();
    m_linkEnd = next;
    m_linkEndValid = true;
    const platform::PointF content = m_canvas.ClientToContent(next);
    const platform::PointF pressContent = m_canvas.ClientToContent(m_linkPress);
    CInstHandle component;
    int number = -1;
    if (m_canvas.HitTestConnector(content, component, number))
    {
        if (component.IsValidInputIndex(number))
        {
            if (InputTakesDraggedLink(next))
                m_linkEnd = m_canvas.ContentToClient(component.GetConnectorPosition(number, zoom));
            else
                m_linkEndValid = false;
        }
        else if (component.IsValidOutputIndex(number))
            m_linkEndValid = false;
    }
    CInstHandle pressedItem;
    if (!m_canvas.HitTestItem(pressContent, pressedItem))
    {
        EndLinkDrag(m_linkEnd);
        return;
    }
    // The old and the new feedback.
    platform::RectF area;
    if (CLink* link = GetReroutedLink())
    {
        // The curve with its input end at either drag end, schematic units.
        const CLinkHandle rerouted(link);
        const platform::RectF curves = UnionRectF(
            rerouted.GetBoundsWithInputAt(
                ScalePointF(m_canvas.ClientToContent(previous), 1 / zoom)),
            rerouted.GetBoundsWithInputAt(ScalePointF(m_canvas.ClientToContent(next), 1 / zoom)));
        area = m_canvas.ContentRectToClient(ScaleRectF(InflateRectF(curves, 2), zoom, true));
    }
    else
        area = UnionRectF(InflateRectF(BoundingRectOfPoints({m_linkOrigin, previous}), 2 * zoom),
                          InflateRectF(BoundingRectOfPoints({m_linkOrigin, next}), 2 * zoom));
    RefreshReadoutPreview();
    area =
        UnionRectF(area, UnionRectF(GetReadoutPreviewRect(previous), GetReadoutPreviewRect(next)));
    RedrawArea(RoundRectOut(area), 0);
}

bool CSchematicWnd::InputTakesDraggedLink(platform::PointF point) const
{
    const platform::PointF content = m_canvas.ClientToContent(point);
    CInstHandle component, pressed;
    int number = -1, pressedNumber = -1;
    if (!m_canvas.HitTestConnector(content, component, number) ||
        !component.IsValidInputIndex(number))
        return false;
    const bool backOnPressedInput =
        m_canvas.HitTestConnector(m_canvas.ClientToContent(m_linkPress), pressed, pressedNumber) &&
        pressed.IsSame(component) && pressedNumber == number;
    return m_canvas.CanLinkFrom(m_linkFrom, m_linkFromNumber, content, backOnPressedInput);
}

void CSchematicWnd::DrawLinkDrag(platform::Graphics& graphics)
{
    const float zoom = m_canvas.GetZoom();
    if (m_readoutPreviewShown && m_readoutPreview != nullptr)
    {
        const platform::RectF preview = GetReadoutPreviewRect(m_linkEnd);
        DrawImageFaded(graphics, m_readoutPreview.get(), preview.X, preview.Y, 0.5f, 0);
    }
    if (CLink* link = GetReroutedLink())
    {
        const platform::PointF origin = m_canvas.GetOrigin();
        const platform::GraphicsState state = graphics.Save();
        graphics.TranslateTransform(-origin.X, -origin.Y);
        link->Draw(&graphics, zoom, nullptr, true, m_canvas.ClientToContent(m_linkEnd), 0);
        graphics.Restore(state);
        return;
    }
    platform::Pen pen(platform::Color(GetSchematicColour(kStyleLinkDragging)),
                      GetSchematicFloat(kStyleLinkWidth) * zoom);
    pen.SetDashStyle(platform::DashStyle::Dash);
    graphics.DrawLine(&pen, m_linkOrigin, m_linkEnd);
}

void CSchematicWnd::EndLinkDrag(platform::PointF release)
{
    m_mouseMode = kModeIdle;
    RefreshReadoutPreview();
    m_canvas.SetSkippedLink(nullptr);
    if (m_linkEndValid)
        CompleteLinkDrag(m_linkPress, release);
    m_linkEndValid = false;
    // The connector under the release starts a hover of its own, its read-out after the rest.
    ClearConnectorHover();
    RedrawAll(false);
}

void CSchematicWnd::CompleteLinkDrag(platform::PointF press, platform::PointF release)
{
    CInstHandle start, end;
    int startNumber = -1, endNumber = -1;
    if (!m_canvas.HitTestConnector(m_canvas.ClientToContent(press), start, startNumber))
        return;
    const bool endsOnConnector =
        m_canvas.HitTestConnector(m_canvas.ClientToContent(release), end, endNumber);
    std::unique_ptr<CSchematicAction> action;
    // Released in empty space with Ctrl: a read-out of the connector the link comes from takes
    // the link (a new one from an output, the re-routed one from an input).
    if (!endsOnConnector && platform::WindowSystem::Get().IsKeyDown(platform::kVkControl))
    {
        CConnectorBase* source = nullptr;
        if (start.IsValidOutputIndex(startNumber))
            source = start.GetConnector(startNumber);
        else if (CLink* link = start.GetNewestInputLink(startNumber))
            source = link->GetOutput();
        if (source == nullptr || source->GetType() == 0)
            return;
        const CInstHandle readout =
            CreateReadoutAt(m_canvas.ClientToContent(release), m_canvas.GetZoom(),
                            source->GetType(), source->GetName());
        if (readout.IsNull())
            return;
        if (start.IsValidOutputIndex(startNumber))
            action = std::make_unique<CSchematicActionAddLink>(
                &m_canvas, CLinkRef(start, startNumber, readout, 0), false);
        else
            action = std::make_unique<CSchematicActionMoveLink>(&m_canvas, start, startNumber,
                                                                readout, 0);
        RunAction(std::move(action));
        return;
    }
    if (start.IsValidInputIndex(startNumber))
    {
        // The input's newest link is re-routed: onto another input that takes it it moves,
        // onto one that refuses it nothing changes, dropped anywhere else it goes.
        if (endsOnConnector && end.IsValidInputIndex(endNumber))
        {
            if (!InputTakesDraggedLink(release))
                return;
            if (end.IsSame(start) && endNumber == startNumber &&
                start.GetConnectorLinks(startNumber).size() == 1)
                return;
            action = std::make_unique<CSchematicActionMoveLink>(&m_canvas, start, startNumber, end,
                                                                endNumber);
        }
        else if (CLink* link = start.GetNewestInputLink(startNumber))
            action = std::make_unique<CSchematicActionDeleteLink>(&m_canvas, CLinkRef(link));
    }
    else if (start.IsValidOutputIndex(startNumber))
    {
        if (!endsOnConnector || !end.IsValidInputIndex(endNumber) ||
            !InputTakesDraggedLink(release))
            return;
        action = std::make_unique<CSchematicActionAddLink>(
            &m_canvas, CLinkRef(start, startNumber, end, endNumber), false);
    }
    RunAction(std::move(action));
}

// Mode 4: a link bent ----------------------------------------------------------------------------

void CSchematicWnd::BeginLinkBend(const CLinkHandle& link, platform::PointF press)
{
    RebuildStaleBuffers();
    m_autoLinks.Cancel();
    DeselectAll();
    // The bent link is drawn by the gesture only, in its current shape.
    m_canvas.SetSkippedLink(link.Get());
    RedrawAll(false);
    // The render gave the audio mutex up: the link is found again.
    if (!m_canvas.ShowsLink(link))
    {
        m_canvas.SetSkippedLink(nullptr);
        return;
    }
    const float zoom = m_canvas.GetZoom();
    const platform::PointF content = m_canvas.ClientToContent(press);
    m_mouseMode = kModeBendLink;
    m_bentLink = link;
    m_bentLinkPoints = link.GetBendPoints(zoom);
    platform::PointF found;
    m_bendIndex = link.FindPoint(content, zoom, found);
    if (m_bendIndex == -1)
        m_bendIndex =
            link.InsertPoint(m_canvas.ClientToContent(SnapClientPoint(press, false)), zoom);
    UpdateLinkBend(press);
}

void CSchematicWnd::UpdateLinkBend(platform::PointF point)
{
    if (m_bentLink.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    const platform::RectF before = m_bentLink.GetBounds(zoom);
    if (m_bendIndex != -1)
        m_bentLink.MovePoint(m_bendIndex, m_canvas.ClientToContent(point), zoom);
    const platform::RectF after = m_bentLink.GetBounds(zoom);
    RedrawArea(
        RoundRectOut(m_canvas.ContentRectToClient(InflateRectF(UnionRectF(before, after), zoom))),
        0);
}

void CSchematicWnd::DrawLinkBend(platform::Graphics& graphics)
{
    if (m_bentLink.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    const platform::PointF origin = m_canvas.GetOrigin();
    const platform::GraphicsState state = graphics.Save();
    graphics.TranslateTransform(-origin.X, -origin.Y);
    m_bentLink.Get()->Draw(&graphics, zoom, nullptr, false, {-1, -1}, 0);
    graphics.Restore(state);
    const float half = GetSchematicFloat(kStyleLinkControlPointSize) * zoom;
    const platform::SolidBrush brush{platform::Color(m_bentLink.GetContrastColour(1))};
    for (const platform::PointF point : m_bentLink.GetBendPoints(zoom))
    {
        const platform::PointF at = m_canvas.ContentToClient(point);
        graphics.FillRectangle(&brush, at.X - half, at.Y - half, 2 * half, 2 * half);
    }
}

void CSchematicWnd::EndLinkBend()
{
    m_mouseMode = kModeIdle;
    m_bendIndex = -1;
    m_canvas.SetSkippedLink(nullptr);
    const CLinkHandle link = m_bentLink;
    m_bentLink = CLinkHandle();
    if (link.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    RunAction(std::make_unique<CSchematicActionChangeLinkPoints>(
        &m_canvas, link, std::move(m_bentLinkPoints), link.GetBendPoints(zoom)));
    m_bentLinkPoints.clear();
}

// Clicks on a link -------------------------------------------------------------------------------

void CSchematicWnd::DeleteLinkAsAction(const CLinkHandle& link)
{
    CInstHandle outComponent, inComponent;
    if (link.IsNull())
        return;
    link.GetEndComponents(outComponent, inComponent);
    if (outComponent.IsNull() || inComponent.IsNull())
        return;
    m_autoLinks.Cancel();
    RunAction(std::make_unique<CSchematicActionDeleteLink>(&m_canvas, CLinkRef(link.Get())));
    RedrawAll(false);
    m_canvas.RefreshSidePanels(1, true);
}

void CSchematicWnd::StraightenLinkAsAction(const CLinkHandle& link)
{
    if (link.IsNull() || !link.HasPoints())
        return;
    const float zoom = m_canvas.GetZoom();
    RunAction(std::make_unique<CSchematicActionChangeLinkPoints>(
        &m_canvas, link, link.GetBendPoints(zoom), std::vector<platform::PointF>{}));
    m_layerBuffer.Release();
    m_viewBuffer.Release();
    RedrawAll(false);
    m_canvas.RefreshSidePanels(1, true);
}
