/*
 * Exercises a schematic canvas as an editor of the module it shows: placing components, moving,
 * removing and reinserting them, and wrapping items into a new module. The fixture attaches a
 * canvas without window to a test schematic, and the tests read the results from the module's own
 * component and link lists as well as from the canvas. Positions passed to the canvas are scaled
 * by the zoom, while stored positions are in units, so at zoom 8 a 16 in a call becomes a 2 in a
 * check. What the canvas offers depends on the engine's current module, which the fixture sets
 * first.
 */
#include "graph/GraphFixture.h"

#include "editor/schematic/ItemSets.h"
#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/TriggerOnLink.h"
#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/toolbox/Module.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "primitives/flow/InstAllChanged.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Join links from the first output to input 0, so this type has to have at least one connector of
// each kind.
constexpr int16_t kPlainTypeId = CInstAllChanged::kTypeId;

// A canvas without window showing a module below the top of a test schematic, at zoom 8.
class PlacingTest : public ::testing::Test
{
protected:
    PlacingTest()
    {
        module = s.AddModule();
        CInstHandle(module).SetZoom(8);
        // The canvas takes the shown module from the engine, so a test can switch modules by
        // assigning this field, without attaching the canvas again.
        s.synth.m_currentModule = module;
        canvas.SetEngine(&s.synth);
    }

    // A plain component at a position in units, its connectors of type Float.
    CInstHandle Place(float x, float y, CInstCustom* in = nullptr)
    {
        // CreateComponent divides the position by the zoom, so units are scaled up first: Place(4,
        // 4) asks for (32, 32) and is stored at (4, 4).
        const CInstHandle made = canvas.CreateComponent({x * 8, y * 8}, kPlainTypeId,
                                                        CInstHandle(in != nullptr ? in : module));
        // One numbering covers inputs and outputs, so a single loop gives the same type to both
        // ends that Join connects.
        for (int number = 0; number < made.GetConnectorCount(); ++number)
            made.SetConnectorType(number, kCtFloat);
        return made;
    }
    static CLink* Join(const CInstHandle& from, const CInstHandle& to)
    {
        // Inputs are numbered before outputs, so the input count is the number of the first
        // output. For a component with two inputs, 0 and 1 are the inputs and 2 is the output
        // linked here.
        return from.LinkTo(from.GetInputCount(), to, 0, true, -1, -1);
    }
    std::vector<CInst*>& Components() { return module->m_content->m_components; }

    // Declared before the canvas, which points at its engine: members are destroyed in reverse
    // order, so the schematic outlives the canvas.
    TestSchematic s;
    CSchematicCanvas canvas{nullptr};
    CInstCustom* module = nullptr;
};

TEST_F(PlacingTest, CreationClampsToTheExtent)
{
    // At zoom 8 this is -12.5 units on both axes. The lower limits differ: x stops at 1, y at 0.
    const CInstHandle low = canvas.CreateComponent({-100, -100}, kPlainTypeId);
    ASSERT_FALSE(low.IsNull());
    EXPECT_EQ(low.Get()->m_x, 1);
    EXPECT_EQ(low.Get()->m_y, 0);
    // At zoom 1 the limit of 1024 times the zoom equals 1024 units, so the component is pulled
    // back until its right and bottom edges lie on it. At a higher zoom the same correction does
    // not take hold.
    CInstHandle(module).SetZoom(1);
    const CInstHandle high = canvas.CreateComponent({5000, 5000}, kPlainTypeId);
    ASSERT_FALSE(high.IsNull());
    const platform::RectF rect = high.GetRect(1);
    EXPECT_FLOAT_EQ(rect.X + rect.Width, 1024);
    EXPECT_FLOAT_EQ(rect.Y + rect.Height, 1024);
    EXPECT_EQ(Components().size(), 2u);
}

TEST_F(PlacingTest, UnknownTypesAndMissingModulesGiveNothing)
{
    EXPECT_TRUE(canvas.CreateComponent({16, 16}, 32000).IsNull());
    // A failed creation must leave no half-made component behind in the module.
    EXPECT_TRUE(Components().empty());
    // Without an engine there is no shown module to place into, so even a known type gives a null
    // handle.
    CSchematicCanvas unattached(nullptr);
    EXPECT_TRUE(unattached.CreateComponent({16, 16}, kPlainTypeId).IsNull());
}

TEST_F(PlacingTest, NewWirelessComponentsTakeTheRememberedLabelAndType)
{
    // Created while nothing is remembered, this one shows the defaults that the second must differ
    // from.
    const CInstHandle first = canvas.CreateComponent({16, 16}, kTypeIdWirelessIn);
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.GetLabel(), "");
    EXPECT_EQ(first.GetConnectorType(0), kCtTemplate);
    canvas.m_wirelessLabel = "Bus";
    canvas.m_wirelessType = kCtFloat;
    const CInstHandle second = canvas.CreateComponent({16, 48}, kTypeIdWirelessIn);
    EXPECT_EQ(second.GetLabel(), "Bus");
    EXPECT_EQ(second.GetConnectorType(0), kCtFloat);
}

TEST_F(PlacingTest, ToolboxItemsPlaceTheirTypeOrTheirLibraryModule)
{
    CGOToolboxItem plain(nullptr, nullptr);
    // The item has no library module, so the type to place can come only from this prototype.
    plain.SetPrototype(CreateInstById(kPlainTypeId, nullptr, {0, 0}));
    const CInstHandle made = canvas.CreateToolboxItem({80, 80}, &plain);
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.GetTypeId(), kPlainTypeId);
    EXPECT_EQ(canvas.GetToolboxItemAvailability(&plain), -1);

    // A library module stays two units from the left edge; its view position is divided by
    // the zoom.
    CInstCustom* source = s.AddModule();
    CGOToolboxItem library(nullptr, new CModule("Library", source));
    const CInstHandle fromLibrary = canvas.CreateToolboxItem({0, 80}, &library);
    ASSERT_FALSE(fromLibrary.IsNull());
    EXPECT_TRUE(fromLibrary.IsModule());
    // The new module belongs to the shown module, not to the place where the source sits.
    EXPECT_EQ(fromLibrary.Get()->m_parent, module);
    EXPECT_EQ(fromLibrary.Get()->m_x, 2);
    EXPECT_EQ(fromLibrary.Get()->m_y, 10);
    // A null item and a null library module are both accepted and answered with a null handle.
    EXPECT_TRUE(canvas.CreateToolboxItem({0, 0}, nullptr).IsNull());
    EXPECT_TRUE(canvas.CreateLibraryModule({0, 0}, nullptr).IsNull());
}

// The result is a count of further components allowed: -1 sets no limit, 0 refuses the type, and 1
// leaves room for one. CanAddType is true for anything but 0.
TEST_F(PlacingTest, TypeAvailabilityFollowsTheShownModule)
{
    // Below the top: pins allowed freely, one help component, one panel view.
    EXPECT_EQ(canvas.GetTypeAvailability(138), -1);
    EXPECT_EQ(canvas.GetTypeAvailability(419), -1);
    EXPECT_EQ(canvas.GetTypeAvailability(170), 1);
    EXPECT_EQ(canvas.GetTypeAvailability(190), 1);
    EXPECT_EQ(canvas.GetTypeAvailability(1191), 1);
    EXPECT_EQ(canvas.GetTypeAvailability(kPlainTypeId), -1);
    EXPECT_EQ(canvas.GetTypeAvailability(6), 1);
    EXPECT_EQ(canvas.GetTypeAvailability(158), 1);
    // Uses up the one place for this type, so its count drops from 1 to 0.
    ASSERT_FALSE(canvas.CreateComponent({16, 16}, 170).IsNull());
    EXPECT_EQ(canvas.GetTypeAvailability(170), 0);
    EXPECT_FALSE(canvas.CanAddType(170));
    EXPECT_TRUE(canvas.CanAddType(138));
    // The top module takes neither pins nor module-only components.
    s.synth.m_currentModule = s.root;
    EXPECT_EQ(canvas.GetTypeAvailability(138), 0);
    EXPECT_EQ(canvas.GetTypeAvailability(190), 0);
    EXPECT_EQ(canvas.GetTypeAvailability(1191), 0);
    EXPECT_EQ(canvas.GetTypeAvailability(kPlainTypeId), -1);
    // Even a type without limit is refused when no engine is attached.
    CSchematicCanvas unattached(nullptr);
    EXPECT_EQ(unattached.GetTypeAvailability(kPlainTypeId), 0);
}

TEST_F(PlacingTest, AboveZoomOneTheExtentCorrectionLeavesANewComponentWhereItWasPut)
{
    // The rectangle in units is held against 1024 times the zoom: 8192 at zoom 8.
    const CInstHandle far = canvas.CreateComponent({9000, 9000}, kPlainTypeId);
    ASSERT_FALSE(far.IsNull());
    EXPECT_EQ(far.Get()->m_x, 1024);
    EXPECT_EQ(far.Get()->m_y, 1024);
}

TEST_F(PlacingTest, TheGoalProgressIsOfferedOnlyWhileTheEnginesSlotIsFilled)
{
    EXPECT_EQ(canvas.GetTypeAvailability(1072), 0);
    EXPECT_FALSE(canvas.CanAddType(1072));
    // CreateComponent does not consult the availability: it makes the component although
    // CanAddType has just refused the type.
    const CInstHandle progress = canvas.CreateComponent({16, 16}, 1072);
    ASSERT_FALSE(progress.IsNull());
    // The availability follows the engine's slot and not the components in the module, so the slot
    // has to be filled before the answer can change.
    progress.Get()->Attach();
    ASSERT_NE(s.synth.m_goalProgress, nullptr);
    EXPECT_EQ(canvas.GetTypeAvailability(1072), 1);
    EXPECT_TRUE(canvas.CanAddType(1072));
}

TEST_F(PlacingTest, AHelpComponentInsideASubModuleLeavesTheModuleHelpAvailable)
{
    CInstCustom* inner = s.AddModule(module);
    // The limit is counted per module. This component goes into the inner module, so the shown one
    // still has its place free until the next creation takes it.
    ASSERT_FALSE(canvas.CreateComponent({16, 16}, 170, CInstHandle(inner)).IsNull());
    EXPECT_EQ(canvas.GetTypeAvailability(170), 1);
    ASSERT_FALSE(canvas.CreateComponent({16, 16}, 170).IsNull());
    EXPECT_EQ(canvas.GetTypeAvailability(170), 0);
}

// Only links with both ends among the moved items carry their bend points along. The offset (16,
// 8) is (2, 1) in units, so a goes from (4, 4) to (6, 5).
TEST_F(PlacingTest, MovingItemsMovesTheirInnerBendPointsAndThePlacementPoint)
{
    const CInstHandle a = Place(4, 4);
    const CInstHandle b = Place(20, 4);
    const CInstHandle c = Place(40, 4);
    CLinkHandle inner(Join(a, b));
    CLinkHandle outer(Join(b, c));
    // At zoom 8 this is the point (10, 6) in units, which the move takes to (12, 7).
    inner.SetPoints({{80, 48}}, 8);
    // This link ends at c, which is not moved, so its point stays at (30, 6) although b moves away
    // under it.
    outer.SetPoints({{240, 48}}, 8);
    ASSERT_TRUE(canvas.MoveItems({a, b}, {16, 8}));
    EXPECT_EQ(a.Get()->m_x, 6);
    EXPECT_EQ(a.Get()->m_y, 5);
    EXPECT_EQ(b.Get()->m_x, 22);
    EXPECT_EQ(inner.GetBendPoints(1), (std::vector<platform::PointF>{{12, 7}}));
    EXPECT_EQ(outer.GetBendPoints(1), (std::vector<platform::PointF>{{30, 6}}));
    const platform::RectF bounds = canvas.GetItemsBounds({a, b}, false, false, false);
    // The next placement goes 4 units right of the moved block, level with its top. The bounds are
    // at zoom 8 and the placement point is in units, hence the divisions.
    EXPECT_EQ(canvas.GetPlacementPoint(),
              (platform::PointF{(bounds.X + bounds.Width) / 8 + 4, bounds.Y / 8}));
}

// Dragging a selection of many linked components costs in proportion to them: the links
// inside the selection were once collected by searching the items and the links found so far
// for every link.
TEST_F(PlacingTest, MovingManyLinkedItemsCostsInProportionToThem)
{
    const double growth = WorkGrowth(
        [&](size_t count) -> std::function<void()>
        {
            CInstCustom* holder = s.AddModule();
            CInstHandle(holder).SetZoom(8);
            // The returned function outlives this builder call, so it shares ownership of the
            // list. A reference to a local list would dangle.
            auto items = std::make_shared<std::vector<CInstHandle>>();
            for (size_t k = 0; k < count; ++k)
            {
                CInst* component =
                    CreateInstById(kPlainTypeId, holder, {float(4 + k % 100), float(4 + k / 100)});
                holder->m_content->AddComponent(component);
                const CInstHandle made(component);
                for (int number = 0; number < made.GetConnectorCount(); ++number)
                    made.SetConnectorType(number, kCtFloat);
                // Each component after the first is linked to its predecessor, so a chain of n
                // components holds n - 1 links, all of them inside the selection.
                if (!items->empty())
                    Join(items->back(), made);
                items->push_back(made);
            }
            return [this, items, count]
            {
                EXPECT_EQ(CollectInternalLinks(*items).size(), count - 1);
                EXPECT_TRUE(canvas.MoveItems(*items, {8, 0}));
            };
        },
        3000);
    EXPECT_LT(growth, kMostLinearGrowth);
}

TEST_F(PlacingTest, ItemsThatCannotMoveLeaveThePlacementPoint)
{
    const CInstHandle corner = Place(0, 0);
    // Creation stops at x = 1, so 0 is set by hand to put the component hard against the left
    // edge, with no room for a move to the left or up.
    corner.Get()->m_x = 0;
    const platform::PointF before = canvas.GetPlacementPoint();
    EXPECT_FALSE(canvas.MoveItems({corner}, {-16, -16}));
    // Moving nothing also counts as not moved and must not touch the placement point.
    EXPECT_FALSE(canvas.MoveItems({}, {16, 16}));
    EXPECT_EQ(canvas.GetPlacementPoint(), before);
}

// Removal takes items and their links out without destroying the components, since the same
// handles are put back. Reinsertion must restore positions in the list as well as links.
TEST_F(PlacingTest, RemovedItemsReturnToTheirIndices)
{
    std::vector<CInstHandle> placed;
    for (int i = 0; i < 7; ++i)
        placed.push_back(Place(4 + 10 * float(i), 4));
    // Each link loses a different end: the first its input side, the second its output side.
    Join(placed[1], placed[2]);
    Join(placed[5], placed[6]);
    // A copy, because Components() returns the live list that the removal changes.
    const std::vector<CInst*> order = Components();
    canvas.SelectItems({placed[2]}, false);
    canvas.RemoveItems({placed[2], placed[5]});
    EXPECT_EQ(Components().size(), 5u);
    EXPECT_TRUE(canvas.GetSelection().empty());
    EXPECT_TRUE(module->m_content->m_links.empty());
    // Order matters when inserting at old indices. Starting from 0, 1, 3, 4, 6, putting 5 back
    // before 2 would end as 0, 1, 2, 3, 4, 6, 5, which the comparison with the saved order
    // catches.
    canvas.ReinsertItems({placed[2], placed[5]});
    EXPECT_EQ(Components(), order);
    EXPECT_EQ(placed[2].Get()->GetIndex(), 2);
    EXPECT_EQ(placed[5].Get()->GetIndex(), 5);
    EXPECT_EQ(module->m_content->m_links.size(), 2u);
    EXPECT_TRUE(placed[2].IsInputLinked(0));
    EXPECT_TRUE(placed[6].IsInputLinked(0));
}

// The made module's pins: the inputs' and outputs' counts.
struct PinCounts
{
    int inputs;
    int outputs;
    bool operator==(const PinCounts& other) const
    {
        return inputs == other.inputs && outputs == other.outputs;
    }
};

// Lets a failed comparison print the two counts in words instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PinCounts& counts)
{
    return out << counts.inputs << " in, " << counts.outputs << " out";
}

// The pins inside a made module appear outside as its connectors, so counting those is enough.
PinCounts PinsOf(const CInstHandle& made)
{
    return {made.GetInputCount(), made.GetOutputCount()};
}

// Pins stand for links that cross the selection's border. Here the single link has both ends
// inside, so it is copied along and no pin is made.
TEST_F(PlacingTest, ModuleOfLinkedItemsHasNoPinsAndTheLinkInside)
{
    const CInstHandle a = Place(4, 4);
    const CInstHandle b = Place(20, 4);
    Join(a, b);
    const CInstHandle made = canvas.MakeModule({a, b});
    ASSERT_TRUE(made.IsModule());
    auto* inner = static_cast<CInstCustom*>(made.Get());
    EXPECT_EQ(PinsOf(made), (PinCounts{0, 0}));
    EXPECT_EQ(inner->m_content->m_components.size(), 2u);
    EXPECT_EQ(inner->m_content->m_links.size(), 1u);
    // The originals stay where they were; the copies' block starts 20 units in, 3 down.
    EXPECT_EQ(Components().size(), 3u);
    EXPECT_EQ(a.Get()->m_parent, module);
    const platform::RectF copies =
        canvas.GetItemsBounds({CInstHandle(inner->m_content->m_components[0]),
                               CInstHandle(inner->m_content->m_components[1])},
                              true, false, false);
    EXPECT_FLOAT_EQ(copies.X, 20 * 8);
    EXPECT_FLOAT_EQ(copies.Y, 3 * 8);
    EXPECT_TRUE(IsTriggerOnLink());
}

// A link bent out left of and above the items: the block, links included, still starts 20
// units in and 3 down, and the items lie inside it by the links' overhang.
TEST_F(PlacingTest, ALinkOverhangingTheItemsKeepsTheBlockTwentyUnitsIn)
{
    const CInstHandle a = Place(10, 12);
    const CInstHandle b = Place(30, 12);
    CLink* link = Join(a, b);
    link->m_points = new CLinkPoints;
    // The point lies left of and above both items, which start near (10, 12).
    link->m_points->Add(2, 4);
    const platform::RectF items = canvas.GetItemsBounds({a, b}, false, false, false);
    const platform::RectF block = canvas.GetItemsBounds({a, b}, true, false, false);
    // Confirms that the link really overhangs. Without it the later checks could pass without
    // testing the overhang at all.
    ASSERT_LT(block.X, items.X);
    ASSERT_LT(block.Y, items.Y);
    const CInstHandle made = canvas.MakeModule({a, b});
    ASSERT_TRUE(made.IsModule());
    auto* inner = static_cast<CInstCustom*>(made.Get());
    const std::vector<CInstHandle> copies{CInstHandle(inner->m_content->m_components[0]),
                                          CInstHandle(inner->m_content->m_components[1])};
    const platform::RectF copiedBlock = canvas.GetItemsBounds(copies, true, false, false);
    const platform::RectF copiedItems = canvas.GetItemsBounds(copies, false, false, false);
    // Within half a unit: the links' curves are measured anew in the module.
    EXPECT_NEAR(copiedBlock.X, 20 * 8, 4);
    EXPECT_NEAR(copiedBlock.Y, 3 * 8, 4);
    // The items keep their distance from the block's corner: if the link reached 60 beyond them to
    // the left, the copies would start at 160 + 60 = 220.
    EXPECT_NEAR(copiedItems.X, 20 * 8 + items.X - block.X, 4);
    EXPECT_NEAR(copiedItems.Y, 3 * 8 + items.Y - block.Y, 4);
}

// Pins are made per crossing link, not per connector, so one output with three outside links gives
// three pins.
TEST_F(PlacingTest, OneOutputFeedingThreeOutsideInputsGivesThreeOutputPins)
{
    const CInstHandle source = Place(4, 4);
    std::vector<CInstHandle> targets;
    for (int i = 0; i < 3; ++i)
    {
        targets.push_back(Place(30, 4 + 8 * float(i)));
        Join(source, targets.back());
    }
    const CInstHandle made = canvas.MakeModule({source});
    ASSERT_TRUE(made.IsModule());
    EXPECT_EQ(PinsOf(made), (PinCounts{0, 3}));
    for (const CInstHandle& target : targets)
    {
        ASSERT_TRUE(target.IsInputLinked(0));
        // The last link on each target must now come from the made module.
        EXPECT_EQ(target.Get()->m_inputs[0]->m_links.back()->m_output->m_owner, made.Get());
    }
    auto* inner = static_cast<CInstCustom*>(made.Get());
    // The copy and its three pins, each pin fed by the copy's output.
    EXPECT_EQ(inner->m_content->m_components.size(), 4u);
    EXPECT_EQ(inner->m_content->m_links.size(), 3u);
}

// The mirror case: two links crossing into the same input give two pins. Both take the name of
// that one connector as their label.
TEST_F(PlacingTest, TwoOutsideOutputsFeedingOneInputGiveTwoInputPins)
{
    const CInstHandle first = Place(4, 4);
    const CInstHandle second = Place(4, 14);
    const CInstHandle sink = Place(30, 4);
    Join(first, sink);
    Join(second, sink);
    sink.SetLabel("Sink");
    const CInstHandle made = canvas.MakeModule({sink});
    ASSERT_TRUE(made.IsModule());
    EXPECT_EQ(PinsOf(made), (PinCounts{2, 0}));
    EXPECT_TRUE(made.IsInputLinked(0));
    EXPECT_TRUE(made.IsInputLinked(1));
    auto* inner = static_cast<CInstCustom*>(made.Get());
    // The copied item comes first in the list, followed by the pins.
    for (CInst* pin : {inner->m_content->m_components[1], inner->m_content->m_components[2]})
    {
        EXPECT_EQ(pin->GetTypeId(), 138);
        EXPECT_EQ(pin->GetLabel(),
                  CInstHandle(inner->m_content->m_components[0]).GetConnectorDisplayName(0));
    }
    EXPECT_TRUE(canvas.MakeModule({}).IsNull());
}

} // namespace
