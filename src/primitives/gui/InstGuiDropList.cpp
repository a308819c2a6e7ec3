/*
 * Turns a text of choices into a popup menu and keeps the index of the entry chosen. Parse makes
 * an item list from input 3 and stores it whole; the getters, HasItem and OpenMenu look the
 * selection up in that list by index. OpenMenu parses afresh, builds the menu from a copy of the
 * list, waits for the choice and fires outputs 0 and 1, or output 3 when nothing was chosen.
 * BuildMenu must number its entries as the list does, because a command less kFirstCommand is
 * taken as the index.
 */
#include "primitives/gui/InstGuiDropList.h"

#include "editor/schematic/SchematicControlParent.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "graph/SchematicControlArea.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InputValues.h"

#include <cstdlib>
#include <vector>

namespace
{

constexpr const char* kScrollStyle = "Scroll";
constexpr const char* kAutoColumnStyle = "AutoCol";

} // namespace

CInstGuiDropList::CInstGuiDropList(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstGuiDropList::GetName()
{
    return ComponentText(22397, "Drop List");
}

std::string CInstGuiDropList::GetHelpText()
{
    return ComponentText(22398, "Shows a list of choices as a menu and outputs the one chosen.");
}

void CInstGuiDropList::Load(platform::Archive& archive, int)
{
    // Only the index is stored. It can't be checked against the items here, because the list comes
    // from input 3 and is made later by Parse.
    m_selected = archive.Get<int32_t>();
}

void CInstGuiDropList::Save(platform::Archive& archive)
{
    archive << m_selected.load();
}

void CInstGuiDropList::UpdateOutputs()
{
    Parse(NewPassId(), true);
}

int32_t CInstGuiDropList::R2L_GetInt(int32_t passId, int index)
{
    // A request may come before the first parse. The index input is left alone here, so that
    // merely asking for a value doesn't change the saved selection.
    if (!Items())
        Parse(passId, false);
    if (index == 1)
        return m_selected;
    if (index == 2)
        return int32_t(Items()->GetItems().size());
    return 0;
}

std::string CInstGuiDropList::R2L_GetString(int32_t, int index)
{
    // The list is taken once and held, so the item pointer below stays valid even if another
    // thread stores a new list meanwhile. Before the first parse the text is empty.
    const std::shared_ptr<const CDropListItems> items = Items();
    if (index != 0 || !items)
        return {};
    const CDropListItem* item = items->FindById(m_selected, true);
    return item != nullptr ? item->text : std::string();
}

void CInstGuiDropList::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case 3:
        Parse(passId, true);
        break;
    case 4:
        // Defer returns true when the trigger was passed on to the GUI thread; the menu is then
        // not opened in this call.
        if (!m_handOver.Defer(*this, index))
            OpenMenu(passId);
        break;
    case 5:
        if (IsInputConnected(*this, 5) && Items())
        {
            const int32_t wanted = InputInt(*this, 5, passId);
            // An index without an item leaves the selection as it was, whereas Parse resets it to
            // 0.
            if (HasItem(wanted))
                m_selected = wanted;
        }
        break;
    default:
        break;
    }
}

void CInstGuiDropList::Parse(int32_t passId, bool rereadIndex)
{
    m_items.store(std::make_shared<const CDropListItems>(InputString(*this, 3, passId)));
    // An unlinked index input has no index to give: the saved selection stays.
    if (!rereadIndex || !IsInputConnected(*this, 5))
        return;
    const int32_t wanted = InputInt(*this, 5, passId);
    // With three plain items a linked value of 2 is kept, while 7 or -1 selects 0. The new list
    // must already be stored, because HasItem looks in it.
    m_selected = HasItem(wanted) ? wanted : 0;
}

bool CInstGuiDropList::HasItem(int32_t index) const
{
    // Submenu headers carry the index -1: they are never a choice.
    const std::shared_ptr<const CDropListItems> items = Items();
    return index >= 0 && items && items->FindById(index, true) != nullptr;
}

int32_t CInstGuiDropList::RowsPerColumn(const std::string& style, size_t itemCount,
                                        int32_t itemHeight, int32_t screenHeight)
{
    // The height check also protects the divisions below from a zero item height.
    if (style == kScrollStyle || itemHeight <= 0)
        return 0;
    // A text that atoi reads as zero or less falls through to the automatic split, as the empty
    // style does.
    if (!style.empty() && style != kAutoColumnStyle)
        if (const int32_t rows = std::atoi(style.c_str()); rows > 0)
            return rows;
    // One row is kept spare. With items 20 high on a screen of 1000, 50 items need 51 * 20 = 1020
    // and are split at 1000 / 20 - 1 = 49 rows; 49 items need exactly 1000 and stay in one column.
    // The product is 64 bits wide so that a long list can't overflow it.
    if (int64_t(itemCount + 1) * itemHeight > screenHeight)
        return screenHeight / itemHeight - 1;
    return 0;
}

platform::PopupMenu CInstGuiDropList::BuildMenu(const CDropListItems& items, int32_t rowsPerColumn)
{
    // The menus from the top down to the current one, and the entries each holds so far.
    std::vector<std::shared_ptr<platform::PopupMenu>> menus{
        std::make_shared<platform::PopupMenu>()};
    std::vector<int32_t> counts{0};
    uint32_t command = kFirstCommand;
    const std::vector<CDropListItem>& list = items.GetItems();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const CDropListItem& item = list[i];
        uint32_t flags = platform::kMfString;
        // In a flat list with 3 rows per column, the entries at positions 3 and 6 start new
        // columns. A row count of zero or less gives no breaks.
        if (rowsPerColumn > 0 && counts.back() > 0 && counts.back() % rowsPerColumn == 0)
            flags |= platform::kMfMenuBarBreak;
        if (item.text == kDropListSeparator)
            flags |= platform::kMfSeparator;
        if (i > 0)
            for (int32_t drop = list[i - 1].level - item.level; drop > 0 && menus.size() > 1;
                 --drop)
            {
                menus.pop_back();
                counts.pop_back();
            }
        ++counts.back();
        // An item followed by a deeper one is a submenu header. It takes no command, which matches
        // its index of -1. For levels 0, 1, 1, 0 the header has none and the other three get
        // 63000, 63001 and 63002.
        if (i + 1 < list.size() && list[i + 1].level > item.level)
        {
            auto subMenu = std::make_shared<platform::PopupMenu>();
            // The submenu is attached while still empty; the stack shares the same object, so the
            // following items are added to it there.
            menus.back()->AppendSubMenu(platform::kMfPopup, subMenu, item.text);
            menus.push_back(subMenu);
            counts.push_back(0);
            continue;
        }
        // A separator uses up a command too, so the entries after it keep the numbers of their
        // indices.
        menus.back()->AppendItem(flags, command++, item.text);
    }
    return *menus.front();
}

platform::PopupMenu CInstGuiDropList::BuildMenuForStyle(const CDropListItems& items,
                                                        const std::string& style)
{
    const int32_t rows =
        RowsPerColumn(style, items.GetItems().size(), platform::GetMenuItemHeight(),
                      platform::WindowSystem::Get().GetScreenRect().Height());
    return BuildMenu(items, rows);
}

uint32_t CInstGuiDropList::TrackMenuAt(ISchematicControlParent& host, const platform::RectF& pixels,
                                       const platform::PopupMenu& menu)
{
    // Adding a half before the cut to whole numbers rounds positive coordinates to the nearest
    // pixel: 12.6 becomes 13.
    return host.TrackPopupMenuAt(menu, {int32_t(pixels.X + 0.5f), int32_t(pixels.Y + 0.5f)});
}

void CInstGuiDropList::OpenMenu(int32_t passId)
{
    CSynth* synth = GetSynth();
    CConnectorIn* view = GetInput(0);
    if (synth == nullptr || view == nullptr)
        return;
    const platform::PointF position{InputFloat(*this, 1, passId), InputFloat(*this, 2, passId)};
    CSchematicControlArea* area =
        view->R2L_GetWndArea(passId, {position.X, position.Y, 1, 1}, 1.0f);
    ISchematicControlParent* host = area != nullptr ? area->GetParent() : nullptr;
    if (host == nullptr)
        return;
    const platform::RectF pixels = area->GetRect();

    const bool indexLinked = IsInputConnected(*this, 5);
    const int32_t checked = indexLinked ? InputInt(*this, 5, passId) : -1;
    Parse(passId, true);
    // The choice is looked up in this copy, so it matches the menu on show even if a trigger on
    // another thread replaces the stored list while the menu is open.
    const CDropListItems items = *Items();

    platform::PopupMenu menu = BuildMenuForStyle(items, InputString(*this, 6, passId));
    // Without a linked index input no entry is ticked, not even the current selection.
    if (indexLinked && checked >= 0 && items.FindById(checked, true) != nullptr)
        menu.CheckItem(kFirstCommand + uint32_t(checked), true);

    const uint32_t command = TrackMenuAt(*host, pixels, menu);
    const int32_t chosen = int32_t(command) - int32_t(kFirstCommand);
    // A dismissed menu returns 0, which must not be taken for an entry. The selection is stored
    // before the outputs fire, so whoever reads it in response gets the new one.
    if (command != 0 && items.FindById(chosen, true) != nullptr)
    {
        m_selected = chosen;
        TriggerOutput(*this, 0, NewPassId());
        TriggerOutput(*this, 1, NewPassId());
    }
    else
    {
        TriggerOutput(*this, 3, NewPassId());
    }

    if (IsPluginRunMode())
        synth->RequestRedraw(nullptr, nullptr, false);
    else if (synth->m_schematicWnd != nullptr)
        synth->m_schematicWnd->RebuildBackBuffer();
}
