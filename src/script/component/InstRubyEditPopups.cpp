// The popups that a script opens over its views: message boxes and drop lists, whose results
// go back to the script.

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/DropListItems.h"
#include "platform/ui/PopupMenu.h"
#include "script/component/InstRubyEdit.h"

#include <cctype>
#include <memory>

namespace
{

// Drop-list command ids: this base plus the item's number.
constexpr uint32_t kDropListCommandBase = 63000;

// Items per column from the options text: "Scroll" none, a leading number that many, anything
// else (and "AutoCol") none here, since the menu scrolls when it is taller than the screen.
int32_t RowsPerColumn(const std::string& options)
{
    if (options == "Scroll" || options == "AutoCol")
        return 0;
    int32_t rows = 0;
    for (char c : options)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        rows = rows * 10 + (c - '0');
        if (rows > 100000)
            break;
    }
    return rows;
}

} // namespace

void CInstRubyEdit::ShowMessageBox(ScriptValue replyValue, const std::string& text,
                                   const std::string& caption, uint32_t style)
{
    if (!GetSynth())
        return;
    std::string answer = ShowScriptMessageBox(text, caption, style);
    if (!HasCallback(ScriptCallback::MessageBoxFinished))
        return;
    // The reply value is the id, an Integer, which needs no keeping alive.
    CScriptArg id;
    id.SetValue(replyValue);
    CScriptArg word;
    word.SetString(answer);
    RunMethod(GetScriptCallbackName(ScriptCallback::MessageBoxFinished), {id, word});
}

namespace
{

std::shared_ptr<platform::PopupMenu> BuildScriptDropListMenu(const CDropListItems& items,
                                                             int32_t checked,
                                                             const std::vector<int32_t>& greyed,
                                                             int32_t rowsPerColumn)
{
    auto root = std::make_shared<platform::PopupMenu>();
    std::vector<std::shared_ptr<platform::PopupMenu>> menus{root};
    std::vector<int32_t> counts{0};
    const std::vector<CDropListItem>& list = items.GetItems();
    int32_t number = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const CDropListItem& item = list[i];
        while (menus.size() > static_cast<size_t>(item.level) + 1 && menus.size() > 1)
        {
            menus.pop_back();
            counts.pop_back();
        }
        platform::PopupMenu& menu = *menus.back();
        uint32_t flags = 0;
        if (rowsPerColumn > 0 && counts.back() > 0 && counts.back() % rowsPerColumn == 0)
            flags |= platform::kMfMenuBarBreak;
        ++counts.back();
        bool opens = i + 1 < list.size() && list[i + 1].level > item.level;
        if (opens)
        {
            auto sub = std::make_shared<platform::PopupMenu>();
            menu.AppendSubMenu(flags, sub, item.text);
            menus.push_back(sub);
            counts.push_back(0);
            continue;
        }
        if (item.text == kDropListSeparator)
            flags |= platform::kMfSeparator;
        if (number == checked)
            flags |= platform::kMfChecked;
        for (int32_t grey : greyed)
            if (grey == number)
                flags |= platform::kMfGrayed;
        menu.AppendItem(flags, kDropListCommandBase + static_cast<uint32_t>(number), item.text);
        ++number;
    }
    return root;
}

} // namespace

void CInstRubyEdit::ShowDropList(int32_t viewInputIndex, int32_t id, float x, float y,
                                 const std::string& items, int32_t selectedIndex,
                                 const std::string& styleText, const std::vector<int32_t>& greyed)
{
    CSynth* engine = GetSynth();
    if (!engine || !engine->m_schematicWnd || !GetInput(viewInputIndex))
        return;
    m_popupId = id;
    m_dropListText = items;
    CDropListItems parsed(items);
    std::shared_ptr<platform::PopupMenu> menu =
        BuildScriptDropListMenu(parsed, selectedIndex, greyed, RowsPerColumn(styleText));
    const float zoom = m_drawZoom;
    platform::WindowPoint point{static_cast<int32_t>(x * zoom + 0.5f),
                                static_cast<int32_t>(y * zoom + 0.5f)};
    uint32_t chosen = platform::TrackPopupMenu(*menu, platform::kTpmReturnCmd, point,
                                               engine->m_schematicWnd->GetHandle());
    OnDropListResult(
        chosen >= kDropListCommandBase ? static_cast<int32_t>(chosen - kDropListCommandBase) : -1);
}

void CInstRubyEdit::ShowEdit(int32_t, int32_t, const float[4], const std::string&,
                             const ScriptEditFont*, uint32_t, uint32_t, bool, bool)
{
}
