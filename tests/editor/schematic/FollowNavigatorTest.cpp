// Following wireless partners and synced copies from module to module, the navigator path
// kept by the canvas, and the function-key bookmarks.

#include "HandleFixture.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/support/undo/SchematicItemActions.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

namespace
{

// Drives a schematic canvas that has no window over a small schematic and checks where it goes.
// Each test nests modules, makes the canvas follow a partner, follow a copy, open a module or jump
// to a bookmark, and then compares handles: the module shown, the selection, the navigator entries
// and the canvas's own trail fields. The wireless trail, the sync trail, the navigator and the
// bookmarks are separate state in one canvas, so a test may use several at once. Wireless
// components have to be linked with UpdateLinks before the canvas can step between them.
class FollowCanvasTest : public ::testing::Test
{
protected:
    FollowCanvasTest()
    {
        // The run mode is process-wide and outlives a fixture, so it is set here again for each
        // test. In this mode the canvas keeps its navigator.
        SetRunMode(0);
        s.synth.m_currentModule = s.root;
        canvas.SetEngine(&s.synth);
    }
    // Sender and receiver carry the same label, which is what pairs them. Adding them does not
    // link them here: a test calls UpdateLinks on the sender once its receivers exist.
    CInstWirelessOut* Out(CInstCustom* module, int16_t typeId = kTypeIdWirelessOut)
    {
        auto* out = new CInstWirelessOut(typeId, module, {0, 0});
        out->m_label = "Gain";
        module->m_content->AddComponent(out);
        return out;
    }
    CInstWirelessIn* In(CInstCustom* module)
    {
        auto* in = new CInstWirelessIn(kTypeIdWirelessIn, module, {0, 0});
        in->m_label = "Gain";
        module->m_content->AddComponent(in);
        return in;
    }
    CInstHandle Shown() const { return canvas.GetCurrentModule(); }
    // Gives the whole navigator list from the root down, including entries below the module shown.
    // Which entry is current has to be read from GetSelectedIndex. The cast is there because this
    // helper is const; the list is only read.
    std::vector<CInstHandle> Path() const
    {
        std::vector<CInstHandle> path;
        for (const CGOViewportItem* item :
             const_cast<CSchematicCanvas&>(canvas).GetNavigatorList().GetItems())
            path.push_back(H(item->GetModule()));
        return path;
    }

    HandleSchematic s;
    // Declared after the schematic, so it is destroyed first, while the engine it was given still
    // exists.
    CSchematicCanvas canvas{nullptr};
};

// Following wireless partners
// ---------------------------------------------------------------------------------------------

TEST_F(FollowCanvasTest, WirelessFollowingStepsThroughThePartnersAndBackToTheSource)
{
    CInstWirelessOut* out = Out(s.root);
    CInstCustom* first = s.AddModule();
    CInstCustom* second = s.AddModule();
    CInstWirelessIn* a = In(first);
    CInstWirelessIn* b = In(second);
    out->UpdateLinks();
    // The stops form a ring of three: the source at position 0, then the inputs at 1 and 2.
    // Forward from 2 wraps to 0, and backward from 0 wraps to 2.
    struct Step
    {
        bool forward;
        CInst* partner;
        CInstCustom* shown;
        int position;
    } steps[] = {{true, a, first, 1},
                 {true, b, second, 2},
                 {true, out, s.root, 0},
                 {false, b, second, 2},
                 {false, a, first, 1}};
    // A call with a component starts the trail and already moves to the first partner, so the
    // first round of the loop only checks.
    canvas.FollowNextWireless(H(out));
    bool started = false;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.position);
        if (started)
        {
            // A null handle means going on from the current stop instead of starting a new trail.
            if (step.forward)
                canvas.FollowNextWireless(CInstHandle());
            else
                canvas.FollowPreviousWireless(CInstHandle());
        }
        started = true;
        EXPECT_EQ(canvas.m_followWirelessCurrent, H(step.partner));
        EXPECT_EQ(Shown(), H(step.shown));
        // The partner (or the start in its own module) is selected.
        EXPECT_EQ(canvas.GetSelection(), (std::vector<CInstHandle>{H(step.partner)}));
        // Both start with values other than the expected ones, so the call has to write them.
        int count = 0;
        bool receiver = true;
        EXPECT_EQ(canvas.GetFollowWirelessPosition(count, receiver), step.position);
        // Counts the partners without the source: two, although the ring has three stops.
        EXPECT_EQ(count, 2);
        EXPECT_FALSE(receiver);
    }
}

// With no partner to step to, the trail still starts and its current stop is the sender itself, so
// the badge has something to sit on.
TEST_F(FollowCanvasTest, AnOutputWithoutInputsKeepsShowingItselfAsTheSource)
{
    CInstWirelessOut* out = Out(s.root);
    canvas.FollowNextWireless(H(out));
    EXPECT_EQ(canvas.m_followWirelessCurrent, H(out));
    bool caption = false;
    EXPECT_EQ(canvas.GetFollowWirelessBadgeItem(caption), H(out));
    EXPECT_TRUE(caption);
    int count = 0;
    bool receiver = false;
    // Below 1: the caption reads "SOURCE".
    EXPECT_EQ(canvas.GetFollowWirelessPosition(count, receiver), 0);
}

TEST_F(FollowCanvasTest, AGrandparentOutPartnerOpensTheModuleAroundItsHolderAndSelectsTheHolder)
{
    // The sender lies in holder, and the receiver in a sibling module of holder; both modules are
    // inside outer.
    CInstCustom* outer = s.AddModule();
    CInstCustom* holder = s.AddModule(outer);
    CInstWirelessOut* grand = Out(holder, kTypeIdGrandparentWirelessOut);
    CInstWirelessIn* in = In(s.AddModule(outer));
    grand->UpdateLinks();
    ASSERT_EQ(grand->GetIns().size(), 1u);
    canvas.FollowNextWireless(H(in));
    // The trail keeps the sender itself as its current stop, while the view, the selection and the
    // badge use holder, the module that stands for it in outer.
    EXPECT_EQ(canvas.m_followWirelessCurrent, H(grand));
    EXPECT_EQ(Shown(), H(outer));
    EXPECT_EQ(canvas.GetSelection(), (std::vector<CInstHandle>{H(holder)}));
    bool caption = false;
    EXPECT_EQ(canvas.GetFollowWirelessBadgeItem(caption), H(holder));
    EXPECT_TRUE(caption);
}

TEST_F(FollowCanvasTest, WithoutAnEngineOrATrailNothingIsFollowed)
{
    // A plain box is no wireless component, so it starts no trail even with an engine attached.
    BoxInst* box = s.Box(0, 0);
    canvas.FollowNextWireless(H(box));
    EXPECT_FALSE(canvas.IsFollowingWireless());
    CSchematicCanvas lone(nullptr);
    lone.FollowNextWireless(H(Out(s.root)));
    EXPECT_FALSE(lone.IsFollowingWireless());
}

TEST_F(FollowCanvasTest, DeletingAModuleThatHoldsAFollowedComponentForgetsIt)
{
    // The sender is in the top module; the receiver lies two modules down.
    CInstCustom* outer = s.AddModule();
    CInstWirelessOut* out = Out(s.root);
    CInstWirelessIn* in = In(s.AddModule(outer));
    out->UpdateLinks();
    // The list type is spelled out because the two pointers have different types and the braces
    // alone would not deduce one.
    for (CInst* start : std::initializer_list<CInst*>{out, in})
    {
        SCOPED_TRACE(start == out ? "from the sender" : "from the receiver");
        canvas.FollowNextWireless(H(start));
        // In the second round this also needs the first round's undo to have linked the two again.
        ASSERT_EQ(canvas.m_followWirelessCurrent, start == out ? H(in) : H(out));
        // Following from the sender has opened the receiver's module, inside outer. The root is
        // shown again so that the module being deleted is not the one on view.
        canvas.OpenModule(H(s.root), false);
        CSchematicActionDeleteItems remove(&canvas, {H(outer)});
        remove.Do();
        // The receiver is forgotten whichever end it is; the sender stays.
        EXPECT_EQ(canvas.m_followWirelessStart, start == out ? H(out) : CInstHandle());
        EXPECT_EQ(canvas.m_followWirelessCurrent, start == in ? H(out) : CInstHandle());
        bool caption = false;
        const CInstHandle badge = canvas.GetFollowWirelessBadgeItem(caption);
        EXPECT_TRUE(badge.IsNull() || badge == H(out));
        // Tab steps from nothing removed; the undo brings the module back but not the trail.
        canvas.FollowNextWireless(CInstHandle());
        EXPECT_EQ(Shown(), H(s.root));
        remove.Undo();
        EXPECT_TRUE(H(outer).IsInModule());
        EXPECT_FALSE(canvas.IsFollowingWireless());
        // One end of the trail is still set after the deletion; clearing it lets the next round
        // start with none.
        canvas.ClearFollowWireless();
    }
}

// Following synced copies
// ---------------------------------------------------------------------------------------------

class SyncedCopies : public FollowCanvasTest
{
protected:
    SyncedCopies()
    {
        // The array follows the depth-first order of the schematic: copies[1], inside holder,
        // comes between its two neighbours in the root. The tests below rely on that for their
        // expected order.
        copies[0] = s.AddModule();
        holder = s.AddModule();
        copies[1] = s.AddModule(holder);
        copies[2] = s.AddModule();
        // The shared number makes the three modules one group; holder stays outside it.
        for (CInstCustom* copy : copies)
            H(copy).SetSync(7);
        // Following synced copies takes no starting module as an argument, so it begins at the
        // selected one.
        canvas.SetSelected(H(copies[0]), true);
    }
    CInstCustom* holder;
    CInstCustom* copies[3];
};

TEST_F(SyncedCopies, TheSearchIsDepthFirstAndStopsAtAMatch)
{
    // This module has the group's number too but lies inside copies[1]. It must not be found,
    // because the search does not go into a module that matches.
    H(s.AddModule(copies[1])).SetSync(7);
    // The last argument decides whether the module searched for is itself in the result.
    EXPECT_EQ(canvas.FindSyncedModules(H(s.root), H(copies[0]), true),
              (std::vector<CInstHandle>{H(copies[0]), H(copies[1]), H(copies[2])}));
    EXPECT_EQ(canvas.FindSyncedModules(H(s.root), H(copies[0]), false),
              (std::vector<CInstHandle>{H(copies[1]), H(copies[2])}));
}

TEST_F(SyncedCopies, TabStepsThroughTheCopiesWithTheirNumbers)
{
    struct Step
    {
        CInstCustom* copy;
        CInstCustom* shown;
        int caption;
    } steps[] = {{copies[1], holder, 2}, {copies[2], s.root, 3}, {copies[0], s.root, 1}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.caption);
        // With no edit given and a synced module selected, this steps along the copies. Each step
        // changes the selection, yet the start stays copies[0].
        canvas.SelectNextEdit(CInstHandle());
        EXPECT_EQ(canvas.m_followSyncCurrent, H(step.copy));
        EXPECT_EQ(Shown(), H(step.shown));
        EXPECT_EQ(canvas.GetSelection(), (std::vector<CInstHandle>{H(step.copy)}));
        // The step counts from 0 and the caption from 1: copies[1] is step 1, shown as 2. Unlike
        // the wireless count, the count of 3 includes the start.
        EXPECT_EQ(canvas.m_followSyncStep + 1, step.caption);
        EXPECT_EQ(canvas.m_followSyncCount, 3);
        EXPECT_FALSE(canvas.m_followSyncOutOfSync);
        EXPECT_EQ(canvas.m_followSyncStart, H(copies[0]));
    }
    // The loop ended at step 0, so going back wraps to the last copy, step 2.
    canvas.SelectPreviousEdit(CInstHandle());
    EXPECT_EQ(canvas.m_followSyncCurrent, H(copies[2]));
    EXPECT_EQ(canvas.m_followSyncStep + 1, 3);
}

TEST_F(SyncedCopies, AChangedCopyIsOutOfSync)
{
    // Only this copy gets the box, so its content differs from the others. It is still followed,
    // but flagged.
    s.Box(0, 0, 3, 3, copies[1]);
    canvas.FollowNextSynced();
    EXPECT_EQ(canvas.m_followSyncCurrent, H(copies[1]));
    EXPECT_TRUE(canvas.m_followSyncOutOfSync);
}

TEST_F(SyncedCopies, EachBadgeHasItsOwnClearing)
{
    canvas.FollowNextSynced();
    ASSERT_EQ(Shown(), H(holder));
    // This sender has no partners, so following it stays in holder and the followed copy remains
    // on view with its own badge.
    CInstWirelessOut* out = Out(holder);
    canvas.FollowNextWireless(H(out));
    bool caption = false;
    EXPECT_EQ(canvas.GetFollowWirelessBadgeItem(caption), H(out));
    EXPECT_TRUE(canvas.ShowsFollowSyncBadge());
    canvas.ClearFollowWireless();
    EXPECT_TRUE(canvas.GetFollowWirelessBadgeItem(caption).IsNull());
    EXPECT_TRUE(canvas.ShowsFollowSyncBadge());
    canvas.ClearFollowSync();
    EXPECT_FALSE(canvas.ShowsFollowSyncBadge());
}

TEST_F(SyncedCopies, DeletingTheModuleThatHoldsTheFollowedCopyClearsItsBadge)
{
    canvas.FollowNextSynced();
    ASSERT_EQ(canvas.m_followSyncCurrent, H(copies[1]));
    canvas.OpenModule(H(s.root), false);
    // Deletes the module around the followed copy, not the copy itself; the canvas has to notice
    // that the copy went with it.
    CSchematicActionDeleteItems remove(&canvas, {H(holder)});
    remove.Do();
    EXPECT_TRUE(canvas.m_followSyncCurrent.IsNull());
    EXPECT_FALSE(canvas.ShowsFollowSyncBadge());
    EXPECT_EQ(canvas.m_followSyncStart, H(copies[0]));
    remove.Undo();
    EXPECT_TRUE(H(holder).IsInModule());
    // The undo restores the modules but not the current stop, so the badge stays off.
    EXPECT_FALSE(canvas.ShowsFollowSyncBadge());
}

// Navigator
// ---------------------------------------------------------------------------------------------

TEST_F(FollowCanvasTest, GoingUpKeepsThePathAndTheModuleLeftIsSelected)
{
    CInstCustom* a = s.AddModule();
    CInstCustom* b = s.AddModule(a);
    CInstCustom* c = s.AddModule(b);
    // Opening a deep module directly enters all the modules above it in the navigator, not just
    // the target.
    ASSERT_TRUE(canvas.OpenModule(H(c), false));
    const std::vector<CInstHandle> path{H(s.root), H(a), H(b), H(c)};
    EXPECT_EQ(Path(), path);
    EXPECT_EQ(canvas.GetNavigatorList().GetSelectedIndex(), 3);
    // Going up only moves the selected index, from 3 to 1. The entries for b and c stay, so the
    // way back down is kept.
    ASSERT_TRUE(canvas.OpenModule(H(a), true));
    EXPECT_EQ(Path(), path);
    EXPECT_EQ(canvas.GetNavigatorList().GetSelectedIndex(), 1);
    EXPECT_EQ(canvas.GetSelection(), (std::vector<CInstHandle>{H(b)}));
    // With true the number is an offset from the selected index 1: 1 gives entry 2, which is b,
    // and -2 gives -1, which is no entry. With false it is the index itself, and 4 is past the
    // last entry, 3.
    EXPECT_EQ(canvas.GetNavigatorModule(1, true), H(b));
    EXPECT_EQ(canvas.GetNavigatorModule(-2, true), CInstHandle());
    EXPECT_EQ(canvas.GetNavigatorModule(4, false), CInstHandle());
}

TEST_F(FollowCanvasTest, AnotherBranchRebuildsThePathReusingSharedEntries)
{
    CInstCustom* a = s.AddModule();
    CInstCustom* b = s.AddModule(a);
    CInstCustom* d = s.AddModule(a);
    canvas.OpenModule(H(b), false);
    // The entry pointers are kept to show that the same objects remain for the shared part of the
    // path, not equal new ones.
    CGOViewportItem* rootEntry = canvas.GetNavigatorList().GetItem(0);
    CGOViewportItem* aEntry = canvas.GetNavigatorList().GetItem(1);
    canvas.OpenModule(H(d), false);
    EXPECT_EQ(Path(), (std::vector<CInstHandle>{H(s.root), H(a), H(d)}));
    EXPECT_EQ(canvas.GetNavigatorList().GetItem(0), rootEntry);
    EXPECT_EQ(canvas.GetNavigatorList().GetItem(1), aEntry);
}

TEST_F(FollowCanvasTest, RemovingAModuleOnThePathDropsItsEntryAndThoseBelow)
{
    CInstCustom* a = s.AddModule();
    CInstCustom* b = s.AddModule(a);
    CInstCustom* c = s.AddModule(b);
    canvas.OpenModule(H(c), false);
    // Goes back up to a, so that b and c are on the path but below the module shown when b is
    // removed.
    canvas.OpenModule(H(a), false);
    canvas.SetBookmark(H(c), 1);
    canvas.RemoveItems({H(b)});
    EXPECT_EQ(Path(), (std::vector<CInstHandle>{H(s.root), H(a)}));
    // The bookmark was on c, which was not removed by name but lies inside b.
    EXPECT_EQ(canvas.GetBookmarkList().GetCount(), 0u);
    canvas.ReinsertItems({H(b)});
}

TEST_F(FollowCanvasTest, OutsideTheEditingModeTheNavigatorIsNotKept)
{
    CInstCustom* a = s.AddModule();
    SetRunMode(2);
    canvas.OpenModule(H(a), false);
    // Set back before the check, so a failure cannot leave the other mode behind. The path is
    // empty even of the root, so attaching the engine adds no entry either.
    SetRunMode(0);
    EXPECT_TRUE(Path().empty());
}

// Bookmarks
// ---------------------------------------------------------------------------------------------

TEST_F(FollowCanvasTest, ANumberMovesBetweenModulesAndNamesFollowIt)
{
    CInstCustom* m = s.AddModule();
    CInstCustom* n = s.AddModule();
    // Only modules can be bookmarked; a box is refused.
    EXPECT_FALSE(canvas.SetBookmark(H(s.Box(0, 0)), 0));
    EXPECT_TRUE(canvas.SetBookmark(H(n), 2));
    // Numbers count from 0 and names from 1, so 2 reads F3.
    EXPECT_EQ(canvas.GetBookmarkName(H(n)), "F3");
    // A number belongs to one module at a time: m takes it and n is left without a name.
    EXPECT_TRUE(canvas.SetBookmark(H(m), 2));
    EXPECT_EQ(canvas.GetBookmarkName(H(n)), "");
    EXPECT_EQ(canvas.GetBookmarkName(H(m)), "F3");
    EXPECT_EQ(canvas.GetBookmarkList().GetCount(), 1u);
    // False because m already has this number and nothing changes.
    EXPECT_FALSE(canvas.SetBookmark(H(m), 2));
    EXPECT_TRUE(canvas.SetBookmark(H(m), 0));
    EXPECT_EQ(canvas.GetBookmarkName(H(m)), "F1");
    EXPECT_TRUE(canvas.SetBookmark(H(n), 1));
    // A module has one number at a time: m gave up 2 when it took 0. Otherwise there would be
    // three entries here.
    EXPECT_EQ(canvas.GetBookmarkList().GetCount(), 2u);
}

TEST_F(FollowCanvasTest, ASecondJumpReturnsToTheModuleShownBefore)
{
    CInstCustom* start = s.AddModule();
    CInstCustom* marked = s.AddModule();
    canvas.SetBookmark(H(marked), 4);
    canvas.OpenModule(H(start), false);
    // No module has this number, so the jump reports false and start stays on view, ready to be
    // the place to return to.
    EXPECT_FALSE(canvas.JumpToBookmark(3));
    EXPECT_TRUE(canvas.JumpToBookmark(4));
    EXPECT_EQ(Shown(), H(marked));
    // The bookmarked module is already shown, so the same jump goes back to start; the third jump
    // goes forward again.
    EXPECT_TRUE(canvas.JumpToBookmark(4));
    EXPECT_EQ(Shown(), H(start));
    EXPECT_TRUE(canvas.JumpToBookmark(4));
    EXPECT_EQ(Shown(), H(marked));
}

TEST_F(FollowCanvasTest, RemovingAModuleDropsTheBookmarksInsideIt)
{
    CInstCustom* outer = s.AddModule();
    CInstCustom* inner = s.AddModule(outer);
    CInstCustom* beside = s.AddModule();
    canvas.SetBookmark(H(outer), 0);
    canvas.SetBookmark(H(inner), 1);
    canvas.SetBookmark(H(beside), 2);
    // Drops the bookmark of the given module as well as those of the modules inside it.
    canvas.RemoveBookmarksInside(H(outer));
    ASSERT_EQ(canvas.GetBookmarkList().GetCount(), 1u);
    // The remaining bookmark keeps its number; nothing moves up to fill the gap.
    EXPECT_EQ(canvas.GetBookmarkName(H(beside)), "F3");
}

} // namespace
