/*
 * Checks how wireless outs find the ins they feed, and how both sides stay in agreement as the
 * schematic changes. Most tests place ends in nested modules, call UpdateLinks or a relink, and
 * compare the out's list of ins with each in's list of outs. Placing an end or writing m_label
 * does not link by itself, so the explicit call is part of each scenario. Later tests cover panel
 * hook-ups, upward searches for outs, detaching, deletion, type changes and the direct insert and
 * add methods.
 */
#include "WirelessFixture.h"

#include "graph/AutoModuleGui.h"
#include "graph/EmbeddedModule.h"

#include <gtest/gtest.h>

namespace
{

class WirelessScopeTest : public ::testing::Test
{
protected:
    WirelessSchematic s;
};

// The search starts in the modules below the out's own, so an in beside the out is passed over.
// Found ins are listed with the outer module's first.
TEST_F(WirelessScopeTest, OutFeedsInsOfSubModulesButNotItsNeighbours)
{
    CInstWirelessOut* out = s.AddOut(s.root, "Gain");
    CInstWirelessIn* beside = s.AddIn(s.root, "Gain");
    CInstCustom* sub = s.Sub(s.root);
    CInstWirelessIn* inSub = s.AddIn(sub, "Gain");
    CInstWirelessIn* deeper = s.AddIn(s.Sub(sub), "Gain");

    out->UpdateLinks();
    EXPECT_EQ(out->GetIns(), (InList{inSub, deeper}));
    EXPECT_EQ(inSub->GetOuts(), (OutList{out}));
    EXPECT_EQ(deeper->GetOuts(), (OutList{out}));
    EXPECT_TRUE(beside->GetOuts().empty());
}

// The out's home is the parent of the module that holds it. It feeds the home's sub-modules and
// what lies below them, but neither its own module's subtree nor ins placed directly in the home.
TEST_F(WirelessScopeTest, GrandparentOutServesSiblingModulesOnly)
{
    CInstCustom* own = s.Sub(s.root);
    CInstCustom* sibling = s.Sub(s.root);
    CInstWirelessOut* out = s.AddOut(own, "x", kCtFloat, kTypeIdGrandparentWirelessOut);
    CInstWirelessIn* inOwn = s.AddIn(own, "x");
    CInstWirelessIn* inOwnSub = s.AddIn(s.Sub(own), "x");
    CInstWirelessIn* inSibling = s.AddIn(sibling, "x");
    CInstWirelessIn* inSiblingSub = s.AddIn(s.Sub(sibling), "x");
    CInstWirelessIn* inHome = s.AddIn(s.root, "x");

    EXPECT_EQ(out->GetHomeModule(), s.root);
    EXPECT_EQ(out->GetTypeId(), kTypeIdGrandparentWirelessOut);
    out->UpdateLinks();
    EXPECT_EQ(out->GetIns(), (InList{inSibling, inSiblingSub}));
    EXPECT_TRUE(inOwn->GetOuts().empty());
    EXPECT_TRUE(inOwnSub->GetOuts().empty());
    EXPECT_TRUE(inHome->GetOuts().empty());
}

// The root has no parent, so the home is null and the search has nowhere to start. UpdateLinks
// must accept this and leave the list empty.
TEST_F(WirelessScopeTest, GrandparentOutWithoutHomeLinksNothing)
{
    CInstWirelessOut* out = s.AddOut(s.root, "x", kCtFloat, kTypeIdGrandparentWirelessOut);
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "x");
    EXPECT_EQ(out->GetHomeModule(), nullptr);
    out->UpdateLinks();
    EXPECT_TRUE(out->GetIns().empty());
    EXPECT_TRUE(in->GetOuts().empty());
}

// The outer out reaches m and takes inM, then finds a matching out there and goes no deeper. The
// inner out does not feed its own module, so inM stays with the outer one and below goes to the
// inner.
TEST_F(WirelessScopeTest, MatchingOutOfAModuleStopsTheDescentBelowIt)
{
    CInstWirelessOut* outer = s.AddOut(s.root, "g");
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessOut* inner = s.AddOut(m, "g");
    CInstWirelessIn* inM = s.AddIn(m, "g");
    CInstWirelessIn* below = s.AddIn(s.Sub(m), "g");

    outer->UpdateLinks();
    inner->UpdateLinks();
    EXPECT_EQ(outer->GetIns(), (InList{inM}));
    EXPECT_EQ(inner->GetIns(), (InList{below}));
    EXPECT_EQ(below->GetOuts(), (OutList{inner}));
}

// The grandparent out in holder has m as its home, so it claims the sub-modules of m except
// holder. The outer out may therefore go on into holder and take inHolder, but has to leave
// inOther alone.
TEST_F(WirelessScopeTest, MatchingGrandparentOutConfinesTheDescentToItsModules)
{
    CInstWirelessOut* outer = s.AddOut(s.root, "g");
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessIn* inM = s.AddIn(m, "g");
    CInstCustom* holder = s.Sub(m);
    CInstWirelessOut* grandparent = s.AddOut(holder, "g", kCtFloat, kTypeIdGrandparentWirelessOut);
    CInstWirelessIn* inHolder = s.AddIn(holder, "g");
    CInstCustom* other = s.Sub(m);
    CInstWirelessIn* inOther = s.AddIn(other, "g");

    outer->UpdateLinks();
    grandparent->UpdateLinks();
    EXPECT_EQ(outer->GetIns(), (InList{inM, inHolder}));
    EXPECT_EQ(grandparent->GetIns(), (InList{inOther}));
}

TEST_F(WirelessScopeTest, LabelsAndTypesMustMatchExactly)
{
    struct Case
    {
        const char* outLabel;
        const char* inLabel;
        int outType;
        int inType;
        bool linked;
    };
    // Case and trailing spaces count, two empty labels match each other, and equal labels with
    // different types do not link.
    const Case cases[] = {
        {"Gain", "Gain", kCtFloat, kCtFloat, true}, {"Gain", "gain", kCtFloat, kCtFloat, false},
        {"", "", kCtFloat, kCtFloat, true},         {"Gain", "Gain ", kCtFloat, kCtFloat, false},
        {"Gain", "Gain", kCtFloat, kCtInt, false},
    };
    for (const Case& c : cases)
    {
        // A fresh schematic for each case keeps the ends of earlier cases out of the search.
        WirelessSchematic local;
        CInstWirelessOut* out = local.AddOut(local.root, c.outLabel, c.outType);
        CInstWirelessIn* in = local.AddIn(local.Sub(local.root), c.inLabel, c.inType);
        out->UpdateLinks();
        EXPECT_EQ(!out->GetIns().empty(), c.linked) << c.outLabel << "/" << c.inLabel;
        // The test must give the same answer from either end, since links are made from both
        // sides.
        EXPECT_EQ(in->MatchesOut(out), c.linked);
        EXPECT_EQ(out->MatchesIn(in), c.linked);
    }
}

// Outs in the same module do not shadow each other. The in lists them in the order in which they
// were linked.
TEST_F(WirelessScopeTest, InFedByTwoOutsListsBoth)
{
    CInstWirelessOut* first = s.AddOut(s.root, "v");
    CInstWirelessOut* second = s.AddOut(s.root, "v");
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "v");
    first->UpdateLinks();
    second->UpdateLinks();
    EXPECT_EQ(in->GetOuts(), (OutList{first, second}));
}

TEST_F(WirelessScopeTest, UpdateLinksAppliesTheDifference)
{
    CInstWirelessOut* out = s.AddOut(s.root, "v");
    CInstCustom* sub = s.Sub(s.root);
    CInstWirelessIn* kept = s.AddIn(sub, "v");
    CInstWirelessIn* dropped = s.AddIn(sub, "v");
    out->UpdateLinks();
    // Writing the label leaves the old link standing. The next UpdateLinks has to remove it from
    // both lists while leaving the other in's link as it is.
    dropped->m_label = "w";
    out->UpdateLinks();
    EXPECT_EQ(out->GetIns(), (InList{kept}));
    EXPECT_EQ(kept->GetOuts(), (OutList{out}));
    EXPECT_TRUE(dropped->GetOuts().empty());
}

TEST_F(WirelessScopeTest, ViewInsAreOrderedByTheirOrderIndices)
{
    CInstWirelessOut* out = s.AddOut(s.root, "view", kCtView);
    CInstCustom* sub = s.Sub(s.root);
    CInstWirelessIn* a = s.AddIn(sub, "view", kCtView);
    CInstWirelessIn* b = s.AddIn(sub, "view", kCtView);
    CInstWirelessIn* c = s.AddIn(sub, "view", kCtView);
    // Sorting 5, 20000 and 10003 puts c before b although b was placed first. Linking then closes
    // the gaps, so a, c and b end with 0, 1 and 2.
    a->SetOrderIndex(5);
    b->SetOrderIndex(20000);
    c->SetOrderIndex(10003);
    out->UpdateLinks();
    EXPECT_EQ(out->GetIns(), (InList{a, c, b}));
    EXPECT_EQ(a->GetOrderIndex(), 0);
    EXPECT_EQ(b->GetOrderIndex(), 2);
    EXPECT_EQ(c->GetOrderIndex(), 1);
}

TEST_F(WirelessScopeTest, PropertyModuleIsSearched)
{
    // A component in the property panel whose item hosts a module with an in.
    struct Property : CInst
    {
        explicit Property(CInstCustom* parent) : CInst(170, parent, {0, 0}), item(this) {}
        // The component counts as a panel member that hosts a module, which is what leads the
        // search to its item.
        bool IsInPropertyPanel() override { return true; }
        CEmbeddedModule* GetPropertyItem() override { return &item; }
        CEmbeddedModule item;
    };
    CInstWirelessOut* out = s.AddOut(s.root, "Properties", kCtView);
    auto* property = new Property(s.root);
    s.root->m_content->AddComponent(property);
    // The module has no parent and is not added to the root's content, so the search can reach its
    // in just through the property item.
    auto* control = new CInstCustom(1, nullptr, {0, 0}, &s.synth);
    property->item.SetModule(control);
    CInstWirelessIn* in = s.AddIn(control, "Properties", kCtView);
    out->UpdateLinks();
    EXPECT_EQ(out->GetIns(), (InList{in}));
}

// Hook-ups -----------------------------------------------------------------------------------

class WirelessHookupTest : public ::testing::Test
{
protected:
    // Builds the hook-up by hand and hangs it on the module. Its two ends are not added to the
    // module's content, so searches have to look at m_autoModuleGui to find them. A new hook-up
    // counts as enabled.
    CAutoModuleGui* AddAutoGui(CInstCustom* module, const std::string& label)
    {
        auto* hookup = new CAutoModuleGui;
        hookup->m_wirelessIn = new CInstWirelessIn(kTypeIdWirelessIn, module, {0, 0});
        hookup->m_wirelessIn->m_label = label;
        hookup->m_wirelessIn->CInst::SetOutputType(0, kCtView);
        hookup->m_wirelessOut = new CInstWirelessOut(kTypeIdWirelessOut, module, {0, 0});
        hookup->m_wirelessOut->m_label = label;
        hookup->m_wirelessOut->CInst::SetInputType(0, kCtView);
        module->m_autoModuleGui = hookup;
        return hookup;
    }
    WirelessSchematic s;
};

TEST_F(WirelessHookupTest, EnabledPanelHookupInIsLinkedAndShadowsTheModule)
{
    CInstWirelessOut* out = s.AddOut(s.root, "", kCtView);
    CInstCustom* m = s.Sub(s.root);
    CAutoModuleGui* hookup = AddAutoGui(m, "");
    CInstWirelessIn* inM = s.AddIn(m, "", kCtView);
    CInstWirelessIn* below = s.AddIn(s.Sub(m), "", kCtView);

    // The hook-up's in comes before the module's own ins. Its out has the same label and type and
    // stands in m, so the descent stops there and below stays unlinked.
    out->UpdateLinks();
    EXPECT_EQ(out->GetIns(), (InList{hookup->m_wirelessIn, inM}));
    EXPECT_TRUE(below->GetOuts().empty());

    // The hook-up's own out serves the module's sub-modules.
    hookup->m_wirelessOut->UpdateLinks();
    EXPECT_EQ(hookup->m_wirelessOut->GetIns(), (InList{below}));

    // With the hook-up disabled its in drops out and its out no longer stops the descent, so below
    // becomes reachable. The index 1 of inM dates from the first update, when the hook-up's in had
    // 0.
    hookup->SetEnabled(false);
    out->UpdateLinks();
    // View ins follow their order indices: below got 0 from the hook-up's out, inM 1.
    EXPECT_EQ(out->GetIns(), (InList{below, inM}));
}

// The hook-up's in is listed first, then the module's own ins, then those of its sub-modules. Once
// disabled, the hook-up contributes nothing.
TEST_F(WirelessHookupTest, CollectUnlinkedInsIncludesTheEnabledHookupIn)
{
    CInstCustom* m = s.Sub(s.root);
    CAutoModuleGui* hookup = AddAutoGui(m, "p");
    CInstWirelessIn* first = s.AddIn(m, "a");
    CInstWirelessIn* inner = s.AddIn(s.Sub(m), "b");
    InList unlinked;
    m->CollectUnlinkedWirelessIns(unlinked);
    EXPECT_EQ(unlinked, (InList{hookup->m_wirelessIn, first, inner}));
    hookup->SetEnabled(false);
    unlinked.clear();
    m->CollectUnlinkedWirelessIns(unlinked);
    EXPECT_EQ(unlinked, (InList{first, inner}));
}

// Searches for competing and feeding outs --------------------------------------------------------

TEST_F(WirelessScopeTest, MatchingOutsAreFoundAtTheNearestLevelThatHasSome)
{
    CInstWirelessOut* top = s.AddOut(s.root, "g");
    CInstCustom* a = s.Sub(s.root);
    CInstCustom* b = s.Sub(a);
    CInstWirelessOut* newOut = s.AddOut(b, "g");
    OutList result;
    // The search starts in a and moves towards the root until a level has a match. Here a has
    // none, so the out in the root is found. With -1 and an empty label the comparison uses the
    // label and type of newOut alone.
    a->FindMatchingWirelessOuts(newOut, result, -1, "");
    EXPECT_TRUE(result.empty() == false);
    EXPECT_EQ(result, (OutList{top}));

    CInstWirelessOut* atA = s.AddOut(a, "g");
    result.clear();
    // Now a has a match itself, so the search ends there and top is not listed.
    a->FindMatchingWirelessOuts(newOut, result, -1, "");
    EXPECT_EQ(result, (OutList{atA}));

    // The type and label test finds outs of another label.
    CInstWirelessOut* other = s.AddOut(a, "h", kCtInt);
    result.clear();
    // An out is listed if it matches newOut or the given type and label: atA passes by the first
    // test, other by the second.
    a->FindMatchingWirelessOuts(newOut, result, kCtInt, "h");
    EXPECT_EQ(result, (OutList{atA, other}));
}

TEST_F(WirelessScopeTest, OutsForAnInAreFoundUpToTheRoot)
{
    CInstWirelessOut* top = s.AddOut(s.root, "g");
    CInstCustom* a = s.Sub(s.root);
    CInstWirelessOut* atA = s.AddOut(a, "g");
    CInstCustom* sibling = s.Sub(a);
    CInstWirelessOut* grandparent = s.AddOut(sibling, "g", kCtFloat, kTypeIdGrandparentWirelessOut);
    CInstCustom* b = s.Sub(a);
    CInstWirelessIn* in = s.AddIn(b, "g");
    OutList result;
    // Unlike the search for competing outs, this one does not stop at the nearest level. The
    // outermost out comes first, and the grandparent out in sibling counts because its home a is
    // also the parent of the in's module.
    a->FindWirelessOutsForIn(in, result, -1, "");
    EXPECT_EQ(result, (OutList{top, atA, grandparent}));
}

// The plain out is skipped, and the search does not go into sub-modules: the root answers false
// although m holds two.
TEST_F(WirelessScopeTest, GrandparentOutsOfAModuleAreCollected)
{
    CInstCustom* m = s.Sub(s.root);
    s.AddOut(m, "a");
    CInstWirelessOut* g1 = s.AddOut(m, "b", kCtFloat, kTypeIdGrandparentWirelessOut);
    CInstWirelessOut* g2 = s.AddOut(m, "c", kCtFloat, kTypeIdGrandparentWirelessOut);
    OutList result;
    m->CollectGrandparentWirelessOuts(result);
    EXPECT_EQ(result, (OutList{g1, g2}));
    EXPECT_TRUE(m->HasGrandparentWirelessOut());
    EXPECT_FALSE(s.root->HasGrandparentWirelessOut());
}

TEST_F(WirelessScopeTest, RefreshAllWirelessLinksRelinksEveryOut)
{
    CInstWirelessOut* top = s.AddOut(s.root, "a");
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessOut* inner = s.AddOut(m, "b");
    CInstWirelessIn* inA = s.AddIn(m, "a");
    CInstWirelessIn* inB = s.AddIn(s.Sub(m), "b");
    // The outs were not linked before, and inner sits in a sub-module, so one call on the root has
    // to reach outs at different depths.
    s.root->RefreshAllWirelessLinks();
    EXPECT_EQ(top->GetIns(), (InList{inA}));
    EXPECT_EQ(inner->GetIns(), (InList{inB}));
}

TEST_F(WirelessScopeTest, RelinkAfterAddingAnOutTakesInsFromTheOuterOut)
{
    CInstWirelessOut* outer = s.AddOut(s.root, "g");
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessIn* below = s.AddIn(s.Sub(m), "g");
    outer->UpdateLinks();
    ASSERT_EQ(below->GetOuts(), (OutList{outer}));

    CInstWirelessOut* added = s.AddOut(m, "g");
    // The new out now stands between outer and below. Relinking must take the in away from outer
    // as well as give it to the new out, or it would be fed by both.
    m->RelinkWireless(added, -1, "");
    EXPECT_EQ(below->GetOuts(), (OutList{added}));
    EXPECT_TRUE(outer->GetIns().empty());
}

TEST_F(WirelessScopeTest, RelinkOfAnInUnlinksBothSidesOfAnOutOutOfReach)
{
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessIn* in = s.AddIn(m, "g");
    out->UpdateLinks();
    // The label is changed without notice to the out, so until the relink both sides still hold
    // the old link.
    in->m_label = "renamed";
    m->RelinkWireless(in, -1, "");
    EXPECT_TRUE(in->GetOuts().empty());
    EXPECT_TRUE(out->GetIns().empty()) << "the out must not keep a pointer to the in";
    // The in can now be deleted without leaving the out a dangling pointer.
    m->m_content->RemoveComponent(in);
    delete in;
    out->UpdateLinks();
    EXPECT_TRUE(out->GetIns().empty());
}

TEST_F(WirelessScopeTest, RelinkAfterAddingAModuleLinksItsUnlinkedIns)
{
    CInstWirelessOut* out = s.AddOut(s.root, "g");
    // Nothing is there to link yet, so the out has already searched once and found no in when the
    // module arrives.
    out->UpdateLinks();
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessIn* in = s.AddIn(s.Sub(m), "g");
    // The added component is a module, so the relink gathers the unlinked ins inside it, at
    // whatever depth, and looks for their outs.
    s.root->RelinkWireless(m, 0, "");
    EXPECT_EQ(in->GetOuts(), (OutList{out}));
}

// Lifecycle --------------------------------------------------------------------------------------

TEST_F(WirelessScopeTest, DetachedInLeavesItsOutsAndReturnsAtItsOrderPosition)
{
    CInstWirelessOut* out = s.AddOut(s.root, "v", kCtView);
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessIn* a = s.AddIn(m, "v", kCtView);
    CInstWirelessIn* b = s.AddIn(m, "v", kCtView);
    CInstWirelessIn* c = s.AddIn(m, "v", kCtView);
    out->UpdateLinks();
    // Detaching removes the in from the out's list, but the in keeps its own list of outs and its
    // order index. Attach uses these to put it back between a and c instead of at the end.
    b->Detach();
    EXPECT_EQ(out->GetIns(), (InList{a, c}));
    EXPECT_EQ(b->GetOuts(), (OutList{out}));
    b->Attach();
    EXPECT_EQ(out->GetIns(), (InList{a, b, c}));
}

TEST_F(WirelessScopeTest, DetachedOutLeavesTheEngineAndItsIns)
{
    CInstWirelessOut* out = s.AddOut(s.root, "v");
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "v");
    out->UpdateLinks();
    ASSERT_EQ(s.synth.m_wirelessOuts, (OutList{out}));
    // In contrast to a detached in, a detached out clears both sides of its links and also leaves
    // the engine's list. Attach enters it in that list again.
    out->Detach();
    EXPECT_TRUE(s.synth.m_wirelessOuts.empty());
    EXPECT_TRUE(in->GetOuts().empty());
    EXPECT_TRUE(out->GetIns().empty());
    out->Attach();
    EXPECT_EQ(s.synth.m_wirelessOuts, (OutList{out}));
}

TEST_F(WirelessScopeTest, DeletingEitherEndRemovesItFromTheOtherSide)
{
    CInstWirelessOut* out = s.AddOut(s.root, "v");
    CInstCustom* m = s.Sub(s.root);
    CInstWirelessIn* in = s.AddIn(m, "v");
    CInstWirelessIn* other = s.AddIn(m, "v");
    out->UpdateLinks();
    // The in is taken out of the content before it is deleted, so the module keeps no pointer to
    // it. The destructor then removes it from the out's list.
    m->m_content->RemoveComponent(in);
    delete in;
    EXPECT_EQ(out->GetIns(), (InList{other}));
    s.root->m_content->RemoveComponent(out);
    delete out;
    EXPECT_TRUE(other->GetOuts().empty());
    EXPECT_TRUE(s.synth.m_wirelessOuts.empty());
}

TEST_F(WirelessScopeTest, EngineRelinksAndUnlinksThroughTheSeam)
{
    CInstWirelessOut* out = s.AddOut(s.root, "v");
    CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "v");
    s.synth.RelinkAllWireless();
    EXPECT_EQ(in->GetOuts(), (OutList{out}));
    // The seam lets the engine drop the links of an out, and the in's list has to be emptied with
    // them.
    GetEngineGraphSeam().UnlinkAll(out);
    EXPECT_TRUE(in->GetOuts().empty());
    s.synth.ResolveWirelessOuts();
    EXPECT_EQ(in->GetOuts(), (OutList{out})) << "an out without saved paths searches";
}

// An out without a label takes "Properties" when its source is a component of type id 1192, while
// a label already set is kept.
TEST_F(WirelessScopeTest, LinkFromAPropertiesPanelViewLabelsTheEnds)
{
    auto* gui = new CInst(1192, s.root, {0, 0});
    s.root->m_content->AddComponent(gui);
    CInstWirelessOut* out = s.AddOut(s.root, "", kCtView);
    s.Link(gui, 0, out, 0);
    // Called by hand while the link still exists. The handler looks at the input as it now stands,
    // so it also serves to react to a new link.
    out->OnInputUnlinked(0);
    EXPECT_EQ(out->m_label, "Properties");

    CInstWirelessOut* labelled = s.AddOut(s.root, "Mine", kCtView);
    s.Link(gui, 0, labelled, 0);
    labelled->OnInputUnlinked(0);
    EXPECT_EQ(labelled->m_label, "Mine");
}

TEST_F(WirelessScopeTest, UnlinkedOutReturnsToTemplateUnlessChosenExplicitly)
{
    RecordingInst* source = s.Add(0, 1, kCtInt);
    CInstWirelessOut* out = s.AddOut(s.root, "t", kCtTemplate);
    CLink* link = s.Link(source, 0, out, 0);
    // The template input takes the type of its linked source, here Int. Once the link is deleted,
    // the same call finds no source and restores the template type.
    out->OnInputUnlinked(0);
    EXPECT_EQ(out->GetInputType(), kCtInt);
    link->Delete();
    out->OnInputUnlinked(0);
    EXPECT_EQ(out->GetInputType(), kCtTemplate);

    // This is the out's own setter, so the type now counts as chosen. The next call finds no link
    // but leaves String in place.
    out->SetInputType(0, kCtString);
    EXPECT_EQ(out->GetFlags(), kWirelessExplicitType);
    out->OnInputUnlinked(0);
    EXPECT_EQ(out->GetInputType(), kCtString);
}

} // namespace

namespace
{

TEST(WirelessIn, AddOutTestsTheMatchUnlessTheEngineLoads)
{
    WirelessSchematic s;
    CInstWirelessOut* out = s.AddOut(s.root, "a");
    // The in stands beside the out, where a search would not link it. AddOut compares label and
    // type and does not look at the position in the schematic.
    CInstWirelessIn* in = s.AddIn(s.root, "b");
    EXPECT_FALSE(in->AddOut(out));
    EXPECT_TRUE(in->GetOuts().empty());
    // While the engine loads, the differing labels "a" and "b" are accepted without a test.
    s.synth.m_loading = true;
    EXPECT_TRUE(in->AddOut(out));
    s.synth.m_loading = false;
    EXPECT_EQ(in->GetOuts(), (OutList{out}));
    in->RemoveOut(out);

    // Without an engine the test always applies.
    CInstWirelessOut loose(kTypeIdWirelessOut, nullptr, {0, 0});
    CInstWirelessIn looseIn(kTypeIdWirelessIn, nullptr, {0, 0});
    looseIn.m_label = "x";
    EXPECT_FALSE(looseIn.AddOut(&loose));
    loose.m_label = "x";
    EXPECT_TRUE(looseIn.AddOut(&loose));
    // Both ends are local objects, so the link is removed before they are destroyed.
    looseIn.RemoveOut(&loose);
}

TEST(WirelessOut, InsertInClampsThePosition)
{
    WirelessSchematic s;
    CInstWirelessOut* out = s.AddOut(s.root, "a");
    CInstWirelessIn* first = s.AddIn(s.root, "a");
    CInstWirelessIn* second = s.AddIn(s.root, "a");
    CInstWirelessIn* third = s.AddIn(s.root, "a");
    CInstWirelessIn* other = s.AddIn(s.root, "b");
    // Position 5 in an empty list becomes 0. Then -3 also becomes 0 and puts first ahead of
    // second, and 2 is exactly the end of the list. The in labelled "b" is refused whatever its
    // position.
    EXPECT_TRUE(out->InsertIn(second, 5));
    EXPECT_TRUE(out->InsertIn(first, -3));
    EXPECT_TRUE(out->InsertIn(third, 2));
    EXPECT_FALSE(out->InsertIn(other, 0));
    EXPECT_EQ(out->GetIns(), (InList{first, second, third}));
    // Removing null or an in that is not listed changes nothing.
    out->RemoveIn(nullptr);
    out->RemoveIn(other);
    out->RemoveIn(second);
    EXPECT_EQ(out->GetIns(), (InList{first, third}));
    out->UnlinkAll();
}

} // namespace
