// CSchematicCanvas: the quick-action strip under the selection. A row of icon buttons, one per
// action that fits the selection, hanging from the group rectangle's bottom-left corner; the
// layout, the hit test, the drawing of the panel and of each icon, and the canvas actions
// behind the panel toggles and the plug-in export.

#include "editor/schematic/SchematicCanvas.h"

#include "editor/schematic/SchematicWnd.h"
#include "graph/InstCustom.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/StringTable.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "style/SchematicStyle.h"

#include <array>

namespace
{

// A row's position in the table is the action's id; the row itself does not store it.
struct QuickActionRow
{
    const char* name;
    uint32_t hintId;
    // The hint when the string table has none: a title, a line feed, then the text.
    const char* hint;
};

// The order is fixed by the id cases in DrawQuickActionButton: row 0 goes with the cross of case 0
// and row 13 with the last icon. A row inserted in the middle would shift every later id away from
// its icon, so a new action belongs at the end, with a case of its own.
constexpr std::array<QuickActionRow, 14> kQuickActions = {{
    {"Delete", 17059,
     "Delete\nDelete the selected components"},
    {"Set Name", 17064,
     "Set Name\nGive the selected component a name"},
    {"Move Into Module", 17061,
     "Move Into Module\nPut the selected components into a new module"},
    {"Make Module", 17060,
     "Make Module\nTurn the selected component into a module"},
    {"Link Selected", 17079,
     "Link Selected\nLink the selected components' connectors to each other"},
    {"Add to Toolbox", 17056,
     "Add to Toolbox\nAdd the selected modules to the toolbox"},
    {"Enable Property", 17050,
     "Enable Property\nMake the selected component a property of its module"},
    {"Toggle Front Panel", 17046,
     "Toggle Front Panel\nShow or hide the module's front panel"},
    {"Toggle Minimize", 17045,
     "Toggle Minimize\nMinimize or restore the module"},
    {"Toggle Show in Parent", 17052,
     "Toggle Show in Parent\nShow or hide the module's panel in its parent"},
    {"Toggle Edit Panel", 17044,
     "Toggle Edit Panel\nStart or stop editing the module's front panel"},
    {"Create VST/VSTi", 17042,
     "Create VST/VSTi\nExport the module as a plug-in"},
    {"Create Standalone", 17041,
     "Create Standalone\nExport the module as a program of its own"},
    {"Focus Mode", 17083,
     "Focus Mode\nShow only the schematic"},
}};

// Bounds no wider or higher than this are empty.
constexpr float kEmptyExtent = 1.1920929e-7f;

// The icon's area inside the button: inset a horizontally and b vertically.
platform::RectF Inset(const platform::RectF& rect, float a, float b)
{
    // The inset is taken off both sides, so the result stays centred: a button 24 wide with an
    // inset of 6 leaves an icon 12 wide.
    return {rect.X + a, rect.Y + b, rect.Width - 2 * a, rect.Height - 2 * b};
}

// The three letters of a text icon, the middle one centred on the button.
void DrawLetters(platform::Graphics& graphics, const platform::RectF& rect, float zoom,
                 uint32_t colour, const char* letters)
{
    const CSmoothingScope smoothing(graphics, false);
    const platform::Font font("Arial", 1.1f * zoom, platform::FontStyleBold);
    const platform::SolidBrush brush{platform::Color(colour)};
    platform::StringFormat format;
    format.SetAlignment(platform::StringAlignment::Center);
    format.SetLineAlignment(platform::StringAlignment::Center);
    const float x = rect.X + rect.Width / 2;
    const float y = rect.Y + rect.Height / 2 + 0.11f * zoom;
    // The spacing follows the button: at a width of 28 the letters stand at the centre minus 8,
    // the centre and the centre plus 8.
    const float step = rect.Width / 3.5f;
    for (int i = 0; i < 3; ++i)
        graphics.DrawString(std::string(1, letters[i]), &font,
                            platform::PointF{x + float(i - 1) * step, y}, &format, &brush);
}

} // namespace

// The list ----------------------------------------------------------------------------------------

int CSchematicCanvas::GetQuickActionAt(int index) const
{
    // Turns a position in the strip into an action id, or -1 when the position is out of range.
    // The list is fetched anew on each call, so a position kept from before a change of the
    // selection may stand for another action.
    const std::vector<int> actions = GetQuickActions();
    return index >= 0 && size_t(index) < actions.size() ? actions[size_t(index)] : -1;
}

std::string CSchematicCanvas::GetQuickActionName(int id)
{
    // The -1 of GetQuickActionAt may be passed straight in: an id outside the table gives an empty
    // name here, and 0 and an empty text in the two hint methods.
    return id >= 0 && size_t(id) < kQuickActions.size() ? kQuickActions[size_t(id)].name : "";
}

uint32_t CSchematicCanvas::GetQuickActionHintId(int id)
{
    return id >= 0 && size_t(id) < kQuickActions.size() ? kQuickActions[size_t(id)].hintId : 0;
}

std::string CSchematicCanvas::GetQuickActionHint(int id)
{
    if (id < 0 || size_t(id) >= kQuickActions.size())
        return {};
    const QuickActionRow& row = kQuickActions[size_t(id)];
    return platform::LoadResourceStringOr(row.hintId, row.hint);
}

// Layout and hit test -----------------------------------------------------------------------------

platform::RectF CSchematicCanvas::GetStripButtonRect(int index,
                                                     const platform::RectF* groupRect) const
{
    // Without a given rectangle the group is measured with its internal links and without labels,
    // as HitTestStrip does it, so both place the buttons alike.
    const platform::RectF group =
        groupRect != nullptr ? *groupRect : GetItemsBounds(m_selection, true, false, false);
    const float zoom = GetZoom();
    // Buttons are two zoom units square, start half a unit in and follow each other without a gap.
    // At zoom 10, a group at X 100, Y 50 and 40 high puts button 0 at X 105, Y 91 and button 2 at
    // X 145.
    return {group.X + float(index) * 2 * zoom + zoom / 2, group.Y + group.Height + 1, 2 * zoom,
            2 * zoom};
}

int CSchematicCanvas::HitTestStrip(platform::PointF point) const
{
    // Measured once and handed to every button, which saves collecting the links and bounds again
    // for each of them.
    const platform::RectF group = GetItemsBounds(m_selection, true, false, false);
    if (group.Width <= kEmptyExtent || group.Height <= kEmptyExtent)
        return -1;
    const int count = int(GetQuickActions().size());
    for (int index = 0; index < count; ++index)
    {
        const platform::RectF button = GetStripButtonRect(index, &group);
        // The right and bottom edges are left out, so a point on the edge shared by two buttons
        // belongs to the right-hand one alone.
        if (button.X <= point.X && point.X < button.X + button.Width && button.Y <= point.Y &&
            point.Y < button.Y + button.Height)
            return index;
    }
    return -1;
}

// Drawing -----------------------------------------------------------------------------------------

void CSchematicCanvas::DrawQuickActionStrip(platform::Graphics& graphics,
                                            const platform::RectF& groupRect) const
{
    // Besides having nothing to draw, an empty selection would make the front() further down
    // undefined.
    if (m_selection.empty())
        return;
    const std::vector<int> actions = GetQuickActions();
    const float z = GetZoom();
    const platform::RectF strip = GetStripRect(&groupRect);
    const float x = strip.X;
    const float y = strip.Y;
    const float w = strip.Width;
    const float h = strip.Height;
    // With a single action the straight piece of the bottom edge is left out. The path joins
    // consecutive pieces by itself, so the outline stays unbroken.
    const bool bottomLine = actions.size() >= 2;
    platform::GraphicsPath outline;
    if (groupRect.Width >= w - z)
    {
        // The group is as wide as the strip: its right end is a quarter circle.
        outline.AddLine(x, y, x + w - z, y);
        // Angles run clockwise from the right, so this arc of radius h starts at the end of the
        // top edge and comes down to the bottom edge, h further left.
        outline.AddArc(x + w - z - 2 * h, y - h, 2 * h, 2 * h, 0, 90);
        if (bottomLine)
            outline.AddLine(x + w - z - 2 * h, y + h, x + 2 * z, y + h);
    }
    else
    {
        // The strip reaches past the group here, so its free right end gets two rounded corners of
        // radius z. The top edge stops at w - 3z because the arc's box, 2z wide, takes it on to w
        // - z.
        outline.AddLine(x, y, x + w - 3 * z, y);
        outline.AddArc(x + w - 3 * z, y, 2 * z, 2 * z, 270, 90);
        outline.AddArc(x + w - 3 * z, y + h - 2 * z, 2 * z, 2 * z, 0, 90);
        if (bottomLine)
            outline.AddLine(x + w - 3 * z, y + h, x + 2 * z, y + h);
    }
    // Both shapes finish alike, with a rounded bottom-left corner and a straight left edge back to
    // the start. The top-left corner stays square where the strip hangs from the group.
    outline.AddArc(x, y + h - 2 * z, 2 * z, 2 * z, 90, 90);
    outline.AddLine(x, y + h - z, x, y);

    const platform::SolidBrush panel{
        platform::Color(GetSchematicColour(kStyleActiveSelectionPanelBackground))};
    graphics.FillPath(&panel, &outline);
    {
        // Keeps the button backgrounds from sticking out past the rounded corners. The scope has
        // to end before the border is drawn, or the outer half of the border's line would be
        // clipped away.
        const CClipPathScope inside(graphics, &outline, platform::CombineMode::Intersect);
        // Without a window this is -1, which equals no button index, so nothing is drawn as
        // hovered.
        const int hovered = m_window != nullptr ? m_window->m_quickActionIndex : -1;
        for (size_t index = 0; index < actions.size(); ++index)
            DrawQuickActionButton(graphics, actions[index],
                                  GetStripButtonRect(int(index), &groupRect),
                                  int(index) == hovered);
    }
    // FlashSelection sets this on the front item for the length of the flash.
    const bool flash = m_selection.front().m_flags != 0;
    const platform::Pen border(
        platform::Color(GetSchematicColour(flash ? kStyleActiveSelectionFlashBorder
                                                 : kStyleActiveSelectionBorder)),
        GetSchematicFloat(kStyleActiveSelectionPanelBorder) * z);
    graphics.DrawPath(&border, &outline);
}

void CSchematicCanvas::DrawQuickActionButton(platform::Graphics& graphics, int id,
                                             const platform::RectF& rect, bool hovered) const
{
    const float z = GetZoom();
    const bool one = m_selection.size() == 1;
    const CInstHandle first = m_selection.empty() ? CInstHandle() : m_selection.front();
    // Only two actions show an on state, and only for a single selected component, so a mixed
    // group never looks switched on. An empty selection gives a null handle, which the size test
    // keeps from being asked.
    const bool toggleOn =
        one && ((id == 6 && (first.HasPropertiesGui() || first.IsInPropertyPanel())) ||
                (id == 7 && first.HasPanelGuis()));
    uint32_t icon = GetSchematicColour(kStyleActiveSelectionBtnIcon);
    uint32_t background = 0;
    // Hovering wins over the on state, so a switched-on button looks like any other while the
    // pointer is on it.
    if (hovered)
    {
        icon = GetSchematicColour(kStyleActiveSelectionBtnHoverIcon);
        background = GetSchematicColour(kStyleActiveSelectionBtnHoverBackground);
    }
    else if (toggleOn)
    {
        icon = GetSchematicColour(kStyleActiveSelectionBtnActiveIcon);
        background = GetSchematicColour(kStyleActiveSelectionBtnActiveBackground);
    }
    // The top byte is the alpha. The initial 0 and any fully transparent style colour therefore
    // skip the fill and leave the panel visible.
    if ((background >> 24) != 0)
    {
        const platform::SolidBrush fill{platform::Color(background)};
        graphics.FillRectangle(&fill, rect);
    }
    platform::Pen pen(platform::Color(icon), 0.2f * z);
    const float w = rect.Width;
    switch (id)
    {
    case 0:
    {
        const platform::RectF r = Inset(rect, w / 4, w / 4);
        graphics.DrawLine(&pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
        graphics.DrawLine(&pen, r.X, r.Y + r.Height, r.X + r.Width, r.Y);
        break;
    }
    case 1:
    {
        const platform::RectF r = Inset(rect, w / 3.3f, w / 3.8f);
        // Round caps close the notches that flat ends would leave where the three separate strokes
        // meet.
        pen.SetLineCap(platform::LineCap::Round, platform::LineCap::Round,
                       platform::DashCap::Round);
        graphics.DrawLine(&pen, r.X, r.Y + r.Height, r.X, r.Y);
        graphics.DrawLine(&pen, r.X, r.Y, r.X + r.Width, r.Y + r.Height);
        graphics.DrawLine(&pen, r.X + r.Width, r.Y + r.Height, r.X + r.Width, r.Y);
        break;
    }
    case 2:
    {
        const platform::RectF r = Inset(rect, w / 3.5f, w / 3.5f);
        pen.SetLineCap(platform::LineCap::Round, platform::LineCap::Round,
                       platform::DashCap::Round);
        const platform::PointF corners[] = {
            {r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width / 2, r.Y + r.Height}};
        graphics.DrawPolygon(&pen, corners, 3);
        break;
    }
    case 3:
    {
        const platform::RectF r = Inset(rect, w / 4, w / 3.8f);
        // The side of each corner's arc box, so the radius is a quarter of the icon's width: 12
        // wide gives boxes of 6 and a radius of 3. The arcs go clockwise from the top left, the
        // path joins them with straight edges, and closing it adds the left one.
        const float d = r.Width / 2;
        platform::GraphicsPath path;
        path.AddArc(r.X, r.Y, d, d, 180, 90);
        path.AddArc(r.X + r.Width - d, r.Y, d, d, 270, 90);
        path.AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0, 90);
        path.AddArc(r.X, r.Y + r.Height - d, d, d, 90, 90);
        path.CloseFigure();
        graphics.DrawPath(&pen, &path);
        break;
    }
    case 4:
    {
        const platform::RectF r = Inset(rect, w / 4, w / 4);
        const float d = r.Width / 2.2f;
        // Makes the line start just outside the rings. For an icon 22 wide, d is 10 and c is 8.9,
        // while each ring crosses the diagonal about 8.5 from its corner; the pen's thickness
        // covers the small gap.
        const float c = d - r.Width / 20;
        graphics.DrawEllipse(&pen, r.X, r.Y + r.Height - d, d, d);
        graphics.DrawEllipse(&pen, r.X + r.Width - d, r.Y, d, d);
        graphics.DrawLine(&pen, r.X + r.Width - c, r.Y + c, r.X + c, r.Y + r.Height - c);
        break;
    }
    case 5:
    {
        const platform::RectF r = Inset(rect, w / 5, w / 5);
        graphics.DrawLine(&pen, r.X + r.Width / 2, r.Y, r.X + r.Width / 2, r.Y + r.Height);
        graphics.DrawLine(&pen, r.X, r.Y + r.Height / 2, r.X + r.Width, r.Y + r.Height / 2);
        break;
    }
    case 6:
    {
        const platform::RectF r = Inset(rect, w / 3.2f, w / 3.8f);
        platform::GraphicsPath path;
        path.AddLine(r.X, r.Y + r.Height, r.X, r.Y);
        path.AddLine(r.X, r.Y, r.X + 0.75f * r.Width, r.Y);
        // The arc's box is the right half of the icon, so its centre lies at three quarters of the
        // width. That is why the straight edges above and below stop at 0.75.
        path.AddArc(r.X + r.Width / 2, r.Y, r.Width / 2, r.Height / 2, -90, 180);
        path.AddLine(r.X + 0.75f * r.Width, r.Y + r.Height / 2, r.X, r.Y + r.Height / 2);
        graphics.DrawPath(&pen, &path);
        break;
    }
    case 7:
    {
        const platform::RectF r = Inset(rect, w / 4, w / 3.8f);
        platform::GraphicsPath path;
        path.AddLine(r.X + r.Width / 2, r.Y + r.Height / 2, r.X + r.Width, r.Y + r.Height / 2);
        // Sweeps clockwise from the right, where the line from the centre ends, and stops 50
        // degrees short of a full turn, which leaves the opening at the upper right.
        path.AddArc(r, 0, 310);
        graphics.DrawPath(&pen, &path);
        break;
    }
    case 8:
    {
        // The picture depends on the state of one component, so a button drawn for several gets no
        // icon.
        if (!one)
            break;
        const platform::RectF r = Inset(rect, w / 3.8f, w / 4);
        const float b = 7 * r.Width / 8;
        const float t = r.Y + r.Height / 2.2f;
        const float l = r.X - b / 4;
        const platform::RectF window{l, t, b, 0.6f * r.Height};
        graphics.DrawRectangle(&pen, window);
        // A component that shows no panel gets an arrow leading out of the window; otherwise a
        // second window is drawn behind the first.
        if (first.ShowsNoPanel())
        {
            graphics.DrawLine(&pen, l + b, t, l + 1.5f * b, t - b / 2);
            const platform::SolidBrush head{platform::Color(icon)};
            const platform::PointF arrow[] = {{l + b - b / 8, t - 0.625f * b},
                                              {l + 1.625f * b, t - 0.625f * b},
                                              {l + 1.625f * b, t + b / 8}};
            graphics.FillPolygon(&head, arrow, 3);
        }
        else
        {
            // The second window lies behind the first.
            const platform::GraphicsState state = graphics.Save();
            // The exclusion would stay on the graphics object and cut into later drawing, so the
            // state is saved before it and restored after the second window.
            graphics.ExcludeClip(window);
            graphics.DrawRectangle(&pen, l + b / 2, t - 0.42f * r.Height, b, 0.6f * r.Height);
            graphics.Restore(state);
        }
        break;
    }
    case 9:
    {
        const platform::RectF r = Inset(rect, w / 4, w / 4);
        const platform::RectF eye{r.X - r.Width / 8, r.Y + r.Height / 24, 1.25f * r.Width,
                                  11 * r.Height / 12};
        graphics.DrawEllipse(&pen, eye);
        const platform::RectF pupil = Inset(eye, r.Width / 4, r.Width / 5);
        const platform::Pen thin(platform::Color(icon), 0.1f * z);
        graphics.DrawEllipse(&thin, pupil);
        // The stroke across the eye appears only when no selected item is shown in its parent, the
        // same test by which ToggleShowInParentOfSelection picks its direction.
        if (!SelectionHasShownInParent())
        {
            const platform::Pen stroke(platform::Color(icon), z / 8);
            const float grow = pupil.Width;
            graphics.DrawLine(&stroke, pupil.X - grow, pupil.Y + pupil.Height + grow,
                              pupil.X + pupil.Width + grow, pupil.Y - grow);
        }
        break;
    }
    case 10:
    {
        const platform::RectF r = Inset(rect, w / 3.8f, w / 4);
        graphics.DrawRectangle(&pen, r.X, r.Y + r.Height / 2.2f, r.Width, 0.6f * r.Height);
        const float arcWidth = 2 * r.Width / 3;
        const float arcHeight = 2 * r.Height / 3 + r.Height / 5;
        const float top = r.Y - r.Height / 20;
        // One fixed panel is enough for the closed lock. In an icon 12 wide its bow spans 2 to 10,
        // centred on the body; the open one spans 10 to 18 and stops after 140 degrees, so it
        // hangs free on the right.
        if (SelectionHasFixedPanel())
            graphics.DrawArc(&pen, {r.X + r.Width / 6, top, arcWidth, arcHeight}, 180, 180);
        else
            graphics.DrawArc(&pen, {r.X + r.Width - r.Width / 6, top, arcWidth, arcHeight}, 180,
                             140);
        break;
    }
    case 11:
        DrawLetters(graphics, rect, z, icon, "VST");
        break;
    case 12:
        DrawLetters(graphics, rect, z, icon, "EXE");
        break;
    case 13:
    {
        const platform::RectF r = Inset(rect, w / 4.5f, w / 4.5f);
        graphics.DrawEllipse(&pen, r.X, r.Y, 0.7f * r.Width, 0.7f * r.Width);
        // Starts on the ring's edge: with an icon 10 wide the ring is 7 across and meets the
        // diagonal at about 6, and the handle runs from there to 9.5.
        graphics.DrawLine(&pen, r.X + 0.6f * r.Width, r.Y + 0.6f * r.Width,
                          r.X + r.Width - 0.05f * r.Width, r.Y + r.Height - 0.05f * r.Width);
        break;
    }
    default:
        break;
    }
}

// Actions -----------------------------------------------------------------------------------------

void CSchematicCanvas::ToggleEditPanelOfSelection()
{
    // Fixed panels enter edit mode when any is fixed; otherwise all leave it.
    const bool anyFixed = SelectionHasFixedPanel();
    // The state is read once before the loop, as each toggle may change what the query would
    // answer. Items already in the wanted state are passed over: with two fixed panels and one
    // being edited, only the two fixed ones are toggled.
    for (const CInstHandle& item : m_selection)
        if (item.HasPanelView() && item.IsPanelFixed() == anyFixed)
            item.TogglePanelEdit();
}

void CSchematicCanvas::ToggleShowInParentOfSelection()
{
    // One shown panel makes the action hide all; only when none is shown does it show them.
    // Reading this inside the loop would let the first change turn the direction round for the
    // items after it.
    const bool anyShown = SelectionHasShownInParent();
    for (const CInstHandle& item : m_selection)
        if (item.HasPanelGuis() && item.IsShownInParent() == anyShown)
            item.SetShownInParent(!anyShown);
}

void CSchematicCanvas::ExportSelectedModule()
{
    // The cast below holds only for a module, and front() needs an item, so both are checked
    // before it.
    if (m_selection.size() != 1 || !m_selection.front().IsModule())
        return;
    static_cast<CInstCustom*>(m_selection.front().Get())->ExportAsPlugin();
}
