/*
 * Gives the edit control its context menu and passes colours and font on to the base. One command
 * table drives everything: it builds the menu, greys its items and runs the chosen command. A
 * right click, the menu key or Shift+F10 opens the menu, whose choice arrives in OnCommand, where
 * the enabling rule is asked again before the command runs.
 */
#include "editor/schematic/widgets/EditStyled.h"

#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

namespace
{

// The menu key and Shift+F10 ask for the context menu.
constexpr uint32_t kVkApps = 0x5D;
constexpr uint32_t kVkF10 = 0x79;

// One menu item with its action and its rule. Both are pointers to virtual members, so a derived
// class's override is the one that runs.
struct EditCommand
{
    uint32_t id;
    const char* text;
    // A separator comes before the item.
    bool separatorBefore;
    void (CEditStyled::*run)();
    bool (CEditStyled::*enabled)() const;
};

// The order here is the order in the menu. A new command needs just a row, as building, greying
// and running all walk this table.
const EditCommand kEditCommands[] = {
    {CEditStyled::kCommandUndo, "&Undo\tCtrl+Z", false, &CEditStyled::EditUndo,
     &CEditStyled::UpdateEditUndo},
    {CEditStyled::kCommandCut, "Cu&t\tCtrl+X", true, &CEditStyled::EditCut,
     &CEditStyled::UpdateEditCut},
    {CEditStyled::kCommandCopy, "&Copy\tCtrl+C", false, &CEditStyled::EditCopy,
     &CEditStyled::UpdateEditCopy},
    {CEditStyled::kCommandPaste, "&Paste\tCtrl+V", false, &CEditStyled::EditPaste,
     &CEditStyled::UpdateEditPaste},
    {CEditStyled::kCommandClear, "&Delete\tDel", false, &CEditStyled::EditClear,
     &CEditStyled::UpdateEditClear},
    {CEditStyled::kCommandSelectAll, "Select &All\tCtrl+A", true, &CEditStyled::EditSelectAll,
     &CEditStyled::UpdateEditSelectAll},
};

} // namespace

void CEditStyled::SetBackgroundColor(uint32_t argb)
{
    SetBackgroundColour(argb);
}

void CEditStyled::SetTextColor(uint32_t argb)
{
    SetTextColour(argb);
}

void CEditStyled::SetFontSpec(const std::string& face, int32_t style, float height)
{
    // The base takes the height before the style, the reverse of this method's order.
    EditControl::SetFontSpec(face, height, style);
}

bool CEditStyled::UpdateEditCut() const
{
    // Cutting changes the text, so a read-only edit refuses it even with a selection.
    return GetModel().HasSelection() && !GetModel().IsReadOnly();
}

platform::PopupMenu CEditStyled::LoadContextMenu()
{
    platform::PopupMenu menu;
    for (const EditCommand& command : kEditCommands)
    {
        if (command.separatorBefore)
            menu.AppendSeparator();
        menu.AppendItem(platform::kMfString, command.id, command.text);
    }
    return menu;
}

void CEditStyled::UpdatePopupMenu(platform::PopupMenu& menu)
{
    for (const EditCommand& command : kEditCommands)
        menu.EnableItem(command.id, (this->*command.enabled)());
}

void CEditStyled::ShowContextMenu(platform::WindowPoint screenPoint)
{
    // Taking the focus runs focus handlers, which may destroy this window, hence the check that
    // follows.
    SetFocus();
    if (!Exists())
        return;
    platform::PopupMenu menu = LoadContextMenu();
    // One coordinate of -1 is enough to centre the menu: a client area of 100 by 20 gives the
    // client point (50, 10).
    if (screenPoint.x == -1 || screenPoint.y == -1)
    {
        platform::WindowRect client = GetClientRect();
        screenPoint =
            ClientToScreen({(client.left + client.right) / 2, (client.top + client.bottom) / 2});
    }
    // The rules are asked at each opening, since selection, undo and clipboard change between
    // openings.
    UpdatePopupMenu(menu);
    platform::TrackPopupMenu(menu, platform::kTpmLeftAlign | platform::kTpmRightButton, screenPoint,
                             GetHandle());
}

bool CEditStyled::OnCommand(uint32_t id, uint32_t code)
{
    for (const EditCommand& command : kEditCommands)
        if (command.id == id)
        {
            // A command whose rule says no does nothing (a key may still ask for it).
            if ((this->*command.enabled)())
                (this->*command.run)();
            // A refused command also counts as handled, so the base does not get to run it.
            return true;
        }
    return EditControl::OnCommand(id, code);
}

void CEditStyled::OnRButtonUp(uint32_t, platform::WindowPoint point)
{
    ShowContextMenu(ClientToScreen(point));
}

void CEditStyled::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    platform::WindowSystem& system = platform::WindowSystem::Get();
    // F10 without Shift goes on to the base.
    if (virtualKey == kVkApps || (virtualKey == kVkF10 && system.IsKeyDown(platform::kVkShift)))
    {
        ShowContextMenu({-1, -1});
        return;
    }
    // Ctrl+Backspace deletes the word before the caret in the edit's own key handling.
    EditControl::OnKeyDown(virtualKey, repeatCount, flags);
}
