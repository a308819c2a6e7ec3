// CSchematicCanvas: the selection overlay. The selected items are painted last, over the rest
// of the view, with their highlight, border, resize mark, sync count, the long names of a
// single item's connectors and the dashed box round a group; and the area that overlay paints.

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/CanvasDrawingInternal.h"
#include "editor/schematic/GuiEditor.h"
#include "editor/schematic/ItemSets.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/UiFont.h"
#include "editor/support/TextMeasurer.h"
#include "engine/RectOps.h"
#include "graph/Inst.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/GradientBrush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace canvas_drawing;

namespace
{

// Font roles of the long labels and of the sync count.
constexpr int32_t kLongLabelFontRole = 9;
constexpr int32_t kSyncCountFontRole = 14;

// A connector name holds its short form, the two characters "\n" and its long form.
std::string LongConnectorName(const std::string& name)
{
    // The search is for a backslash followed by the letter n, not for a line break. In a name made
    // of "in", the marker and "Level", the marker is found at 2 and the result starts at 4, giving
    // "Level". A name that ends in the marker has an empty long form.
    const size_t marker = name.find("\\n");
    return marker == std::string::npos ? name : name.substr(marker + 2);
}

// Whether the item has links between its own connectors.
bool HasInternalLinks(const CInstHandle& item)
{
    return !CollectInternalLinks({item}).empty();
}

} // namespace

// The overlay -------------------------------------------------------------------------------------

void CSchematicCanvas::DrawSelectionOverlay(platform::Graphics& graphics,
                                            const platform::RectF& clip, bool noDecorations,
                                            bool grayOut, bool showStrip, bool single)
{
    if (m_engine == nullptr || !ShowsSchematic())
        return;
    // With nothing selected the wireless link being followed shows where it is: its current
    // partner, else its start, when it lies in the shown module.
    if (m_selection.empty())
    {
        // The item chosen here really joins the selection, and this method does not take it out
        // again. If neither end of the link lies in the shown module, the selection stays empty
        // and nothing is painted.
        const bool following =
            !m_followWirelessStart.IsNull() && !m_followWirelessCurrent.IsNull();
        if (following && ShowsComponent(m_followWirelessCurrent))
            SetSelected(m_followWirelessCurrent, true);
        else if (!m_followWirelessStart.IsNull() && ShowsComponent(m_followWirelessStart))
            SetSelected(m_followWirelessStart, true);
        if (m_selection.empty())
            return;
    }
    // Both badges come before the overlap test and before the items, so the selected items are
    // painted over them.
    DrawFollowWirelessBadge(graphics);
    DrawFollowSyncBadge(graphics);
    const float zoom = GetZoom();
    const platform::PointF origin = GetOrigin();
    // The clip comes in client pixels while the redraw area is in content pixels, so a converted
    // copy serves for the test. DrawModuleContent takes the client clip and converts it itself.
    const platform::RectF contentClip = ClientRectToContent(clip);
    const CSmoothingScope smoothing(graphics, false);
    // Whatever is painted below has to lie within GetSelectionRedrawRect. A part reaching outside
    // it would be missing whenever the clip touches that part alone.
    if (!OverlapsRectF(GetSelectionRedrawRect(true), contentClip))
        return;
    const std::vector<CInst*> selected = ComponentsOf(m_selection);
    // The items are drawn in two passes with the highlight between them. The first brings their
    // links, which the highlight may cover; the second repeats the items without links, so that
    // they stand on top of their own highlight.
    const uint32_t withLinks = kDrawCanvas | CModuleContent::kDrawLinksOfListOnly |
                               CModuleContent::kDrawConnectorsOfBackedModules | LinksOrder();
    const uint32_t withoutLinks = kDrawCanvas | CModuleContent::kDrawLinksOfListOnly |
                                  CModuleContent::kDrawNoLinks | (single ? kDrawSingleItem : 0);
    if (m_decorations == 0)
    {
        DrawModuleContent(graphics, origin, &clip, withLinks, selected, {});
        DrawModuleContent(graphics, origin, &clip, withoutLinks, selected, {});
        return;
    }
    // From here on the selection holds at least one item, which the calls of front() below rely
    // on.
    const bool several = m_selection.size() > 1;
    // Only a single item without internal links joins the strip at its bottom-left corner.
    const bool stripCorner = !several && !HasInternalLinks(m_selection.front());
    DrawModuleContent(graphics, origin, &clip, withLinks, selected, {});
    // Graying out takes effect with several items only. It withholds the highlight from those that
    // are not modules, and they get a veil further down instead.
    for (const CInstHandle& item : m_selection)
        DrawItemHighlight(graphics, item, stripCorner && !noDecorations, several && grayOut);
    DrawModuleContent(graphics, origin, &clip, withoutLinks, selected, {});
    for (const CInstHandle& item : m_selection)
    {
        const platform::RectF rect = ContentRectToClient(item.GetRect(zoom));
        if (several && grayOut && !item.IsModule())
        {
            // The veil goes on after the second pass, so it lies over the item and not beneath it.
            const platform::SolidBrush veil{
                platform::Color(GetSchematicColour(kStyleActiveSelectionGrayOutPrimitive))};
            FillRoundRect(graphics, &veil, rect, 2 * zoom, -1, -1, -1);
        }
        // With several items the strip hangs from the box round the group and not from one item,
        // so each border keeps four round corners. It is drawn before the sync count here, but
        // after it for a single item.
        if (several)
            DrawItemBorder(graphics, item, false);
        DrawSyncCount(graphics, item);
        if (!several)
        {
            DrawItemBorder(graphics, item, !noDecorations);
            if (!noDecorations)
                DrawResizeMark(graphics, item);
        }
        DrawPanelEditorOverlay(graphics, item);
    }
    if (!noDecorations)
    {
        // The arguments are the same as in GetStripRect, so the strip's computed area and the box
        // it is drawn from agree. A change to one needs the same change in the other.
        const platform::RectF group =
            ContentRectToClient(GetItemsBounds(m_selection, true, false, false));
        if (several || !stripCorner)
        {
            platform::Pen pen(platform::Color(GetSchematicColour(kStyleActiveSelectionAreaBorder)),
                              GetSchematicFloat(kStyleActiveSelectionAreaWidth) * zoom);
            pen.SetDashStyle(platform::DashStyle::Dash);
            DrawRoundRectSquareBottomLeft(graphics, &pen, group, 2 * zoom);
        }
        // The labels come before the strip, so the strip stays readable where the two overlap.
        if (showStrip && !several)
            DrawLongLabels(graphics, m_selection.front());
        DrawQuickActionStrip(graphics, group);
    }
    // This comes last and does not depend on noDecorations, so the outlines of the panel being
    // edited lie over the strip too.
    DrawWindowPanelEditorOverlay(graphics);
}

// Draws the panel outlines of a selected module that the window is not editing itself. The
// window's root module is passed over here because DrawWindowPanelEditorOverlay paints it; without
// that test it would be painted twice.
void CSchematicCanvas::DrawPanelEditorOverlay(platform::Graphics& graphics,
                                              const CInstHandle& item) const
{
    // The window's own editor draws its module last, over the strip.
    if (!item.IsModule() || item.IsPanelFixed() ||
        (m_window != nullptr && item == m_window->GetGuiEditor().GetRootModule()))
        return;
    // The editor is a temporary one made for this call, so the window's own editor and its current
    // module stay as they are.
    CGuiEditor(item).Draw(graphics, GetZoom(), GetOrigin());
}

void CSchematicCanvas::DrawWindowPanelEditorOverlay(platform::Graphics& graphics) const
{
    if (m_window == nullptr)
        return;
    CGuiEditor& editor = m_window->GetGuiEditor();
    const CInstHandle& module = editor.GetRootModule();
    if (!module.IsModule() || module.IsPanelFixed() || !IsSelected(module.Get()))
        return;
    // Gathered anew, so the outlines follow items that changed since the last gesture.
    const CInstHandle current = editor.GetCurrentModule();
    // Setting the same module again looks idle, but it is what makes the editor gather its items
    // afresh before it draws.
    editor.SetCurrentModule(current);
    editor.Draw(graphics, GetZoom(), GetOrigin());
}

// Paints in two regions parted by one path: the highlight goes outside the panel path, and for a
// module the grid goes inside it. The item itself is not drawn here; the caller's second pass puts
// it on top.
void CSchematicCanvas::DrawItemHighlight(platform::Graphics& graphics, const CInstHandle& item,
                                         bool squareBottomLeft, bool grayOut)
{
    const float zoom = GetZoom();
    const platform::PointF origin = GetOrigin();
    const platform::RectF rect = ContentRectToClient(item.GetRect(zoom));
    // The part left out: a module's body inside its connector margins, else the panel area.
    platform::GraphicsPath panel;
    // At a zoom of 10 an item 100 pixels wide gets a path that starts 11 pixels in and is 79 wide,
    // which leaves 11 pixels on the left and 10 on the right for the highlight.
    if (item.IsModule() && item.DrawsPanelFrame())
        AddRoundRectToPath(panel,
                           {rect.X + zoom + 1, rect.Y, rect.Width - 2 * zoom - 1, rect.Height},
                           zoom, -1, -1, -1);
    else
    {
        // The panel area is measured from the item's own corner, so the item's client position is
        // added to it.
        const platform::RectF area = item.GetPanelArea(zoom);
        panel.AddRectangle(
            {area.X + rect.X + 1 + 2 * zoom, area.Y + rect.Y, area.Width - 1, area.Height});
    }
    if (item.IsModule() || !grayOut)
    {
        // The block limits the exclusion to this fill. The clip further down uses the same path
        // the other way round, and both at once would leave nothing to paint.
        const CClipPathScope outside(graphics, &panel, platform::CombineMode::Exclude);
        const platform::SolidBrush brush{platform::Color(
            GetSchematicColour(item.m_flags != 0 ? kStyleActiveSelectionFlashBackground
                                                 : kStyleActiveSelectionBackground))};
        if (squareBottomLeft)
            FillRoundRectSquareBottomLeft(graphics, &brush, rect, 2 * zoom);
        else
            FillRoundRect(graphics, &brush, rect, 2 * zoom, -1, -1, -1);
    }
    if (item.IsModule())
    {
        // A selected module shows over the grid, not over its highlight.
        const CClipPathScope inside(graphics, &panel, platform::CombineMode::Intersect);
        // PaintBackground fills rectangles only, so it gets the bounds of the path and the clip
        // cuts them to its shape. Passing the view's origin keeps these grid lines in step with
        // those around the module.
        platform::RectF bounds;
        panel.GetBounds(&bounds);
        PaintBackground(graphics, bounds, origin);
    }
}

void CSchematicCanvas::DrawItemBorder(platform::Graphics& graphics, const CInstHandle& item,
                                      bool squareBottomLeft) const
{
    const float zoom = GetZoom();
    const platform::RectF rect = ContentRectToClient(item.GetRect(zoom));
    const platform::Pen pen(
        platform::Color(GetSchematicColour(item.m_flags != 0 ? kStyleActiveSelectionFlashBorder
                                                             : kStyleActiveSelectionBorder)),
        GetSchematicFloat(kStyleActiveSelectionWidth) * zoom);
    if (squareBottomLeft)
        DrawRoundRectSquareBottomLeft(graphics, &pen, rect, 2 * zoom);
    else
        DrawRoundRect(graphics, &pen, rect, 2 * zoom, -1, -1, -1);
}

void CSchematicCanvas::DrawResizeMark(platform::Graphics& graphics, const CInstHandle& item) const
{
    if (!item.HasBodyControl())
        return;
    const float zoom = GetZoom();
    const platform::PointF origin = GetOrigin();
    const float width = GetSchematicFloat(kStyleActiveSelectionResizeHandleWidth);
    // The inset grows with half the pen width, so the outer edge of the stroke stays a quarter
    // unit inside the item at any width. With a width of 0.5 the arc's box starts 1.75 units in
    // and ends 0.5 units in, and half the stroke takes another 0.25.
    const float inset = 0.5f * width + 1.5f;
    // A zoom of 1 gives the rectangle in grid units, so the scale and the origin are applied by
    // hand below.
    const platform::RectF units = item.GetRect(1);
    const float x = (units.X + units.Width - inset) * zoom - origin.X;
    const float y = (units.Y + units.Height - inset) * zoom - origin.Y;
    const float side = 1.25f * zoom;
    platform::GraphicsPath path;
    // The three pieces form one open corner: a short way down the right side, a quarter turn from
    // the right to the bottom, and a short way to the left. Each piece starts where the one before
    // it ends.
    path.AddLine(x + side, y + side / 3, x + side, y + side / 2);
    path.AddArc(x, y, side, side, 0, 90);
    path.AddLine(x + side / 2, y + side, x + side / 3, y + side);
    const platform::Pen pen(platform::Color(GetSchematicColour(
                                item.m_flags != 0 ? kStyleActiveSelectionFlashResizeHandle
                                                  : kStyleActiveSelectionResizeHandle)),
                            width * zoom);
    graphics.DrawPath(&pen, &path);
}

void CSchematicCanvas::DrawSyncCount(platform::Graphics& graphics, const CInstHandle& item) const
{
    if (!item.IsModule())
        return;
    const int count = item.GetSyncCount();
    // A count of one says nothing worth showing, so the text starts at "x2".
    if (count < 2)
        return;
    // A module with an error and no panel view moves its count two units to the right. Get() is
    // dereferenced here, so the IsModule test has to come first.
    const float margin = item.Get()->HasError() && !item.HasPanelView() ? 5.0f : 3.0f;
    const platform::RectF units = item.GetRect(1);
    // The module must be wider than the margin and one unit more. With a margin of 3, a module 4
    // units wide shows no count.
    if (units.Width - (margin + 1) <= 0)
        return;
    const float zoom = GetZoom();
    const platform::PointF origin = GetOrigin();
    // The rectangle runs one unit past the right edge of the module: at a width of 12 and a margin
    // of 3 it starts at 3, is 10 wide and ends at 13. The text sits at its bottom left.
    const platform::RectF rect{(units.X + margin) * zoom - origin.X, units.Y * zoom - origin.Y,
                               (units.Width - margin + 1) * zoom, units.Height * zoom};
    char text[24];
    // The longest positive int has ten digits, so the text with its x, space and end mark needs 13
    // of the 24 bytes.
    std::snprintf(text, sizeof text, "x%d ", count);
    const std::unique_ptr<platform::Font> font = CreateUiFont(kSyncCountFontRole, zoom);
    DrawStringInRect(graphics, rect, text, font.get(), GetSchematicColour(kStyleModuleSyncCount),
                     kAlignNear, kAlignFar, false);
}

void CSchematicCanvas::DrawLongLabels(platform::Graphics& graphics, const CInstHandle& item) const
{
    const float zoom = GetZoom();
    const std::unique_ptr<platform::Font> font = CreateUiFont(kLongLabelFontRole, 1.1f * zoom);
    const platform::Pen border(platform::Color(GetSchematicColour(kStyleConnectorLongLabelBorder)),
                               GetSchematicFloat(kStyleConnectorLongLabelBorderWidth) * zoom);
    for (int number = 0; number < item.GetConnectorCount(); ++number)
    {
        const std::string name = item.GetConnectorName(number);
        // GetLabelsBounds passes over empty names as well, which keeps the redraw area in line
        // with the labels drawn here.
        if (name.empty())
            continue;
        const platform::RectF r = ContentRectToClient(GetConnectorLabelRect(item, number));
        const float half = r.Height / 2;
        const bool input = item.IsValidInputIndex(number);
        platform::GraphicsPath fill;
        // The fill uses the closed shape and the border the open one, so no border line crosses
        // the flat end that faces the item.
        AddConnectorNameShape(fill, r, input, true);
        platform::GraphicsPath outline;
        AddConnectorNameShape(outline, r, input, false);
        // The text keeps a quarter of the height clear of the rounded end.
        const platform::RectF text{input ? r.X + half / 2 : r.X, r.Y, r.Width - half / 2,
                                   r.Height};
        // A gradient needs a rectangle with some width and height, so a label without them keeps
        // its outline but gets no fill.
        if (text.Width > 0 && text.Height > 0)
        {
            // At 90 degrees the colours change from top to bottom only. The text rectangle has the
            // full height of the label, so its smaller width does not show in the fill.
            const platform::LinearGradientBrush background(
                text, platform::Color(GetSchematicColour(kStyleConnectorLongLabelBackground1)),
                platform::Color(GetSchematicColour(kStyleConnectorLongLabelBackground2)), 90.0f,
                false);
            graphics.FillPath(&background, &fill);
        }
        graphics.DrawPath(&border, &outline);
        DrawStringInRect(graphics, {text.X, text.Y + 0.1f * zoom, text.Width, text.Height},
                         LongConnectorName(name), font.get(),
                         GetSchematicColour(kStyleConnectorLongLabelText), kAlignCentre,
                         kAlignCentre, true);
    }
}

// Geometry ----------------------------------------------------------------------------------------

void CSchematicCanvas::AddConnectorNameShape(platform::GraphicsPath& path,
                                             const platform::RectF& box, bool input, bool closed)
{
    // The radius is half the height, so the rounded end is a full half circle and the straight
    // sides start one radius in from it.
    const float r = box.Height / 2;
    const float left = box.X;
    const float right = box.X + box.Width;
    const float top = box.Y;
    const float bottom = box.Y + box.Height;
    if (input)
    {
        // From the inner (right) end along the top, round the left, back along the bottom.
        path.AddLine(right, top, left + r, top);
        // Angles run clockwise from the right, so 270 is the top. The negative sweep goes round by
        // the left to the bottom, where the next line starts.
        path.AddArc(left, top, 2 * r, 2 * r, 270, -180);
        path.AddLine(left + r, bottom, right, bottom);
    }
    else
    {
        path.AddLine(left, top, right - r, top);
        // The positive sweep goes from the top round by the right to the bottom, the mirror of the
        // input's shape.
        path.AddArc(right - 2 * r, top, 2 * r, 2 * r, 270, 180);
        path.AddLine(right - r, bottom, left, bottom);
    }
    if (closed)
        path.CloseFigure();
}

platform::RectF CSchematicCanvas::GetConnectorLabelRect(const CInstHandle& component,
                                                        int number) const
{
    std::string text = LongConnectorName(component.GetConnectorName(number));
    if (text.empty())
        text = "New Name";
    const float zoom = GetZoom();
    const platform::PointF at = component.GetConnectorPosition(number, zoom);
    platform::RectF measured;
    // Without a graphics to measure with, the measured size stays blank and the label shrinks to
    // its padding. The size of 1.1 zooms matches the font in DrawLongLabels; changing one alone
    // would make text and box disagree.
    const CMeasuringGraphicsScope graphics;
    if (graphics.Get() != nullptr)
        measured =
            MeasureTextRectWithFamilyName(*graphics.Get(), text, "Arial", 1.1f * zoom, 0, 1000);
    platform::RectF rect;
    rect.Y = at.Y - 0.75f * zoom - 0.25f * zoom;
    rect.Height = measured.Height + 0.5f * zoom;
    if (component.IsValidInputIndex(number))
    {
        // The right edge of an input label lies two units left of the connector. At a zoom of 10,
        // with the connector at 200 and a text 50 wide, the label is 58.6 wide and runs from 121.4
        // to 180.
        rect.Width = measured.Width + 0.86f * zoom;
        rect.X = at.X - zoom - rect.Width - zoom;
    }
    else
    {
        // With the same numbers an output label is 60 wide and starts at 211.4.
        rect.Width = measured.Width + zoom;
        rect.X = at.X + 1.14f * zoom;
    }
    return rect;
}

platform::RectF CSchematicCanvas::GetLabelsBounds(const CInstHandle& component, bool inputs) const
{
    platform::RectF bounds;
    bool started = false;
    // Connector numbers run through the inputs first and the outputs after them, so the input
    // count is also the number of the first output.
    const int first = inputs ? 0 : component.GetInputCount();
    const int end = inputs ? component.GetInputCount() : component.GetConnectorCount();
    for (int number = first; number < end; ++number)
    {
        if (component.GetConnectorName(number).empty())
            continue;
        const platform::RectF rect = GetConnectorLabelRect(component, number);
        // The first label replaces the blank start value instead of being joined to it, which
        // would stretch the bounds to the content's corner. With no named connector the result
        // stays blank.
        bounds = started ? UnionRectF(bounds, rect) : rect;
        started = true;
    }
    return bounds;
}

platform::RectF CSchematicCanvas::GetSelectionRedrawRect(bool withLinks) const
{
    if (m_selection.empty())
        return {};
    // The result is in content pixels and gathers what DrawSelectionOverlay may paint. A new part
    // of the overlay that reaches further has to be added here.
    platform::RectF bounds = GetItemsBounds(m_selection, true, true, false);
    const float zoom = GetZoom();
    platform::RectF strip = GetStripRect();
    strip.Height += 1;
    bounds = UnionRectF(bounds, strip);
    // A follow badge round the first item, a square a little taller at the bottom.
    bool caption = false;
    // The call needs a place for its caption result, but the value plays no part in the area.
    if (!GetFollowWirelessBadgeItem(caption).IsNull() || ShowsFollowSyncBadge())
    {
        const platform::RectF first = m_selection.front().GetRect(zoom);
        // At a zoom of 10 an item of 40 by 20 pixels gives a half side of 20 + 50 = 70, so the
        // area is 140 wide and, with one more unit below, 150 high.
        const float half = std::max(first.Width, first.Height) / 2 + 5 * zoom;
        const float cx = first.X + first.Width / 2;
        const float cy = first.Y + first.Height / 2;
        bounds = UnionRectF(bounds, {cx - half, cy - half, 2 * half, 2 * half + zoom});
    }
    if (withLinks)
        for (const CLinkHandle& link : GetSelectionLinks())
            bounds = UnionRectF(bounds, link.GetBounds(zoom));
    // Long labels are drawn for a single item only. Whether they are shown just now is not known
    // here, so the area may be larger than what is painted.
    if (m_selection.size() == 1)
        for (const bool inputs : {true, false})
        {
            const platform::RectF labels = GetLabelsBounds(m_selection.front(), inputs);
            if (labels.Width > 0 || labels.Height > 0)
                bounds = UnionRectF(bounds, labels);
        }
    // The margin is uneven: at a zoom of 20 it adds 5 pixels on the left and top, 15 on the right
    // and 10 at the bottom.
    return {bounds.X - zoom / 4, bounds.Y - zoom / 4, bounds.Width + zoom,
            bounds.Height + 0.75f * zoom};
}

// The quick-action strip ---------------------------------------------------------------------------

std::vector<int> CSchematicCanvas::GetQuickActions() const
{
    const size_t count = m_selection.size();
    const bool one = count == 1;
    // This is null unless exactly one item is selected. Each use below comes after a test of one
    // or singleModule in the same condition, and a new entry must keep to that.
    const CInstHandle* single = one ? &m_selection.front() : nullptr;
    // With nothing selected this gives false for any query.
    const auto any = [this](bool (CInstHandle::*query)() const)
    {
        return std::any_of(m_selection.begin(), m_selection.end(),
                           [query](const CInstHandle& item) { return (item.*query)(); });
    };
    const bool singleModule = one && single->IsModule();
    // An entry's place in the array is the id of its action, so inserting one in the middle
    // renumbers those after it. The first is offered in every case, so the result is never empty.
    // Two plain items without panels give 0, 3 and 4.
    const bool offered[] = {
        true,
        one,
        singleModule,
        count >= 1,
        count >= 2,
        any(&CInstHandle::IsModule),
        one && (single->UsesAutoProperties() || single->IsProperty()),
        one && single->UsesAutoGui(),
        one && single->HasPanelGuis(),
        any(&CInstHandle::HasPanelGuis),
        any(&CInstHandle::HasPanelView),
        singleModule && single->HasOnlyAudioMidiPins(),
        platform::GetProcessState().exeTemplateAvailable.load(std::memory_order_relaxed) &&
            singleModule,
        singleModule && single->HasPanelGuis(),
    };
    std::vector<int> actions;
    for (int id = 0; id < int(std::size(offered)); ++id)
        if (offered[id])
            actions.push_back(id);
    return actions;
}

platform::RectF CSchematicCanvas::GetStripRect(const platform::RectF* groupRect) const
{
    // The result is in the coordinates of the group passed in. Without one, the selection's bounds
    // in content pixels are used.
    const platform::RectF group =
        groupRect != nullptr ? *groupRect : GetItemsBounds(m_selection, true, false, false);
    const float zoom = GetZoom();
    const float actions = float(GetQuickActions().size());
    // The strip hangs from the group's bottom-left corner with two units for each action. At a
    // zoom of 10 three actions make it 25 + 60 = 85 wide and 22 high.
    return {group.X, group.Y + group.Height, 2.5f * zoom + actions * 2 * zoom, 2 * zoom + 2};
}
