// CSchematicWnd: the cursor, the tooltip and the status texts for what lies under the pointer,
// decided after every move and left press.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/MainWindow.h"
#include "editor/support/TextMeasurer.h"
#include "engine/Preferences.h"
#include "graph/ConnectorBase.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/CursorNames.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "primitives/system/AppCursor.h"

#include <cmath>
#include <cstdio>

namespace
{

// The program's cursors.
constexpr uint32_t kCursorBendLink = 5001;
constexpr uint32_t kCursorBendPoint = 5002;
constexpr uint32_t kCursorOnLink = 5003;
constexpr uint32_t kCursorMoveOutside = 5004;
constexpr uint32_t kCursorPan = 5005;
constexpr uint32_t kCursorPanReady = 5006;
constexpr uint32_t kCursorNewLink = 5008;
constexpr uint32_t kCursorLinkConnector = 5009;
constexpr uint32_t kCursorLinkConnectorPulse = 5010;
constexpr uint32_t kCursorMoving = 5012;
constexpr uint32_t kCursorMovable = 5014;
constexpr uint32_t kCursorToggle = 5017;
constexpr uint32_t kCursorToToolbox = 5018;
constexpr uint32_t kCursorProperties = 5020;
constexpr uint32_t kCursorStraighten = 5024;
constexpr uint32_t kCursorReadoutPreview = 5025;
// A tooltip anchor must be wider and higher than this.
constexpr float kAnchorEpsilon = 1.1920929e-7f;

const char* const kFrozenLinkTip =
    "Frozen Link\nLinks shown as dotted red lines have been frozen by the software because they "
    "form part of an infinite loop.\nIn most cases you should remove such links from your "
    "schematic. If more than one link is frozen it may be that only the link that feeds back "
    "needs to be removed, the others may then unfreeze when the next message passes through "
    "them";

// Formats that use fewer than four numbers ignore the rest. The result is cut to 127 characters,
// so this suits short texts only.
std::string FormatHint(const char* format, int a, int b = 0, int c = 0, int d = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

} // namespace

// Only the left Alt key counts, and only in run mode 0.
bool CSchematicWnd::IsPanKeyDown() const
{
    return GetRunMode() == 0 && platform::IsKeyDown(platform::kVkLMenu);
}

void CSchematicWnd::UpdateHintAndCursor(platform::WindowPoint point)
{
    const platform::PointF client{float(point.x), float(point.y)};
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    const bool shift = platform::IsKeyDown(platform::kVkShift);
    const bool ctrl = platform::IsKeyDown(platform::kVkControl);
    uint32_t cursor = platform::kIdcArrow;
    std::string tip, title, text;
    platform::RectF anchor;
    // Chooses by the flag BeginConnectorHover sets: the pulse cursor shows where the connector
    // also gets its ring.
    const auto connectorCursor = [this]
    { return m_connectorPulse ? kCursorLinkConnectorPulse : kCursorLinkConnector; };
    // Each gesture fixes its own cursor; only the default case, through UpdateIdleHint, fills the
    // tooltip and its anchor. During a gesture the tip therefore stays empty and the tooltip is
    // hidden further down.
    switch (m_mouseMode)
    {
    case kModePan:
        cursor = kCursorPan;
        break;
    case kModeMoveSelection:
    {
        const platform::WindowRect area = GetClientRect();
        // The right and bottom edges lie outside: in an area 200 wide starting at 0, x = 199 is
        // inside and x = 200 is not.
        const bool inside = point.x >= area.left && point.y >= area.top && point.x < area.right &&
                            point.y < area.bottom;
        if (inside)
            cursor = m_leftDown ? kCursorMoving : platform::kIdcArrow;
        else if (IsOverToolboxItemsWnd(client) && m_canvas.SelectionHasModule())
            cursor = kCursorToToolbox;
        else
            cursor = kCursorMoveOutside;
        if (!m_movedBack && GetPreferences().m_enableAutoLink)
            text = "Auto link by holding connectors opposite each other. Right-click to create "
                   "the link immediately";
        break;
    }
    case kModeNewLink:
        // An invalid link end is tested first, so it wins over a hovered connector and over the
        // read-out preview.
        if (!m_linkEndValid)
            cursor = kCursorLinkConnector;
        else if (m_hoveredConnector != nullptr)
            cursor = connectorCursor();
        else
            cursor = m_readoutPreviewShown ? kCursorReadoutPreview : kCursorNewLink;
        break;
    case kModeBendLink:
    case kModePanelItemsMove:
        cursor = kCursorBendLink;
        break;
    case kModeSelectionBand:
    case kModePanelBand:
        cursor = platform::kIdcArrow;
        break;
    case kModeResizeItem:
        cursor = platform::kIdcSizeNwse;
        break;
    case kModePanelResize:
        cursor = GetFrontPanelResizeCursor();
        break;
    case kModeMeasurementToggle:
    case kModeAlignmentToggle:
        cursor = kCursorToggle;
        break;
    case kModePanelItemResize:
        cursor = GetPanelItemResizeCursor();
        break;
    default:
        cursor = UpdateIdleHint(view, shift, ctrl, tip, anchor, title, text);
        break;
    }
    m_cursorId = cursor;
    const uint32_t loaded = LoadAppOrSystemCursor(cursor);
    // With neither title nor text set, the tip supplies both: its first line becomes the title and
    // the rest the text. "Gain\nScales the input" gives "Gain" and "Scales the input"; a tip
    // without a line break gives a title only.
    if (title.empty() && text.empty())
    {
        const size_t split = tip.find('\n');
        title = tip.substr(0, split);
        if (split != std::string::npos)
            text = tip.substr(split + 1);
    }
    // The selection is described whenever no text has been found by now, even if a one-line tip
    // gave a title. That title is cleared so it does not stand over a text about something else.
    if (text.empty() && !m_canvas.GetSelection().empty())
    {
        title.clear();
        const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
        const CInstHandle& first = selection.front();
        if (selection.size() > 1)
            text = FormatHint("%d Components Selected", int(selection.size()));
        else if (first.IsModule())
        {
            if (first.HasPanelView())
            {
                // The same area is asked for twice, at the current zoom for pixels and at zoom 1
                // for grid squares. Fractions are cut off by the casts.
                const platform::RectF pixels = first.GetPanelArea(zoom);
                const platform::RectF squares = first.GetPanelArea(1);
                title = "1 Module Selected";
                text = FormatHint("%d x %d pixels (%d x %d grid squares)", int(pixels.Width),
                                  int(pixels.Height), int(squares.Width), int(squares.Height));
            }
            else
                text = "1 Module Selected";
        }
        else if (m_canvas.IsFollowingWireless())
        {
            int count = 0;
            bool receiver = false;
            const int position = m_canvas.GetFollowWirelessPosition(count, receiver);
            const std::string side = receiver ? "output" : "input";
            // A count of zero is tested before the position. With links present, position 0 is
            // reported as the source itself, and another position as, for example, "2 of 5".
            if (count == 0)
                text = "No wireless links for selected";
            else if (position != 0)
            {
                title = "Connected wireless " + side + " selected";
                text = FormatHint("%d of %d", position, count);
            }
            else
                text = "Source wireless " + side + " selected";
        }
        else
        {
            title = "Selected Component: " + first.GetName();
            text = first.GetHelpText();
        }
    }
    PostStatusTexts(text, title, false);
    m_tooltipText = tip;
    m_tooltipAnchor = anchor;
    m_statusTitle = title;
    m_statusText = text;
    if (m_toolTip != nullptr)
    {
        // The tooltip needs a text and an anchor with some area; if either is missing, one still
        // showing is taken down.
        if (tip.empty() || anchor.Width <= kAnchorEpsilon || anchor.Height <= kAnchorEpsilon)
            m_toolTip->Hide();
        else
            m_toolTip->ShowForRect(tip, anchor.X, anchor.Y, anchor.Width, anchor.Height);
    }
    // A cursor that could not be loaded leaves the previous one in place. The system cursor is set
    // only while the window exists, though the loaded cursor is stored either way.
    if (loaded != 0)
    {
        m_cursor = loaded;
        if (Exists())
            platform::WindowSystem::Get().SetCursor(m_cursor);
    }
}

// The first match wins: pan key, hovered link, quick action button, then the item under the
// pointer. A hovered link or button thus hides the hints of an item below it. The caller's strings
// are written only where there is something to say.
uint32_t CSchematicWnd::UpdateIdleHint(platform::PointF view, bool shift, bool ctrl,
                                       std::string& tip, platform::RectF& anchor,
                                       std::string& title, std::string& text)
{
    const float zoom = m_canvas.GetZoom();
    const bool editor = GetRunMode() == 0;
    if (IsPanKeyDown())
        return kCursorPanReady;
    if (!m_hoveredLink.IsNull())
    {
        text = "Click and drag to bend the link; CTRL + click to delete; SHIFT + click to "
               "straighten";
        if (m_hoveredLink.IsFrozen())
        {
            tip = kFrozenLinkTip;
            const platform::PointF client = m_canvas.ContentToClient(view);
            // A square of 6 x 6 pixels around the pointer: at (100, 50) it runs from (97, 47) to
            // (103, 53). The tooltip follows the pointer and not the link's whole bounds.
            anchor = {client.X - 3, client.Y - 3, 6, 6};
        }
        // Shift alone straightens, and only a link with bend points; Ctrl alone shows the arrow
        // for deleting. With both keys down neither applies and the bend cursors are used, the
        // same choice DrawLinkHover makes for its marks.
        if (shift && !ctrl && m_hoveredLink.HasPoints())
            return kCursorStraighten;
        if (ctrl && !shift)
            return platform::kIdcArrow;
        platform::PointF found;
        // FindPoint gives a negative number when no bend point is near the pointer.
        return m_hoveredLink.FindPoint(view, zoom, found) >= 0 ? kCursorBendPoint : kCursorOnLink;
    }
    if (m_quickActionIndex != -1)
    {
        const int action = m_canvas.GetQuickActionAt(m_quickActionIndex);
        const std::string hint = CSchematicCanvas::GetQuickActionHint(action);
        // The hint's first line is the title and the rest the text. Setting them here keeps the
        // caller from splitting the tip, which holds the action's name.
        const size_t split = hint.find('\n');
        title = hint.substr(0, split);
        text = split == std::string::npos ? std::string() : hint.substr(split + 1);
        tip = CSchematicCanvas::GetQuickActionName(action);
        anchor = m_canvas.ContentRectToClient(m_canvas.GetStripButtonRect(m_quickActionIndex));
        return platform::kIdcArrow;
    }
    CInstHandle item;
    // Outside run mode 0 only modules give hints; other items are treated as empty background.
    if (!m_canvas.HitTestItem(view, item) || !(editor || item.IsModule()))
        return platform::kIdcArrow;
    const platform::RectF itemRect = m_canvas.ContentRectToClient(item.GetRect(zoom));
    // The resize handle is tested before the properties button and the mouse targets, so it wins
    // where they overlap.
    if (item.HitTestResizeHandle(view, zoom))
        return platform::kIdcSizeNwse;
    if (item.HitTestPropertiesButton(view, zoom))
    {
        anchor = m_canvas.ContentRectToClient(item.GetPropertiesButtonRect(zoom));
        if (item.IsPropertiesView())
        {
            tip = "Hide Module Properties";
            text = "Click to hide the module properties";
        }
        else
        {
            tip = "Show Module Properties";
            text = "Click to show the module properties, CTRL + click to pin properties open";
        }
        return kCursorProperties;
    }
    if (editor)
        if (const uint32_t panel = GetPanelEditorCursor(item, view))
            return panel;
    // While a name can be edited this call decides alone: mouse targets, connectors and the
    // description tip are not reached.
    if (editor && !m_nameTarget.IsNull() && m_nameAffordance)
        return GetNameAffordanceCursor(item, view, ctrl, text);
    if (const CMouseTarget* target = item.GetMouseTargetAt(view, zoom))
    {
        // A target without a text still sets the cursor but brings up no tooltip.
        if (!target->m_text.empty())
        {
            tip = target->m_text;
            anchor = itemRect;
        }
        return CursorIdForCode(target->m_code);
    }
    if (!editor)
        return platform::kIdcArrow;
    if (m_hoveredConnector != nullptr)
        return m_connectorPulse ? kCursorLinkConnectorPulse : kCursorLinkConnector;
    // The description shows only with the left button up, so pressing on an item takes its tooltip
    // down.
    if (!m_leftDown)
    {
        tip = item.GetDescription();
        anchor = itemRect;
        return kCursorMovable;
    }
    return kCursorMoving;
}

uint32_t CSchematicWnd::GetNameAffordanceCursor(const CInstHandle& item, platform::PointF view,
                                                bool ctrl, std::string& text) const
{
    const float zoom = m_canvas.GetZoom();
    const CMeasuringGraphicsScope graphics;
    // An empty label can be hit only with Ctrl held. Without a measuring graphics the label test
    // is skipped and just the connector names are tried.
    if ((!m_nameTarget.GetLabel().empty() || ctrl) && graphics.Get() != nullptr &&
        item.HitTestLabel(*graphics.Get(), view, zoom))
    {
        text = "Click to set or change the name for the component. You can then tab between "
               "name fields";
        return platform::kIdcIBeam;
    }
    if (m_canvas.HitTestConnectorName(item, view, ctrl) >= 0)
    {
        text = "Click to set or change the name for the connector.";
        return platform::kIdcIBeam;
    }
    return platform::kIdcArrow;
}

void CSchematicWnd::PostStatusTexts(const std::string& text, const std::string& title, bool sendNow)
{
    NotifyStatusTexts(*this, text, title, sendNow);
}
