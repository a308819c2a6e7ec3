/*
 * Tests modules, the components that hold other components: finding content by type code, sizes
 * and rectangles, shared ids, the error flag and links added by index. Most trees are built below
 * the root of a TestSchematic; a call is then checked through the modules' fields or the engine's
 * count for each shared id. Type searches go down the tree, while the error flag climbs from a
 * module to its parents. Some modules are built without an engine, where a shared id is stored but
 * not counted.
 */
#include "GraphFixture.h"

#include "graph/GraphEngineSeam.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "primitives/system/InstDeprecated.h"

#include <gtest/gtest.h>

namespace
{

// A component with a real descriptor, so that it carries the type code.
CInst* AddTyped(CInstCustom* module, int16_t typeCode)
{
    auto* component = new CInst(typeCode, module, {0, 0});
    module->m_content->AddComponent(component);
    return component;
}

constexpr int16_t kTypeA = 170;

class InstCustomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A code without a descriptor is not kept by the component, so searches for kTypeA would
        // find nothing. The tests are then skipped instead of failing.
        CInst probe(kTypeA, nullptr, {0, 0});
        if (probe.GetTypeId() != kTypeA)
            GTEST_SKIP() << "no descriptor for the test type code";
    }
    TestSchematic schematic;
};

TEST_F(InstCustomTest, CollectWithAMaximumStopsAtTheFirstMatchAlsoInsideASubModule)
{
    CInstCustom* sub = schematic.AddModule();
    CInst* inner1 = AddTyped(sub, kTypeA);
    CInst* inner2 = AddTyped(sub, kTypeA);
    AddTyped(sub, kTypeA);
    CInst* outer = AddTyped(schematic.root, kTypeA);

    std::vector<CInst*> one;
    // The search follows the order of adding and enters sub before it reaches outer. A maximum of
    // 1 ends at inner1 inside sub, 2 adds inner2, and 0 sets no limit, giving sub's three plus
    // outer.
    schematic.root->CollectComponentsOfType(one, kTypeA, 1);
    EXPECT_EQ(one, (std::vector<CInst*>{inner1}));
    std::vector<CInst*> two;
    schematic.root->CollectComponentsOfType(two, kTypeA, 2);
    EXPECT_EQ(two, (std::vector<CInst*>{inner1, inner2}));
    std::vector<CInst*> all;
    schematic.root->CollectComponentsOfType(all, kTypeA, 0);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back(), outer);
    EXPECT_EQ(schematic.root->FindComponentByType(kTypeA), inner1);
    EXPECT_EQ(schematic.root->FindComponentByType(999), nullptr);
}

TEST_F(InstCustomTest, MatchingSubModuleIsCollectedWithoutSearchingIt)
{
    CInstCustom* sub = schematic.AddModule();
    // Has the same code as sub itself. A matching module is taken without looking inside, so the
    // result is sub alone.
    AddTyped(sub, 1);
    std::vector<CInst*> modules;
    schematic.root->CollectComponentsOfType(modules, 1, 0);
    EXPECT_EQ(modules, (std::vector<CInst*>{sub}));
}

TEST_F(InstCustomTest, SeamCollectsComponentsOfAType)
{
    CInstCustom* sub = schematic.AddModule();
    CInst* inner = AddTyped(sub, kTypeA);
    std::vector<CInst*> found;
    GraphEngineSeam seam;
    seam.CollectComponentsOfType(schematic.root, kTypeA, found);
    EXPECT_EQ(found, (std::vector<CInst*>{inner}));
    // Unlike the type search, the help lookup stays in the module's own content: inner lies in
    // sub, so the root finds none.
    EXPECT_EQ(schematic.root->FindHelpComponent(), nullptr);
    EXPECT_EQ(sub->FindHelpComponent(), inner);
}

TEST(InstCustom, ResizeRoundsTheSizeAndKeepsTheMinimums)
{
    struct Case
    {
        platform::PointF size;
        int32_t width;
        int32_t height;
        bool changed;
    };
    // The width is rounded and then loses 2 for the label margin: 10.4 gives 10 and then 8, 8.0
    // gives 6, and 1.0 is lifted to the minimum of 2. The height ends at 3 in all three cases,
    // even for 7.6. The second case reports no change because a new module is already 6 by 3.
    for (Case c : {Case{{10.4f, 7.6f}, 8, 3, true}, Case{{8.0f, 3.0f}, 6, 3, false},
                   Case{{1.0f, 1.0f}, 2, 3, true}})
    {
        CInstCustom module(1, nullptr, {0, 0}, nullptr);
        EXPECT_EQ(module.Resize(c.size), c.changed);
        EXPECT_EQ(module.GetGridWidth(), c.width);
        EXPECT_EQ(module.GetGridHeight(), c.height);
    }
}

TEST(InstCustom, RectHasALabelMarginOnTheLeft)
{
    CInstCustom module(1, nullptr, {5, 7}, nullptr);
    // The margin of 2 grid units is applied before scaling: X is (5 - 2) * 2 = 6 and the width (6
    // + 2) * 2 = 16.
    platform::RectF rect = module.GetRect(2.0f);
    EXPECT_FLOAT_EQ(rect.X, 6);
    EXPECT_FLOAT_EQ(rect.Y, 14);
    EXPECT_FLOAT_EQ(rect.Width, 16);
    EXPECT_FLOAT_EQ(rect.Height, 6);
    // Takes a position but no scale: the label starts 1 unit left of it and 1.5 above.
    platform::RectF label = module.GetLabelRect({5, 7});
    EXPECT_FLOAT_EQ(label.X, 4);
    EXPECT_FLOAT_EQ(label.Y, 5.5f);
    EXPECT_FLOAT_EQ(label.Width, 6);
    EXPECT_FLOAT_EQ(label.Height, 2);
}

TEST(InstCustom, OldModuleTypeCodesMakeAModuleOfTypeOne)
{
    for (int16_t code : {int16_t(1), int16_t(542), int16_t(543)})
    {
        CInstCustom module(code, nullptr, {0, 0}, nullptr);
        EXPECT_EQ(module.GetTypeId(), CInst(1, nullptr, {0, 0}).GetTypeId());
    }
}

TEST(InstCustom, SharedIdIsCountedInTheEngine)
{
    TestSchematic schematic;
    CSynth& synth = schematic.synth;
    CInstCustom* a = schematic.AddModule();
    a->SetSharedId(3);
    EXPECT_EQ(synth.GetModuleSyncCount(3), 1);
    // Setting the same id again must not count the module twice.
    a->SetSharedId(3);
    EXPECT_EQ(synth.GetModuleSyncCount(3), 1);
    a->SetSharedId(0);
    EXPECT_EQ(synth.GetModuleSyncCount(3), 0);
    // Written past the setter, so the engine never counted it. The next id must still be counted
    // normally.
    a->m_sharedId = -2;
    a->SetSharedId(4);
    EXPECT_EQ(synth.GetModuleSyncCount(4), 1);
    EXPECT_EQ(a->GetSharedIdCount(), 1);
    // Without a root to search, the engine's count decides, and a count of 1 is the module itself.
    EXPECT_FALSE(a->IsSharedIdInUse(nullptr));

    CInstCustom* b = schematic.AddModule();
    b->SetSharedId(4);
    EXPECT_EQ(a->GetSharedIdCount(), 2);
    EXPECT_TRUE(a->IsSharedIdInUse(nullptr));

    // A module removed from the schematic and then deleted releases its count once.
    schematic.root->m_content->RemoveComponent(b);
    EXPECT_EQ(synth.GetModuleSyncCount(4), 1);
    // Removal leaves the component to the caller. Since a still carries id 4, a second release by
    // the destructor would show as 0 below.
    delete b;
    EXPECT_EQ(synth.GetModuleSyncCount(4), 1);
}

TEST(InstCustom, SharedIdWithoutEngineIsStoredWithoutCounting)
{
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    module.SetSharedId(5);
    EXPECT_EQ(module.m_sharedId, 5);
    // With no engine to ask, the module counts just itself for id 5, and nothing for -1.
    EXPECT_EQ(module.GetSharedIdCount(), 1);
    EXPECT_FALSE(module.IsSharedIdInUse(nullptr));
    module.SetSharedId(-1);
    EXPECT_EQ(module.GetSharedIdCount(), 0);
}

TEST(InstCustom, SharedIdInUseWithARootSearchesOtherModulesOnly)
{
    TestSchematic schematic;
    CInstCustom* a = schematic.AddModule();
    CInstCustom* belowA = schematic.AddModule(a);
    a->SetSharedId(9);
    belowA->SetSharedId(9);
    // The only other carrier lies below the module itself.
    EXPECT_FALSE(a->IsSharedIdInUse(schematic.root));
    // The exclusion works downwards only: a lies above belowA, so it counts as another carrier.
    EXPECT_TRUE(belowA->IsSharedIdInUse(schematic.root));
    CInstCustom* elsewhere = schematic.AddModule();
    elsewhere->SetSharedId(9);
    EXPECT_TRUE(a->IsSharedIdInUse(schematic.root));
    EXPECT_FALSE(CInstCustom::ContainsSharedId(0, schematic.root, nullptr));

    // Clears the whole tree and also releases the engine's counts, which stood at 3 for id 9.
    schematic.root->ClearSharedId();
    EXPECT_EQ(a->m_sharedId, 0);
    EXPECT_EQ(belowA->m_sharedId, 0);
    EXPECT_EQ(schematic.synth.GetModuleSyncCount(9), 0);
}

TEST(InstCustom, ErrorFlagStopsAtTheFirstMarkedAncestor)
{
    TestSchematic schematic;
    CInstCustom* outer = schematic.AddModule();
    CInstCustom* middle = schematic.AddModule(outer);
    CInstCustom* inner = schematic.AddModule(middle);
    // Marked by hand without its parents. The climb from inner takes a marked ancestor as a sign
    // that the rest is done, so outer and the root stay unmarked.
    middle->m_errorFlag = true;
    inner->SetErrorFlag();
    EXPECT_TRUE(inner->m_errorFlag);
    EXPECT_FALSE(outer->m_errorFlag);
    EXPECT_FALSE(schematic.root->m_errorFlag);

    // The path from here to the root holds no marked module, so the climb goes all the way.
    CInstCustom* other = schematic.AddModule(outer);
    other->SetErrorFlag();
    EXPECT_TRUE(outer->m_errorFlag);
    EXPECT_TRUE(schematic.root->m_errorFlag);
}

TEST(InstCustom, UpdateErrorFlagKeepsTheFlagWhileALinkIsMarked)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    RecordingInst* from = schematic.Add(0, 1, kCtFloat, module);
    RecordingInst* to = schematic.Add(1, 0, kCtFloat, module);
    CLink* link = schematic.Link(from, 0, to, 0);
    link->m_pushLoopMark = true;
    module->SetErrorFlag();
    module->UpdateErrorFlag(true);
    EXPECT_TRUE(module->m_errorFlag);
    EXPECT_TRUE(schematic.root->m_errorFlag);

    // With the last marked link gone, the flag is worked out anew as false, and the root is
    // cleared in the same call.
    link->m_pushLoopMark = false;
    module->UpdateErrorFlag(true);
    EXPECT_FALSE(module->m_errorFlag);
    EXPECT_FALSE(schematic.root->m_errorFlag);
}

TEST(InstCustom, ModuleWithoutEngineWorks)
{
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    auto* child = new CInstCustom(1, &module, {0, 0}, nullptr);
    module.m_content->AddComponent(child);
    EXPECT_EQ(child->GetSynth(), nullptr);
    child->SetErrorFlag();
    EXPECT_TRUE(module.m_errorFlag);
    // Cleared by hand, so that nothing below the module is marked when it works out its own flag
    // again.
    child->m_errorFlag = false;
    module.UpdateErrorFlag(true);
    EXPECT_FALSE(module.m_errorFlag);
    module.UpdateAll();
    module.UpdateOutputs();
    module.m_content->RemoveComponent(child);
    module.m_content->InsertComponent(child);
    EXPECT_EQ(child->m_index, 0);
    module.ClearSharedId();
}

TEST(InstCustom, RetiredComponentIsAModuleThatKeepsItsTypeId)
{
    TestSchematic schematic;
    auto* retired = new CInstDeprecated(777, schematic.root, {3, 4});
    schematic.root->m_content->AddComponent(retired);
    EXPECT_EQ(retired->GetRetiredTypeId(), 777);
    EXPECT_TRUE(retired->IsCustom());
    EXPECT_EQ(retired->GetSynth(), &schematic.synth);
}

TEST(InstCustom, AddLinkByIndexIgnoresIndexesOutOfRange)
{
    TestSchematic schematic;
    RecordingInst* from = schematic.Add(0, 1);
    RecordingInst* to = schematic.Add(1, 0);
    // The source has one output, so index 1 is just past the end and no link is made.
    schematic.root->AddLinkByIndex(from->m_outputs, to->m_inputs, 1, 0);
    EXPECT_TRUE(schematic.root->m_content->m_links.empty());
    schematic.root->AddLinkByIndex(from->m_outputs, to->m_inputs, 0, 0);
    EXPECT_EQ(schematic.root->m_content->m_links.size(), 1u);
}

} // namespace
