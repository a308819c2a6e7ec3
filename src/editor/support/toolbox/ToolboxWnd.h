#pragma once
// The toolbox window: the editor's palette of toolbox items, one per primitive type and one
// per module of the library, of which its list shows those that pass the filter, ranked by
// the filter text and the sort mode. It keeps how often and when each item was used, adds
// the modules of the schematic's selection to the library's "User" group, and answers the
// schematic window's lookups. It and one schematic window point at each other. GUI thread
// of the editing environment only.

#include "editor/schematic/SchematicToolbox.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/graphics/ToolboxListWnd.h"
#include "editor/support/toolbox/ToolboxFilter.h"
#include "editor/support/toolbox/ToolboxFilterPane.h"
#include "editor/support/toolbox/ToolboxSearchBar.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDirectoryWatcher;
class CSchematicWnd;

namespace platform
{
class IClock;
}

class CToolboxWnd : public platform::Window, public ISchematicToolbox, public IToolboxItemOwner
{
public:
    // The clock times the waits between modules added from a selection (the system clock
    // unless given).
    CToolboxWnd();
    explicit CToolboxWnd(platform::IClock& clock);
    // Lets go of the schematic window.
    ~CToolboxWnd() override;
    CToolboxWnd(const CToolboxWnd&) = delete;
    CToolboxWnd& operator=(const CToolboxWnd&) = delete;

    // Fills the items: one per library module file of the library's groups and one per
    // component type with a descriptor, and watches the library's folders; the list's
    // loading is then done.
    void FillItems();
    // Takes an item into the list (at its end), unfiltered until the next ApplyFilter.
    CGOToolboxItem* AddItem(std::unique_ptr<CGOToolboxItem> item);

    // ISchematicToolbox.
    void AttachSchematicWnd(CSchematicWnd* window) override;
    void MarkTypeUsed(int16_t typeId) override;
    void RedrawList() override;
    CGOToolboxItem* FindItemByName(const std::string& name) override;
    std::vector<CGOToolboxItem*> GetRecentItems() override;
    std::vector<CGOToolboxItem*> GetFavoriteItems() override;
    void AddModulesFromSelection(const std::vector<CInstHandle>& selection) override;

    // IToolboxItemOwner.
    bool CanInsertItem(const CGOToolboxItem* item) const override;
    const CToolboxListWnd* GetItemList() const override { return &m_list; }

    // Scores, sorts and hands to the list the items that pass the filter; selects the first
    // one with selectFirst, else keeps the scroll offset.
    void ApplyFilter(bool selectFirst);
    // An item with a library entry joins the items, takes the selected tags, and is listed,
    // selected and stored in the "User" group; the filter is cleared but for its tags.
    void AddUserItem(std::unique_ptr<CGOToolboxItem> item);
    // Writes the item's library entry as a new module file of the group.
    void SaveItemToGroup(CGOToolboxItem* item, const std::string& group);
    // The index of the first component item of the type; -1 when none.
    int FindItemIndexByTypeId(int typeId) const;
    // One use of each item, now; with refilter the list is sorted again when it sorts by use.
    void MarkItemsUsed(const std::vector<CGOToolboxItem*>& items, bool refilter);

    CSchematicWnd* GetSchematicWnd() const { return m_schematicWnd; }
    CToolboxListWnd& GetList() { return m_list; }
    CToolboxSearchBar& GetSearchBar() { return m_searchBar; }
    CToolboxFilterPane& GetFilterPane() { return m_filterPane; }
    CToolboxFilter& GetFilter() { return m_filter; }
    void SetSortMode(int32_t mode) { m_sortMode = mode; }
    const std::vector<CGOToolboxItem*>& GetItems() const { return m_items; }
    bool IsUsageChanged() const { return m_usageChanged; }

protected:
    bool OnCreate() override;
    void OnSize(int32_t width, int32_t height) override;

private:
    void StopWatching();
    void StartWatching();

    // The window owns the items; they outlive the list that shows them.
    std::vector<std::unique_ptr<CGOToolboxItem>> m_ownedItems;
    CToolboxListWnd m_list;
    CToolboxSearchBar m_searchBar;
    CToolboxFilterPane m_filterPane;
    CSchematicWnd* m_schematicWnd = nullptr;
    std::unique_ptr<CDirectoryWatcher> m_watcher;
    CToolboxFilter m_filter;
    int32_t m_sortMode = 0;
    // Every item, filtered or not, in insertion order.
    std::vector<CGOToolboxItem*> m_items;
    bool m_usageChanged = false;
    platform::IClock& m_clock;
};
