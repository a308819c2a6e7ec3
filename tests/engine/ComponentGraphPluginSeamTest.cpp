// The plug-in graph seam the library serves when no test installs one: the component graph's,
// which finds a module's front panel in its panel-kind module GUI.

#include "engine/ComponentGraphPluginSeam.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"

#include "../graph/GraphFixture.h"

#include <gtest/gtest.h>

namespace
{

TEST(ComponentGraphPluginSeam, ServesWhenNoSeamIsInstalled)
{
    EXPECT_EQ(&GetPluginGraphSeam(), &GetComponentGraphPluginSeam());
    struct Other : ComponentGraphPluginSeam
    {
    } other;
    IPluginGraphSeam* before = SetPluginGraphSeam(&other);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(&GetPluginGraphSeam(), &other);
    EXPECT_EQ(SetPluginGraphSeam(before), &other);
    EXPECT_EQ(&GetPluginGraphSeam(), &GetComponentGraphPluginSeam());
}

TEST(ComponentGraphPluginSeam, FrontPanelIsThePanelModuleGuisViewRectangle)
{
    TestSchematic schematic;
    IPluginGraphSeam& seam = GetPluginGraphSeam();
    platform::RectF rect{1, 2, 3, 4};
    EXPECT_FALSE(seam.GetFrontPanelRect(schematic.root, rect));
    EXPECT_FALSE(seam.GetFrontPanelRect(nullptr, rect));

    // A property panel is no front panel.
    auto* properties = new CInstModuleGui(kTypeIdModuleGuiProperties, schematic.root, {2, 2}, true);
    schematic.root->m_content->AddComponent(properties);
    EXPECT_FALSE(seam.GetFrontPanelRect(schematic.root, rect));

    auto* panel = new CInstModuleGui(kTypeIdModuleGuiPanel, schematic.root, {6, 2}, true);
    schematic.root->m_content->AddComponent(panel);
    ASSERT_TRUE(panel->SetPanelArea(false, {0, 0, 50, 11}));
    ASSERT_TRUE(seam.GetFrontPanelRect(schematic.root, rect));
    EXPECT_EQ(rect, panel->GetViewRect());
    EXPECT_EQ(rect.Width, 50.0f);
    EXPECT_EQ(rect.Height, 11.0f);
}

} // namespace
