/*
 * Tests edits and mouse events sent through component handles, checking the results on the graph
 * objects themselves. Each edit test builds a small schematic in s, wraps a component with H,
 * calls one or more handle methods, then reads connector lists, link lists and engine flags
 * directly. Where a call takes one number for any connector, inputs are counted first and outputs
 * follow. Removal tests run in pairs of steps, since a removed connector or component has to carry
 * enough to be put back later. Mouse forwarding is driven by a table, one row per kind of event,
 * through a single parameterised test.
 */
#include "HandleFixture.h"

#include "editor/schematic/ItemSets.h"
#include "editor/schematic/LinkHandle.h"
#include "engine/EngineSettings.h"
#include "graph/InstAllIn.h"
#include "graph/InstProperty.h"
#include "registry/FactoryTable.h"
#include "script/ScriptTestSupport.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/component/InstRubyEdit.h"
#include "support/BusyCountProbe.h"

#include <gtest/gtest.h>

namespace
{

// Collects the vertical offsets in list order. The element type matches m_yOffset, so a test can
// compare the result with a literal vector in one step.
std::vector<int16_t> InputOffsets(CInst* component)
{
    std::vector<int16_t> offsets;
    for (CConnectorIn* input : component->m_inputs)
        offsets.push_back(input->m_yOffset);
    return offsets;
}

// Asks each connector for its own index instead of counting positions, so an index left stale by
// an insertion shows up as a gap or a repeat.
std::vector<int> InputIndexes(CInst* component)
{
    std::vector<int> indexes;
    for (CConnectorIn* input : component->m_inputs)
        indexes.push_back(input->GetIndex());
    return indexes;
}

class HandleEditTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees components, links or
    // flags left by another.
    HandleSchematic s;
};

// Connectors -----------------------------------------------------------------------------------

TEST_F(HandleEditTest, InsertedInputRenumbersTheInputs)
{
    BoxInst* box = s.Box(3, 0);
    // The argument names the input to insert after, so 1 puts the new one at index 2. Offsets
    // follow the index as 3 + 2 * index, which gives 3, 5, 7, 9 for four inputs.
    CConnectorIn* added = H(box).InsertInput(1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(box->m_inputs[2], added);
    EXPECT_EQ(InputOffsets(box), (std::vector<int16_t>{3, 5, 7, 9}));
    EXPECT_EQ(InputIndexes(box), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(added->m_xOffset, 0);
    EXPECT_EQ(added->GetType(), kCtFloat);
    EXPECT_EQ(box->notes, (std::vector<std::string>{"insert in 2"}));
    // The box now has four inputs, numbered 0 to 3. Both 4 and -2 lie outside the accepted range,
    // which starts at -1 for the front, and give null.
    EXPECT_EQ(H(box).InsertInput(4), nullptr);
    EXPECT_EQ(H(box).InsertInput(-2), nullptr);
}

TEST_F(HandleEditTest, ScriptComponentConnectorsSitTwoUnitsHigher)
{
    auto* script = new CInst(CInstRubyEdit::kTypeId, s.root, {0, 0});
    s.root->m_content->AddComponent(script);
    // Without a descriptor the new component does not keep the requested type id, and the offsets
    // below would then say nothing about script components.
    if (script->GetTypeId() != CInstRubyEdit::kTypeId)
        GTEST_SKIP() << "no descriptor for the script component";
    // Clears the connectors the component was created with, so the four offsets come from the
    // InsertInput calls alone: 1 + 2 * index, against 3 + 2 * index for a box.
    script->DeleteConnectors();
    for (int i = 0; i < 3; ++i)
        H(script).InsertInput(-1);
    H(script).InsertInput(1);
    EXPECT_EQ(InputOffsets(script), (std::vector<int16_t>{1, 3, 5, 7}));
}

TEST_F(HandleEditTest, FirstInputOfAComponentWithoutInputsIsAString)
{
    BoxInst* box = s.Box(0, 0);
    // With no input to follow, -1 is the valid position. The type is string here, while the
    // insertion into a box that already had inputs gave a float.
    CConnectorIn* added = H(box).InsertInput(-1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetType(), kCtString);
    EXPECT_EQ(added->GetIndex(), 0);
    EXPECT_EQ(added->m_yOffset, 3);
}

TEST_F(HandleEditTest, InsertedOutputStandsAtTheRightEdge)
{
    BoxInst* box = s.Box(1, 2);
    box->width = 9;
    // Number 1 is the first output: the new one follows it.
    CConnectorOut* added = H(box).InsertOutput(1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(box->m_outputs[1], added);
    // The horizontal offset is the width less two: 9 - 2 = 7. The output that stood second moves
    // down from 5 to 7 to make room.
    EXPECT_EQ(added->m_xOffset, 7);
    EXPECT_EQ(added->m_yOffset, 5);
    EXPECT_EQ(box->m_outputs[2]->m_yOffset, 7);
    // For outputs the front position is -2, and the new output becomes number 0 among the outputs.
    CConnectorOut* front = H(box).InsertOutput(-2);
    EXPECT_EQ(box->m_outputs[0], front);
    EXPECT_EQ(front->GetType(), kCtString);
    EXPECT_EQ(box->notes, (std::vector<std::string>{"insert out 1", "insert out 0"}));
    // Number 0 is the box's input, so no output can follow it. With one input and four outputs the
    // numbers end at 4, which makes 5 too large.
    EXPECT_EQ(H(box).InsertOutput(0), nullptr);
    EXPECT_EQ(H(box).InsertOutput(5), nullptr);
}

TEST_F(HandleEditTest, RemovedInputComesBackWithItsLinksInOrder)
{
    BoxInst* box = s.Box(3, 0);
    BoxInst* source = s.Box(0, 2);
    BoxInst* other = s.Box(1, 0);
    // The links are interleaved on purpose: first stands after toOther on output 0, and second
    // stands before kept on output 1. Putting the links back by appending would pass for the one
    // and fail for the other.
    CLink* toOther = s.Link(source, 0, other, 0);
    CLink* first = s.Link(source, 0, box, 1);
    CLink* second = s.Link(source, 1, box, 1);
    CLink* kept = s.Link(source, 1, box, 2);
    const std::vector<CConnectorIn*> before = box->m_inputs;

    CConnectorIn* removed = H(box).RemoveInput(1);
    ASSERT_EQ(removed, before[1]);
    EXPECT_EQ(InputOffsets(box), (std::vector<int16_t>{3, 5}));
    // Removal takes the links out of the far ends and out of the module's list, so nothing still
    // in the schematic refers to the removed input.
    EXPECT_EQ(source->m_outputs[0]->m_links, (std::vector<CLink*>{toOther}));
    EXPECT_EQ(source->m_outputs[1]->m_links, (std::vector<CLink*>{kept}));
    EXPECT_EQ(s.root->m_content->m_links, (std::vector<CLink*>{toOther, kept}));
    // The removed input keeps its own list.
    EXPECT_EQ(removed->m_links, (std::vector<CLink*>{first, second}));

    H(box).ReinsertInput(removed);
    EXPECT_EQ(box->m_inputs, before);
    EXPECT_EQ(InputOffsets(box), (std::vector<int16_t>{3, 5, 7}));
    EXPECT_EQ(source->m_outputs[0]->m_links, (std::vector<CLink*>{toOther, first}));
    // The link second returns to the head of this list, ahead of kept, so its old position on the
    // output is restored too.
    EXPECT_EQ(source->m_outputs[1]->m_links, (std::vector<CLink*>{second, kept}));
    EXPECT_EQ(box->m_inputs[1]->m_links, (std::vector<CLink*>{first, second}));
    // Just the count is checked for the module's list; the order there is not part of what this
    // test demands.
    EXPECT_EQ(s.root->m_content->m_links.size(), 4u);
    EXPECT_EQ(box->notes, (std::vector<std::string>{"remove in 1", "insert in 1"}));
}

TEST_F(HandleEditTest, ReinsertPastTheEndAppends)
{
    BoxInst* box = s.Box(3, 0);
    CConnectorIn* last = H(box).RemoveInput(2);
    CConnectorIn* middle = H(box).RemoveInput(1);
    // This input was at index 2, but a single input is left, so it lands at index 1. Reinserting
    // middle at its old index 1 then pushes it back to 2, and the original order returns although
    // the inputs were not restored in reverse order of removal.
    H(box).ReinsertInput(last);
    EXPECT_EQ(box->m_inputs[1], last);
    EXPECT_EQ(last->GetIndex(), 1);
    H(box).ReinsertInput(middle);
    EXPECT_EQ(box->m_inputs[1], middle);
    EXPECT_EQ(box->m_inputs[2], last);
}

TEST_F(HandleEditTest, RemovedOutputComesBackWithItsLinks)
{
    BoxInst* box = s.Box(0, 2);
    BoxInst* sink = s.Box(1, 0);
    CLink* link = s.Link(box, 0, sink, 0);
    CConnectorOut* first = box->m_outputs[0];
    // The box has no inputs, and -1 is taken as the first output. The remaining output moves up to
    // offset 3 until the first is put back.
    EXPECT_EQ(H(box).RemoveOutput(-1), first);
    EXPECT_TRUE(sink->m_inputs[0]->m_links.empty());
    EXPECT_EQ(box->m_outputs[0]->m_yOffset, 3);
    H(box).ReinsertOutput(first);
    EXPECT_EQ(box->m_outputs[0], first);
    EXPECT_EQ(sink->m_inputs[0]->m_links, (std::vector<CLink*>{link}));
    // Two outputs are numbered 0 and 1, so 2 names nothing and gives null.
    EXPECT_EQ(H(box).RemoveOutput(2), nullptr);
}

TEST_F(HandleEditTest, MovingAConnectorSwapsItWithItsNeighbour)
{
    BoxInst* box = s.Box(2, 2);
    CConnectorIn* second = box->m_inputs[1];
    // True moves the connector up, false moves it down.
    H(box).MoveConnector(1, true);
    EXPECT_EQ(box->m_inputs[0], second);
    EXPECT_EQ(second->m_yOffset, 3);
    CConnectorOut* firstOut = box->m_outputs[0];
    // With two inputs, number 2 is the first output. The notes count within the outputs, so the
    // move is logged as 0>1.
    H(box).MoveConnector(2, false);
    EXPECT_EQ(box->m_outputs[1], firstOut);
    // Number 3 is the last output and has no neighbour below. The call changes nothing and leaves
    // no note, which is why two notes are expected.
    H(box).MoveConnector(3, false);
    EXPECT_EQ(box->notes, (std::vector<std::string>{"move in 1>0", "move out 0>1"}));
}

TEST_F(HandleEditTest, RenamingAModuleConnectorRenamesItsPin)
{
    CInstCustom* module = s.AddModule();
    CInstAllIn* pin = CreateModuleInputPin(3, module, {0, 2});
    module->m_content->AddComponent(pin);
    // On a module the name is written to the pin component inside it; on a plain box, below, it
    // goes to the connector's own label.
    H(module).RenameConnector(0, "Cutoff");
    EXPECT_EQ(pin->m_label, "Cutoff");
    BoxInst* box = s.Box(1, 0);
    H(box).RenameConnector(0, "Level");
    EXPECT_EQ(box->m_inputs[0]->m_label, "Level");
    H(box).SetConnectorType(0, kCtInt);
    EXPECT_EQ(box->m_inputs[0]->GetType(), kCtInt);
}

// Links ----------------------------------------------------------------------------------------

TEST_F(HandleEditTest, LinkToPlacesTheLinkAtBothPositions)
{
    BoxInst* source = s.Box(0, 1);
    BoxInst* sink = s.Box(1, 0);
    CLink* a = s.Link(source, 0, sink, 0);
    CLink* b = s.Link(source, 0, sink, 0);
    // The last two arguments are the positions in the output's list and in the input's list. Here
    // 0 puts the link ahead of a and b at the source, and 1 puts it between them at the sink.
    CLink* made = H(source).LinkTo(0, H(sink), 0, false, 0, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(source->m_outputs[0]->m_links, (std::vector<CLink*>{made, a, b}));
    EXPECT_EQ(sink->m_inputs[0]->m_links, (std::vector<CLink*>{a, made, b}));
    EXPECT_EQ(s.root->m_content->m_links.back(), made);
    // The refused cases in order: a negative output number, a source without outputs, a null
    // target handle and an input number past the end. Each gives null.
    EXPECT_EQ(H(source).LinkTo(-1, H(sink), 0, false, -1, -1), nullptr);
    EXPECT_EQ(H(sink).LinkTo(0, H(sink), 0, false, -1, -1), nullptr);
    EXPECT_EQ(H(source).LinkTo(0, CInstHandle(), 0, false, -1, -1), nullptr);
    EXPECT_EQ(H(source).LinkTo(0, H(sink), 1, false, -1, -1), nullptr);
}

TEST_F(HandleEditTest, MoveLinkReordersAnInput)
{
    BoxInst* source = s.Box(0, 3);
    BoxInst* sink = s.Box(1, 0);
    CLink* links[3];
    for (int i = 0; i < 3; ++i)
        links[i] = s.Link(source, i, sink, 0);
    std::vector<CLink*>& order = sink->m_inputs[0]->m_links;
    // A source position of -1 means the last link, so 0, 1, 2 becomes 2, 0, 1. The m_inOrder
    // values are renumbered to match.
    EXPECT_TRUE(H(sink).MoveLink(0, -1, 0));
    EXPECT_EQ(order, (std::vector<CLink*>{links[2], links[0], links[1]}));
    EXPECT_EQ(links[2]->m_inOrder, 0);
    EXPECT_EQ(links[1]->m_inOrder, 2);
    EXPECT_TRUE(H(sink).MoveLink(0, 2, 2));
    // The target position is counted before the link is taken out, so 3 means the end of a list of
    // three: 2, 0, 1 becomes 0, 1, 2. The move from 2 to 2 above succeeds without changing the
    // order.
    EXPECT_TRUE(H(sink).MoveLink(0, 0, 3));
    EXPECT_EQ(order, (std::vector<CLink*>{links[0], links[1], links[2]}));
    // Valid source positions run from -1 to 2 and targets go up to 3. The last call fails because
    // source has no inputs.
    EXPECT_FALSE(H(sink).MoveLink(0, 3, 0));
    EXPECT_FALSE(H(sink).MoveLink(0, 0, 4));
    EXPECT_FALSE(H(sink).MoveLink(0, -2, 0));
    EXPECT_FALSE(H(source).MoveLink(0, 0, 0));
}

TEST_F(HandleEditTest, MoveLastLinkToTakesTheNewestLink)
{
    BoxInst* source = s.Box(0, 2);
    BoxInst* sink = s.Box(2, 0);
    CLink* older = s.Link(source, 0, sink, 0);
    CLink* newer = s.Link(source, 1, sink, 0);
    // Moving to the same input is refused, and so is moving from input 1, which has no links yet.
    EXPECT_FALSE(H(sink).MoveLastLinkTo(0, H(sink), 0));
    EXPECT_FALSE(H(sink).MoveLastLinkTo(1, H(sink), 0));
    EXPECT_TRUE(H(sink).MoveLastLinkTo(0, H(sink), 1));
    EXPECT_EQ(sink->m_inputs[0]->m_links, (std::vector<CLink*>{older}));
    EXPECT_EQ(sink->m_inputs[1]->m_links, (std::vector<CLink*>{newer}));
    // The same link object is pointed at its new input instead of being replaced, so its place in
    // the module's list does not change.
    EXPECT_EQ(newer->m_input, sink->m_inputs[1]);
    EXPECT_EQ(s.root->m_content->m_links, (std::vector<CLink*>{older, newer}));
}

// Components -----------------------------------------------------------------------------------

TEST_F(HandleEditTest, RemovedComponentGoesBackToItsPlaceWithItsLinks)
{
    BoxInst* first = s.Box(0, 1);
    BoxInst* middle = s.Box(1, 1);
    BoxInst* last = s.Box(1, 0);
    s.Link(first, 0, middle, 0);
    s.Link(middle, 0, last, 0);
    H(middle).RemoveFromModule();
    EXPECT_EQ(s.root->m_content->m_components, (std::vector<CInst*>{first, last}));
    EXPECT_EQ(last->m_index, 1);
    EXPECT_TRUE(s.root->m_content->m_links.empty());
    // The parent pointer survives removal. ReinsertIntoModule takes no arguments, so the component
    // itself has to lead back to its module and its old index.
    EXPECT_EQ(middle->m_parent, s.root);
    H(middle).ReinsertIntoModule();
    EXPECT_EQ(s.root->m_content->m_components, (std::vector<CInst*>{first, middle, last}));
    EXPECT_EQ(middle->m_index, 1);
    EXPECT_EQ(s.root->m_content->m_links.size(), 2u);
    EXPECT_EQ(first->m_outputs[0]->m_links.size(), 1u);
}

TEST_F(HandleEditTest, DeleteRestoresTheDeletingFlag)
{
    BoxInst* box = s.Box(0, 0);
    H(box).RemoveFromModule();
    // Gives the flag a known value after the removal, so the check below shows that DeleteInst put
    // it back.
    s.synth.m_deleting = false;
    H(box).DeleteInst();
    EXPECT_FALSE(s.synth.m_deleting);
    EXPECT_FALSE(s.synth.m_closing);
    EXPECT_TRUE(s.root->m_content->m_components.empty());
}

TEST_F(HandleEditTest, DeletedScriptComponentStaysAliveAndDetached)
{
    StartScriptInterpreter();
    auto* script =
        dynamic_cast<CInstRubyEdit*>(CreateInstById(CInstRubyEdit::kTypeId, s.root, {4, 4}));
    ASSERT_NE(script, nullptr);
    s.root->m_content->AddComponent(script);
    script->SetCode("");
    script->Restart();
    H(script).RemoveFromModule();
    H(script).DeleteInst();
    // DeleteInst does not free a script component; it clears the parent and marks it detached.
    // Reading the object afterwards is valid only because it is still alive.
    EXPECT_TRUE(IsLiveScriptComponent(script));
    EXPECT_TRUE(script->IsDetachedForCollection());
    EXPECT_EQ(script->m_parent, nullptr);
    EXPECT_FALSE(s.synth.m_deleting);
    // The interpreter's collector frees it.
    for (int i = 0; i < 5 && IsLiveScriptComponent(script); ++i)
        RunOnInterpreter([] { EvalScriptText("GC.start"); });
}

TEST_F(HandleEditTest, RefreshInputsPutsTheRefreshingFlagBack)
{
    BoxInst* box = s.Box(0, 0);
    s.synth.m_settings->m_refreshingProperties = false;
    // The call hands back the engine the component belongs to.
    EXPECT_EQ(H(box).RefreshInputs(), &s.synth);
    EXPECT_FALSE(s.synth.m_settings->m_refreshingProperties);
}

TEST_F(HandleEditTest, CloneIntoNeedsAModule)
{
    CInstCustom* module = s.AddModule();
    auto* plain = new CInst(170, s.root, {3, 4});
    s.root->m_content->AddComponent(plain);
    plain->m_label = "Copy me";
    const CInstHandle copy = H(plain).CloneInto(H(module));
    ASSERT_FALSE(copy.IsNull());
    EXPECT_EQ(copy.GetParent(), H(module));
    EXPECT_EQ(copy.GetLabel(), "Copy me");
    // A plain component cannot hold others, so cloning into it gives a null handle.
    EXPECT_TRUE(H(plain).CloneInto(H(plain)).IsNull());
}

// A copy is made with the target engine's busy count raised, alone or as one of an item set,
// and the count goes back to where it was.
TEST_F(HandleEditTest, CopiesAreMadeWithTheEnginesBusyCountRaised)
{
    ScopedBusyCountProbe probe;
    CInstCustom* module = s.AddModule();
    auto* probed = new BusyCountProbe(BusyCountProbe::kTypeId, s.root, {3, 4});
    s.root->m_content->AddComponent(probed);
    // Drops whatever was recorded while the original was being set up, leaving the copies alone to
    // be counted.
    BusyCountProbe::s_seen.clear();
    ASSERT_FALSE(H(probed).CloneInto(H(module)).IsNull());
    // The same handle given twice yields two copies. With the single clone above that makes three
    // entries, and each is 1, not 2, so copying a set does not raise the count a second time for
    // its items.
    EXPECT_EQ(CloneItemsInto({H(probed), H(probed)}, H(module)).size(), 2u);
    EXPECT_EQ(BusyCountProbe::s_seen, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(s.synth.m_batchNesting, 0);
}

TEST_F(HandleEditTest, SyncIdsAreGivenOnce)
{
    CInstCustom* module = s.AddModule();
    H(module).EnsureSyncId();
    const int id = H(module).GetSyncId();
    EXPECT_GT(id, 0);
    // A second call must leave an existing id alone, as the comparison with the stored id shows.
    H(module).EnsureSyncId();
    EXPECT_EQ(H(module).GetSyncId(), id);
    H(module).HideSyncMark();
    EXPECT_TRUE(module->m_syncMarkerSuppressed);
    H(module).ShowSyncMark();
    EXPECT_FALSE(module->m_syncMarkerSuppressed);
}

// A property component that counts the controls made for it.
class CountingProperty : public CInstProperty
{
public:
    explicit CountingProperty(CInstCustom* parent) : CInstProperty(0, parent, {0, 0}) {}
    // Does not call the base method, so a refresh is counted without a real control being built.
    void CreatePropertyControl() override { ++controlsMade; }

    int controlsMade = 0;
};

TEST_F(HandleEditTest, RefreshingPropertiesKeepsWhatThePanelHolds)
{
    CInstCustom* module = s.AddModule();
    CInstCustom* inner = s.AddModule(module);
    const auto add = [](CInstCustom* parent, bool inPanel)
    {
        auto* property = new CountingProperty(parent);
        parent->m_content->AddComponent(property);
        if (inPanel)
            property->RefreshPropertyItem();
        // Entering the panel may already have made a control, so counting starts again from zero
        // for the refresh under test.
        property->controlsMade = 0;
        return property;
    };
    CountingProperty* shown = add(module, true);
    CountingProperty* hidden = add(module, false);
    CountingProperty* below = add(inner, true);
    // Properties already in the panel get one new control each, including the one in the nested
    // module. The hidden one is neither given a control nor added to the panel.
    H(module).RefreshProperties();
    EXPECT_TRUE(shown->IsInPropertyPanel());
    EXPECT_FALSE(hidden->IsInPropertyPanel());
    EXPECT_TRUE(below->IsInPropertyPanel());
    EXPECT_EQ(shown->controlsMade, 1);
    EXPECT_EQ(hidden->controlsMade, 0);
    EXPECT_EQ(below->controlsMade, 1);
    EXPECT_FALSE(s.synth.m_settings->m_refreshingProperties);
}

// Mouse forwarding --------------------------------------------------------------------------------

struct ForwardCase
{
    const char* name;
    // The value the box must record as the event's kind. It is written out in each row, so a
    // method forwarding as the wrong kind fails under its own name.
    int32_t kind;
    std::function<bool(const CInstHandle&)> send;
    // The wheel amount expected in the event; 0 for events that have none.
    float wheel;
    // Whether the event must carry kDroppedFiles; otherwise its file list must be empty.
    bool withFiles;
};

const std::vector<std::string> kDroppedFiles{"loop.wav", "notes.txt"};

const ForwardCase kForwardCases[] = {
    {"LeftPress", 0,
     [](const CInstHandle& h) {
         return h.SendLeftPress({24, 40}, 8);
     },
     0, false},
    {"LeftRelease", 1,
     [](const CInstHandle& h) {
         return h.SendLeftRelease({24, 40}, 8);
     },
     0, false},
    {"CapturedRelease", 2,
     [](const CInstHandle& h) {
         return h.SendCapturedRelease({24, 40}, 8);
     },
     0, false},
    {"HoverMove", 3,
     [](const CInstHandle& h) {
         return h.SendHoverMove({24, 40}, 8);
     },
     0, false},
    {"CapturedMove", 4,
     [](const CInstHandle& h) {
         return h.SendCapturedMove({24, 40}, 8);
     },
     0, false},
    {"RightPress", 5,
     [](const CInstHandle& h) {
         return h.SendRightPress({24, 40}, 8);
     },
     0, false},
    {"RightRelease", 6,
     [](const CInstHandle& h) {
         return h.SendRightRelease({24, 40}, 8);
     },
     0, false},
    {"LeftDoubleClick", 7,
     [](const CInstHandle& h) {
         return h.SendLeftDoubleClick({24, 40}, 8);
     },
     0, false},
    {"RightDoubleClick", 8,
     [](const CInstHandle& h) {
         return h.SendRightDoubleClick({24, 40}, 8);
     },
     0, false},
    {"Wheel", 9,
     [](const CInstHandle& h) {
         // The two wheel rows use different signs and sizes, so an amount that is fixed or loses
         // its sign on the way is noticed.
         return h.SendWheel({24, 40}, 8, -120);
     },
     -120, false},
    {"CapturedWheel", 10,
     [](const CInstHandle& h) {
         return h.SendCapturedWheel({24, 40}, 8, 240);
     },
     240, false},
    {"DragEnter", 11,
     [](const CInstHandle& h) {
         return h.SendDragEnter({24, 40}, 8, kDroppedFiles);
     },
     0, true},
    {"DragLeave", 12,
     [](const CInstHandle& h) {
         return h.SendDragLeave({24, 40}, 8, kDroppedFiles);
     },
     0, true},
    {"Drop", 13,
     [](const CInstHandle& h) {
         return h.SendDrop({24, 40}, 8, kDroppedFiles);
     },
     0, true},
};

class MouseForwardingTest : public ::testing::TestWithParam<ForwardCase>
{
};

TEST_P(MouseForwardingTest, ComponentGetsGridUnitsAndItsAnswerReturns)
{
    HandleSchematic s;
    BoxInst* box = s.Box(0, 0);
    const ForwardCase& c = GetParam();
    // The box refuses this first event but still records it, which is why two events are expected
    // once the second has been accepted.
    EXPECT_FALSE(c.send(H(box)));
    box->takesMouse = true;
    EXPECT_TRUE(c.send(H(box)));
    ASSERT_EQ(box->events.size(), 2u);
    const BoxInst::Event& event = box->events.back();
    EXPECT_EQ(event.kind, c.kind);
    // Pixels are divided by the zoom: 24 / 8 = 3 and 40 / 8 = 5. The zoom and the wheel amount
    // pass through unscaled.
    EXPECT_EQ(event.point, (platform::PointF{3, 5}));
    EXPECT_EQ(event.zoom, 8.0f);
    EXPECT_EQ(event.wheel, c.wheel);
    EXPECT_EQ(event.files, c.withFiles ? kDroppedFiles : std::vector<std::string>{});
}

// GoogleTest requires parameter names to be unique and free of spaces and punctuation, so the name
// in each row has to follow that rule as well.
INSTANTIATE_TEST_SUITE_P(Kinds, MouseForwardingTest, ::testing::ValuesIn(kForwardCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
