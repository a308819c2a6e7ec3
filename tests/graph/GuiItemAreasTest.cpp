#include "ModuleGuiFixture.h"

#include <gtest/gtest.h>

namespace
{

using platform::RectF;

struct ItemRig
{
    ItemRig()
    {
        source = schematic.Add(0, 1, kCtView);
        for (const RectF& area : {RectF{0, 0, 10, 10}, RectF{5, 20, 10, 5}})
        {
            auto* gui = new CInstModuleGui(kTypeIdModuleGuiPanel, schematic.root, {0, 0}, false);
            schematic.root->m_content->AddComponent(gui);
            gui->SetPanelArea(false, area);
            schematic.Link(source, 0, gui, 0);
            guis.push_back(gui);
        }
    }

    TestSchematic schematic;
    RecordingInst* source = nullptr;
    std::vector<CInstModuleGui*> guis;
};

TEST(GuiItemAreas, ItemsReachedByTheFirstOutputGiveTheirPanelAreas)
{
    ItemRig rig;
    std::vector<RectF> areas;
    rig.source->GetGuiItemAreas(areas);
    EXPECT_EQ(areas, (std::vector<RectF>{{0, 0, 10, 10}, {5, 20, 10, 5}}));
    RectF bounds;
    rig.source->GetGuiItemBounds(bounds);
    EXPECT_EQ(bounds, (RectF{0, 0, 15, 25}));
    EXPECT_TRUE(rig.source->HasGuiItem(rig.guis[1]));
    // Each call collects again with a new pass id.
    areas.clear();
    rig.source->GetGuiItemAreas(areas);
    EXPECT_EQ(areas.size(), 2u);
}

TEST(GuiItemAreas, HiddenPanelsAreNoItems)
{
    ItemRig rig;
    rig.guis[0]->SetVisible(false);
    std::vector<RectF> areas;
    rig.source->GetGuiItemAreas(areas);
    EXPECT_EQ(areas, (std::vector<RectF>{{5, 20, 10, 5}}));
    EXPECT_FALSE(rig.source->HasGuiItem(rig.guis[0]));
}

TEST(GuiItemAreas, NoItemsGiveEmptyBounds)
{
    TestSchematic schematic;
    RecordingInst* unlinked = schematic.Add(0, 1, kCtView);
    RecordingInst* withoutOutputs = schematic.Add(1, 0, kCtView);
    CInstModuleGui other(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    for (RecordingInst* component : {unlinked, withoutOutputs})
    {
        std::vector<RectF> areas;
        component->GetGuiItemAreas(areas);
        EXPECT_TRUE(areas.empty());
        RectF bounds{1, 2, 3, 4};
        component->GetGuiItemBounds(bounds);
        EXPECT_EQ(bounds, (RectF{0, 0, 0, 0}));
        EXPECT_FALSE(component->HasGuiItem(&other));
    }
}

} // namespace
