/*
 * Checks how a bypass preset describes itself and how the manager finds and switches it.
 * BuildParameterTable picks the bypass preset, so each test calls it before asking for the preset
 * or calling SetBypass, which then sets the chosen preset's value.
 */
#include "../../engine/PresetManagerFixture.h"

#include "primitives/system/InstPresetBypass.h"

#include <gtest/gtest.h>

namespace
{

TEST(PresetBypassTest, TypeAndRunModeRules)
{
    ManagerSchematic s;
    auto* bypass = s.AddPreset<CInstPresetBypass>("bypass");
    s.Source(5, kCtBoolean, bypass)->boolValue = false;
    s.Source(6, kCtBoolean, bypass)->boolValue = false;
    EXPECT_EQ(bypass->GetPresetType(), 4);
    EXPECT_EQ(bypass->GetPresetTypeName(), "Bypass");
    EXPECT_FALSE(bypass->IsHostParameter());
    EXPECT_FALSE(bypass->IsInPrograms());
    // Both sources still give false, so the run mode alone turns the two answers to true.
    SetRunMode(3);
    EXPECT_TRUE(bypass->IsHostParameter());
    EXPECT_TRUE(bypass->IsInPrograms());
    s.manager->BuildParameterTable();
    EXPECT_EQ(s.manager->m_bypassPreset, bypass);
    EXPECT_TRUE(s.manager->HasBypassPreset());
    s.manager->SetBypass(true);
    EXPECT_TRUE(bypass->m_value);
    s.manager->SetBypass(false);
    EXPECT_FALSE(bypass->m_value);
    platform::ResetProcessState();
}

TEST(PresetBypassTest, FirstBypassBecomesTheHostsSwitch)
{
    ManagerSchematic s;
    s.AddPreset<CInstPresetBool>("plain", 1);
    auto* first = s.AddPreset<CInstPresetBypass>("first", 2);
    s.AddPreset<CInstPresetBypass>("second", 3);
    s.manager->BuildParameterTable();
    EXPECT_EQ(s.manager->m_bypassPreset, first);
    // Parameter 1 is the first bypass, after the plain preset at 0.
    EXPECT_EQ(s.manager->GetParameterType(1), 4);

    ManagerSchematic none;
    none.AddPreset<CInstPresetBool>("plain");
    none.manager->BuildParameterTable();
    EXPECT_FALSE(none.manager->HasBypassPreset());
    // With no bypass preset to switch, the call must simply return.
    none.manager->SetBypass(true);
}

} // namespace
