// CGuiEditor: the overlay over a front panel in edit mode, drawn anew at every paint in panel
// pixels: the dimmed root panel around an entered sub-panel, item and group outlines, the
// selection frame, the coordinate read-out, the edge bands with their grips and the marks of
// items outside the panel, and the alignment buttons.

#include "editor/schematic/GuiEditor.h"

#include "editor/schematic/UiFont.h"
#include "engine/RectOps.h"
#include "graph/InstModuleGui.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "platform/draw/Region.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "style/SchematicStyle.h"

#include <algorithm>

namespace
{

// Passed to the Outline calls below; the paths they merge are built from rectangles alone, so
// there are no curves for it to approximate.
constexpr float kOutlineFlatness = 0.25f;
// The arrow of an alignment button: head length and shaft half-width as shares of the square.
constexpr float kArrowHead = 0.65f;
constexpr float kArrowShaft = 0.35f;

platform::Color StyleColour(int32_t id)
{
    return platform::Color(GetSchematicColour(id));
}

} // namespace

// Moves the graphics to panel pixels once, so the helpers draw with the panel's corner at (0, 0)
// and add no origin themselves. The order is the stacking order: the dimming lies lowest and the
// alignment buttons come last.
void CGuiEditor::Draw(platform::Graphics& graphics, float zoom, platform::PointF canvasOrigin) const
{
    // Leaves before the transform is touched; a return added further down would have to undo the
    // translation first.
    if (!m_current.IsModule() || m_hidden)
        return;
    const CSmoothingScope smoothing(graphics, false);
    const platform::PointF origin = GetPanelOrigin(zoom);
    // Canvas to client pixels: with the panel origin at 300 and the canvas origin at 100, the
    // panel starts 200 pixels into the view.
    const platform::PointF shift{origin.X - canvasOrigin.X, origin.Y - canvasOrigin.Y};
    graphics.TranslateTransform(shift.X, shift.Y);
    const platform::PointF size = GetPanelSize();
    const platform::RectF panel{0, 0, size.X * zoom, size.Y * zoom};
    const bool atRoot = m_current == m_root;
    if (!atRoot)
        DrawFocusGrayOut(graphics, zoom, panel);
    {
        // Cut to the panel within the caller's clip, not in place of it: a partial repaint
        // renders only its dirty area into the kept view buffer, and an overlay drawn beyond it
        // would land a second time on the outlines already there.
        const CClipRectScope clip(graphics, panel, platform::CombineMode::Intersect);
        DrawItemOutlines(graphics, zoom);
        DrawSelectionFrame(graphics, zoom);
        DrawCoordinates(graphics, zoom);
    }
    // The edge bands lie around the panel, not in it, so they are drawn after the panel clip has
    // closed; inside it they would be cut away. They belong to the root panel and are left out
    // while a sub-panel is entered.
    if (atRoot)
    {
        const CNoSmoothingScope noSmoothing(graphics, false);
        DrawPanelEdges(graphics, zoom, panel);
        DrawOutOfBoundMarks(graphics, zoom, panel);
        DrawEdgeGrips(graphics, zoom, panel);
    }
    // Also outside the panel clip, so a button that reaches past the panel's edge is still drawn
    // whole.
    DrawAlignmentButtons(graphics, zoom);
    // Takes back the translation by its opposite, which restores the caller's transform only if
    // the helpers leave none of their own behind.
    graphics.TranslateTransform(-shift.X, -shift.Y);
}

// Fills the root panel's rectangle with the dimming colour after cutting the entered panel out of
// the clip, so the entered panel keeps its own look.
void CGuiEditor::DrawFocusGrayOut(platform::Graphics& graphics, float zoom,
                                  const platform::RectF& panel) const
{
    CInstModuleGui* rootView = GetPanelView(m_root);
    if (rootView == nullptr)
        return;
    const platform::RectF area = rootView->GetPanelArea();
    const platform::PointF focus = GetFocusOffset();
    // The drawing origin is the entered panel's corner, so the root starts at minus the focus
    // offset: an offset of (5, 3) squares at zoom 10 puts it at (-50, -30).
    const platform::RectF whole{-focus.X * zoom, -focus.Y * zoom, area.Width * zoom,
                                area.Height * zoom};
    const CClipRectScope clip(graphics, whole, platform::CombineMode::Intersect);
    platform::GraphicsPath entered;
    AddRoundRectToPath(entered, panel, zoom, zoom, zoom, zoom);
    const platform::Region hole(&entered);
    graphics.ExcludeClip(&hole);
    const platform::SolidBrush brush(StyleColour(kStyleColorGuiEditorFocusGrayOut));
    graphics.FillRectangle(&brush, whole);
}

// Groups come first, so item outlines lie over them. An item then gets one of three looks: dashed
// when unselected, plain when one of several selected, and for a lone selection an outline with
// stressed corners and gaps for its buttons.
void CGuiEditor::DrawItemOutlines(platform::Graphics& graphics, float zoom) const
{
    // Style widths are in grid squares, so multiplying by the zoom keeps lines in proportion to
    // the items.
    platform::Pen group(StyleColour(kStyleColorGuiEditorItemGroup),
                        GetSchematicFloat(kStyleFloatGuiEditorItemGroup) * zoom);
    group.SetDashStyle(platform::DashStyle::DashDot);
    for (const Group& each : m_groups)
    {
        const platform::RectF bounds = GetGroupBounds(each);
        // A group that does not count has empty bounds and draws nothing; bounds with just one
        // extent above zero are still drawn.
        if (bounds.Width > 0 || bounds.Height > 0)
            DrawRoundRect(graphics, &group, ScaleRectF(bounds, zoom, true), zoom, zoom, zoom, zoom);
    }
    const float selectedWidth = GetSchematicFloat(kStyleFloatGuiEditorSelected) * zoom;
    platform::Pen unselected(StyleColour(kStyleColorGuiEditorUnselected),
                             GetSchematicFloat(kStyleFloatGuiEditorUnselected) * zoom);
    unselected.SetDashStyle(platform::DashStyle::Dash);
    const platform::Pen selected(StyleColour(kStyleColorGuiEditorSelected), selectedWidth);
    const platform::Pen single(StyleColour(kStyleColorGuiEditorSingleSelected), selectedWidth);
    const platform::Pen corner(StyleColour(kStyleColorGuiEditorSingleSelectedCorner),
                               selectedWidth);
    for (const CGuiItemHandle& item : m_items)
    {
        if (item.IsNull())
            continue;
        const platform::RectF r = ScaleRectF(item.GetRect(), zoom, true);
        if (!IsSelected(item))
        {
            DrawRoundRect(graphics, &unselected, r, zoom, zoom, zoom, zoom);
            continue;
        }
        if (m_selection.size() > 1)
        {
            DrawRoundRect(graphics, &selected, r, zoom, zoom, zoom, zoom);
            continue;
        }
        // The outline breaks under the alignment buttons; arcs stress the resize corners.
        {
            platform::Region buttons;
            // The unions must start from nothing: whatever else the region held would be cut out
            // of the outline too.
            buttons.MakeEmpty();
            for (int side : {kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom})
            {
                platform::RectF button;
                // Each square grows by a quarter square on every side, the same disc area
                // DrawAlignmentButtons fills; the two have to change together. At zoom 20 a
                // 20-pixel button at (100, 50) clears 30 by 30 pixels from (95, 45).
                if (GetAlignmentButton(r, zoom, side, button))
                    buttons.Union(platform::RectF{button.X - zoom / 4, button.Y - zoom / 4,
                                                  button.Width + zoom / 2,
                                                  button.Height + zoom / 2});
            }
            // The exclusion holds for the outline only; it ends with this block, so the corner
            // arcs below are drawn uncut.
            const CClipRegionScope clip(graphics, &buttons, platform::CombineMode::Exclude);
            DrawRoundRect(graphics, &single, r, zoom, zoom, zoom, zoom);
        }
        // Each arc is a quarter turn in a box of one square set into its corner, with angles
        // running clockwise from the right. At zoom 20, an item at x 40 and 100 wide has its
        // right-hand boxes from 120 to 140.
        graphics.DrawArc(&corner, platform::RectF{r.X, r.Y, zoom, zoom}, 180, 90);
        graphics.DrawArc(&corner, platform::RectF{r.X + r.Width - zoom, r.Y, zoom, zoom}, 270, 90);
        graphics.DrawArc(&corner,
                         platform::RectF{r.X + r.Width - zoom, r.Y + r.Height - zoom, zoom, zoom},
                         0, 90);
        graphics.DrawArc(&corner, platform::RectF{r.X, r.Y + r.Height - zoom, zoom, zoom}, 90, 90);
    }
}

// Frames the joint bounds of two or more selected items; for a single one the frame would merely
// retrace its outline. GetSelectionBounds has applied the zoom already, so the result must not be
// scaled again.
void CGuiEditor::DrawSelectionFrame(platform::Graphics& graphics, float zoom) const
{
    if (m_selection.size() < 2)
        return;
    platform::Pen pen(StyleColour(kStyleColorGuiEditorSelectionRect),
                      GetSchematicFloat(kStyleFloatGuiEditorSelectionRect) * zoom);
    pen.SetDashStyle(platform::DashStyle::Dash);
    DrawRoundRect(graphics, &pen, GetSelectionBounds(zoom), zoom, zoom, zoom, zoom);
}

void CGuiEditor::DrawCoordinates(platform::Graphics& graphics, float zoom) const
{
    if (m_selection.empty())
        return;
    // Overrides, for the text, the setting Draw made for the lines around it.
    const CSmoothingScope smoothing(graphics, true);
    // The size follows the zoom: 1.2 squares at zoom 20 ask for 24. Without a font the read-out is
    // left out and the rest of the overlay still appears.
    const std::unique_ptr<platform::Font> font =
        CreateUiFont(kReadOutFontRole, kReadOutFontScale * zoom);
    if (font == nullptr)
        return;
    const std::string text = GetCoordinatesText(zoom);
    const platform::RectF rect = GetCoordinatesRect(zoom);
    platform::StringFormat format;
    format.SetAlignment(platform::StringAlignment::Near);
    format.SetLineAlignment(platform::StringAlignment::Center);
    const platform::SolidBrush outline(StyleColour(kStyleColorGuiEditorItemCoordsOutline));
    // Four copies shifted by one pixel form a contour around the letters. The shift is not scaled,
    // so the contour stays one pixel wide at any zoom, and the face has to be drawn after them to
    // lie on top.
    const platform::PointF offsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const platform::PointF& offset : offsets)
        graphics.DrawString(
            text, font.get(),
            platform::RectF{rect.X + offset.X, rect.Y + offset.Y, rect.Width, rect.Height}, &format,
            &outline);
    const platform::SolidBrush face(StyleColour(kStyleColorGuiEditorItemCoords));
    graphics.DrawString(text, font.get(), rect, &format, &face);
}

// Sorts the four bands around the panel into snapped and moved by the root's edge flags and fills
// each set in its colour. With a 400 by 200 panel and a band of 8, the outer rectangle is 416 by
// 216 from (-8, -8), and the right band starts at x 400.
void CGuiEditor::DrawPanelEdges(platform::Graphics& graphics, float zoom,
                                const platform::RectF& panel) const
{
    const float e = GetSchematicFloat(kStyleFloatGuiEditorEdge) * zoom;
    const platform::RectF outer{panel.X - e, panel.Y - e, panel.Width + 2 * e,
                                panel.Height + 2 * e};
    const struct
    {
        int edge;
        platform::RectF band;
    } bands[] = {
        {kEdgeLeft, {outer.X, outer.Y, e, outer.Height}},
        {kEdgeTop, {outer.X, outer.Y, outer.Width, e}},
        {kEdgeRight, {outer.X + outer.Width - e, outer.Y, e, outer.Height}},
        {kEdgeBottom, {outer.X, outer.Y + outer.Height - e, outer.Width, e}},
    };
    platform::GraphicsPath snapped;
    platform::GraphicsPath moved;
    for (const auto& band : bands)
        (m_root.HasPanelEdgeFlag(uint8_t(band.edge)) ? snapped : moved).AddRectangle(band.band);
    // Neighbouring bands overlap in the corners. Merging them into one contour keeps the fill from
    // depending on the path's fill rule; an even-odd one would leave those corners open.
    snapped.Outline(nullptr, kOutlineFlatness);
    moved.Outline(nullptr, kOutlineFlatness);
    {
        // Where a snapped and a moved band share a corner, the moved colour wins. Cutting it out
        // of the snapped fill keeps the two from blending there if the colours are translucent.
        const platform::Region movedArea(&moved);
        const CClipRegionScope clip(graphics, &movedArea, platform::CombineMode::Exclude);
        const platform::SolidBrush brush(StyleColour(kStyleColorGuiEditorEdgeSnapped));
        graphics.FillPath(&brush, &snapped);
    }
    const platform::SolidBrush brush(StyleColour(kStyleColorGuiEditorEdgeMoved));
    graphics.FillPath(&brush, &moved);
}

// For an item that lies wholly off the panel, marks the stretch of edge band it is level with, so
// it can be found. An item partly on the panel gets no mark.
void CGuiEditor::DrawOutOfBoundMarks(platform::Graphics& graphics, float zoom,
                                     const platform::RectF& panel) const
{
    const float e = GetSchematicFloat(kStyleFloatGuiEditorEdge) * zoom;
    const float x = panel.X - e;
    const float y = panel.Y - e;
    const float w = panel.Width + 2 * e;
    const float h = panel.Height + 2 * e;
    platform::GraphicsPath marks;
    bool any = false;
    for (const CGuiItemHandle& item : m_items)
    {
        const platform::RectF r = ScaleRectF(item.GetRect(), zoom, true);
        if (item.IsNull() || OverlapsRectF(r, panel))
            continue;
        // An item whose side just meets the panel's edge counts as outside.
        const bool left = r.X + r.Width <= panel.X;
        const bool right = r.X >= panel.X + panel.Width;
        const bool above = r.Y + r.Height <= panel.Y;
        const bool below = r.Y >= panel.Y + panel.Height;
        if (left || right)
        {
            // Items past the end of the band keep a mark of one square at that end. With y -8, h
            // 216 and zoom 20, an item from 300 to 340 gives top 188 and bottom 208. The inner max
            // and min keep the limits in order when the band is shorter than a square, as
            // std::clamp requires.
            const float top = std::clamp(r.Y, y, std::max(y, y + h - zoom));
            const float bottom = std::clamp(r.Y + r.Height, std::min(y + zoom, y + h), y + h);
            marks.AddRectangle(platform::RectF{left ? x : x + w - e, top, e, bottom - top});
            any = true;
        }
        // Not an alternative to the case above: an item off a corner is marked on both bands.
        if (above || below)
        {
            const float from = std::clamp(r.X, x, std::max(x, x + w - zoom));
            const float to = std::clamp(r.X + r.Width, std::min(x + zoom, x + w), x + w);
            marks.AddRectangle(platform::RectF{from, above ? y : y + h - e, to - from, e});
            any = true;
        }
    }
    if (!any)
        return;
    // Marks of several items may overlap; merged, they fill as one area.
    marks.Outline(nullptr, kOutlineFlatness);
    const platform::SolidBrush brush(StyleColour(kStyleColorGuiEditorEdgeItemOutOfBound));
    graphics.FillPath(&brush, &marks);
}

// Draws full-length lines across the panel and lets the clip leave just the short pieces inside
// the edge bands, which form the grips at the middle of each side.
void CGuiEditor::DrawEdgeGrips(platform::Graphics& graphics, float zoom,
                               const platform::RectF& panel) const
{
    const float a = GetSchematicFloat(kStyleFloatGuiEditorEdge) * zoom;
    const platform::RectF outer{panel.X - a, panel.Y - a, panel.Width + 2 * a,
                                panel.Height + 2 * a};
    const CClipRectScope clip(graphics, outer, platform::CombineMode::Intersect);
    graphics.ExcludeClip(panel);
    const platform::Pen pen(StyleColour(kStyleColorGuiEditorEdgeHandle), a / 2);
    const float cx = outer.X + outer.Width / 2;
    const float cy = outer.Y + outer.Height / 2;
    // Odd multiples of half the pen's pitch give equal stripes and gaps: with a band of 8 the pen
    // is 4 wide and the lines lie at -12, -4, 4 and 12 from the centre, leaving gaps of 4.
    for (const float f : {-3.0f, -1.0f, 1.0f, 3.0f})
    {
        graphics.DrawLine(&pen, outer.X, cy + f * a / 2, outer.X + outer.Width, cy + f * a / 2);
        graphics.DrawLine(&pen, cx + f * a / 2, outer.Y, cx + f * a / 2, outer.Y + outer.Height);
    }
}

void CGuiEditor::DrawAlignmentButtons(platform::Graphics& graphics, float zoom) const
{
    // Buttons belong to a single, non-null selected item; the size is tested first because front()
    // needs a non-empty selection.
    if (m_selection.size() != 1 || m_selection.front().IsNull() || zoom <= kEmptyRectExtent)
        return;
    const CGuiItemHandle& item = m_selection.front();
    const platform::RectF r = ScaleRectF(item.GetRect(), zoom, true);
    for (int side : {kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom})
    {
        platform::RectF button;
        if (!GetAlignmentButton(r, zoom, side, button))
            continue;
        // Each side has its own bit, so several buttons can be active at once.
        const bool active = item.HasAlignmentFlag(uint8_t(side));
        const platform::SolidBrush background(
            StyleColour(active ? kStyleColorGuiEditorAlignActiveBackground
                               : kStyleColorGuiEditorAlignBackground));
        const platform::SolidBrush icon(StyleColour(active ? kStyleColorGuiEditorAlignActiveIcon
                                                           : kStyleColorGuiEditorAlignIcon));
        graphics.FillEllipse(&background,
                             platform::RectF{button.X - zoom / 4, button.Y - zoom / 4,
                                             button.Width + zoom / 2, button.Height + zoom / 2});
        const bool horizontal = side == kEdgeLeft || side == kEdgeRight;
        // The direction depends on axis and state, not on which of the two opposite sides it is:
        // left and right buttons both point left when inactive and right when active.
        const int direction =
            horizontal ? (active ? kArrowRight : kArrowLeft) : (active ? kArrowDown : kArrowUp);
        FillArrow(graphics, &icon, button, direction, kArrowHead, kArrowShaft);
    }
}
