/*
 * Checks the separate conditions that decide whether a toolbox item is listed: category flags
 * against the preferences, kind, types used and tags. The flags are judged by a free function that
 * is handed the preferences, so the tests need no global settings. The other conditions are
 * methods of CToolboxFilter that read its fields, and a field left at 0 or empty restricts
 * nothing.
 */
#include "editor/support/toolbox/ToolboxFilter.h"

#include "engine/Preferences.h"

#include <gtest/gtest.h>

namespace
{

TEST(ToolboxFilter, CategoryBitsAgainstThePreferences)
{
    CPreferences off;
    CPreferences on;
    // Only these three options are on. In 0x61 the bit 0x40 is covered by the second, but 0x20
    // belongs to the DMX option, which stays off, so that row is hidden both times.
    on.m_showExperimentalComponents = true;
    on.m_showQuillboxInToolbox = true;
    on.m_showXimeaInToolbox = true;
    struct
    {
        uint32_t flags;
        bool withOptionsOff;
        bool withOptionsOn;
    } cases[] = {
        {0x1, true, true},
        {0x10000, true, true},
        {0x0, false, false},
        {0x20000, false, false},
        // Experimental alone needs its option; with 0x1 it is shown anyway.
        {0x10, false, true},
        {0x11, true, true},
        // A device family needs its option.
        {0x41, false, true},
        {0x8001, false, true},
        {0x10040, false, true},
        // Every family bit set must have its option on.
        {0x61, false, false},
        // A family bit without a shown bit is never listed.
        {0x40, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(IsToolboxCategoryShown(c.flags, off), c.withOptionsOff);
        EXPECT_EQ(IsToolboxCategoryShown(c.flags, on), c.withOptionsOn);
    }
}

TEST(ToolboxFilter, EachFamilyBitHasItsOwnPreference)
{
    // The order matters: the first entry belongs to bit 0x20 and each next one to the bit above,
    // up to 0x8000 for the eleventh.
    bool CPreferences::*options[] = {
        &CPreferences::m_showDmxInToolbox,     &CPreferences::m_showQuillboxInToolbox,
        &CPreferences::m_showIRacingInToolbox, &CPreferences::m_showLabJackInToolbox,
        &CPreferences::m_showMeasurementComputingInToolbox,
        &CPreferences::m_showNetvoxInToolbox,  &CPreferences::m_showOwlInToolbox,
        &CPreferences::m_showPhidgetsInToolbox, &CPreferences::m_showWiiInToolbox,
        &CPreferences::m_showXBoxInToolbox,    &CPreferences::m_showXimeaInToolbox,
    };
    uint32_t bit = 0x20;
    for (bool CPreferences::*option : options)
    {
        // Fresh preferences in each round, so that one option alone is on.
        CPreferences preferences;
        // Bit 1 makes the category listable, which leaves the family's option to decide.
        EXPECT_FALSE(IsToolboxCategoryShown(bit | 1, preferences)) << bit;
        preferences.*option = true;
        EXPECT_TRUE(IsToolboxCategoryShown(bit | 1, preferences)) << bit;
        bit <<= 1;
    }
}

TEST(ToolboxFilter, KindsSelectComponentsAndModulesByTheirPanel)
{
    struct
    {
        // A bit mask: 1 for components, 2 for modules without a panel, 4 for modules with one. So
        // 6 takes both sorts of module, and 0 acts like 7.
        uint32_t kinds;
        bool component;
        bool moduleWithPanel;
        bool moduleWithoutPanel;
    } cases[] = {
        {0, true, true, true},   {1, true, false, false}, {2, false, false, true},
        {4, false, true, false}, {6, false, true, true},  {7, true, true, true},
    };
    for (const auto& c : cases)
    {
        CToolboxFilter filter;
        filter.m_kinds = c.kinds;
        SCOPED_TRACE(c.kinds);
        EXPECT_EQ(filter.MatchesKind(false, false), c.component);
        EXPECT_EQ(filter.MatchesKind(true, true), c.moduleWithPanel);
        EXPECT_EQ(filter.MatchesKind(true, false), c.moduleWithoutPanel);
    }
}

TEST(ToolboxFilter, TypesMustAllBeUsedAndTagsNeedOneInCommon)
{
    CToolboxFilter filter;
    auto uses = [](std::vector<int32_t> types)
    {
        // Captured by copy, because the returned predicate outlives the parameter.
        return [types](int32_t type)
        { return std::find(types.begin(), types.end(), type) != types.end(); };
    };
    EXPECT_TRUE(filter.MatchesTypes(nullptr));
    filter.m_types = {2, 3};
    EXPECT_TRUE(filter.MatchesTypes(uses({1, 2, 3})));
    EXPECT_FALSE(filter.MatchesTypes(uses({2})));
    // Without a predicate nothing counts as used, so a filter with types refuses the item.
    EXPECT_FALSE(filter.MatchesTypes(nullptr));

    EXPECT_TRUE(filter.MatchesTags(std::vector<std::string>{}));
    filter.m_tags = {"A", "B"};
    EXPECT_TRUE(filter.MatchesTags({"B"}));
    // Tags compare with case: "a" does not meet "A".
    EXPECT_FALSE(filter.MatchesTags({"a", "C"}));
    EXPECT_FALSE(filter.MatchesTags(std::vector<std::string>{}));
}

} // namespace
