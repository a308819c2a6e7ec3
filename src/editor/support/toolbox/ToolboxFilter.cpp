/*
 * Decides whether a toolbox item may be listed, by category, kind, connector types and tags. The
 * checks are independent; those of CToolboxFilter return true when their part of the filter is
 * empty, while the category check depends on the preferences. The overloads for an item read its
 * module and prototype; those for kind and types then call the plain-value versions, while the one
 * for tags asks the item directly. None of these checks reads m_text.
 */
#include "editor/support/toolbox/ToolboxFilter.h"

#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "engine/Preferences.h"
#include "graph/Inst.h"
#include "registry/PrimitiveSymbol.h"

#include <algorithm>
#include <iterator>

namespace
{

// Either bit is enough, but a family switch can still hide the component.
constexpr uint32_t kShownAlways = 0x1 | 0x10000;
constexpr uint32_t kExperimental = 0x10;

// The device families that are listed only while their preference is on.
struct FamilySwitch
{
    uint32_t bit;
    bool CPreferences::*option;
};
constexpr FamilySwitch kFamilySwitches[] = {
    {0x20, &CPreferences::m_showDmxInToolbox},
    {0x40, &CPreferences::m_showQuillboxInToolbox},
    {0x80, &CPreferences::m_showIRacingInToolbox},
    {0x100, &CPreferences::m_showLabJackInToolbox},
    {0x200, &CPreferences::m_showMeasurementComputingInToolbox},
    {0x400, &CPreferences::m_showNetvoxInToolbox},
    {0x800, &CPreferences::m_showOwlInToolbox},
    {0x1000, &CPreferences::m_showPhidgetsInToolbox},
    {0x2000, &CPreferences::m_showWiiInToolbox},
    {0x4000, &CPreferences::m_showXBoxInToolbox},
    {0x8000, &CPreferences::m_showXimeaInToolbox},
};

} // namespace

bool IsToolboxCategoryShown(uint32_t symbolFlags, const CPreferences& preferences)
{
    const bool shown = (symbolFlags & kShownAlways) != 0 ||
                       ((symbolFlags & kExperimental) != 0 &&
                        preferences.m_showExperimentalComponents);
    if (!shown)
        return false;
    // Families only restrict: flags 0x21 pass the first test through 0x1 and then need the
    // preference for 0x20, while 0x20 alone never gets this far.
    return std::all_of(std::begin(kFamilySwitches), std::end(kFamilySwitches),
                       [&](const FamilySwitch& family)
                       { return (symbolFlags & family.bit) == 0 || preferences.*family.option; });
}

bool IsToolboxCategoryShown(const CGOToolboxItem& item)
{
    if (item.GetModule() != nullptr)
        return true;
    const CPrimitiveSymbol* symbol =
        item.GetPrototype() != nullptr ? item.GetPrototype()->GetSymbol() : nullptr;
    // Without a symbol the flags are 0, which matches no shown bit, so the item is hidden.
    return IsToolboxCategoryShown(symbol != nullptr ? symbol->GetFlags() : 0, GetPreferences());
}

bool CToolboxFilter::MatchesKind(bool isModule, bool hasPanel) const
{
    if (m_kinds == 0)
        return true;
    if (!isModule)
        return (m_kinds & kToolboxKindComponents) != 0;
    // With m_kinds 5, components and modules with a panel pass; a module without one gives 5 & 2 =
    // 0 and fails.
    return (m_kinds & (hasPanel ? kToolboxKindModulesWithPanel : kToolboxKindModulesWithoutPanel)) !=
           0;
}

bool CToolboxFilter::MatchesTypes(const std::function<bool(int32_t)>& usesType) const
{
    if (m_types.empty())
        return true;
    // Calling an empty std::function throws, so an item with nothing to ask is rejected before
    // all_of.
    if (!usesType)
        return false;
    return std::all_of(m_types.begin(), m_types.end(), usesType);
}

bool CToolboxFilter::MatchesTags(const std::vector<std::string>& itemTags) const
{
    if (m_tags.empty())
        return true;
    return std::any_of(m_tags.begin(), m_tags.end(),
                       [&](const std::string& tag)
                       { return std::find(itemTags.begin(), itemTags.end(), tag) != itemTags.end(); });
}

bool CToolboxFilter::MatchesKind(const CGOToolboxItem& item) const
{
    return MatchesKind(item.GetModule() != nullptr, item.HasPanel());
}

bool CToolboxFilter::MatchesTypes(const CGOToolboxItem& item) const
{
    if (CModule* module = item.GetModule())
        return MatchesTypes([module](int32_t type) { return module->HasConnectorOfType(type); });
    if (CInst* prototype = item.GetPrototype())
        return MatchesTypes([prototype](int32_t type) { return prototype->UsesType(type); });
    // nullptr becomes an empty function, so such an item passes only while no type is selected.
    return MatchesTypes(nullptr);
}

bool CToolboxFilter::MatchesTags(const CGOToolboxItem& item) const
{
    return m_tags.empty() || std::any_of(m_tags.begin(), m_tags.end(),
                                         [&](const std::string& tag) { return item.HasTag(tag); });
}
