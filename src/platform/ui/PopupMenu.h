#pragma once
// Popup menus built in code: command items with their check and grey marks, separators,
// column breaks and submenus, tracked at a screen point. The choice comes back as the
// command id (0 when the menu was dismissed) or goes to the owner as a command message.
//
// Offscreen, the menu is recorded and a scripted answer (OffscreenResponder) chooses; on a
// display the back end shows a menu window of its own drawing and runs a modal loop until
// an item is chosen, a click lands outside or Escape is pressed.

#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// Item flags, as the system's code passes them when it appends an item.
constexpr uint32_t kMfString = 0x0000;
constexpr uint32_t kMfGrayed = 0x0001;
constexpr uint32_t kMfDisabled = 0x0002;
constexpr uint32_t kMfChecked = 0x0008;
constexpr uint32_t kMfPopup = 0x0010;
// The item starts a new column (a bar break draws a line between the columns).
constexpr uint32_t kMfMenuBarBreak = 0x0020;
constexpr uint32_t kMfMenuBreak = 0x0040;
constexpr uint32_t kMfSeparator = 0x0800;

// Tracking flags.
constexpr uint32_t kTpmLeftAlign = 0x0000;
constexpr uint32_t kTpmRightButton = 0x0002;
// The choice is returned instead of being sent to the owner.
constexpr uint32_t kTpmReturnCmd = 0x0100;

class PopupMenu
{
public:
    struct Item
    {
        uint32_t flags = 0;
        uint32_t commandId = 0;
        std::string text;
        // The menu a popup item opens.
        std::shared_ptr<PopupMenu> subMenu;

        bool IsSeparator() const { return (flags & kMfSeparator) != 0; }
        bool IsChecked() const { return (flags & kMfChecked) != 0; }
        bool IsGrayed() const { return (flags & (kMfGrayed | kMfDisabled)) != 0; }
        // The item starts a new column.
        bool BreaksColumn() const { return (flags & (kMfMenuBarBreak | kMfMenuBreak)) != 0; }
        // Chosen by a click: a command that is neither a separator, grey nor a popup.
        bool IsChoosable() const { return !IsSeparator() && !IsGrayed() && !subMenu; }
    };

    // A command item, a separator (kMfSeparator) or a column break with the flags given.
    void AppendItem(uint32_t flags, uint32_t commandId, const std::string& text);
    void AppendSeparator() { AppendItem(kMfSeparator, 0, {}); }
    // A popup item opening the submenu.
    void AppendSubMenu(uint32_t flags, std::shared_ptr<PopupMenu> subMenu, const std::string& text);

    // Marks the command (searched through every submenu); false when no item has it.
    bool CheckItem(uint32_t commandId, bool checked);
    bool EnableItem(uint32_t commandId, bool enabled);
    // The item of the command, searched through every submenu; null when none.
    const Item* FindCommand(uint32_t commandId) const;
    Item* FindCommand(uint32_t commandId);

    const std::vector<Item>& GetItems() const { return m_items; }
    size_t GetItemCount() const { return m_items.size(); }

private:
    std::vector<Item> m_items;
};

// The height of one menu item in pixels (the system's menu metric).
int32_t GetMenuItemHeight();

// Tracks the menu at a screen point, aligned with its top left there. With kTpmReturnCmd the
// chosen command (0 for none) is returned; otherwise it is sent to the owner as a command
// message (kWmCommand) and the answer is whether one was chosen.
uint32_t TrackPopupMenu(const PopupMenu& menu, uint32_t flags, WindowPoint screenPoint,
                        WindowHandle owner);

} // namespace platform
