#include "graph/DropListItems.h"

#include "engine/Helpers.h"

#include <algorithm>

namespace
{

constexpr const char* kOpenSubmenu = "<<";
constexpr const char* kCloseSubmenu = ">>";

} // namespace

CDropListItems::CDropListItems(const std::string& text)
{
    Parse(text);
}

void CDropListItems::Parse(const std::string& text)
{
    m_text = text;
    m_items.clear();
    if (text.empty())
        return;

    std::vector<std::string> parts;
    SplitString(WithCrLfLineBreaks(text), parts, ",", true, true);

    // Submenus open, also beyond kMaxDropListLevel; items deeper than that stay at that level.
    int32_t depth = 0;
    int32_t level = 0;
    int32_t nextIndex = 0;
    for (const std::string& part : parts)
    {
        if (part == kOpenSubmenu)
        {
            ++depth;
            level = std::min(depth, kMaxDropListLevel);
        }
        else if (part == kCloseSubmenu)
        {
            // An unmatched close goes back to the top level.
            depth = depth > 0 ? depth - 1 : 0;
            level = std::min(depth, kMaxDropListLevel);
        }
        else if (!part.empty())
        {
            // The item before a deeper one opens its submenu and gives up its index.
            if (!m_items.empty() && m_items.back().level < level)
            {
                m_items.back().isPopup = true;
                m_items.back().index = -1;
                --nextIndex;
            }
            m_items.push_back({part, level, nextIndex++, false});
        }
    }
}

const CDropListItem* CDropListItems::FindById(int32_t index, bool skipSeparators) const
{
    for (const CDropListItem& item : m_items)
        if (item.index == index && !(skipSeparators && item.text == kDropListSeparator))
            return &item;
    return nullptr;
}
