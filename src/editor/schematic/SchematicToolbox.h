#pragma once
// The toolbox as the schematic window sees it: it attaches to the window, counts the uses of
// the component types placed from it, repaints its item list, answers the lookups and lists
// that menus, drops and read-out components make, and takes modules into the library.

#include <cstdint>
#include <string>
#include <vector>

class CGOToolboxItem;
class CInstHandle;
class CSchematicWnd;

class ISchematicToolbox
{
public:
    virtual ~ISchematicToolbox() = default;
    virtual void AttachSchematicWnd(CSchematicWnd* window) = 0;
    // Stamps the time, counts one use and sorts again when the toolbox sorts by use.
    virtual void MarkTypeUsed(int16_t typeId) = 0;
    // Repaints the item list without laying it out again.
    virtual void RedrawList() = 0;
    // The first item of a system module whose name equals the text exactly, whatever the
    // filter shows; null when there is none.
    virtual CGOToolboxItem* FindItemByName(const std::string& name) = 0;
    // Items used at least once, most recent first.
    virtual std::vector<CGOToolboxItem*> GetRecentItems() = 0;
    // Items marked as favourites, by name.
    virtual std::vector<CGOToolboxItem*> GetFavoriteItems() = 0;
    // Adds every module of the selection to the library's user group as a new item.
    virtual void AddModulesFromSelection(const std::vector<CInstHandle>& selection) = 0;
};
