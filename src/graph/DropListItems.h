#pragma once
// The items of a drop-down list, parsed from its comma-separated item text: "<<" opens a
// submenu, ">>" closes it and "-----" is a separator line. Items carry their submenu depth and
// the index by which the list finds them; an item that opens a submenu is a popup and has no
// index of its own (-1). The front panel's drop list and the scripts' drop lists keep their
// items here.

#include <cstdint>
#include <string>
#include <vector>

// The deepest submenu level: the menus built from the items nest (and are torn down) level by
// level, so a text may not nest them without bound. Items inside deeper submenus stay at this
// level.
inline constexpr int32_t kMaxDropListLevel = 32;

struct CDropListItem
{
    std::string text;
    int32_t level = 0;
    int32_t index = 0;
    bool isPopup = false;

    bool operator==(const CDropListItem&) const = default;
};

class CDropListItems
{
public:
    explicit CDropListItems(const std::string& text = std::string());

    // Replaces the item text and rebuilds the items from it.
    void Parse(const std::string& text);
    // The first item with the index (-1 finds popups); with skipSeparators an item whose text
    // is the separator does not count. Null when there is none.
    const CDropListItem* FindById(int32_t index, bool skipSeparators) const;

    const std::string& GetText() const { return m_text; }
    const std::vector<CDropListItem>& GetItems() const { return m_items; }

private:
    std::string m_text;
    std::vector<CDropListItem> m_items;
};

// The text of a separator item.
inline constexpr const char* kDropListSeparator = "-----";
