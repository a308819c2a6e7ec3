/*
 * Checks the hidden GUI parts that a module gets when its content holds no GUI of its own, for the
 * module panel and for the properties panel. Every test adds a module to a TestSchematic and calls
 * an update method, which sets up the hook-up that the rest of the test inspects. From there the
 * tests add and remove real GUIs, disable the hook-up, pass its data through in-memory archives,
 * or send a draw across it. A hook-up can be enabled, displaced by a real GUI, or disabled, and
 * the checks keep these three states apart by looking at flags, at the links held by connectors,
 * and at the module's current GUI.
 */
#include "ModuleGuiFixture.h"

#include "graph/AutoModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

// Compares pointers, so it tells whether this very object is listed, not one with equal contents.
// It looks at the module's direct components and does not descend into sub-modules.
bool InContent(CInstCustom* module, CInst* component)
{
    const auto& components = module->m_content->m_components;
    return std::find(components.begin(), components.end(), component) != components.end();
}

// Looks in the module's own list of links. A link can be missing here and still be attached to a
// connector, which is the state the hook-up's links are expected to be in.
bool InLinkList(CInstCustom* module, CLink* link)
{
    const auto& links = module->m_content->m_links;
    return std::find(links.begin(), links.end(), link) != links.end();
}

TEST(AutoHookUp, AModuleWithoutGuiGetsAHiddenPanel)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    EXPECT_TRUE(module->UsesAutoGui());
    module->UpdateAutoModuleGui();
    CAutoModuleGui* hookUp = module->m_autoModuleGui;
    // An ASSERT, because every check below dereferences the pointer and a null one would crash the
    // test instead of failing it.
    ASSERT_NE(hookUp, nullptr);
    EXPECT_TRUE(hookUp->IsEnabled());
    EXPECT_FALSE(hookUp->IsDisplaced());
    EXPECT_EQ(module->m_currentGui, hookUp->m_gui);
    EXPECT_TRUE(module->IsAutoGui(hookUp->m_gui));
    EXPECT_TRUE(module->UsesAutoGui());
    // The parts belong to the module but stay out of its lists.
    for (CInst* part : std::initializer_list<CInst*>{hookUp->m_gui, hookUp->m_wirelessIn,
                                                     hookUp->m_wirelessOut})
    {
        EXPECT_EQ(part->GetParent(), module);
        EXPECT_FALSE(InContent(module, part));
    }
    EXPECT_FALSE(InLinkList(module, hookUp->m_inLink));
    // The connector holds exactly this one link although the module's list lacks it, so code that
    // walks m_links does not meet the hook-up's wiring.
    EXPECT_EQ(hookUp->m_gui->m_inputs[0]->GetLinks(), (std::vector<CLink*>{hookUp->m_inLink}));
    EXPECT_EQ(hookUp->m_wirelessOut->GetInputType(), kCtView);
    EXPECT_EQ(hookUp->m_wirelessIn->GetOutputType(), kCtView);
    EXPECT_TRUE(hookUp->m_gui->WantsMouseMoves());
    // A second update changes nothing.
    module->UpdateAutoModuleGui();
    EXPECT_EQ(module->m_autoModuleGui, hookUp);
}

// Follows one hook-up through displacement and back. The same hookUp pointer is used throughout,
// so the object has to survive being displaced and be wired up again, not be replaced.
TEST(AutoHookUp, APanelGuiDisplacesTheHookUpUntilItLeaves)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->UpdateAutoModuleGui();
    CAutoModuleGui* hookUp = module->m_autoModuleGui;

    auto* panel = new CInstModuleGui(kTypeIdModuleGuiPanel, module, {0, 0}, true);
    module->m_content->AddComponent(panel);
    EXPECT_FALSE(hookUp->IsEnabled());
    EXPECT_TRUE(hookUp->IsDisplaced());
    // Displacing empties both ends of the hidden GUI, so nothing can travel through it while the
    // real panel is in charge.
    EXPECT_TRUE(hookUp->m_gui->m_inputs[0]->GetLinks().empty());
    EXPECT_TRUE(hookUp->m_gui->m_outputs[0]->GetLinks().empty());
    EXPECT_EQ(module->m_guiList, (std::vector<CInstModuleGui*>{panel}));
    EXPECT_EQ(module->m_currentGui, panel);
    EXPECT_FALSE(module->UsesAutoGui());

    // Removing takes the panel out of the content but leaves the object alive, so the test deletes
    // it. The hook-up has to come back by itself here, with no call to UpdateAutoModuleGui.
    module->m_content->RemoveComponent(panel);
    delete panel;
    EXPECT_TRUE(hookUp->IsEnabled());
    EXPECT_FALSE(hookUp->IsDisplaced());
    EXPECT_EQ(module->m_currentGui, hookUp->m_gui);
    EXPECT_EQ(hookUp->m_gui->m_inputs[0]->GetLinks(), (std::vector<CLink*>{hookUp->m_inLink}));
    // Reattaching the links must not slip them into the module's list.
    EXPECT_FALSE(InLinkList(module, hookUp->m_inLink));
    EXPECT_FALSE(InLinkList(module, hookUp->m_outLink));
}

// Disabling is a different state from being displaced: no real GUI has taken over, and the module
// ends up with no current GUI and an empty GUI list. The hook-up object stays, which is why it can
// still be dereferenced afterwards, and a later update enables it again.
TEST(AutoHookUp, DisablingLetsTheModuleGoWithoutGui)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->UpdateAutoModuleGui();
    module->UpdateAutoPropertiesGui();
    module->DisableAutoModuleGui();
    module->DisableAutoPropertiesGui();
    EXPECT_FALSE(module->IsAutoGuiEnabled());
    EXPECT_FALSE(module->IsAutoPropertiesEnabled());
    EXPECT_FALSE(module->m_autoModuleGui->IsDisplaced());
    EXPECT_EQ(module->m_currentGui, nullptr);
    EXPECT_TRUE(module->m_guiList.empty());
    // A disabled hook-up still answers for its parts.
    EXPECT_NE(module->GetAutoGuiWirelessIn(), nullptr);
    module->UpdateAutoModuleGui();
    EXPECT_TRUE(module->IsAutoGuiEnabled());
}

TEST(AutoHookUp, ThePropertiesHookUpFeedsAPropertiesBus)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->UpdateAutoPropertiesGui();
    CAutoPropertiesGui* hookUp = module->m_autoPropertiesGui;
    ASSERT_NE(hookUp, nullptr);
    EXPECT_EQ(hookUp->m_wirelessOut->GetLabel(), "Properties");
    EXPECT_TRUE(hookUp->m_gui->IsPropertiesKind());
    // A properties GUI does not count as the current GUI. Since this test never asks for the panel
    // hook-up, m_currentGui stays null and the hidden GUI is reached through FindPropertiesGui.
    EXPECT_EQ(module->m_currentGui, nullptr);
    EXPECT_EQ(module->FindPropertiesGui(), hookUp->m_gui);

    auto* properties = new CInstModuleGui(kTypeIdModuleGuiProperties, module, {0, 0}, true);
    module->m_content->AddComponent(properties);
    EXPECT_TRUE(hookUp->IsDisplaced());
    // While displaced, the link still knows its input, but the connector no longer lists the link.
    // The two sides differ on purpose: what the link remembers is enough to tell where it belongs
    // when the properties GUI leaves.
    EXPECT_TRUE(hookUp->m_link->GetInput() != nullptr &&
                hookUp->m_wirelessOut->m_inputs[0]->GetLinks().empty());
    module->m_content->RemoveComponent(properties);
    delete properties;
    EXPECT_TRUE(hookUp->IsEnabled());
    EXPECT_EQ(hookUp->m_wirelessOut->m_inputs[0]->GetLinks(), (std::vector<CLink*>{hookUp->m_link}));
}

// Saved data ---------------------------------------------------------------------------------------

struct RecordCase
{
    // Handed to Load, and also picks which form of GUI data the test writes.
    int version;
    // True when a 16-bit order index for the wireless in follows the GUI data.
    bool orderIndex;
    // True when the record ends with the wireless out's own data.
    bool outData;
};

class AutoHookUpRecord : public testing::TestWithParam<RecordCase>
{
};

// Writes a record piece by piece as the given version lays it out, then loads it into the hook-up
// of a second module. The pieces have to be written in the order Load takes them: GUI, order
// index, wireless out. A piece too many or too few would shift all that follows.
TEST_P(AutoHookUpRecord, HoldsWhatItsVersionHolds)
{
    const RecordCase& c = GetParam();
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->UpdateAutoModuleGui();
    CAutoModuleGui* hookUp = module->m_autoModuleGui;
    hookUp->m_gui->SetPanelArea(false, {4, 5, 10, 3});
    hookUp->m_wirelessOut->SetLabel("bus");

    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    // From 155 on, the GUI's present Save gives the right layout. For 60, 100 and 101 the bytes
    // are written by hand, starting with the position 4, 5 that is checked after loading.
    if (c.version >= 155)
        hookUp->m_gui->Save(out);
    else
        // Older GUI data: the body size as integers and no anchor byte.
        out << 4.0f << 5.0f << static_cast<int32_t>(16) << static_cast<int32_t>(5)
            << static_cast<uint8_t>(0x0F) << static_cast<uint8_t>(1);
    if (c.orderIndex)
        out << static_cast<int16_t>(77);
    if (c.outData)
        hookUp->m_wirelessOut->Save(out);

    CInstCustom* other = schematic.AddModule();
    // Load fills an existing hook-up, so the second module needs its own before the record is
    // read.
    other->UpdateAutoModuleGui();
    platform::MemFile in(file.GetBytes());
    platform::Archive archive(in, platform::Archive::kLoad);
    other->m_autoModuleGui->Load(archive, c.version);
    // Nothing may be left over: a remainder would mean Load skipped a piece that this version
    // holds.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(other->m_autoModuleGui->m_gui->GetPanelPosition(), (platform::PointF{4, 5}));
    if (c.orderIndex)
    {
        EXPECT_EQ(other->m_autoModuleGui->m_wirelessIn->GetOrderIndex(), 77);
    }
}

// Version 60 has the GUI alone, 100 adds the order index and 101 adds the wireless out, so 100 and
// 101 sit on either side of that last change. Version 170 has the same three pieces as 101 but
// with the newer GUI data.
INSTANTIATE_TEST_SUITE_P(Versions, AutoHookUpRecord,
                         testing::Values(RecordCase{60, false, false}, RecordCase{100, true, false},
                                         RecordCase{101, true, true}, RecordCase{170, true, true}));

TEST(AutoHookUp, ModuleRecordsWithHookUpsSaveBackByteForByte)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->UpdateAutoModuleGui();
    module->UpdateAutoPropertiesGui();
    module->m_autoModuleGui->m_gui->SetPanelArea(false, {2, 2, 12, 5});
    // A value that can be told from a default, used below to see whether loading keeps or moves
    // the index.
    module->m_autoModuleGui->m_wirelessIn->SetOrderIndex(3);

    platform::MemFile file;
    platform::Archive out(file, platform::Archive::kStore);
    module->SaveCommon(out);
    const std::vector<uint8_t> bytes = file.GetBytes();

    // With m_loading set, the record is read as part of a whole schematic and the stored order
    // index 3 is kept as it is. Without it the index would be moved, and the rewritten bytes would
    // differ.
    schematic.synth.m_loading = true;
    platform::MemFile in(bytes);
    platform::Archive archive(in, platform::Archive::kLoad);
    // Declared after the schematic, so the loaded module is destroyed before the root it was
    // created in.
    std::unique_ptr<CInst> loaded(CreateInstFromArchive(archive, 170, schematic.root));
    schematic.synth.m_loading = false;
    auto* copy = static_cast<CInstCustom*>(loaded.get());
    ASSERT_TRUE(copy->IsAutoGuiEnabled());
    ASSERT_TRUE(copy->IsAutoPropertiesEnabled());
    EXPECT_EQ(copy->m_currentGui, copy->m_autoModuleGui->m_gui);
    EXPECT_EQ(copy->m_autoModuleGui->m_wirelessIn->GetOrderIndex(), 3);

    platform::MemFile again;
    platform::Archive rewrite(again, platform::Archive::kStore);
    copy->SaveCommon(rewrite);
    EXPECT_EQ(again.GetBytes(), bytes);

    // Read into a running schematic, the hook-up's in sorts after the ins already there.
    platform::MemFile pasted(bytes);
    platform::Archive pastedArchive(pasted, platform::Archive::kLoad);
    std::unique_ptr<CInst> paste(CreateInstFromArchive(pastedArchive, 170, schematic.root));
    // The same bytes that gave 3 while loading now give 10003, which is 10000 higher.
    EXPECT_EQ(static_cast<CInstCustom*>(paste.get())->m_autoModuleGui->m_wirelessIn->GetOrderIndex(),
              10003);
}

// Sends one draw along the whole chain: source, wireless out 401, the hook-up's wireless in, the
// hidden GUI, the hook-up's wireless out, wireless in 402 in the sub-module, and the sink. The
// ends are joined by links that UpdateLinks finds, not by wires laid between the modules.
TEST(AutoHookUp, TheParentsPanelReachesTheHiddenGuiThroughTheWirelessLink)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    module->UpdateAutoModuleGui();
    CAutoModuleGui* hookUp = module->m_autoModuleGui;
    hookUp->m_gui->SetPanelArea(false, {0, 0, 10, 10});

    // The parent's panel feeds an empty-labelled wireless View out.
    RecordingInst* source = schematic.Add(0, 1, kCtView);
    auto* out = new CInstWirelessOut(401, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(out);
    schematic.Link(source, 0, out, 0);
    out->SetInputType(0, kCtView);
    // Called once the out is in the schematic and has its View type. The one in it finds must be
    // the hidden one, so hidden parts take part in wireless matching although no component list
    // holds them.
    out->UpdateLinks();
    ASSERT_EQ(out->GetIns(), (std::vector<CInstWirelessIn*>{hookUp->m_wirelessIn}));

    // In a sub-module, a view on an empty-labelled wireless View in.
    CInstCustom* inner = schematic.AddModule(module);
    auto* in = new CInstWirelessIn(402, inner, {0, 0});
    inner->m_content->AddComponent(in);
    in->SetOutputType(0, kCtView);
    auto* sink = new ViewSink(inner);
    inner->m_content->AddComponent(sink);
    schematic.Link(in, 0, sink, 0);
    // The inner wireless in was added after the hook-up was made, so the hook-up's out has to look
    // for its partners again.
    hookUp->m_wirelessOut->UpdateLinks();
    ASSERT_EQ(hookUp->m_wirelessOut->GetIns(), (std::vector<CInstWirelessIn*>{in}));

    source->m_outputs[0]->L2R_Draw(source->NewPassId(), nullptr, {0, 0}, 8, {0, 0, 500, 500}, 0);
    // Exactly one draw: none would mean a broken chain, two a doubled link.
    EXPECT_EQ(sink->draws.size(), 1u);
}

} // namespace
