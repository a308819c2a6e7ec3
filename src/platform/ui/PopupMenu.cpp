/*
 * Builds popup menus as a tree of items and runs one modally at a screen point. Appending
 * normalises the flags, so separators carry no command and submenu items are marked as popups. The
 * lookup walks the tree, and both marking an item and checking the back end's answer go through
 * it. Tracking holds the GUI lock, asks the back end for a command, then returns it or sends it to
 * the owner.
 */
#include "platform/ui/PopupMenu.h"

#include "platform/sys/GuiPass.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/GuiLock.h"

#include <utility>

namespace platform
{

void PopupMenu::AppendItem(uint32_t flags, uint32_t commandId, const std::string& text)
{
    Item item;
    // The popup bit is dropped because this item gets no submenu; a separator also loses its id
    // and text, whatever the caller passed.
    item.flags = flags & ~kMfPopup;
    item.commandId = (flags & kMfSeparator) ? 0 : commandId;
    item.text = (flags & kMfSeparator) ? std::string() : text;
    m_items.push_back(std::move(item));
}

void PopupMenu::AppendSubMenu(uint32_t flags, std::shared_ptr<PopupMenu> subMenu,
                              const std::string& text)
{
    Item item;
    item.flags = (flags | kMfPopup) & ~(kMfSeparator | kMfChecked);
    item.text = text;
    item.subMenu = std::move(subMenu);
    m_items.push_back(std::move(item));
}

// Depth first in item order, so with a duplicate id the first match wins. A popup item is searched
// into, but its own id is never compared.
PopupMenu::Item* PopupMenu::FindCommand(uint32_t commandId)
{
    for (Item& item : m_items)
    {
        if (item.subMenu)
        {
            if (Item* found = item.subMenu->FindCommand(commandId))
                return found;
        }
        else if (!item.IsSeparator() && item.commandId == commandId)
            return &item;
    }
    return nullptr;
}

const PopupMenu::Item* PopupMenu::FindCommand(uint32_t commandId) const
{
    return const_cast<PopupMenu*>(this)->FindCommand(commandId);
}

bool PopupMenu::CheckItem(uint32_t commandId, bool checked)
{
    Item* item = FindCommand(commandId);
    if (item == nullptr)
        return false;
    item->flags = checked ? item->flags | kMfChecked : item->flags & ~kMfChecked;
    return true;
}

bool PopupMenu::EnableItem(uint32_t commandId, bool enabled)
{
    Item* item = FindCommand(commandId);
    if (item == nullptr)
        return false;
    // Either grey bit makes an item grey, so enabling has to clear both, while setting one is
    // enough to disable.
    item->flags = enabled ? item->flags & ~(kMfGrayed | kMfDisabled) : item->flags | kMfGrayed;
    return true;
}

uint32_t TrackPopupMenu(const PopupMenu& menu, uint32_t flags, WindowPoint screenPoint,
                        WindowHandle owner)
{
    detail::GuiLock lock;
    WindowSystem& system = WindowSystem::Get();
    // A press that opened the menu leaves no capture behind it.
    system.ReleaseCapture();
    uint32_t command = 0;
    {
        // The menu's own loop waits for the user, without the audio mutex of a pass.
        GuiPassPause pause;
        command = system.GetBackend().TrackMenu(menu, screenPoint, owner);
    }
    // Only a command of the menu counts: grey items, separators and popups choose nothing.
    const PopupMenu::Item* item = command != 0 ? menu.FindCommand(command) : nullptr;
    if (item == nullptr || !item->IsChoosable())
        command = 0;
    if (flags & kTpmReturnCmd)
        return command;
    if (command != 0)
        system.SendMessage(owner, kWmCommand, command, 0);
    return command != 0 ? 1 : 0;
}

} // namespace platform
