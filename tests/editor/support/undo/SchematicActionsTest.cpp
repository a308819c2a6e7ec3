/*
 * Runs the schematic's undoable edits against small hand-built modules and checks what doing,
 * undoing and redoing them leaves behind. A table of edits goes through one round-trip test that
 * compares the module's stored bytes, so a detail that undo forgets shows up as a difference.
 * Single tests then cover what bytes can't show: object identity after a redo, who frees a
 * component, trigger counts, and requests for an audio rebuild. The last group sends edits through
 * the window, where one edit is repeated in the synced copies of a module and still undoes as one
 * step.
 */
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "editor/schematic/LinkRef.h"
#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/SchematicConnectorActions.h"
#include "editor/support/undo/SchematicGuiActions.h"
#include "editor/support/undo/SchematicItemActions.h"
#include "editor/support/undo/SchematicLinkActions.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "editor/support/undo/UndoList.h"
#include "graph/EmbeddedModule.h"
#include "graph/GraphFixture.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllInProp.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/ModulePinRules.h"
#include "platform/Archive.h"
#include "primitives/flow/InstAllChanged.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{

CInstHandle H(CInst* component)
{
    return CInstHandle(component);
}

// The stored form of a module, for comparing states byte for byte.
std::vector<uint8_t> Stored(CInst* module)
{
    // The archive lives in an inner scope so that it is finished and destroyed before the file's
    // bytes are detached.
    platform::MemFile file;
    {
        platform::Archive archive(file, platform::Archive::kStore);
        module->SaveCommon(archive);
    }
    return file.Detach();
}

// A module shown in the canvas: two linked primitives a and b, a code component and a
// sub-module with two input pins, the first fed by a.
struct EditedModule
{
    // Builds the tree first, then types, links and code, and shows the module in the canvas last.
    // The module ends with five components in the order a, b, code, sub, panelModule; tests below
    // rely on both the count and the indices.
    EditedModule()
    {
        module = s.AddModule();
        a = Add(CInstAllChanged::kTypeId, 2, 4);
        b = Add(CInstAllChanged::kTypeId, 12, 4);
        code = Add(kTypeIdDspCode, 20, 4);
        sub = new CInstCustom(1, module, {30, 4}, nullptr);
        module->m_content->AddComponent(sub);
        for (float y : {2.0f, 6.0f})
            sub->m_content->AddComponent(CreateModuleInputPin(3, sub, {0, y}));
        // The pins are arranged once both input pins are in the sub-module, since the links and
        // edits below address them as connectors 0 and 1 of sub.
        sub->ArrangePins();
        // A module holding a panel item.
        panelModule = new CInstCustom(1, module, {40, 20}, nullptr);
        module->m_content->AddComponent(panelModule);
        panelItem = new CInstModuleGui(kTypeIdModuleGuiPanel, panelModule, {2, 2}, true);
        panelModule->m_content->AddComponent(panelItem);
        panelItem->SetPanelArea(true, {1, 1, 6, 4});
        // Concrete types, so that no link leaves a type to be resolved.
        for (CInst* primitive : {a, b})
            for (int number = 0; number < H(primitive).GetConnectorCount(); ++number)
                H(primitive).SetConnectorType(number, kCtFloat);
        // Linked with notification and the code set through the editor's path, so that the
        // types and the code object are settled as in a schematic being edited.
        CLinkHandle(H(a).LinkTo(H(a).GetInputCount(), H(b), 0, true, -1, -1))
            .SetPoints({{56, 24}}, 8);
        // Connector numbers run through the inputs first and go on with the outputs, so
        // GetInputCount() is the number of a's first output. That one output now feeds both b and
        // the first pin of sub, while the second pin stays free for the cases that add or move a
        // link.
        H(a).LinkTo(H(a).GetInputCount(), H(sub), 0, true, -1, -1);
        CMultiLineStateData empty;
        // Gives the code component an empty text as its known starting state; the ChangeData case
        // passes the same text as its old state.
        code->SetData(&empty);
        s.synth.m_currentModule = module;
        canvas.SetEngine(&s.synth);
        // The refresh that every edit ends with.
        s.synth.RefreshSchematic(false, false, true);
    }
    CInst* Add(int16_t typeId, float x, float y)
    {
        // The module is named as parent at creation, but the component joins the module's list
        // through AddComponent. The order of these calls decides the index in m_components.
        CInst* component = CreateInstById(typeId, module, {x, y});
        module->m_content->AddComponent(component);
        return component;
    }

    // Declared before the canvas and therefore destroyed after it, so the engine the canvas points
    // to outlives it.
    TestSchematic s;
    CSchematicCanvas canvas{nullptr};
    // The pointers below are plain references into the component tree and free nothing. One of
    // them dangles once an applied deletion has been destroyed.
    CInstCustom* module = nullptr;
    CInst* a = nullptr;
    CInst* b = nullptr;
    CInst* code = nullptr;
    CInstCustom* sub = nullptr;
    CInstCustom* panelModule = nullptr;
    CInstModuleGui* panelItem = nullptr;
};

struct ActionCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // Builds the action from a fresh EditedModule. It is a function and not a finished action
    // because the handles, links and canvas it needs exist only once the test has built its
    // module.
    std::function<std::unique_ptr<CSchematicAction>(EditedModule&)> make;
    // A module's connectors follow its pins and are not stored themselves.
    bool changesStoredModule = true;
};

std::unique_ptr<CStateData> CodeText(const std::string& text)
{
    auto state = std::make_unique<CMultiLineStateData>();
    state->text = text;
    return state;
}

// The rows rely on the fixture's layout: connector 0 of b and of sub is linked, connector 1 of sub
// is free. Offsets of moves are given in canvas pixels, at a zoom of 8 pixels to a grid unit.
const ActionCase kActionCases[] = {
    {"AddModuleInput",
     [](EditedModule& m)
     { return std::make_unique<CSchematicActionAddConnector>(&m.canvas, H(m.sub), 0); },
     false},
    {"AddOutput", [](EditedModule& m)
     { return std::make_unique<CSchematicActionAddConnector>(&m.canvas, H(m.a), -2); }},
    {"DeleteLinkedInput", [](EditedModule& m)
     { return std::make_unique<CSchematicActionDeleteConnector>(&m.canvas, H(m.b), 0); }},
    {"DeleteLinkedOutput",
     [](EditedModule& m)
     {
         // This output carries two links, to b and to sub, so undo has to restore both along with
         // the connector.
         return std::make_unique<CSchematicActionDeleteConnector>(&m.canvas, H(m.a),
                                                                  H(m.a).GetInputCount());
     }},
    {"MoveModuleInput", [](EditedModule& m)
     { return std::make_unique<CSchematicActionMoveConnector>(&m.canvas, H(m.sub), 0, false); }},
    {"AddLink",
     [](EditedModule& m)
     {
         // Aims at the second pin of sub, which the fixture left without a link.
         return std::make_unique<CSchematicActionAddLink>(
             &m.canvas, CLinkRef(H(m.a), H(m.a).GetInputCount(), H(m.sub), 1), false);
     }},
    {"DeleteLink",
     [](EditedModule& m)
     {
         return std::make_unique<CSchematicActionDeleteLink>(
             &m.canvas, CLinkRef(m.b->m_inputs[0]->m_links[0]));
     }},
    {"MoveLink", [](EditedModule& m)
     { return std::make_unique<CSchematicActionMoveLink>(&m.canvas, H(m.b), 0, H(m.sub), 1); }},
    {"RenameItem", [](EditedModule& m)
     { return std::make_unique<CSchematicActionRenameItem>(&m.canvas, H(m.a), "Renamed"); }},
    {"RenameConnector", [](EditedModule& m)
     { return std::make_unique<CSchematicActionRenameConnector>(&m.canvas, H(m.sub), 0, "Left"); }},
    {"ChangeConnectorType",
     [](EditedModule& m) {
         return std::make_unique<CSchematicActionChangeConnectorType>(&m.canvas, H(m.sub), 1,
                                                                      kCtInt);
     }},
    {"ChangeData",
     [](EditedModule& m)
     {
         // The old state comes first and the new one second. The old one has to agree with what
         // the fixture set, or undo would not lead back to the bytes stored before the edit.
         return std::make_unique<CSchematicActionChangeData>(
             &m.canvas, H(m.code), CodeText(""), CodeText("streamout out; out = 0.5;"), true);
     }},
    {"ChangeSync",
     [](EditedModule& m)
     {
         return std::make_unique<CSchematicActionChangeSync>(
             &m.canvas, std::vector<CInstHandle>{H(m.sub)}, m.s.synth.NewModuleSyncId(), false);
     }},
    {"ResizeItem",
     [](EditedModule& m)
     {
         return std::make_unique<CSchematicActionResizeItem>(
             &m.canvas, H(m.sub), platform::PointF{8, 6}, platform::PointF{14, 9});
     }},
    {"AddItems",
     [](EditedModule& m)
     {
         // Placed by the caller, then handed to the action.
         const CInstHandle placed = m.canvas.CreateComponent({80, 160}, CInstAllChanged::kTypeId);
         // The component and this link are in the module before the action runs, but after the
         // test has stored its starting bytes. Undo therefore has to take away both, not just what
         // the action itself did.
         placed.LinkTo(placed.GetInputCount(), H(m.b), 0, true, -1, -1);
         return std::make_unique<CSchematicActionAddItems>(&m.canvas,
                                                           std::vector<CInstHandle>{placed});
     }},
    {"DeleteItems",
     [](EditedModule& m)
     {
         // The pair covers both sorts of link: the one from a to sub lies within the deleted set,
         // the one from a to b leads out of it to a component that stays.
         return std::make_unique<CSchematicActionDeleteItems>(
             &m.canvas, std::vector<CInstHandle>{H(m.a), H(m.sub)});
     }},
    {"MakeModule",
     [](EditedModule& m)
     {
         // The link from a to b ends up inside the new module, while the one from a to sub crosses
         // its border and has to be led through a pin.
         return std::make_unique<CSchematicActionMakeModule>(
             &m.canvas, std::vector<CInstHandle>{H(m.a), H(m.b)});
     }},
    {"MoveItems",
     [](EditedModule& m)
     {
         // At zoom 8 the offset is two units right and one up, so a goes from (2, 4) to (4, 3).
         return std::make_unique<CSchematicActionMoveItems>(
             &m.canvas, std::vector<CInstHandle>{H(m.a), H(m.b)}, platform::PointF{16, -8});
     }},
    {"ChangeLinkPoints",
     [](EditedModule& m)
     {
         // The old points are read from the live link with the same factor 8 that the fixture set
         // them with. They are one point and the new ones are two, so undo has to restore the
         // number of points too.
         const CLinkHandle link(m.b->m_inputs[0]->m_links[0]);
         return std::make_unique<CSchematicActionChangeLinkPoints>(
             &m.canvas, link, link.GetBendPoints(8),
             std::vector<platform::PointF>{{64, 16}, {72, 48}});
     }},
    {"MoveGuiItems",
     [](EditedModule& m)
     {
         return std::make_unique<CSchematicGuiActionMoveItems>(
             &m.canvas, std::vector<CGuiItemHandle>{CGuiItemHandle(m.panelItem)},
             platform::PointF{16, 24});
     }},
    {"ResizeGuiItem",
     [](EditedModule& m)
     {
         return std::make_unique<CSchematicGuiActionResizeItem>(
             &m.canvas, CGuiItemHandle(m.panelItem), platform::RectF{2, 3, 9, 7});
     }},
    {"ChangeGuiItemAlignment",
     [](EditedModule& m)
     {
         return std::make_unique<CSchematicGuiActionChangeItemAlignment>(
             &m.canvas, CGuiItemHandle(m.panelItem), 4, true);
     }},
    {"ChangeFrontPanelState",
     [](EditedModule& m)
     {
         // The two flags are the state before and after the edit: the panel is off until the
         // action runs, and undo switches it off again.
         return std::make_unique<CSchematicActionChangeFrontPanelState>(&m.canvas, H(m.sub), false,
                                                                        true);
     }},
    {"ChangePropertyPanelState",
     [](EditedModule& m)
     {
         return std::make_unique<CSchematicActionChangePropertyPanelState>(&m.canvas, H(m.sub),
                                                                           false, true);
     }},
};

class ActionRoundTripTest : public ::testing::TestWithParam<ActionCase>
{
};

// Runs once for each row of the table, each time on a module of its own, so no case sees the edits
// of another.
TEST_P(ActionRoundTripTest, UndoGivesBackTheStoredModuleAndRedoTheEdit)
{
    EditedModule m;
    // Declared after the module and so destroyed first, while the canvas and components that its
    // actions refer to still exist.
    CUndoList list{[] { return true; }};
    // Stored before make is called, because a case such as AddItems already changes the module
    // while it builds its action.
    const std::vector<uint8_t> before = Stored(m.module);
    CActionGroup group;
    group.push_back(GetParam().make(m));
    // Adding the group also runs it, which is why no separate call does the edit and the next line
    // can already store the result.
    ASSERT_TRUE(list.AddActionGroup(group));
    const std::vector<uint8_t> after = Stored(m.module);
    // A row that clears the flag skips only this check. Its undo and redo are still compared with
    // the bytes below.
    if (GetParam().changesStoredModule)
    {
        EXPECT_NE(after, before) << "the edit changes the stored module";
    }
    // The second round undoes a state that a redo produced, not the first run. It catches an
    // action that loses or changes what it remembers while being redone.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(list.Undo());
        EXPECT_EQ(Stored(m.module), before) << "undo " << round;
        ASSERT_TRUE(list.Redo());
        EXPECT_EQ(Stored(m.module), after) << "redo " << round;
    }
    // Ends in the undone state, so that the list is destroyed with actions that still hold
    // whatever their undo took out of the module.
    ASSERT_TRUE(list.Undo());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ActionRoundTripTest, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SchematicActions, EditsChangeTheModule)
{
    EditedModule m;
    const std::vector<uint8_t> before = Stored(m.module);
    CActionGroup group;
    group.push_back(std::make_unique<CSchematicActionRenameItem>(&m.canvas, H(m.a), "Renamed"));
    // Runs the group without an undo list, so the edit is checked apart from the list's
    // bookkeeping.
    RunActionGroup(group, kActionDo);
    EXPECT_NE(Stored(m.module), before);
    EXPECT_EQ(m.a->m_label, "Renamed");
}

// The second action refers to a connector that the first one creates. After undoing and redoing
// both, the link has to meet the same connector object, or its stored pointers would lead to a
// dead one.
TEST(SchematicActions, RedoneLinkEndsOnTheRedoneConnector)
{
    EditedModule m;
    CUndoList list{[] { return true; }};
    CActionGroup addConnector;
    addConnector.push_back(std::make_unique<CSchematicActionAddConnector>(&m.canvas, H(m.b), 0));
    list.AddActionGroup(addConnector);
    ASSERT_EQ(H(m.b).GetInputCount(), 2);
    // The new input follows input 0, at index 1. Its address, and the link's below, are kept to
    // compare object identity after the redo, which equal stored bytes would not prove.
    CConnectorIn* added = m.b->m_inputs[1];
    CActionGroup addLink;
    addLink.push_back(std::make_unique<CSchematicActionAddLink>(
        &m.canvas, CLinkRef(H(m.a), H(m.a).GetInputCount(), H(m.b), 1), false));
    list.AddActionGroup(addLink);
    CLink* link = added->m_links.at(0);
    // The steps come off in reverse order: first the link, then the connector it ends on. The two
    // redos below put them back in the order they were made.
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(m.b).GetInputCount(), 1);
    ASSERT_TRUE(list.Redo());
    ASSERT_TRUE(list.Redo());
    ASSERT_EQ(m.b->m_inputs[1], added);
    EXPECT_EQ(added->m_links, (std::vector<CLink*>{link}));
    EXPECT_EQ(link->m_input, added);
    // Left undone, the list frees both the connector and the link.
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
}

TEST(SchematicActions, ALinkMadeByHandTriggersItsInputOnceOnDoAndOnRedo)
{
    EditedModule m;
    // A new primitive whose input has no links yet, so the trigger count below depends on a single
    // connection.
    CInst* fed = m.Add(CInstAllChanged::kTypeId, 2, 12);
    for (int number = 0; number < H(fed).GetConnectorCount(); ++number)
        H(fed).SetConnectorType(number, kCtFloat);
    CConnectorIn* input = fed->m_inputs[0];
    // The action is driven directly through Do, Undo and Redo, with no list or group around it
    // that could add triggers of its own.
    CSchematicActionAddLink add(&m.canvas, CLinkRef(H(m.a), H(m.a).GetInputCount(), H(fed), 0),
                                false);
    const uint64_t before = input->GetTriggerCount();
    add.Do();
    ASSERT_EQ(input->m_links.size(), 1u);
    EXPECT_EQ(input->GetTriggerCount(), before + 1);
    add.Undo();
    ASSERT_TRUE(input->m_links.empty());
    // The count is read anew because the undo may have triggered the input as well; the last check
    // is then about the redo alone.
    const uint64_t undone = input->GetTriggerCount();
    add.Redo();
    ASSERT_EQ(input->m_links.size(), 1u);
    EXPECT_EQ(input->GetTriggerCount(), undone + 1);
}

TEST(SchematicActions, StreamAndBusLinksAskForAnAudioRebuild)
{
    EditedModule m;
    // This action is never run. It is only asked, and the answer follows the type that b's input
    // has at the moment of the call: float gives no, mono and bus give yes.
    CSchematicActionAddLink value(&m.canvas, CLinkRef(H(m.a), H(m.a).GetInputCount(), H(m.b), 0),
                                  false);
    EXPECT_FALSE(value.NeedsAudioRebuild());
    m.b->m_inputs[0]->SetType(kCtMono);
    EXPECT_TRUE(value.NeedsAudioRebuild());
    m.b->m_inputs[0]->SetType(kCtBus);
    EXPECT_TRUE(value.NeedsAudioRebuild());
    // b has no input 5, so there is no connector whose type could be looked up. The action then
    // answers with the cautious yes.
    CSchematicActionAddLink missing(&m.canvas, CLinkRef(H(m.a), 0, H(m.b), 5), false);
    EXPECT_TRUE(missing.NeedsAudioRebuild());
}

TEST(SchematicActions, DeletedAndMovedStreamLinksAskForAnAudioRebuild)
{
    EditedModule m;
    CSchematicActionDeleteLink deleted(&m.canvas, CLinkRef(m.b->m_inputs[0]->m_links[0]));
    // Source and target are both input 0 of b, so the one type change below reaches the deletion
    // and the move alike.
    CSchematicActionMoveLink moved(&m.canvas, H(m.b), 0, H(m.b), 0);
    EXPECT_FALSE(deleted.NeedsAudioRebuild());
    EXPECT_FALSE(moved.NeedsAudioRebuild());
    m.b->m_inputs[0]->SetType(kCtMono);
    EXPECT_TRUE(deleted.NeedsAudioRebuild());
    EXPECT_TRUE(moved.NeedsAudioRebuild());
}

TEST(SchematicActions, DeletedItemsAreFreedOnlyByAnAppliedAction)
{
    EditedModule m;
    {
        // The inner scope destroys the action while its deletion is applied, which is the moment a
        // is freed. Nothing below may touch m.a.
        CSchematicActionDeleteItems deleted(&m.canvas, {H(m.a)});
        deleted.Dispatch(kActionDo, 0);
        EXPECT_EQ(m.module->m_content->m_components.size(), 4u);
    }
    {
        // With a gone, b stands at index 0. Undo has to put it back at exactly that place, as the
        // check after this scope shows.
        CSchematicActionDeleteItems undone(&m.canvas, {H(m.b)});
        undone.Dispatch(kActionDo, 0);
        undone.Dispatch(kActionUndo, 0);
    }
    // The undone deletion left b in the schematic, which frees it.
    EXPECT_EQ(m.module->m_content->m_components[0], m.b);
}

TEST(SchematicActions, AddedItemsAreFreedUnlessApplied)
{
    EditedModule m;
    // CreateComponent already puts the component into the shown module, so with both placed it
    // holds seven.
    const CInstHandle kept = m.canvas.CreateComponent({80, 160}, CInstAllChanged::kTypeId);
    const CInstHandle dropped = m.canvas.CreateComponent({80, 240}, CInstAllChanged::kTypeId);
    {
        CSchematicActionAddItems applied(&m.canvas, {kept});
        applied.Dispatch(kActionDo, 0);
    }
    {
        // Destroyed without having been dispatched, so it takes its component out again and frees
        // it. Of the seven components six remain, with the applied one last.
        CSchematicActionAddItems never(&m.canvas, {dropped});
    }
    EXPECT_EQ(m.module->m_content->m_components.back(), kept.Get());
    EXPECT_EQ(m.module->m_content->m_components.size(), 6u);
    // Without a canvas the components never leave their module, which keeps them.
    {
        CSchematicActionAddItems unplaced(nullptr, {kept});
        unplaced.Dispatch(kActionDo, 0);
        unplaced.Dispatch(kActionUndo, 0);
    }
    EXPECT_EQ(m.module->m_content->m_components.back(), kept.Get());
}

TEST(SchematicActions, RedoneModuleIsTheModuleTheDoMade)
{
    EditedModule m;
    CUndoList list{[] { return true; }};
    // The action below is given no items and works on the canvas selection, so this has to come
    // before it is built.
    m.canvas.SelectItems({H(m.a), H(m.b)}, false);
    CActionGroup group;
    group.push_back(std::make_unique<CSchematicActionMakeModule>(&m.canvas));
    ASSERT_TRUE(list.AddActionGroup(group));
    CInst* made = m.module->m_content->m_components.back();
    ASSERT_TRUE(made->IsModule());
    // The link from a into the sub-module crossed the border: one output pin.
    EXPECT_EQ(H(made).GetOutputCount(), 1);
    // Five components less a and b, plus the new module, make four.
    EXPECT_EQ(m.module->m_content->m_components.size(), 4u);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(m.module->m_content->m_components[0], m.a);
    ASSERT_TRUE(list.Redo());
    // The redo has to bring back the same object, since later steps in a list may hold handles to
    // it.
    EXPECT_EQ(m.module->m_content->m_components.back(), made);
}

TEST(SchematicActions, ItemsAddedAskForAnAudioRebuildOnlyWithAModule)
{
    EditedModule m;
    // None of the three actions is run; the answer depends on the items they were given.
    CSchematicActionAddItems primitive(
        &m.canvas, {m.canvas.CreateComponent({80, 160}, CInstAllChanged::kTypeId)});
    EXPECT_FALSE(primitive.NeedsAudioRebuild());
    // Type id 1 creates a module, the same id the fixture passes to CInstCustom.
    CSchematicActionAddItems module(&m.canvas, {m.canvas.CreateComponent({80, 240}, 1)});
    EXPECT_TRUE(module.NeedsAudioRebuild());
    CSchematicActionDeleteItems deleted(&m.canvas, {H(m.a)});
    // Deletion differs from adding here: removing a lone primitive already asks for a rebuild.
    EXPECT_TRUE(deleted.NeedsAudioRebuild());
}

TEST(SchematicActions, UndoneMoveAfterAZoomChangeRestoresThePosition)
{
    EditedModule m;
    // The numbers below rest on this zoom: 16 pixels at 8 to a unit move a by two units, from 2 to
    // 4.
    ASSERT_EQ(m.canvas.GetZoom(), 8);
    CUndoList list{[] { return true; }};
    CActionGroup group;
    group.push_back(std::make_unique<CSchematicActionMoveItems>(
        &m.canvas, std::vector<CInstHandle>{H(m.a)}, platform::PointF{16, 0}));
    ASSERT_TRUE(list.AddActionGroup(group));
    EXPECT_EQ(m.a->m_x, 4);
    // At zoom 4 the same 16 pixels would be four units. An undo that converted them again would
    // end at 0 instead of 2, and a redo at 6 instead of 4.
    H(m.module).SetZoom(4);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(m.a->m_x, 2);
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(m.a->m_x, 4);
}

TEST(SchematicActions, PanelItemMovesBackExactlyAfterAZoomChange)
{
    EditedModule m;
    CSchematicGuiActionMoveItems move(&m.canvas, {CGuiItemHandle(m.panelItem)}, {16, 24});
    EXPECT_EQ(move.GetKind(), 2);
    move.Dispatch(kActionDo, 0);
    // The offset is 16 / 8 = 2 and 24 / 8 = 3 units, so the corner goes from (1, 1) to (3, 4). The
    // last two numbers are the size, which a move leaves alone.
    EXPECT_EQ(m.panelItem->GetPanelArea(), (platform::RectF{3, 4, 6, 4}));
    // Converting the pixels again at zoom 2 would move the item back by (8, 12) and leave it at
    // (-5, -8).
    H(m.module).SetZoom(2);
    move.Dispatch(kActionUndo, 0);
    EXPECT_EQ(m.panelItem->GetPanelArea(), (platform::RectF{1, 1, 6, 4}));
}

TEST(SchematicActions, AFrontPanelGivenToAModuleIsFedByItsParentsViewOut)
{
    EditedModule m;
    // A View wireless out of the edited module, which feeds the panels of its modules.
    auto* out = new CInstWirelessOut(kTypeIdWirelessOut, m.module, {50, 2});
    // The qualified call runs the version in CInst itself, bypassing any override in the wireless
    // class.
    out->CInst::SetInputType(0, kCtView);
    m.module->m_content->AddComponent(out);
    CUndoList list{[] { return true; }};
    // Stored after the wireless out was added, so it belongs to both states and the difference
    // comes from the panel alone.
    const std::vector<uint8_t> before = Stored(m.module);
    CActionGroup group;
    group.push_back(
        std::make_unique<CSchematicActionChangeFrontPanelState>(&m.canvas, H(m.sub), false, true));
    ASSERT_TRUE(list.AddActionGroup(group));
    // The wireless in comes into being with the panel. Its address is kept because each redo has
    // to bring back this very object, connected to the same sender.
    CInstWirelessIn* panelIn = m.sub->GetAutoGuiWirelessIn();
    ASSERT_NE(panelIn, nullptr);
    EXPECT_EQ(panelIn->GetOuts(), std::vector<CInstWirelessOut*>{out});
    const std::vector<uint8_t> after = Stored(m.module);
    EXPECT_NE(after, before);
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(list.Undo());
        EXPECT_EQ(Stored(m.module), before);
        EXPECT_FALSE(m.sub->IsAutoGuiEnabled());
        ASSERT_TRUE(list.Redo());
        EXPECT_EQ(Stored(m.module), after);
        ASSERT_EQ(m.sub->GetAutoGuiWirelessIn(), panelIn);
        EXPECT_EQ(panelIn->GetOuts(), std::vector<CInstWirelessOut*>{out});
    }
}

TEST(SchematicActions, RenamingAWirelessOutRetriggersTheInputsOfTheLabelBeforeEachRun)
{
    EditedModule m;
    auto* out = new CInstWirelessOut(kTypeIdWirelessOut, m.module, {50, 2});
    out->CInst::SetInputType(0, kCtFloat);
    out->m_label = "A";
    m.module->m_content->AddComponent(out);
    // One listening sub-module per label, each input's first output heard by a recorder.
    std::map<std::string, RecordingInst*> heard;
    // Both listeners exist from the start, but the sender carries the label A, so the listener on
    // B hears nothing until the rename.
    for (const char* label : {"A", "B"})
    {
        CInstCustom* listener = m.s.AddModule(m.module);
        auto* in = new CInstWirelessIn(kTypeIdWirelessIn, listener, {0, 0});
        in->CInst::SetOutputType(0, kCtFloat);
        in->m_label = label;
        listener->m_content->AddComponent(in);
        heard[label] = m.s.Add(1, 0, kCtFloat, listener);
        m.s.Link(in, 0, heard[label], 0);
    }
    // Called once the listeners are in place, so that the sender finds the one that shares its
    // label.
    out->UpdateLinks();
    // Values unlike anything the rename sets, so that the checks after the undo can tell restored
    // from untouched or overwritten.
    m.canvas.m_wirelessLabel = "Before";
    m.canvas.m_wirelessType = kCtInt;
    CUndoList list{[] { return true; }};
    CActionGroup group;
    group.push_back(std::make_unique<CSchematicActionRenameItem>(&m.canvas, H(out), "B"));
    // Phase 1 triggers the inputs that heard the sender under its label before the run; those
    // under its new label hear it in phase 2.
    ASSERT_TRUE(list.AddActionGroup(group));
    EXPECT_FALSE(heard["A"]->triggers.empty());
    EXPECT_EQ(m.canvas.m_wirelessLabel, "B");
    // The recorders are emptied so that what they hold afterwards stems from the undo. At that
    // point the sender is still called B, so this time the listener on B is the one heard before
    // the run.
    heard["A"]->triggers.clear();
    heard["B"]->triggers.clear();
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(out->m_label, "A");
    EXPECT_FALSE(heard["B"]->triggers.empty());
    EXPECT_EQ(m.canvas.m_wirelessLabel, "Before");
    EXPECT_EQ(m.canvas.m_wirelessType, kCtInt);
}

TEST(SchematicActions, MovingItemsOfAPropertyControlKeepsTheControlModule)
{
    EditedModule m;
    // A control module hosted for a property component: no parent, a property pin first.
    CInst owner(CInstAllChanged::kTypeId, nullptr, {0, 0});
    // Refers to owner and is used by the control module's pin, so it is declared between the two
    // and destroyed in the opposite order.
    CEmbeddedModule host(&owner);
    auto control = std::make_unique<CInstCustom>(1, nullptr, platform::PointF{0, 0}, nullptr);
    control->m_content->AddComponent(
        new CInstAllInProp(kInputPinTypeId, control.get(), {0, 0}, &host));
    auto* item = new CInstModuleGui(kTypeIdModuleGuiPanel, control.get(), {2, 2}, true);
    control->m_content->AddComponent(item);
    item->SetPanelArea(true, {1, 1, 6, 4});
    ASSERT_FALSE(host.GetKeepFlag());
    // Items of an ordinary module flag nothing.
    CSchematicGuiActionMoveItems plain(&m.canvas, {CGuiItemHandle(m.panelItem)}, {8, 0});
    EXPECT_FALSE(host.GetKeepFlag());
    // Building the action is enough to set the keep flag, before anything is dispatched. The
    // offset is one unit across and two down at zoom 8, so the corner goes from (1, 1) to (2, 3).
    CSchematicGuiActionMoveItems move(&m.canvas, {CGuiItemHandle(item)}, {8, 16});
    EXPECT_TRUE(host.GetKeepFlag());
    move.Dispatch(kActionDo, 0);
    EXPECT_EQ(item->GetPanelArea(), (platform::RectF{2, 3, 6, 4}));
    move.Dispatch(kActionUndo, 0);
    EXPECT_EQ(item->GetPanelArea(), (platform::RectF{1, 1, 6, 4}));
}

// Running edits from the window
// ---------------------------------------------------------------------

// Three synced copies of a module holding one primitive, the first shown by the window.
class RunActionTest : public ::testing::Test
{
protected:
    // The copies are filled alike before they get their common sync id, so an edit in one finds
    // its counterpart in the others.
    RunActionTest()
    {
        for (CInstCustom*& copy : copies)
        {
            copy = s.AddModule();
            CInst* primitive = CreateInstById(CInstAllChanged::kTypeId, copy, {2, 2});
            copy->m_content->AddComponent(primitive);
        }
        const int16_t id = s.synth.NewModuleSyncId();
        for (CInstCustom* copy : copies)
            H(copy).SetSync(id);
        s.synth.m_currentModule = copies[0];
        window.SetEngine(&s.synth);
        s.synth.m_undoList = &list;
    }
    // The list is a member declared after s and is destroyed before it, so the synth must not keep
    // a pointer to it.
    ~RunActionTest() override { s.synth.m_undoList = nullptr; }

    // Reads the first component of each copy, which is the primitive the constructor put there.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (CInstCustom* copy : copies)
            labels.push_back(copy->m_content->m_components[0]->m_label);
        return labels;
    }
    // Edits the first copy alone; a new label in the other two can come only from the window
    // repeating the edit.
    void Rename(const std::string& label)
    {
        window.RunAction(std::make_unique<CSchematicActionRenameItem>(
            &window.GetCanvas(), H(copies[0]->m_content->m_components[0]), label));
    }

    TestSchematic s;
    CUndoList list{[] { return true; }};
    CSchematicWnd window;
    CInstCustom* copies[3] = {};
};

TEST_F(RunActionTest, EditInOneSyncedModuleChangesAllAndUndoesAsOne)
{
    Rename("Gain");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Gain", "Gain", "Gain"}));
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"", "", ""}));
    // A single undo has emptied the list, so the repeats in the other copies were recorded in the
    // same step as the edit itself.
    EXPECT_FALSE(list.CanUndo());
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Gain", "Gain", "Gain"}));
}

TEST_F(RunActionTest, SyncChangesAreNotRepeated)
{
    window.RunAction(std::make_unique<CSchematicActionChangeSync>(
        &window.GetCanvas(), std::vector<CInstHandle>{H(copies[0])}, 0, true));
    // Had the change been repeated like other edits, the other two copies would have lost their
    // sync id as well.
    EXPECT_EQ(H(copies[0]).GetSyncId(), 0);
    EXPECT_GT(H(copies[1]).GetSyncId(), 0);
    EXPECT_GT(H(copies[2]).GetSyncId(), 0);
}

TEST_F(RunActionTest, LockedListDropsTheGroupUnrun)
{
    list.SetLocked(true);
    Rename("Gain");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(RunActionTest, WithoutAnUndoListTheGroupRunsOnce)
{
    s.synth.m_undoList = nullptr;
    Rename("Gain");
    // Repeating the edit in the synced copies does not depend on having a list to record it in.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Gain", "Gain", "Gain"}));
}

TEST_F(RunActionTest, AddedItemsAreAddedToEverySyncedCopyAndSelected)
{
    // At this point the component is in the first copy only, the one the window shows. AddItems
    // has to give the other two their own.
    const CInstHandle placed =
        window.GetCanvas().CreateComponent({80, 80}, CInstAllChanged::kTypeId);
    window.AddItems({placed});
    for (CInstCustom* copy : copies)
        EXPECT_EQ(copy->m_content->m_components.size(), 2u);
    EXPECT_EQ(window.GetCanvas().GetSelection(), (std::vector<CInstHandle>{placed}));
    ASSERT_TRUE(list.Undo());
    for (CInstCustom* copy : copies)
        EXPECT_EQ(copy->m_content->m_components.size(), 1u);
    ASSERT_TRUE(list.Redo());
    // The redo returns the placed object itself to the first copy, not a new one like it.
    EXPECT_EQ(copies[0]->m_content->m_components[1], placed.Get());
}

// A toolbox that records what the window tells it.
class RecordingToolbox : public ISchematicToolbox
{
public:
    // Recording window pointers in a list shows how often the window attached itself, not just
    // whether it did.
    void AttachSchematicWnd(CSchematicWnd* window) override { attached.push_back(window); }
    void MarkTypeUsed(int16_t typeId) override { used.push_back(typeId); }
    void RedrawList() override { ++redraws; }
    CGOToolboxItem* FindItemByName(const std::string&) override { return nullptr; }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return {}; }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return {}; }
    void AddModulesFromSelection(const std::vector<CInstHandle>&) override {}
    std::vector<CSchematicWnd*> attached;
    std::vector<int16_t> used;
    int redraws = 0;
};

TEST_F(RunActionTest, AddedPrimitivesCountAsToolboxUses)
{
    RecordingToolbox toolbox;
    window.SetToolbox(&toolbox);
    // Setting the same toolbox again must not attach the window a second time.
    window.SetToolbox(&toolbox);
    EXPECT_EQ(toolbox.attached, (std::vector<CSchematicWnd*>{&window}));
    CSchematicCanvas& canvas = window.GetCanvas();
    // A primitive, a module and a code component are added in one go. The module is not counted as
    // a use, the repeats in the synced copies add no further uses, and the list is redrawn once
    // for the whole group.
    window.AddItems({canvas.CreateComponent({80, 80}, CInstAllChanged::kTypeId),
                     canvas.CreateComponent({80, 160}, 1),
                     canvas.CreateComponent({80, 240}, kTypeIdDspCode)});
    EXPECT_EQ(toolbox.used, (std::vector<int16_t>{CInstAllChanged::kTypeId, kTypeIdDspCode}));
    EXPECT_EQ(toolbox.redraws, 1);
    // The toolbox is local to this test while the window belongs to the fixture and outlives it,
    // so it is detached here.
    window.SetToolbox(nullptr);
}

TEST_F(RunActionTest, OnlyASelectedModuleInPanelEditModeIsBeingEdited)
{
    const CInstHandle module = H(copies[1]);
    auto* gui = new CInstModuleGui(kTypeIdModuleGuiPanel, copies[1], {2, 2}, true);
    copies[1]->m_content->AddComponent(gui);
    copies[1]->m_currentGui = gui;
    copies[1]->m_panelEditing = true;
    // The module is in panel edit mode but not selected, which is not enough. The last check has
    // it the other way round: selected, but no longer in edit mode.
    EXPECT_FALSE(window.IsPanelBeingEdited(module));
    window.GetCanvas().SelectItems({module}, false);
    EXPECT_TRUE(window.IsPanelBeingEdited(module));
    copies[1]->m_panelEditing = false;
    EXPECT_FALSE(window.IsPanelBeingEdited(module));
}

TEST_F(RunActionTest, SelectionMovesAsOneUndoStep)
{
    CInst* primitive = copies[0]->m_content->m_components[0];
    // With nothing selected there is nothing to move, and the call reports that by returning
    // false.
    EXPECT_FALSE(window.MoveSelectionAsAction({8, 0}));
    window.GetCanvas().SelectItems({H(primitive)}, false);
    ASSERT_TRUE(window.MoveSelectionAsAction({16, 8}));
    for (CInstCustom* copy : copies)
    {
        // At zoom 8 the offset (16, 8) is two units across and one down, from (2, 2) to (4, 3) in
        // every copy.
        EXPECT_EQ(copy->m_content->m_components[0]->m_x, 4);
        EXPECT_EQ(copy->m_content->m_components[0]->m_y, 3);
    }
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(primitive->m_x, 2);
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(RunActionTest, DeselectAllEmptiesTheSelectionAndTheFollowStates)
{
    CInstHandle primitive(copies[0]->m_content->m_components[0]);
    window.GetCanvas().SelectItems({primitive}, false);
    window.GetCanvas().m_followSyncStart = H(copies[0]);
    window.DeselectAll();
    EXPECT_TRUE(window.GetCanvas().GetSelection().empty());
    EXPECT_TRUE(window.GetCanvas().m_followSyncStart.IsNull());
}

TEST_F(RunActionTest, CommittedCodeBecomesAnUndoableDataChange)
{
    // Added straight to the first copy without the window, so the other copies have no counterpart
    // of it.
    CInst* code = CreateInstById(kTypeIdDspCode, copies[0], {10, 10});
    copies[0]->m_content->AddComponent(code);
    auto* stream = dynamic_cast<CInstStreamCode*>(code);
    ASSERT_NE(stream, nullptr);
    // The window applies the new state as well as recording it, as the next check shows; the old
    // state is what undo returns to.
    window.RecordDataChange(code, CodeText(""), CodeText("streamout out; out = 1;"), true);
    EXPECT_EQ(stream->GetSourceText(), "streamout out; out = 1;");
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(stream->GetSourceText(), "");
}

} // namespace
