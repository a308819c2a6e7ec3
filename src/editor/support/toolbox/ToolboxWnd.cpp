/*
 * Gathers library modules and component prototypes into one list of items and shows the part of it
 * that passes the filter. Typing in the search bar changes the filter text and runs ApplyFilter,
 * which tests, scores and sorts the items and hands the result to the list window; changes to
 * items or filter made elsewhere show only after another such run. Lookups and the favourite and
 * recent lists read all items, whatever the filter hides. The folder watcher is stopped around the
 * toolbox's own writes to the library and started again afterwards.
 */
#include "editor/support/toolbox/ToolboxWnd.h"

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/TagFiles.h"
#include "editor/support/toolbox/ToolboxScore.h"
#include "engine/Paths.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/system/DirectoryWatcher.h"
#include "registry/FactoryTable.h"
#include "registry/PrimitiveSymbolTable.h"

#include <algorithm>
#include <ctime>

namespace
{

// Between two modules taken from a selection the toolbox waits, so that the library's
// folder watchers see the files one at a time.
constexpr uint32_t kAddModuleWaitMilliseconds = 250;
constexpr int32_t kSearchBarHeight = 24;
constexpr int32_t kFilterPaneHeight = 40;

int64_t SecondsSince1970()
{
    return int64_t(std::time(nullptr));
}

// The module files of a library group and its subgroups.
void CollectGroupFiles(const LibraryGroup& group, std::vector<std::string>& files)
{
    CollectFilesRecursive(group.path, files, "hom", true, "", 1);
    for (const LibraryGroup& subgroup : group.subgroups)
        CollectGroupFiles(subgroup, files);
}

} // namespace

CToolboxWnd::CToolboxWnd() : CToolboxWnd(platform::GetSystemClock()) {}

CToolboxWnd::CToolboxWnd(platform::IClock& clock) : m_clock(clock)
{
    // The bar is a member of this window, so the captured pointer cannot outlive it. The whole
    // list is ranked again on each change of text, with the best match selected.
    m_searchBar.m_onTextChanged = [this](const std::string& text)
    {
        m_filter.m_text = text;
        ApplyFilter(true);
    };
}

CToolboxWnd::~CToolboxWnd()
{
    // The schematic window is released first, so that it no longer points here while the rest is
    // taken down. The watcher stops and the window is destroyed while all members still exist.
    AttachSchematicWnd(nullptr);
    if (m_watcher != nullptr)
        m_watcher->Stop();
    Destroy();
}

bool CToolboxWnd::OnCreate()
{
    const platform::WindowRect client = GetClientRect();
    const int32_t width = client.Width();
    const int32_t height = client.Height();
    // The three children are stacked from the top: search bar 0 to 24, filter pane 24 to 64, list
    // from 64 to the bottom. In a window lower than 65 the list still gets one pixel of height.
    // OnSize repeats this layout, so both have to change together.
    m_searchBar.Create("search", platform::kWsChild | platform::kWsVisible,
                       {0, 0, width, kSearchBarHeight}, GetHandle());
    m_filterPane.Create("filters", platform::kWsChild | platform::kWsVisible,
                        {0, kSearchBarHeight, width, kSearchBarHeight + kFilterPaneHeight},
                        GetHandle());
    m_list.Create("items", platform::kWsChild | platform::kWsVisible,
                  {0, kSearchBarHeight + kFilterPaneHeight, width,
                   std::max(height, kSearchBarHeight + kFilterPaneHeight + 1)},
                  GetHandle());
    return true;
}

void CToolboxWnd::OnSize(int32_t width, int32_t height)
{
    // Each child is checked on its own, so a size change that comes before OnCreate has made them,
    // or after one could not be made, does no harm to the others.
    if (m_searchBar.Exists())
        m_searchBar.Move({0, 0, width, kSearchBarHeight});
    if (m_filterPane.Exists())
        m_filterPane.Move({0, kSearchBarHeight, width, kSearchBarHeight + kFilterPaneHeight});
    if (m_list.Exists())
        m_list.Move({0, kSearchBarHeight + kFilterPaneHeight, width,
                     std::max(height, kSearchBarHeight + kFilterPaneHeight + 1)});
}

// Items are only appended, application modules first, then the user's, then components, and this
// order settles ties in later sorting. Nothing is cleared beforehand, so a second call would add
// every item again.
void CToolboxWnd::FillItems()
{
    std::vector<std::string> files;
    for (const LibraryGroup& group : ListLibraryGroups())
        CollectGroupFiles(group, files);
    for (const LibraryGroup& group : ListLibraryGroups(GetUserModulesFolder()))
        CollectGroupFiles(group, files);
    for (const std::string& file : files)
    {
        auto module = std::make_unique<CModule>();
        module->Load(file);
        if (module->IsBadFile())
            continue;
        module->FreeLoadedModule();
        // release() gives the module up to the new item; the unique_ptr covers only the path
        // above, where a bad file is dropped.
        AddItem(std::make_unique<CGOToolboxItem>(this, module.release()));
    }
    // Ids start at 1. An id without a symbol, or one for which no component can be made, gets no
    // item, so an item's index in the list is not its type id.
    for (int id = 1; id < kPrimitiveSymbolSlots; ++id)
    {
        if (GetPrimitiveSymbol(id) == nullptr)
            continue;
        CInst* prototype = CreateInstById(id, nullptr, {0, 0});
        if (prototype == nullptr)
            continue;
        auto item = std::make_unique<CGOToolboxItem>(this, nullptr);
        item->SetPrototype(prototype);
        AddItem(std::move(item));
    }
    m_watcher = std::make_unique<CDirectoryWatcher>();
    m_watcher->AddWatch(GetAppModulesFolder());
    m_watcher->AddWatch(GetUserModulesFolder());
    m_watcher->Start();
    // Loading is over: an empty list now tells that nothing passes the filter.
    m_list.SetProgress(1);
    ApplyFilter(true);
}

CGOToolboxItem* CToolboxWnd::AddItem(std::unique_ptr<CGOToolboxItem> item)
{
    // The plain pointer is taken before the move empties the unique_ptr. It stays valid as the
    // vectors grow, because the item itself does not move.
    CGOToolboxItem* added = item.get();
    m_ownedItems.push_back(std::move(item));
    m_items.push_back(added);
    return added;
}

void CToolboxWnd::AttachSchematicWnd(CSchematicWnd* window)
{
    // The own pointer is cleared before the previous window is told, since that window calls back
    // into this method; otherwise the two would call each other without end. Attaching the same
    // window again skips this part and only repeats the link.
    if (m_schematicWnd != nullptr && m_schematicWnd != window)
    {
        // The window calls back with null, which finds nothing left to let go of.
        CSchematicWnd* previous = m_schematicWnd;
        m_schematicWnd = nullptr;
        previous->SetToolbox(nullptr);
    }
    m_schematicWnd = window;
    if (window != nullptr)
        window->SetToolbox(this);
}

void CToolboxWnd::ApplyFilter(bool selectFirst)
{
    const std::vector<std::string> words = SplitFilterWords(m_filter.m_text);
    std::vector<CGOToolboxItem*> result;
    std::vector<ToolboxSortKey> keys;
    for (CGOToolboxItem* item : m_items)
    {
        // Category, kind, types and tags are tested before the text, so rejected items are never
        // scored and their descriptions never fetched.
        if (!IsToolboxCategoryShown(*item) || !m_filter.MatchesKind(*item) ||
            !m_filter.MatchesTypes(*item) || !m_filter.MatchesTags(*item))
            continue;
        int32_t score = 0;
        const bool matched = ScoreToolboxItem(
            words, item->GetName(), item->GetSearchName(),
            [item]
            {
                std::string text = item->GetDescription();
                // Only component items fall back on the help text; a module without a description
                // is matched by its names alone.
                if (text.empty() && item->GetModule() == nullptr)
                    text = item->GetHelpText();
                return text;
            },
            score);
        // An item that fails the text match must not keep the score of an earlier filter text.
        item->SetFilterScore(0);
        if (!matched)
            continue;
        item->SetFilterScore(score);
        result.push_back(item);
        ToolboxSortKey key;
        key.useCount = item->GetUseCount();
        key.lastUsed = item->GetLastUsed();
        key.favorite = item->IsFavorite();
        key.score = score;
        key.name = item->GetName();
        keys.push_back(std::move(key));
    }
    // Positions are sorted instead of items, because result and keys run in parallel and have to
    // stay aligned. An order of 2, 0, 1 lists result[2], result[0], result[1]. Items equal in
    // every key keep their insertion order.
    std::vector<size_t> order(result.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b)
                     { return ToolboxSortsBefore(keys[a], keys[b], m_sortMode); });
    std::vector<CGOToolboxItem*> sorted;
    sorted.reserve(order.size());
    for (size_t index : order)
        sorted.push_back(result[index]);

    // The new items go in before selection and scroll are set, as both refer to the list's current
    // content. An empty result has nothing to select and scrolls back to the top.
    m_list.SetItems(sorted);
    if (selectFirst)
    {
        if (!sorted.empty())
            m_list.SelectItem(sorted.front(), false);
        else
            m_list.SetScroll(0);
    }
    else
        m_list.SetScroll(m_list.GetScroll());
    m_list.Redraw(false);
    m_list.ClearHoverInfo();
}

void CToolboxWnd::RedrawList()
{
    m_list.Redraw(false);
}

// Finds system modules only: user modules and components of the same name are passed over. The
// name must match exactly, letter case included, and the first match in insertion order wins.
CGOToolboxItem* CToolboxWnd::FindItemByName(const std::string& name)
{
    for (CGOToolboxItem* item : m_items)
        if (item->GetModule() != nullptr && item->GetModule()->IsSystemModule() &&
            item->GetName() == name)
            return item;
    return nullptr;
}

// The index counts in the full item list, not in the filtered one on screen. Module items have no
// match here, even with an equal type id, unless they hold a prototype.
int CToolboxWnd::FindItemIndexByTypeId(int typeId) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetPrototype() != nullptr && m_items[i]->GetTypeId() == typeId)
            return int(i);
    return -1;
}

void CToolboxWnd::MarkItemsUsed(const std::vector<CGOToolboxItem*>& items, bool refilter)
{
    // One time is read for the whole batch, so items used together tie on last use.
    const int64_t now = SecondsSince1970();
    for (CGOToolboxItem* item : items)
    {
        item->SetLastUsed(now);
        item->SetUseCount(item->GetUseCount() + 1);
    }
    m_usageChanged = true;
    // The other sort modes do not depend on use, so their order still holds. Sorting again also
    // moves the selection to the first item.
    if (refilter && (m_sortMode == kSortRecentFirst || m_sortMode == kSortMostUsedFirst))
        ApplyFilter(true);
}

void CToolboxWnd::MarkTypeUsed(int16_t typeId)
{
    const int index = FindItemIndexByTypeId(typeId);
    if (index >= 0)
        MarkItemsUsed({m_items[size_t(index)]}, true);
}

std::vector<CGOToolboxItem*> CToolboxWnd::GetFavoriteItems()
{
    std::vector<CGOToolboxItem*> favorites;
    for (CGOToolboxItem* item : m_items)
        if (item->IsFavorite())
            favorites.push_back(item);
    std::stable_sort(favorites.begin(), favorites.end(),
                     [](CGOToolboxItem* a, CGOToolboxItem* b)
                     { return CompareToolboxNames(a->GetName(), b->GetName()) < 0; });
    return favorites;
}

// Newest first: last uses of 100, -1 and 300 give the items of 300 and 100. Items used in the same
// second keep their insertion order.
std::vector<CGOToolboxItem*> CToolboxWnd::GetRecentItems()
{
    std::vector<CGOToolboxItem*> recent;
    for (CGOToolboxItem* item : m_items)
        if (item->GetLastUsed() != -1)
            recent.push_back(item);
    std::stable_sort(recent.begin(), recent.end(), [](CGOToolboxItem* a, CGOToolboxItem* b)
                     { return a->GetLastUsed() > b->GetLastUsed(); });
    return recent;
}

bool CToolboxWnd::CanInsertItem(const CGOToolboxItem* item) const
{
    if (m_schematicWnd == nullptr || item == nullptr)
        return false;
    return m_schematicWnd->GetCanvas().GetTypeAvailability(item->GetTypeId()) != 0;
}

void CToolboxWnd::AddModulesFromSelection(const std::vector<CInstHandle>& selection)
{
    for (const CInstHandle& handle : selection)
    {
        if (handle.IsModule())
        {
            std::string name = handle.GetLabel();
            if (name.empty())
                name = "New Module";
            auto* module = new CModule(name, static_cast<CInstCustom*>(handle.Get()));
            // AddUserItem saves the module before it returns, so the flag is up during the whole
            // save and lowered only afterwards.
            module->SetKeepModule(true);
            auto item = std::make_unique<CGOToolboxItem>(this, module);
            AddUserItem(std::move(item));
            module->SetKeepModule(false);
        }
        // The wait follows every handle of the selection, module or not: four handles take at
        // least a second.
        m_clock.Wait(kAddModuleWaitMilliseconds);
    }
    StopWatching();
    SaveTagFiles(m_items);
    StartWatching();
    m_list.Redraw(false);
    m_searchBar.Activate();
}

void CToolboxWnd::AddUserItem(std::unique_ptr<CGOToolboxItem> item)
{
    if (item == nullptr || item->GetModule() == nullptr)
        return;
    // The filter keeps its tags below, so the new item takes them over; without them the tag test
    // could hide the item just added.
    if (!m_filter.m_tags.empty())
        item->SetTags(m_filter.m_tags);
    CGOToolboxItem* added = AddItem(std::move(item));
    // The filter's own text is cleared here because the search bar's Reset does not call back with
    // the empty text. All this comes before ApplyFilter, or the new item might not be listed.
    m_filter.m_text.clear();
    m_filter.m_types.clear();
    m_filter.m_kinds = 0;
    m_searchBar.Reset(0);
    m_filterPane.Redraw(true);
    ApplyFilter(true);
    // Comes after ApplyFilter, which has just selected the first item of the list.
    m_list.SelectItem(added, false);
    SaveItemToGroup(added, "User");
}

void CToolboxWnd::SaveItemToGroup(CGOToolboxItem* item, const std::string& group)
{
    if (item == nullptr || item->GetModule() == nullptr)
        return;
    StopWatching();
    const std::string path = MakeLibraryModulePath(item->GetName(), group);
    item->GetModule()->Save(path);
    StartWatching();
}

// Before FillItems has run there is no watcher, and stopping and starting then do nothing. Each
// stop needs its start, or changes in the library folders go unnoticed from then on.
void CToolboxWnd::StopWatching()
{
    if (m_watcher != nullptr)
        m_watcher->Stop();
}

void CToolboxWnd::StartWatching()
{
    if (m_watcher != nullptr)
        m_watcher->Start();
}
