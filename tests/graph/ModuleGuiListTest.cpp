/*
 * Tests how a module keeps account of the GUIs inside it, and how its size, mouse queries and
 * saved record follow from them. A GUI built with registration on joins m_guiList in order of
 * arrival, the first panel GUI becomes current when it joins, and leaving clears the pointers that
 * named it. While a panel GUI is current its body supplies the module's width and height; without
 * one the module falls back on m_gridWidth and m_gridHeight.
 */
#include "ModuleGuiFixture.h"

#include "graph/InstAllIn.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using platform::RectF;

// The constructor registers the GUI with the module and AddComponent puts it into the content. The
// two steps are separate, so a GUI can be in one and not in the other.
CInstModuleGui* AddGui(CInstCustom* module, int16_t typeId)
{
    auto* gui = new CInstModuleGui(typeId, module, {0, 0}, true);
    module->m_content->AddComponent(gui);
    return gui;
}

TEST(ModuleGuiList, APanelGuiGivesTheModuleItsSizeAndPanel)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    EXPECT_TRUE(module->HasGuiBackground());
    EXPECT_FALSE(module->TestGuiFitEdges(15));
    EXPECT_EQ(module->GetGuiArea(), (RectF{}));
    CInstModuleGui* properties = AddGui(module, kTypeIdModuleGuiProperties);
    // A properties GUI joins the list without becoming current; the panel GUI that follows does.
    EXPECT_EQ(module->m_currentGui, nullptr);
    CInstModuleGui* panel = AddGui(module, kTypeIdModuleGuiPanel);
    EXPECT_EQ(module->m_currentGui, panel);
    EXPECT_EQ(module->m_panelGui, panel);
    EXPECT_EQ(module->m_guiList, (std::vector<CInstModuleGui*>{properties, panel}));
    EXPECT_EQ(module->FindPanelGui(), panel);
    EXPECT_EQ(module->FindPropertiesGui(), properties);
    EXPECT_EQ(module->CountPanelGuis(), 1);
    EXPECT_FALSE(module->IsGuiPropertiesKind());
    EXPECT_TRUE(module->TestGuiFitEdges(4));

    panel->SetPanelArea(false, {0, 0, 20, 6});
    // The body is the panel plus margins: 20 + 4 = 24 wide and 6 + 2 = 8 high. The view starts at
    // (1, 1) inside it, and GetRect adds 2 units on the left, which makes 26.
    EXPECT_EQ(module->GetGridWidth(), 24);
    EXPECT_EQ(module->GetGridHeight(), 8);
    EXPECT_EQ(module->GetGuiArea(), (RectF{1, 1, 20, 6}));
    EXPECT_EQ(module->GetRect(1), (RectF{-2, 0, 26, 8}));

    module->SetPanelVisible(false);
    EXPECT_FALSE(module->IsPanelVisible());

    // After removal from the content the caller holds the GUI and deletes it.
    module->m_content->RemoveComponent(panel);
    delete panel;
    EXPECT_EQ(module->m_currentGui, nullptr);
    EXPECT_EQ(module->m_panelGui, nullptr);
    EXPECT_EQ(module->m_guiList, (std::vector<CInstModuleGui*>{properties}));
    EXPECT_EQ(module->GetGridWidth(), 6);
}

TEST(ModuleGuiList, ResizeSizesTheCurrentGuisBody)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    EXPECT_TRUE(module->Resize({10.4f, 7.6f}));
    // The outline is 2 units wider than the body, so 10.4 - 2 = 8.4 gives 8. Without a GUI the
    // height stays 3; with one, 7.6 becomes 8.
    EXPECT_EQ(module->GetGridWidth(), 8);
    EXPECT_EQ(module->GetGridHeight(), 3);
    CInstModuleGui* panel = AddGui(module, kTypeIdModuleGuiPanel);
    EXPECT_TRUE(module->Resize({10.4f, 7.6f}));
    EXPECT_EQ(panel->GetBodyWidth(), 8.0f);
    EXPECT_EQ(panel->GetBodyHeight(), 8.0f);
    EXPECT_EQ(module->GetGridHeight(), 8);
    // All fit edges: the view fills the body within its margins.
    EXPECT_EQ(panel->GetViewRect(), (RectF{1, 1, 4, 6}));
    // The module keeps its own size for when the GUI goes.
    EXPECT_EQ(module->m_gridWidth, 8);
    EXPECT_EQ(module->m_gridHeight, 3);
}

TEST(ModuleGuiList, ArrangingPinsRaisesTheGuisHeight)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    CInstModuleGui* panel = AddGui(module, kTypeIdModuleGuiPanel);
    for (int i = 0; i < 4; ++i)
        module->m_content->AddComponent(CreateModuleInputPin(3, module, {0, 2.0f * i}));
    module->ArrangePins();
    // Four pins need more than the starting height of 3. The GUI's body takes the increase and its
    // fitted view follows with 10 - 2 = 8, while the module's own height is left alone.
    EXPECT_EQ(panel->GetBodyHeight(), 10.0f);
    EXPECT_EQ(panel->GetViewRect(), (RectF{1, 1, 2, 8}));
    EXPECT_EQ(module->m_gridHeight, 3);
}

TEST(ModuleGuiList, AGuiThatAlreadyLeftDoesNotLeaveAgain)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    CInstModuleGui* panel = AddGui(module, kTypeIdModuleGuiPanel);
    CInstModuleGui* properties = AddGui(module, kTypeIdModuleGuiProperties);
    properties->Detach();
    module->m_currentGui = nullptr;
    // Detach has already taken the GUI off the list, so this changes nothing: it returns the
    // remaining panel but does not make it current.
    EXPECT_EQ(module->RemoveModuleGui(properties), panel);
    EXPECT_EQ(module->m_currentGui, nullptr);
    properties->Attach();
    properties->Attach();
    EXPECT_EQ(module->m_guiList, (std::vector<CInstModuleGui*>{panel, properties}));
}

TEST(ModuleGuiList, TheMouseTargetIsAskedOfTheCurrentGuisPanel)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {0, 0, 4, 2});
    // The view covers x from 1 up to 5 and y from 1 up to 3, so (3, 2) becomes (2, 1) in the
    // panel. The target is null because the sink answers null.
    EXPECT_EQ(rig.module->GetMouseTarget({3, 2}), nullptr);
    ASSERT_EQ(rig.sink->positionQueries.size(), 1u);
    EXPECT_EQ(rig.sink->positionQueries[0], (platform::PointF{2, 1}));
    // x = 5 is the far edge, which counts as outside here, so no further query reaches the sink.
    rig.module->GetMouseTarget({5, 2});
    EXPECT_EQ(rig.sink->positionQueries.size(), 1u);
    EXPECT_TRUE(rig.module->HitTestPanel({1, 1}, 8));
    EXPECT_FALSE(rig.module->HitTestPanel({5, 1}, 8));
}

TEST(ModuleGuiList, GuiItemsAreCollectedByTheChosenGui)
{
    PanelRig rig;
    // The inner GUI is unregistered, so the module still starts from rig.gui; the item collected
    // is the inner panel, not the one passed through.
    auto* inner = new CInstModuleGui(kTypeIdModuleGuiPanel, rig.module, {0, 0}, false);
    rig.module->m_content->AddComponent(inner);
    rig.schematic.Link(rig.gui, 0, inner, 0);
    std::vector<CGuiItemHandle> items;
    EXPECT_TRUE(rig.module->GetGuiItems(items, true, false));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetModuleGui(), inner);
    items.clear();
    EXPECT_FALSE(rig.module->GetGuiItems(items, false, true));
}

TEST(ModuleGuiList, TheModuleRecordKeepsItsCurrentGui)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    CInstModuleGui* panel = AddGui(module, kTypeIdModuleGuiPanel);
    AddGui(module, kTypeIdModuleGuiProperties);
    panel->SetPanelArea(false, {3, 4, 20, 6});

    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    module->SaveCommon(out);
    const std::vector<uint8_t> bytes = file.GetBytes();

    platform::MemFile in(bytes);
    platform::Archive archive(in, platform::Archive::kLoad);
    std::unique_ptr<CInst> loaded(CreateInstFromArchive(archive, 170, schematic.root));
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<CInstCustom*>(loaded.get());
    ASSERT_NE(copy->m_currentGui, nullptr);
    EXPECT_FALSE(copy->m_currentGui->IsPropertiesKind());
    EXPECT_EQ(copy->m_panelGui, copy->m_currentGui);
    EXPECT_EQ(copy->m_currentGui->GetPanelArea(), (RectF{3, 4, 20, 6}));
    EXPECT_EQ(copy->GetGridWidth(), 24);

    platform::MemFile again;
    platform::Archive rewrite(again, platform::Archive::kStore);
    copy->SaveCommon(rewrite);
    // Saving the copy again has to give the same bytes, which also covers fields without a check
    // of their own above.
    EXPECT_EQ(again.GetBytes(), bytes);
}

TEST(ModuleGuiList, ThePropertiesViewRecordCarriesTheViewShifts)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    CInstModuleGui* panel = AddGui(module, kTypeIdModuleGuiPanel);
    CInstModuleGui* properties = AddGui(module, kTypeIdModuleGuiProperties);
    // The shifts travel in the record when the properties GUI is current, even with a panel GUI
    // beside it.
    module->m_currentGui = properties;
    module->m_xShift = 3;
    module->m_yShift = 4;
    ASSERT_EQ(module->m_panelGui, panel);

    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    module->SaveCommon(out);
    platform::MemFile in(file.GetBytes());
    platform::Archive archive(in, platform::Archive::kLoad);
    std::unique_ptr<CInst> loaded(CreateInstFromArchive(archive, 170, schematic.root));
    auto* copy = static_cast<CInstCustom*>(loaded.get());
    ASSERT_TRUE(copy->IsGuiPropertiesKind());
    EXPECT_NE(copy->m_panelGui, nullptr);
    EXPECT_EQ(copy->m_xShift, 3);
    EXPECT_EQ(copy->m_yShift, 4);
    // Nothing may be left over: a record read short would put whatever follows it in a file out of
    // step.
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ModuleGuiList, TheFactoryMakesRegisteredGuis)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    // This GUI is registered but not in the content, so the unique_ptr owns it and its destructor
    // has to take it off the module's list.
    std::unique_ptr<CInst> gui(CreateInstById(kTypeIdModuleGuiProperties, module, {0, 0}));
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(module->FindPropertiesGui(), gui.get());
    gui.reset();
    EXPECT_EQ(module->FindPropertiesGui(), nullptr);
}

TEST(ModuleGuiList, TheEngineSeamReadsAndSetsPanelAreas)
{
    PanelRig rig;
    IEngineGraphSeam& seam = GetComponentGraphSeam();
    RectF area;
    EXPECT_FALSE(seam.GetPanelArea(rig.sink, area));
    seam.SetPanelArea(rig.gui, {2, 3, 10, 4});
    ASSERT_TRUE(seam.GetPanelArea(rig.gui, area));
    EXPECT_EQ(area, (RectF{2, 3, 10, 4}));
    EXPECT_EQ(seam.GetPanelParentModule(rig.gui), rig.schematic.root);
    // Arrives at the parent as a whole-view request, unlike R2L_InvalidateView on the GUI, which
    // sends the panel's rectangle.
    seam.InvalidatePanelView(rig.gui, 0);
    EXPECT_EQ(rig.parentView->invalidatedWhole, 1);
}

} // namespace
