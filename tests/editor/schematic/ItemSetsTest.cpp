/*
 * Checks the functions that take a set of schematic items and work something out from it: the
 * links inside or across the set, copies of the items in another module, new sync ids after a
 * paste, and the wireless inputs to relink. Each test builds a small schematic through the
 * fixture, wraps the raw pointers with H for the call, and compares the result with the pointers
 * it kept. The link and wireless results are compared as ordered vectors, so a changed order fails
 * just as a missing entry does.
 */
#include "HandleFixture.h"

#include "editor/schematic/ItemSets.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "primitives/flow/InstAllChanged.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

namespace
{

// Unwraps the handles one by one, keeping order and repeats, so a link listed twice or in the
// wrong place still shows up in the comparison.
std::vector<CLink*> Links(const std::vector<CLinkHandle>& handles)
{
    std::vector<CLink*> links;
    for (const CLinkHandle& handle : handles)
        links.push_back(handle.Get());
    return links;
}

class ItemSetsTest : public ::testing::Test
{
protected:
    HandleSchematic s;
};

TEST_F(ItemSetsTest, TwoLinkedItemsHaveOnlyAnInternalLink)
{
    BoxInst* a = s.Box(0, 1);
    BoxInst* b = s.Box(1, 0);
    CLink* link = s.Link(a, 0, b, 0);
    const std::vector<CInstHandle> items{H(a), H(b)};
    // Both ends lie in the set, so the link counts as internal and must be absent from the
    // incoming, outgoing and boundary lists.
    EXPECT_EQ(Links(CollectInternalLinks(items)), (std::vector<CLink*>{link}));
    EXPECT_TRUE(CollectIncomingLinks(items).empty());
    EXPECT_TRUE(CollectOutgoingLinks(items).empty());
    EXPECT_TRUE(CollectBoundaryLinks(items, true).empty());
}

TEST_F(ItemSetsTest, ALinkToItselfIsListedOnce)
{
    BoxInst* a = s.Box(1, 1);
    CLink* self = s.Link(a, 0, a, 0);
    // The link hangs on both an output and an input of the same item, so a walk over the
    // connectors meets it twice; the result must still hold it once.
    EXPECT_EQ(Links(CollectLinksOfItems({H(a)})), (std::vector<CLink*>{self}));
    EXPECT_EQ(Links(CollectInternalLinks({H(a)})), (std::vector<CLink*>{self}));
}

TEST_F(ItemSetsTest, CrossingLinksAreSplitAndRegrouped)
{
    BoxInst* outside = s.Box(0, 2);
    BoxInst* item = s.Box(2, 2);
    BoxInst* sink = s.Box(2, 0);
    // The links are made out of connector order on purpose: in1 comes before in0, and out1 before
    // out0b. The expected lists can then tell connector order from creation order.
    CLink* in1 = s.Link(outside, 0, item, 1);
    CLink* in0 = s.Link(outside, 1, item, 0);
    CLink* in1b = s.Link(outside, 1, item, 1);
    CLink* out0 = s.Link(item, 0, sink, 0);
    CLink* out1 = s.Link(item, 1, sink, 1);
    CLink* out0b = s.Link(item, 0, sink, 1);
    const std::vector<CInstHandle> items{H(item)};
    // Sorted by the item's own input: input 0 gives in0, then input 1 gives in1 and in1b in the
    // order they were made.
    EXPECT_EQ(Links(CollectIncomingLinks(items)), (std::vector<CLink*>{in0, in1, in1b}));
    EXPECT_EQ(Links(CollectOutgoingLinks(items)), (std::vector<CLink*>{out0, out0b, out1}));
    // Without regrouping, the outgoing list simply follows the incoming one. With it, in0 brings
    // along in1b, which leaves the same output 1 of the outside box, before in1 from output 0. At
    // the sink's input 1, out1 precedes out0b because it was linked first.
    EXPECT_EQ(Links(CollectBoundaryLinks(items, false)),
              (std::vector<CLink*>{in0, in1, in1b, out0, out0b, out1}));
    // Regrouped: incoming by output connector, outgoing by input connector.
    EXPECT_EQ(Links(CollectBoundaryLinks(items, true)),
              (std::vector<CLink*>{in0, in1b, in1, out0, out1, out0b}));
}

// Cloning ---------------------------------------------------------------------------------------

CInst* AddChanged(CInstCustom* module, uint16_t x)
{
    CInst* component = CreateInstById(CInstAllChanged::kTypeId, module, {float(x), 4});
    module->m_content->AddComponent(component);
    return component;
}

TEST_F(ItemSetsTest, ClonedItemsKeepTheirInternalLinksWithBendPoints)
{
    CInst* a = AddChanged(s.root, 2);
    CInst* b = AddChanged(s.root, 12);
    // The test indexes connector 0 of these components, so it stops here if the type has none.
    ASSERT_FALSE(a->m_inputs.empty());
    ASSERT_FALSE(a->m_outputs.empty());
    // A component without descriptor cannot be copied: its copy fails.
    BoxInst* failing = s.Box(0, 1);
    CLinkHandle link(s.Link(a, 0, b, 0));
    // The points are given in pixels at zoom 8 and read back at zoom 1: 56 / 8 = 7, 24 / 8 = 3, 64
    // / 8 = 8, 40 / 8 = 5.
    link.SetPoints({{56, 24}, {64, 40}}, 8);
    link.SetStraight(true);
    // One end of this link gets no copy, so the link must not turn up in the target module.
    s.Link(failing, 0, b, 0);
    CInstCustom* target = s.AddModule();

    // The failing item stands first, which shows that it is left out and not kept as an empty
    // slot: copies[0] belongs to a and copies[1] to b.
    const std::vector<CInstHandle> copies = CloneItemsInto({H(failing), H(a), H(b)}, H(target));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].GetTypeId(), CInstAllChanged::kTypeId);
    EXPECT_EQ(copies[0].GetParent(), H(target));
    ASSERT_EQ(target->m_content->m_links.size(), 1u);
    CLinkHandle copied(target->m_content->m_links[0]);
    EXPECT_EQ(copied.GetOutComponent(), copies[0]);
    EXPECT_EQ(copied.GetInComponent(), copies[1]);
    EXPECT_EQ(copied.GetBendPoints(1), (std::vector<platform::PointF>{{7, 3}, {8, 5}}));
    EXPECT_TRUE(copied.IsStraight());
    EXPECT_EQ(copies[1].GetInputCount(), H(b).GetInputCount());
    // The original input 0 of b carries two links; its copy has just the one from a.
    EXPECT_EQ(copies[1].Get()->m_inputs[0]->m_links.size(), 1u);
}

TEST_F(ItemSetsTest, CloningIntoAPrimitiveMakesNothing)
{
    CInst* a = AddChanged(s.root, 2);
    CInst* b = AddChanged(s.root, 12);
    s.Link(a, 0, b, 0);
    // The target here is itself a plain component with no content to hold copies. The result is
    // empty and the source module keeps its two components and one link.
    EXPECT_TRUE(CloneItemsInto({H(a), H(b)}, H(a)).empty());
    EXPECT_EQ(s.root->m_content->m_components.size(), 2u);
    EXPECT_EQ(s.root->m_content->m_links.size(), 1u);
}

// Sync ids after a paste --------------------------------------------------------------------------

TEST_F(ItemSetsTest, PastedSyncedModulesShareFreshIds)
{
    CInstCustom* original = s.AddModule();
    CInstCustom* twin = s.AddModule();
    H(original).EnsureSyncId();
    const int16_t shared = int16_t(H(original).GetSyncId());
    H(twin).SetSync(shared);
    CInstCustom* otherOriginal = s.AddModule();
    H(otherOriginal).EnsureSyncId();
    const int16_t otherShared = int16_t(H(otherOriginal).GetSyncId());

    // The pasted copies: two of the first synced module (one holding a copy of the second).
    CInstCustom* pasted1 = s.AddModule();
    CInstCustom* pasted2 = s.AddModule();
    // This copy sits inside pasted2 and is not in the list passed on, so the renumbering has to go
    // down into pasted modules to reach it.
    CInstCustom* inner = s.AddModule(pasted2);
    H(pasted1).SetSync(shared);
    H(pasted2).SetSync(shared);
    H(inner).SetSync(otherShared);
    RenumberSyncIdsAfterPaste({H(pasted1), H(pasted2)});

    const int fresh = H(pasted1).GetSyncId();
    EXPECT_GT(fresh, 0);
    EXPECT_NE(fresh, shared);
    EXPECT_NE(fresh, otherShared);
    // Copies that shared an old id share the new one, so they stay in sync with each other but
    // part from the originals.
    EXPECT_EQ(H(pasted2).GetSyncId(), fresh);
    EXPECT_GT(H(inner).GetSyncId(), 0);
    EXPECT_NE(H(inner).GetSyncId(), otherShared);
    EXPECT_NE(H(inner).GetSyncId(), fresh);
    EXPECT_EQ(H(original).GetSyncId(), shared);
    EXPECT_EQ(H(twin).GetSyncId(), shared);
    // Four modules carried the shared id before the call; now two have the fresh id and two the
    // old.
    EXPECT_EQ(s.synth.GetModuleSyncCount(int16_t(fresh)), 2);
    EXPECT_EQ(s.synth.GetModuleSyncCount(shared), 2);
    EXPECT_TRUE(H(pasted1).IsSynced());
}

TEST_F(ItemSetsTest, ModulesWithoutIdsStayWithout)
{
    CInstCustom* pasted = s.AddModule();
    // The id 0 means not synced and must not be swapped for a fresh one; the null handle in the
    // list has to be passed over.
    RenumberSyncIdsAfterPaste({H(pasted), CInstHandle()});
    EXPECT_EQ(H(pasted).GetSyncId(), 0);
}

// Wireless inputs to relink ---------------------------------------------------------------------

class WirelessRelinkTest : public ItemSetsTest
{
protected:
    CInstWirelessOut* Out(CInstCustom* module, const std::string& label,
                          int16_t typeId = kTypeIdWirelessOut)
    {
        auto* out = new CInstWirelessOut(typeId, module, {0, 0});
        out->m_label = label;
        module->m_content->AddComponent(out);
        return out;
    }
    CInstWirelessIn* In(CInstCustom* module, const std::string& label)
    {
        auto* in = new CInstWirelessIn(kTypeIdWirelessIn, module, {0, 0});
        in->m_label = label;
        module->m_content->AddComponent(in);
        return in;
    }
};

TEST_F(WirelessRelinkTest, EachMatchingInputIsListedOnce)
{
    CInstCustom* sub = s.AddModule();
    CInstWirelessIn* gain = In(sub, "Gain");
    In(sub, "Pan");
    // Two outputs with the same label both match the one input, which must not be added a second
    // time. The "Pan" input stays out, as its label differs.
    CInstWirelessOut* first = Out(s.root, "Gain");
    CInstWirelessOut* second = Out(s.root, "Gain");
    std::vector<CInst*> result;
    CollectWirelessInsToRelink(s.root, {H(first), H(second)}, result);
    EXPECT_EQ(result, (std::vector<CInst*>{gain}));
}

TEST_F(WirelessRelinkTest, ModuleWithoutInputsListsNothing)
{
    CInstCustom* empty = s.AddModule();
    CInstWirelessOut* out = Out(empty, "Gain");
    // An input with a matching label exists, but above the module; an ordinary output does not
    // reach upwards.
    In(s.root, "Gain");
    std::vector<CInst*> result;
    CollectWirelessInsToRelink(empty, {H(out)}, result);
    EXPECT_TRUE(result.empty());
}

TEST_F(WirelessRelinkTest, GrandparentOutsReachTheParentsInputs)
{
    // The tree is root > module > holder > grand, with one input in a sibling of holder and one in
    // a sibling of module.
    CInstCustom* module = s.AddModule();
    CInstCustom* holder = s.AddModule(module);
    CInstWirelessOut* grand = Out(holder, "Gain", kTypeIdGrandparentWirelessOut);
    CInstWirelessIn* below = In(s.AddModule(module), "Gain");
    CInstWirelessIn* beside = In(s.AddModule(), "Gain");
    std::vector<CInst*> result;
    // The module holding the grandparent out sends to the inputs of the module around it.
    CollectWirelessInsToRelink(module, {H(holder)}, result);
    EXPECT_EQ(result, (std::vector<CInst*>{below}));
    // A grandparent out among the items reaches the inputs of the parent's tree as well.
    result.clear();
    // The reach follows the module passed in, not where grand really sits: taken as an item of
    // module, it sends into the root's tree, so both inputs are found.
    CollectWirelessInsToRelink(module, {H(grand)}, result);
    EXPECT_EQ(result, (std::vector<CInst*>{below, beside}));
}

} // namespace
