/*
 * Checks how a component gathers the areas of the panels that its first output reaches, and the
 * bounds and membership answers that go with them. Each panel counted here is a module GUI in the
 * root's content whose first input is linked to the source's view output. Areas are expected in
 * the order in which the panels were added and linked. Hidden panels are left out, while panels of
 * zero size still count.
 */
#include "ModuleGuiFixture.h"

#include <gtest/gtest.h>

namespace
{

using platform::RectF;

// Two visible panels on the same source output, 10 x 10 at (0, 0) and 10 x 5 at (5, 20). The
// root's content owns them; guis only points to them.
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
    // The right edge is the larger of 10 and 5 + 10, the bottom the larger of 10 and 20 + 5.
    EXPECT_EQ(bounds, (RectF{0, 0, 15, 25}));
    EXPECT_TRUE(rig.source->HasGuiItem(rig.guis[1]));
    // Each call collects again with a new pass id.
    areas.clear();
    rig.source->GetGuiItemAreas(areas);
    EXPECT_EQ(areas.size(), 2u);
}

// A panel without extent at (20, 30): a GUI loaded with a body of 4 x 2 and every fit edge
// set derives a view of width and height 0 from its body.
CInstModuleGui* AddEmptyPanel(TestSchematic& schematic, RecordingInst* source)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // Loading reads these values in the order written here. 0x0F sets four bits, one for each fit
    // edge.
    archive << 0.0f << 0.0f << 4.0f << 2.0f << static_cast<uint8_t>(0) << static_cast<uint8_t>(0x0F)
            << static_cast<uint8_t>(1);
    auto* gui = new CInstModuleGui(kTypeIdModuleGuiPanel, schematic.root, {0, 0}, false);
    schematic.root->m_content->AddComponent(gui);
    LoadBytes(*gui, file.GetBytes(), 170);
    // Placed after loading, so that the position given here is the one that holds.
    gui->SetPanelPosition({20, 30});
    schematic.Link(source, 0, gui, 0);
    return gui;
}

TEST(GuiItemAreas, BoundsHoldPanelsWithoutExtent)
{
    // Both orders are tried, because bounds that start from the first area and bounds that grow by
    // a later one could treat an empty area differently.
    for (bool emptyFirst : {true, false})
    {
        SCOPED_TRACE(emptyFirst);
        TestSchematic schematic;
        RecordingInst* source = schematic.Add(0, 1, kCtView);
        if (emptyFirst)
            AddEmptyPanel(schematic, source);
        auto* gui = new CInstModuleGui(kTypeIdModuleGuiPanel, schematic.root, {0, 0}, false);
        schematic.root->m_content->AddComponent(gui);
        gui->SetPanelArea(false, {0, 0, 10, 10});
        schematic.Link(source, 0, gui, 0);
        if (!emptyFirst)
            AddEmptyPanel(schematic, source);

        std::vector<RectF> areas;
        source->GetGuiItemAreas(areas);
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_EQ(areas[emptyFirst ? 0 : 1], (RectF{20, 30, 0, 0}));
        RectF bounds;
        source->GetGuiItemBounds(bounds);
        // The empty panel counts as the point (20, 30) and stretches the bounds from 10 x 10 to 20
        // x 30.
        EXPECT_EQ(bounds, (RectF{0, 0, 20, 30}));
    }
}

TEST(GuiItemAreas, HiddenPanelsAreNoItems)
{
    ItemRig rig;
    // The link stays in place; hiding alone takes the panel out of the areas and the membership
    // answer.
    rig.guis[0]->SetVisible(false);
    std::vector<RectF> areas;
    rig.source->GetGuiItemAreas(areas);
    EXPECT_EQ(areas, (std::vector<RectF>{{5, 20, 10, 5}}));
    EXPECT_FALSE(rig.source->HasGuiItem(rig.guis[0]));
}

TEST(GuiItemAreas, NoItemsGiveEmptyBounds)
{
    TestSchematic schematic;
    // Two ways to reach nothing: an output without a link, and no output at all.
    RecordingInst* unlinked = schematic.Add(0, 1, kCtView);
    RecordingInst* withoutOutputs = schematic.Add(1, 0, kCtView);
    // Linked to nothing, it serves only as a panel to ask about.
    CInstModuleGui other(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    for (RecordingInst* component : {unlinked, withoutOutputs})
    {
        std::vector<RectF> areas;
        component->GetGuiItemAreas(areas);
        EXPECT_TRUE(areas.empty());
        // Starts with other values, so the zeros expected below must come from the call.
        RectF bounds{1, 2, 3, 4};
        component->GetGuiItemBounds(bounds);
        EXPECT_EQ(bounds, (RectF{0, 0, 0, 0}));
        EXPECT_FALSE(component->HasGuiItem(&other));
    }
}

} // namespace
