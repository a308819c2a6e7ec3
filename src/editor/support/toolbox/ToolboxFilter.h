#pragma once
// The toolbox's filter: the search text, the selected tags, connector types and kinds, and the
// checks an item passes before its names are matched against the text: the category its
// component type belongs to against the preferences, its kind, the connector types it uses
// and its tags.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGOToolboxItem;
class CPreferences;

// Kinds of items the filter may select.
enum ToolboxKind : uint32_t
{
    kToolboxKindComponents = 1,
    kToolboxKindModulesWithoutPanel = 2,
    kToolboxKindModulesWithPanel = 4,
};

class CToolboxFilter
{
public:
    // A component item when isModule is false.
    bool MatchesKind(bool isModule, bool hasPanel) const;
    // True when the item uses every selected type; usesType is null for an item with neither
    // library entry nor component.
    bool MatchesTypes(const std::function<bool(int32_t)>& usesType) const;
    // True when the item carries at least one selected tag (exact comparison).
    bool MatchesTags(const std::vector<std::string>& itemTags) const;

    bool MatchesKind(const CGOToolboxItem& item) const;
    bool MatchesTypes(const CGOToolboxItem& item) const;
    bool MatchesTags(const CGOToolboxItem& item) const;

    std::string m_text;
    // Empty means no tag filter.
    std::vector<std::string> m_tags;
    // Connector type codes; empty means no type filter.
    std::vector<int32_t> m_types;
    // ToolboxKind bits; 0 means no kind filter.
    uint32_t m_kinds = 0;
};

// Whether the toolbox shows a component whose descriptor has the flags: bit 0x1 or 0x10000, or
// the experimental bit 0x10 with "Show Experimental Components" on; and each device family's
// bit (0x20 to 0x8000) only with its "Show ... in Toolbox" preference on.
bool IsToolboxCategoryShown(uint32_t symbolFlags, const CPreferences& preferences);
// A module item always; a component item by its descriptor's flags (none without one).
bool IsToolboxCategoryShown(const CGOToolboxItem& item);
