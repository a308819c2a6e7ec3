// CSchematicWnd: the right button. Right presses go to components that take the mouse (the
// road by which front-panel controls get right clicks in the plug-in); in the editor a press on
// a connector opens the connector editor, a press on a component selects it and shows the
// component menu, and the link, front-panel and background menus show where they apply.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/widgets/IOModifierWnd.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/undo/SchematicLinkActions.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

namespace
{

// Commands the window sets in its menus.
constexpr uint32_t kCommandStandalone = 17041;
// OnCommand accepts the ids from kCommandAddBendPoint to kCommandStraighten as one range, so a new
// link command needs an id between these ends or a wider test there.
constexpr uint32_t kCommandAddBendPoint = 17009;
constexpr uint32_t kCommandStraight = 17010;
constexpr uint32_t kCommandDeleteLink = 17011;
constexpr uint32_t kCommandRemoveBendPoint = 17012;
constexpr uint32_t kCommandStraighten = 17013;
// The toolbox lists of the background menu: recent items from 18000, favourites from 18100,
// at most 99 of each.
constexpr uint32_t kCommandFirstRecent = 18000;
// With 99 entries at most, recent items use 18000 to 18098 and favourites 18100 to 18198, so the
// two ranges can't meet. Raising kMaxListed above 100 would make them overlap.
constexpr uint32_t kCommandFirstFavorite = 18100;
constexpr size_t kMaxListed = 99;
// The submenus of the background menu that the toolbox lists fill.
constexpr size_t kFavoritesSubMenu = 0;
// These positions must match the order in which LoadMenu builds the background menu: favourites
// first, recent items second.
constexpr size_t kRecentSubMenu = 1;

std::shared_ptr<platform::PopupMenu> MenuOf(std::initializer_list<platform::PopupMenu::Item> items)
{
    auto menu = std::make_shared<platform::PopupMenu>();
    for (const platform::PopupMenu::Item& item : items)
    {
        if (item.subMenu)
            menu->AppendSubMenu(item.flags, item.subMenu, item.text);
        else
            menu->AppendItem(item.flags, item.commandId, item.text);
    }
    return menu;
}

platform::PopupMenu::Item Command(uint32_t id, const char* text)
{
    return {platform::kMfString, id, text, nullptr};
}

platform::PopupMenu::Item Placeholder(const char* text)
{
    // Grayed items can't be chosen, so the command id 0 is never sent for them.
    return {platform::kMfGrayed, 0, text, nullptr};
}

platform::PopupMenu::Item SubMenu(std::shared_ptr<platform::PopupMenu> menu, const char* text)
{
    return {platform::kMfPopup, 0, text, std::move(menu)};
}

// The menu with its first item replaced by the names, numbered from the first command; the
// first item stays when there are none.
void ReplaceFirstItem(platform::PopupMenu& menu, const std::vector<CGOToolboxItem*>& items,
                      uint32_t firstCommand)
{
    if (items.empty() || menu.GetItemCount() == 0)
        return;
    // The new menu is built completely before it is assigned, because the remaining items are
    // still being read from the old one.
    platform::PopupMenu rebuilt;
    for (size_t i = 0; i < items.size() && i < kMaxListed; ++i)
        rebuilt.AppendItem(platform::kMfString, firstCommand + uint32_t(i), items[i]->GetName());
    const std::vector<platform::PopupMenu::Item>& rest = menu.GetItems();
    for (size_t i = 1; i < rest.size(); ++i)
    {
        if (rest[i].subMenu)
            rebuilt.AppendSubMenu(rest[i].flags, rest[i].subMenu, rest[i].text);
        else
            rebuilt.AppendItem(rest[i].flags, rest[i].commandId, rest[i].text);
    }
    menu = rebuilt;
}

// The menu without the command's items.
void RemoveCommand(platform::PopupMenu& menu, uint32_t command)
{
    platform::PopupMenu rebuilt;
    for (const platform::PopupMenu::Item& item : menu.GetItems())
    {
        // Submenus and separators are kept whatever their id, and the command is not looked for
        // inside submenus.
        if (item.subMenu)
            rebuilt.AppendSubMenu(item.flags, item.subMenu, item.text);
        else if (item.IsSeparator() || item.commandId != command)
            rebuilt.AppendItem(item.flags, item.commandId, item.text);
    }
    menu = rebuilt;
}

bool IsHostLikeMode()
{
    return GetRunMode() == 1;
}

} // namespace

// Builds the menu anew on each call, so callers may change the result freely. The menu to show is
// wrapped as the single submenu of an outer one, which is why callers go through
// GetItems().front().subMenu. An unknown id gives null.
std::shared_ptr<platform::PopupMenu> CSchematicWnd::LoadMenu(uint32_t menuId)
{
    std::shared_ptr<platform::PopupMenu> shown;
    switch (menuId)
    {
    case kMenuBackground:
        shown = MenuOf({SubMenu(MenuOf({Placeholder("No favourites")}), "Favourites"),
                        SubMenu(MenuOf({Placeholder("No recent components")}), "Recent")});
        break;
    case kMenuComponent:
        shown = MenuOf({Command(kCommandStandalone, "Create Standalone...")});
        break;
    case kMenuLink:
        shown = MenuOf({Command(kCommandAddBendPoint, "Add Bend Point"),
                        Command(kCommandRemoveBendPoint, "Remove Bend Point"),
                        Command(kCommandStraighten, "Remove All Bend Points"),
                        Command(kCommandStraight, "Straight"),
                        {platform::kMfSeparator, 0, {}, nullptr},
                        Command(kCommandDeleteLink, "Delete Link")});
        break;
    case kMenuPanel:
        shown = MenuOf({Placeholder("Front Panel")});
        break;
    default:
        return nullptr;
    }
    return MenuOf({SubMenu(shown, "")});
}

// Fills the favourites and recent lists from the toolbox each time the menu is opened. Without a
// toolbox, or for an empty list, the grayed placeholder remains. The submenus are changed in place
// through their shared pointers, so the outer menu shows the new items.
std::shared_ptr<platform::PopupMenu> CSchematicWnd::BuildBackgroundMenu()
{
    std::shared_ptr<platform::PopupMenu> menu = LoadMenu(kMenuBackground);
    if (m_toolbox == nullptr)
        return menu;
    const std::shared_ptr<platform::PopupMenu>& shown = menu->GetItems().front().subMenu;
    ReplaceFirstItem(*shown->GetItems()[kRecentSubMenu].subMenu, m_toolbox->GetRecentItems(),
                     kCommandFirstRecent);
    ReplaceFirstItem(*shown->GetItems()[kFavoritesSubMenu].subMenu, m_toolbox->GetFavoriteItems(),
                     kCommandFirstFavorite);
    return menu;
}

std::shared_ptr<platform::PopupMenu> CSchematicWnd::BuildLinkMenu(const CLinkHandle& link,
                                                                  platform::PointF view)
{
    std::shared_ptr<platform::PopupMenu> menu = LoadMenu(kMenuLink);
    platform::PopupMenu& shown = *menu->GetItems().front().subMenu;
    platform::PointF found;
    // FindPoint gives a negative index when no bend point lies at the position. Adding and
    // removing a bend point are therefore never enabled together.
    const bool onPoint = link.FindPoint(view, m_canvas.GetZoom(), found) >= 0;
    const bool hasPoints = link.HasPoints();
    shown.EnableItem(kCommandAddBendPoint, !onPoint);
    shown.EnableItem(kCommandRemoveBendPoint, onPoint);
    shown.EnableItem(kCommandStraighten, hasPoints);
    shown.CheckItem(kCommandStraight, !link.IsStraight());
    // Enabled under the same condition that OnCommand checks before it toggles.
    shown.EnableItem(kCommandStraight, hasPoints);
    return menu;
}

// Shows the inner menu at a client point. With toThisWindow the choice arrives as a command in
// OnCommand; otherwise the menu returns the chosen id, which is tried as a toolbox item first and
// then passed to the main window.
void CSchematicWnd::TrackContextMenu(const platform::PopupMenu& menu, platform::WindowPoint point,
                                     bool toThisWindow)
{
    const platform::PopupMenu& shown = *menu.GetItems().front().subMenu;
    m_paintingDeferred = true;
    const platform::WindowPoint screen = ClientToScreen(point);
    if (toThisWindow)
    {
        platform::TrackPopupMenu(shown, platform::kTpmLeftAlign | platform::kTpmRightButton, screen,
                                 GetHandle());
        return;
    }
    const uint32_t command = platform::TrackPopupMenu(
        shown, platform::kTpmLeftAlign | platform::kTpmRightButton | platform::kTpmReturnCmd,
        screen, GetHandle());
    // Zero means the menu was closed without a choice. An id that PlaceChosenToolboxItem turns
    // down, for whatever reason, still goes on to the main window.
    if (command != 0 && !PlaceChosenToolboxItem(command))
        SendCommandToMainWindow(command);
}

// Turns a menu command back into a toolbox item and places it: 18102 is the favourite at index 2.
// Returns true only if a component was made.
bool CSchematicWnd::PlaceChosenToolboxItem(uint32_t command)
{
    if (m_toolbox == nullptr)
        return false;
    std::vector<CGOToolboxItem*> items;
    size_t index = 0;
    if (command >= kCommandFirstRecent && command < kCommandFirstRecent + kMaxListed)
    {
        items = m_toolbox->GetRecentItems();
        index = command - kCommandFirstRecent;
    }
    else if (command >= kCommandFirstFavorite && command < kCommandFirstFavorite + kMaxListed)
    {
        items = m_toolbox->GetFavoriteItems();
        index = command - kCommandFirstFavorite;
    }
    // This also catches commands outside both ranges: items is then empty and index 0, so the test
    // holds. The lists are fetched afresh here, so an index past their end is turned away as well.
    if (index >= items.size())
        return false;
    CGOToolboxItem* item = items[index];
    // The type check applies only to plain component types; an item that brings its own module
    // skips it.
    if (item->GetModule() == nullptr && !m_canvas.CanAddType(item->GetTypeId()))
        return false;
    // The placement point is kept in grid units.
    const platform::PointF point = m_canvas.GetPlacementPoint();
    // The creating call takes scaled coordinates, so a placement point of 12 grid units at zoom 8
    // becomes 96.
    const float zoom = m_canvas.GetZoom();
    const CInstHandle made =
        m_canvas.CreateToolboxItem({point.X * zoom, point.Y * zoom}, item, CInstHandle());
    if (made.IsNull())
        return false;
    if (item->GetModule() != nullptr)
        made.RefreshInputs();
    AddItems({made});
    return true;
}

// Sorts a right press by what lies under it. On a component, a connector whose type can be changed
// comes first, then the front panel being edited, then a control that takes the mouse, and last
// the component menu. On empty ground it is the hovered link, then the way to the parent module,
// then the background menu.
void CSchematicWnd::OnRButtonDown(uint32_t flags, platform::WindowPoint point)
{
    const bool editing = IsEditingAllowed();
    // During a move that has not yet shifted the selection, a right press only commits the
    // automatic links and shows no menu.
    if (m_mouseMode == kModeMoveSelection && editing && m_moveOffset.X == 0 && m_moveOffset.Y == 0)
    {
        m_autoLinks.Commit();
        return;
    }
    // A press during a pan, a new link or a resize, or while a component holds the mouse, is
    // ignored; it isn't passed to the parent window either.
    if (m_mouseMode == kModePan || m_mouseMode == kModeNewLink || m_mouseMode == kModeResizeItem ||
        !m_captureHolder.IsNull())
        return;
    // An undo may have taken the hovered connector or link away since the last move.
    DropStaleHover();
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    CInstHandle item;
    m_canvas.HitTestItem(view, item);
    bool handled = false;
    if (!item.IsNull())
    {
        if (m_toolTip != nullptr)
            m_toolTip->Hide();
        const int connector = item.GetConnectorIndexAt(view, zoom);
        if (editing && connector >= 0 && item.CanChangeConnectorType(connector))
        {
            platform::WindowSystem::Get().SetCursor(platform::kIdcArrow);
            // The ring's rectangle is fetched while the hover is still set and redrawn after it is
            // cleared, so that the ring disappears before the connector editor opens.
            const platform::RectF ring = GetConnectorHoverRedrawRect();
            ClearConnectorHover();
            if (ring.Width > 0 && ring.Height > 0)
                RedrawArea(ring, 0);
            ShowConnectorEditor(this, ClientToScreen(point), item, connector);
        }
        else
        {
            const bool hasTarget = item.GetMouseTargetAt(view, zoom) != nullptr;
            bool panelMenu = false;
            // If the panel handles the press, panelMenu keeps the selection change, the component
            // menu and the press to the control from happening as well.
            if (editing && IsPanelBeingEdited(item) && CGuiEditor(item).HitTestPanel(view, zoom))
                panelMenu = PanelRButtonDown(item, flags, point);
            if (editing && !hasTarget && !panelMenu)
            {
                // A one-pixel picture is enough here: it only supplies a graphics object with
                // which the label can be measured.
                platform::Bitmap scratch(1, 1, platform::kPixelFormat32bppPArgb);
                std::unique_ptr<platform::Graphics> graphics =
                    platform::Graphics::FromImage(&scratch);
                if (!item.HitTestLabel(*graphics, view, zoom))
                {
                    // Shift toggles the component. Without Shift, a component outside the
                    // selection replaces it, while one already selected leaves the whole selection
                    // as it is, so the menu opens with several components still selected. A press
                    // on the label changes nothing.
                    if ((flags & platform::kMkShift) != 0)
                        m_canvas.ToggleSelected(item);
                    else if (!m_canvas.IsSelected(item.Get()))
                        m_canvas.SelectItems({item}, false);
                }
            }
            if (!hasTarget && editing && !panelMenu)
            {
                // Redrawn before the menu opens, so that the selection just made is visible behind
                // it.
                RedrawAll(false);
                std::shared_ptr<platform::PopupMenu> menu = LoadMenu(kMenuComponent);
                // In run mode 0 the standalone command is offered only when the executable
                // template is available.
                if (GetRunMode() == 0 && !platform::GetProcessState().exeTemplateAvailable.load())
                    RemoveCommand(*menu->GetItems().front().subMenu, kCommandStandalone);
                m_currentPoint = point;
                TrackContextMenu(*menu, point, false);
            }
            if (hasTarget && !panelMenu)
            {
                // The holder is set before the press is sent, so OnRButtonUp knows which component
                // gets the matching release.
                if (m_captureHolder.IsNull())
                    m_captureHolder = item;
                // SendRightPress stands on the left so that it runs in every mode. In host-like
                // mode the result is always true, so a press on a control that takes the mouse is
                // not passed on to the parent below.
                handled = item.SendRightPress(view, zoom) || IsHostLikeMode();
            }
        }
    }
    else if (editing)
    {
        if (!m_hoveredLink.IsNull())
        {
            // The hover ends as the menu opens (the pointer leaves for the menu anyway); the
            // menu's commands reach OnCommand while it is tracked and act on the link kept here.
            m_menuLink = m_hoveredLink;
            m_menuPoint = point;
            m_hoveredLink = CLinkHandle();
            m_linkHoverTime = 0;
            // The menu is built from m_menuLink because m_hoveredLink has just been emptied.
            TrackContextMenu(*BuildLinkMenu(m_menuLink, view), point, true);
            m_menuLink = CLinkHandle();
        }
        else if (GetPreferences().m_rightClickOutOfModule)
            GoToParentModule();
        else
        {
            std::shared_ptr<platform::PopupMenu> menu = BuildBackgroundMenu();
            // The point must be set before the menu is tracked: PlaceChosenToolboxItem reads it
            // while TrackContextMenu is still running.
            m_canvas.SetPlacementPoint({float(point.x), float(point.y)});
            TrackContextMenu(*menu, point, false);
        }
    }
    platform::Window::OnRButtonDown(flags, point);
    // In host-like mode an unhandled press goes to the parent window, with the point converted by
    // way of screen coordinates into the parent's own. The holder is released first, so the
    // release isn't sent to a component here.
    if (IsHostLikeMode() && !handled)
    {
        m_captureHolder = CInstHandle();
        if (platform::Window* parent = GetParentWindow())
            platform::WindowSystem::Get().SendMessage(
                parent->GetHandle(), platform::kWmRButtonDown, 0,
                platform::MakePointParam(parent->ScreenToClient(ClientToScreen(point))));
    }
}

// Gives the release to the component that got the press. The holder is kept as long as the engine
// still lists mouse captures, and the move is dispatched only after that has been settled.
void CSchematicWnd::OnRButtonUp(uint32_t flags, platform::WindowPoint point)
{
    if (!m_captureHolder.IsNull())
    {
        const CInstHandle holder = m_captureHolder;
        holder.SendRightRelease(ViewPoint(point), m_canvas.GetZoom());
        if (m_engine == nullptr || m_engine->m_mouseCaptures.empty())
            m_captureHolder = CInstHandle();
    }
    DispatchMouseMove(flags, point, false);
    platform::Window::OnRButtonUp(flags, point);
}

// Windows sends the double click message in place of the second press, so a component that takes
// the mouse is sent a press first and then the double click.
void CSchematicWnd::OnRButtonDblClk(uint32_t flags, platform::WindowPoint point)
{
    const platform::PointF view = ViewPoint(point);
    const float zoom = m_canvas.GetZoom();
    CInstHandle item;
    m_canvas.HitTestItem(view, item);
    // Only a link that shows its hover keeps the double click from the component: links of the
    // module may lie under a front panel that shows none.
    if (!item.IsNull() && m_mouseMode == kModeIdle && m_hoveredLink.IsNull() &&
        item.GetMouseTargetAt(view, zoom) != nullptr)
    {
        if (m_captureHolder.IsNull())
            m_captureHolder = item;
        item.SendRightPress(view, zoom);
        item.SendRightDoubleClick(view, zoom);
        return;
    }
    if (item.IsNull())
    {
        // On empty ground a double click leads to the parent module; when that succeeds, or
        // editing isn't allowed, nothing more is done.
        if (!IsEditingAllowed() || GoToParentModule())
            return;
    }
    if (IsEditingAllowed())
    {
        OnRButtonDown(flags, point);
        OnRButtonDown(flags, point);
    }
}

// Carries out the link menu's commands on m_menuLink, which is set only while that menu is open.
// Other ids, and a link that is null or no longer shown, go to the base class.
bool CSchematicWnd::OnCommand(uint32_t id, uint32_t code)
{
    if (id < kCommandAddBendPoint || id > kCommandStraighten)
        return platform::Window::OnCommand(id, code);
    // A copy, because the delete command empties m_menuLink before it uses the link.
    const CLinkHandle link = m_menuLink;
    if (link.IsNull() || !m_canvas.ShowsLink(link))
        return platform::Window::OnCommand(id, code);
    const float zoom = m_canvas.GetZoom();
    // The bend point commands act where the menu was opened; the pointer has moved onto the
    // menu since.
    const platform::PointF press{float(m_menuPoint.x), float(m_menuPoint.y)};
    const platform::PointF at = m_canvas.ClientToContent(SnapClientPoint(press, false));
    bool changed = false;
    switch (id)
    {
    case kCommandAddBendPoint:
    {
        // The bend points are copied before the link is changed, since the action needs the lists
        // from before and after. A negative result from InsertPoint means that nothing was added
        // and no action runs.
        std::vector<platform::PointF> before = link.GetBendPoints(zoom);
        if (link.InsertPoint(at, zoom) >= 0)
        {
            RunAction(std::make_unique<CSchematicActionChangeLinkPoints>(
                &m_canvas, link, std::move(before), link.GetBendPoints(zoom)));
            changed = true;
        }
        break;
    }
    case kCommandStraight:
        if (link.HasPoints())
        {
            link.ToggleStraight();
            changed = true;
        }
        break;
    case kCommandDeleteLink:
        // Emptied first, so the window doesn't keep hold of a link that is about to be deleted.
        m_menuLink = CLinkHandle();
        if (link.IsSame(m_hoveredLink))
            DeleteHoveredLink();
        else
            DeleteLinkAsAction(link);
        return true;
    case kCommandRemoveBendPoint:
    {
        platform::PointF found;
        // The search uses the press itself and not the snapped point, because snapping could move
        // it off the bend point that was clicked.
        const int index = link.FindPoint(m_canvas.ClientToContent(press), zoom, found);
        if (index < 0)
            break;
        std::vector<platform::PointF> before = link.GetBendPoints(zoom);
        link.RemovePoint(index);
        RunAction(std::make_unique<CSchematicActionChangeLinkPoints>(
            &m_canvas, link, std::move(before), link.GetBendPoints(zoom)));
        changed = true;
        break;
    }
    case kCommandStraighten:
        StraightenLinkAsAction(link);
        // Like the delete command, this returns without reaching the redraw and side panel refresh
        // below.
        return true;
    default:
        break;
    }
    RedrawAll(false);
    // The side panels' pictures of the module show the changed link.
    if (changed)
        m_canvas.RefreshSidePanels(1, true);
    return true;
}
