/*
 * Checks the component and link lists of a module: insertion and renumbering, removal, extent,
 * edit order, neighbour search, statistics and clearing. Most tests place components with chosen
 * rectangles into the root module of a fresh schematic, call one operation and compare the
 * resulting list by pointer. The edit order is also compared with a plain reference built by
 * insertion, over seeded random layouts. The growth tests hand WorkGrowth a function that prepares
 * a module of a given size and returns the step to run, so building stays apart from the step
 * itself.
 */
#include "GraphFixture.h"
#include "WirelessFixture.h"

#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "script/component/InstRubyEdit.h"
#include "support/WorkGrowth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>

namespace
{

// A component with a chosen rectangle (grid units) and edit flag.
class PlacedInst : public CInst
{
public:
    PlacedInst(CInstCustom* parent, platform::RectF rect, bool edit = true, int16_t type = 0)
        : CInst(type, parent, {rect.X, rect.Y}), rect(rect), edit(edit)
    {
    }
    // The answer comes from the rect member and not from the position handed to the base class, so
    // a fraction such as 20.5 reaches the ordering and neighbour code exactly as the test gave it.
    platform::RectF GetRect(float zoom) override
    {
        return {rect.X * zoom, rect.Y * zoom, rect.Width * zoom, rect.Height * zoom};
    }
    bool IsAllEdit() override { return edit; }
    // Both overrides count their calls and do not call the base class, so a test can tell how
    // often the content attached or detached a component.
    void Detach() override { ++detaches; }
    void Attach() override { ++attaches; }

    platform::RectF rect;
    bool edit;
    int detaches = 0;
    int attaches = 0;
};

class ModuleContentTest : public ::testing::Test
{
protected:
    // The component goes into the content straight away, at the end of the list. The returned
    // pointer is for comparing and inspecting; a test deletes it only after taking it out with
    // RemoveComponent.
    PlacedInst* Place(float x, float y, float w = 4, float h = 2, bool edit = true)
    {
        auto* component = new PlacedInst(schematic.root, {x, y, w, h}, edit);
        content().AddComponent(component);
        return component;
    }
    CModuleContent& content() { return *schematic.root->m_content; }
    // The rule that insertion and removal must keep: a component's m_index equals its position in
    // the list. The cast matches the 16-bit type of the index.
    void ExpectNumbered()
    {
        for (size_t i = 0; i < content().m_components.size(); ++i)
            EXPECT_EQ(content().m_components[i]->m_index, static_cast<int16_t>(i));
    }

    TestSchematic schematic;
};

TEST_F(ModuleContentTest, AddComponentAppendsWithTheNextIndex)
{
    PlacedInst* a = Place(0, 0);
    PlacedInst* b = Place(0, 0);
    EXPECT_EQ(a->m_index, 0);
    EXPECT_EQ(b->m_index, 1);
    EXPECT_TRUE(content().Contains(b));
}

TEST_F(ModuleContentTest, InsertComponentPlacesAtItsIndexOrAppendsAndRenumbers)
{
    struct Case
    {
        int16_t index;
        size_t expectedPosition;
    };
    // The list holds three components before each insertion. Indices 0 to 2 put the new one in
    // front of the component there, 3 is the list's size and so appends, and both -1 and 40 are
    // out of range and append as well, giving position 3.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{-1, 3}, Case{40, 3}})
    {
        TestSchematic local;
        CModuleContent& list = *local.root->m_content;
        for (int i = 0; i < 3; ++i)
            list.AddComponent(new PlacedInst(local.root, {0, 0, 1, 1}));
        auto* inserted = new PlacedInst(local.root, {0, 0, 1, 1});
        // InsertComponent takes no position argument: it reads the wanted place from the
        // component's own m_index, which therefore has to be set before the call and is
        // overwritten by the renumbering.
        inserted->m_index = c.index;
        list.InsertComponent(inserted);
        ASSERT_EQ(list.m_components.size(), 4u);
        EXPECT_EQ(list.m_components[c.expectedPosition], inserted) << c.index;
        EXPECT_EQ(inserted->attaches, 1);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(list.m_components[i]->m_index, static_cast<int16_t>(i));
    }
}

TEST_F(ModuleContentTest, RemoveComponentDetachesAndRenumbersWithoutDeleting)
{
    PlacedInst* a = Place(0, 0);
    PlacedInst* b = Place(0, 0);
    PlacedInst* c = Place(0, 0);
    content().RemoveComponent(b);
    // The gap closes: a keeps index 0 and c moves from 2 to 1.
    EXPECT_EQ(content().m_components, (std::vector<CInst*>{a, c}));
    EXPECT_EQ(b->detaches, 1);
    ExpectNumbered();
    // After removal the list no longer holds b, so the test has to free it.
    delete b;
}

TEST_F(ModuleContentTest, RemovingAnAbsentComponentLeavesTheListUnchanged)
{
    PlacedInst* a = Place(0, 0);
    PlacedInst* b = Place(0, 0);
    // This component has the root as its parent but was not added to the content. It lives on the
    // stack, so the list must not end up holding it.
    PlacedInst outsider(schematic.root, {0, 0, 1, 1});
    content().RemoveComponent(&outsider);
    EXPECT_EQ(content().m_components, (std::vector<CInst*>{a, b}));
    ExpectNumbered();
    // Detach runs even though the component was not found in the list; just the list and its
    // numbering stay as they were.
    EXPECT_EQ(outsider.detaches, 1);
    content().RemoveComponent(nullptr);
    EXPECT_EQ(content().m_components.size(), 2u);
}

TEST_F(ModuleContentTest, RemoveLinkOfAnAbsentLinkChangesNothing)
{
    RecordingInst* from = schematic.Add(0, 1);
    RecordingInst* to = schematic.Add(1, 0);
    CLink* link = schematic.Link(from, 0, to, 0);
    // The link names the same module but is not in its list, so removal has to compare links by
    // identity and leave the real one in place.
    CLink other(schematic.root);
    content().RemoveLink(&other);
    EXPECT_EQ(content().m_links, (std::vector<CLink*>{link}));
}

TEST_F(ModuleContentTest, ExtentIsTheLargestRightAndBottomEdge)
{
    EXPECT_EQ(content().GetExtent().X, 0);
    // The two maxima come from different components: the right edges are 2 + 4 = 6 and 20 + 5 =
    // 25, the bottom edges 10 + 2 = 12 and 1 + 3 = 4, so the extent is (25, 12), a corner that
    // neither rectangle has.
    Place(2, 10, 4, 2);
    Place(20, 1, 5, 3);
    platform::PointF extent = content().GetExtent();
    EXPECT_FLOAT_EQ(extent.X, 25);
    EXPECT_FLOAT_EQ(extent.Y, 12);
}

TEST_F(ModuleContentTest, EditOrderRunsDownColumnsLeftToRight)
{
    // Two columns: the right one listed first and out of order vertically.
    PlacedInst* rightLow = Place(20, 10);
    // Left edges need not be equal to share a column. At x 0 and 0.5 with width 4 the overlap is
    // 3.5, more than 0.375 * (4 + 4) = 3, so leftLow and leftHigh are sorted by height; the pair
    // at 20 and 20.5 works the same way.
    PlacedInst* leftLow = Place(0, 12);
    PlacedInst* rightHigh = Place(20.5f, 2);
    PlacedInst* leftHigh = Place(0.5f, 3);
    PlacedInst* notEdit = Place(10, 0, 4, 2, false);

    std::vector<CInst*> order;
    content().GetEditOrder(order, true);
    EXPECT_EQ(order, (std::vector<CInst*>{leftHigh, leftLow, rightHigh, rightLow}));
    // With false, components that are not for editing join in, and notEdit at x 10 forms a column
    // between the others. The vector still holds the previous order here, so GetEditOrder must
    // replace its contents and not append.
    content().GetEditOrder(order, false);
    EXPECT_EQ(order, (std::vector<CInst*>{leftHigh, leftLow, notEdit, rightHigh, rightLow}));

    // Stepping goes round: after the last comes the first, and before the first comes the last. A
    // null start gives the first component in both directions, and a component that is not part of
    // the order gives null.
    EXPECT_EQ(content().GetNextEdit(nullptr, true), leftHigh);
    EXPECT_EQ(content().GetNextEdit(leftLow, true), rightHigh);
    EXPECT_EQ(content().GetNextEdit(rightLow, true), leftHigh);
    EXPECT_EQ(content().GetPreviousEdit(leftHigh, true), rightLow);
    EXPECT_EQ(content().GetPreviousEdit(rightHigh, true), leftLow);
    EXPECT_EQ(content().GetPreviousEdit(nullptr, true), leftHigh);
    EXPECT_EQ(content().GetNextEdit(notEdit, true), nullptr);
    EXPECT_EQ(content().GetPreviousEdit(notEdit, true), nullptr);
}

TEST_F(ModuleContentTest, EditNeighboursOfAnEmptyOrderAreNull)
{
    // The one component is not for editing, so the order restricted to edit components is empty
    // although the module is not.
    Place(0, 0, 4, 2, false);
    EXPECT_EQ(content().GetNextEdit(nullptr, true), nullptr);
    EXPECT_EQ(content().GetPreviousEdit(nullptr, true), nullptr);
}

TEST_F(ModuleContentTest, NeighboursAreNearestFirstWithinTheDistance)
{
    // The centre covers x 20 to 24 and y 10 to 14. The gaps on its left are 2 for nearLeft and
    // touching, 8 for farLeft and 16 for the one at x 0, which is beyond the limit of 15. On its
    // right the gap is 26 - 24 = 2, inside a limit of 5 but not of 1.
    PlacedInst* centre = Place(20, 10, 4, 4);
    PlacedInst* nearLeft = Place(14, 12, 4, 2);
    PlacedInst* farLeft = Place(8, 10, 4, 2);
    Place(0, 10, 4, 2);                         // too far
    Place(14, 30, 4, 2);                        // no vertical overlap
    PlacedInst* touching = Place(14, 14, 4, 2); // touches the bottom edge
    PlacedInst* right = Place(26, 9, 4, 2);

    std::vector<CInst*> left;
    EXPECT_TRUE(content().FindLeftNeighbours(centre, left, 15));
    // Sharing just the edge y = 14 is enough to count as a vertical overlap. The two gaps of 2 are
    // equal, and nearLeft, which was added first and lies higher, comes first.
    EXPECT_EQ(left, (std::vector<CInst*>{nearLeft, touching, farLeft}));

    std::vector<CInst*> rightList;
    EXPECT_TRUE(content().FindRightNeighbours(centre, rightList, 5));
    EXPECT_EQ(rightList, (std::vector<CInst*>{right}));
    std::vector<CInst*> none;
    EXPECT_FALSE(content().FindRightNeighbours(centre, none, 1));
    // A null centre gives false, like a search that finds nothing.
    EXPECT_FALSE(content().FindLeftNeighbours(nullptr, none, 100));
}

TEST_F(ModuleContentTest, StatisticsCountModulesPrimitivesAndLinks)
{
    RecordingInst* from = schematic.Add(0, 1);
    RecordingInst* to = schematic.Add(1, 0);
    schematic.Link(from, 0, to, 0);
    CInstCustom* module = schematic.AddModule();
    RecordingInst* innerFrom = schematic.Add(0, 1, kCtFloat, module);
    RecordingInst* innerTo = schematic.Add(1, 0, kCtFloat, module);
    schematic.Link(innerFrom, 0, innerTo, 0);
    schematic.AddModule(module);

    CSchematicStatistics statistics;
    content().CountStatistics(statistics, false);
    // The count goes down through nested modules: the outer module and the one inside it make 2,
    // and two primitives at each of two levels make 4.
    EXPECT_EQ(statistics.m_modules, 2);
    EXPECT_EQ(statistics.m_primitives, 4);
    EXPECT_EQ(statistics.m_links, 2);
    EXPECT_EQ(statistics.m_scriptComponents, 0);
    EXPECT_EQ(statistics.m_sharedIdModules, 0);
    // The inner counters stay at zero, because nested modules belong to the ordinary counts; the
    // inner ones are for modules reached through a panel component.
    EXPECT_EQ(statistics.m_innerModules + statistics.m_innerPrimitives + statistics.m_innerLinks,
              0);
    // The walk entered two levels of modules, yet the depth is back at zero when it ends.
    EXPECT_EQ(statistics.m_depth, 0);
}

TEST_F(ModuleContentTest, StatisticsCountSharedIdModulesOnlyWhenAsked)
{
    CInstCustom* a = schematic.AddModule();
    CInstCustom* b = schematic.AddModule();
    a->SetSharedId(7);
    b->SetSharedId(7);
    CSchematicStatistics without;
    content().CountStatistics(without, false);
    EXPECT_EQ(without.m_sharedIdModules, 0);
    CSchematicStatistics with;
    content().CountStatistics(with, true);
    // The count is of modules that carry a shared id, not of distinct ids: two modules with id 7
    // give 2.
    EXPECT_EQ(with.m_sharedIdModules, 2);
}

TEST(ModuleContentStatistics, WirelessConnectionsAndControlModulesAreCounted)
{
    WirelessSchematic s;
    CInstWirelessOut* first = s.AddOut(s.root, "v");
    CInstWirelessOut* second = s.AddOut(s.root, "v");
    CInstCustom* sub = s.Sub(s.root);
    s.AddIn(sub, "v");
    // Both outs look for their partners after the in exists. The single in pairs with each of
    // them, which makes the two connections expected below.
    first->UpdateLinks();
    second->UpdateLinks();

    // A control module with two linked primitives and a sub-module, in a panel component.
    auto* control = new CInstCustom(1, nullptr, {0, 0}, &s.synth);
    RecordingInst* from = s.Add(0, 1, kCtFloat, control);
    RecordingInst* to = s.Add(1, 0, kCtFloat, control);
    s.Link(from, 0, to, 0);
    s.AddModule(control);
    // The control module has no parent and is not in the root's list, so the panel component is
    // the way by which the count reaches it.
    auto* panelItem = new PanelItemInst(s.root, control);
    s.root->m_content->AddComponent(panelItem);

    CSchematicStatistics statistics;
    s.root->m_content->CountStatistics(statistics, false);
    EXPECT_EQ(statistics.m_wirelessConnections, 2);
    EXPECT_EQ(statistics.m_modules, 1);
    // The outs, the in and the panel component.
    EXPECT_EQ(statistics.m_primitives, 4);
    // The control module itself is not counted, just what it holds: one sub-module, two primitives
    // and one link. That link does not show in m_links, and neither do the wireless connections.
    EXPECT_EQ(statistics.m_innerModules, 1);
    EXPECT_EQ(statistics.m_innerPrimitives, 2);
    EXPECT_EQ(statistics.m_innerLinks, 1);
    EXPECT_EQ(statistics.m_links, 0);
    EXPECT_EQ(statistics.m_depth, 0);

    // Out of the panel, the control module is not walked.
    panelItem->inPanel = false;
    CSchematicStatistics outside;
    s.root->m_content->CountStatistics(outside, false);
    EXPECT_EQ(outside.m_innerPrimitives + outside.m_innerModules + outside.m_innerLinks, 0);
}

// The column order as a list built by search: by left edge, then each component before the
// first entry of its column that lies lower.
std::vector<CInst*> SearchedEditOrder(const std::vector<PlacedInst*>& components)
{
    // The search stops at the first entry that lies strictly further right, so equal left edges
    // keep their list order. Comparisons with a NaN edge are false: such a component goes to the
    // end, and later ones pass over it.
    std::vector<PlacedInst*> byLeft;
    for (PlacedInst* component : components)
        byLeft.insert(std::find_if(byLeft.begin(), byLeft.end(),
                                   [component](PlacedInst* other)
                                   { return other->rect.X > component->rect.X; }),
                      component);
    std::vector<PlacedInst*> order;
    for (PlacedInst* component : byLeft)
    {
        const platform::RectF& r = component->rect;
        // Sharing a column is not transitive. With width 4, components at x 0, 0.5 and 1 overlap
        // by 3.5, 3.5 and, for the outer pair, exactly 3, which is not above the limit of 3. The
        // result therefore depends on the order of insertion, and a plain sort by column and
        // height could not replace it.
        order.insert(std::find_if(order.begin(), order.end(),
                                  [&r](PlacedInst* other)
                                  {
                                      const platform::RectF& s = other->rect;
                                      const float overlap = std::min(r.X + r.Width, s.X + s.Width) -
                                                            std::max(r.X, s.X);
                                      // The height test is strict, so a component with the same
                                      // top as one already placed does not go in front of it.
                                      return overlap > 0.375f * (r.Width + s.Width) && s.Y > r.Y;
                                  }),
                     component);
    }
    return {order.begin(), order.end()};
}

// Layouts that make columns overlap one another in every way (close left edges, widths far
// apart, equal tops), and some with edges that are no numbers or widths below 0: the column
// order is the one a list built by search gives.
TEST_F(ModuleContentTest, EditOrderIsTheOrderOfAListBuiltBySearch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        TestSchematic local;
        // The standard fixes the numbers this generator gives for a seed, so the seed printed on
        // failure is enough to rebuild the layout.
        std::mt19937 random(seed);
        std::vector<PlacedInst*> components;
        const int count = 1 + int(random() % 120);
        for (int k = 0; k < count; ++k)
        {
            // Left edges run from 0 to 11.5 and widths from 1 to 6.5 in steps of a half, tops from
            // 0 to 15 in whole units. So few values for up to 120 components make ties and partial
            // overlaps frequent.
            platform::RectF rect{float(random() % 24) * 0.5f, float(random() % 16),
                                 1.0f + float(random() % 12) * 0.5f, 2.0f};
            // Seeds 10, 20 and so on to 60 turn roughly one component in eight into one with a NaN
            // left edge or top; seeds 5, 15 and so on negate widths instead. The other seeds have
            // ordinary rectangles.
            if (seed % 10 == 0 && random() % 8 == 0)
                (random() % 2 == 0 ? rect.X : rect.Y) = nan;
            if (seed % 10 == 5 && random() % 8 == 0)
                rect.Width = -rect.Width;
            components.push_back(new PlacedInst(local.root, rect));
            local.root->m_content->AddComponent(components.back());
        }
        std::vector<CInst*> order;
        local.root->m_content->GetEditOrder(order, true);
        EXPECT_EQ(order, SearchedEditOrder(components)) << seed;
    }
}

struct ColumnsCase
{
    const char* name;
    // Components per column (0: one column of them all); the column listed from its bottom up.
    size_t perColumn;
    bool bottomUp;
};

// A module of many edit components gives its column order in time proportional to them (and
// their logarithm): the order was built by searching the list for each component, in one
// column as in many.
TEST_F(ModuleContentTest, EditOrderOfManyComponentsTakesTimeInProportion)
{
    for (const ColumnsCase& c :
         {ColumnsCase{"one column", 0, false}, ColumnsCase{"one column from the bottom", 0, true},
          ColumnsCase{"columns of 16", 16, false}})
    {
        // Each module is built once per size.
        std::map<size_t, std::shared_ptr<TestSchematic>> modules;
        const double growth = WorkGrowth(
            [&](size_t count) -> std::function<void()>
            {
                // A reference into the map, so the schematic built below is stored under its size
                // and found again when the same size is asked for.
                std::shared_ptr<TestSchematic>& local = modules[count];
                if (local == nullptr)
                {
                    local = std::make_shared<TestSchematic>();
                    const size_t perColumn = c.perColumn == 0 ? count : c.perColumn;
                    for (size_t k = 0; k < count; ++k)
                    {
                        // With 16 to a column, component 17 is in column 1, row 1. From the bottom
                        // up the first component gets the highest row and the last gets row 0, so
                        // each new one belongs in front of those before it.
                        const size_t row =
                            c.bottomUp ? perColumn - 1 - k % perColumn : k % perColumn;
                        local->root->m_content->AddComponent(new PlacedInst(
                            local->root, {float(k / perColumn) * 6.0f, float(row) * 3.0f, 4, 2}));
                    }
                }
                // Capturing local by value copies the shared pointer and not the reference, so the
                // step keeps its schematic alive by itself.
                return [local, count]
                {
                    std::vector<CInst*> order;
                    local->root->m_content->GetEditOrder(order, true);
                    EXPECT_EQ(order.size(), count);
                };
            },
            250, 100);
        EXPECT_LT(growth, kMostLinearGrowth) << c.name;
    }
}

namespace
{

// A module of its own for a growth test's step, which may delete it.
std::shared_ptr<std::unique_ptr<CInstCustom>> NewModule(CSynth& engine)
{
    // std::function needs a callable that can be copied, which a captured unique_ptr would
    // prevent. Copies of the outer shared pointer refer to one owner, so resetting it deletes the
    // module once for all of them.
    return std::make_shared<std::unique_ptr<CInstCustom>>(
        std::make_unique<CInstCustom>(1, nullptr, platform::PointF{0, 0}, &engine));
}

} // namespace

// A module of many links goes in time proportional to them, whichever order they were made
// in: each link that went searched the module's list for itself and closed it up. Two
// components of many connectors hold them, so that the links' own work counts most.
TEST_F(ModuleContentTest, AModuleOfManyLinksGoesInTimeProportionalToThem)
{
    for (const bool reversed : {false, true})
    {
        const double growth = WorkGrowth(
            [&](size_t count) -> std::function<void()>
            {
                auto module = NewModule(schematic.synth);
                CInstCustom* inside = module->get();
                RecordingInst* from = schematic.Add(0, int(count), kCtFloat, inside);
                RecordingInst* to = schematic.Add(int(count), 0, kCtFloat, inside);
                for (size_t k = 0; k < count; ++k)
                {
                    // For four links the connectors are taken as 3, 2, 1, 0 when reversed,
                    // otherwise as 0, 1, 2, 3. Each link joins an output and an input of the same
                    // number.
                    const int at = int(reversed ? count - 1 - k : k);
                    schematic.Link(from, at, to, at);
                }
                EXPECT_EQ(inside->m_content->m_links.size(), count);
                // The step consists of the deletion alone; the raw pointers to the module and its
                // components dangle once it has run.
                return [module] { module->reset(); };
            },
            4000, 20);
        EXPECT_LT(growth, kMostLinearGrowth) << (reversed ? "reversed" : "in order");
    }
}

TEST_F(ModuleContentTest, ClearDetachesScriptComponentsInsteadOfDeletingThem)
{
    auto* script = new CInstRubyEdit(1110, schematic.root, {0, 0});
    // When the type was not taken over, the component cannot stand for a script component, so the
    // test is skipped. It is not in the content yet and must be deleted here.
    if (script->GetTypeId() != 1110)
    {
        delete script;
        GTEST_SKIP() << "no descriptor for the script component";
    }
    content().AddComponent(script);
    // Clear empties the list but leaves the object alive, stripped of its connectors and parent
    // and marked as detached, which is why it can still be read below.
    content().Clear();
    EXPECT_TRUE(content().m_components.empty());
    EXPECT_TRUE(script->IsDetachedForCollection());
    EXPECT_TRUE(script->m_inputs.empty());
    EXPECT_TRUE(script->m_outputs.empty());
    EXPECT_EQ(script->m_parent, nullptr);
    // The script side frees it.
    delete script;
}

} // namespace

// A component of many links goes in time proportional to them while its module stays: each
// link searched the module's list for itself and closed it up, and an output of many links
// searched and renumbered its own list for each.
TEST_F(ModuleContentTest, AComponentOfManyLinksGoesInTimeProportionalToThem)
{
    for (const bool oneOutput : {true, false})
    {
        const double growth = WorkGrowth(
            [&](size_t count) -> std::function<void()>
            {
                auto module = NewModule(schematic.synth);
                CInstCustom* inside = module->get();
                // With one output, the links share a single connector and its list grows to count
                // entries; otherwise each output holds one link. The receiving side has one input
                // per link in both cases.
                RecordingInst* from =
                    schematic.Add(0, oneOutput ? 1 : int(count), kCtFloat, inside);
                RecordingInst* to = schematic.Add(int(count), 0, kCtFloat, inside);
                for (size_t k = 0; k < count; ++k)
                    schematic.Link(from, oneOutput ? 0 : int(k), to, int(k));
                return [module, inside, from, to]
                {
                    // RemoveComponent takes the component out without freeing it, so the delete
                    // has to follow. After both, the links must be gone from the module and from
                    // the component that stays.
                    inside->m_content->RemoveComponent(from);
                    delete from;
                    EXPECT_TRUE(inside->m_content->m_links.empty());
                    // Looking at the last input alone keeps the check from adding work that grows
                    // with the number of links.
                    EXPECT_FALSE(to->m_inputs.back()->HasLinks());
                };
            },
            1000, 20);
        EXPECT_LT(growth, kMostLinearGrowth) << (oneOutput ? "one output" : "many outputs");
    }
}
