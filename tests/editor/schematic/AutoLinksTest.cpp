/*
 * Steps a schematic window's automatic links by hand on a test clock and checks which links they
 * make, when they make them and how those links reach the undo list. A search or a preview fills
 * the candidates, timer ticks count the blinks down, and at zero the candidates become links.
 * Links from a plain Search wait in a queue that TakeQueuedActions hands over, while those begun
 * with StartLinkSelected become undo steps directly. The window collects repaint requests, so a
 * test can also tell which areas were asked for.
 */
#include "LinkFixture.h"

#include "editor/schematic/AutoLinks.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/Action.h"
#include "editor/support/undo/SchematicItemActions.h"
#include "editor/support/undo/SchematicLinkActions.h"
#include "editor/support/undo/UndoList.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "style/SchematicStyle.h"

namespace
{

// A schematic window, whose automatic links run on its timer 1, that records the areas it is
// asked to repaint.
class AutoLinkWindow : public CSchematicWnd
{
public:
    void RedrawArea(const platform::RectF& rect, uint32_t) override { areas.push_back(rect); }
    void RedrawSelection() override { ++selectionRedraws; }
    void RedrawAll(bool) override {}

    CAutoLinks& autoLinks = GetAutoLinks();
    std::vector<platform::RectF> areas;
    int selectionRedraws = 0;
};

// The window on a manual GUI loop and test clock, with an undo list. A component placed at
// (20, 0) has a neighbour with an input on its right and one with an output on its left, all
// rows lined up.
class AutoLinksTest : public LinkTest
{
protected:
    // The scope takes the clock by its constructor, so m_clock must stay declared before m_scope,
    // and both before the window that runs on them.
    AutoLinksTest() : m_scope(m_clock)
    {
        platform::WindowSystem::Get().Reset();
        // These preferences are shared through GetPreferences, and one test below switches two of
        // them off, so the constructor sets them again for each test.
        CPreferences& preferences = GetPreferences();
        preferences.m_enableAutoLink = true;
        preferences.m_autoComplete = true;
        preferences.m_completeDelay = 350;
        preferences.m_autoLinkProximity = 8;
        window.SetEngine(&s.synth);
        window.Create("schematic", platform::kWsVisible, 0, 0, 400, 300, 0);
        // With the window's own GUI timer stopped, Advance drives the automatic links without its
        // ticks in between.
        window.StopGuiTimer();
        s.synth.m_undoList = &list;
        placed->m_label = "placed";
        right->m_label = "right";
        left->m_label = "left";
    }
    ~AutoLinksTest() override
    {
        // The synth belongs to the base class and outlives this fixture's list, so its pointer is
        // cleared before the list is destroyed.
        s.synth.m_undoList = nullptr;
        window.Destroy();
        platform::WindowSystem::Get().Reset();
        // Pumps until nothing is left to run, while the manual loop is still in place, so that no
        // pending work carries over into the next test.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    void Advance(uint32_t milliseconds)
    {
        // Time moves one millisecond at a time with a pump after each, so a timer fires at its
        // exact due time and one set again by its handler counts from there. The checks on either
        // side of a limit, such as 349 and then 1, depend on this.
        for (uint32_t i = 0; i < milliseconds; ++i)
        {
            m_clock.Advance(1);
            platform::GuiThread::Get().Pump();
        }
    }
    // The candidate strokes as drawn now: colour and whether dashed.
    std::vector<std::pair<uint32_t, bool>> Strokes()
    {
        platform::RecordingGraphics graphics;
        window.autoLinks.Draw(graphics);
        std::vector<std::pair<uint32_t, bool>> strokes;
        for (const auto& record : graphics.GetRecords())
            if (record.kind == platform::RecordingGraphics::Kind::Stroke)
                strokes.push_back(
                    {record.color.GetValue(), record.dashStyle == platform::DashStyle::Dash});
        return strokes;
    }
    std::vector<std::string> Links() const
    {
        std::vector<std::string> links;
        // The order follows m_links, so comparing the result also checks the order in which the
        // links were made.
        for (CLink* link : s.root->m_content->m_links)
            links.push_back(link->GetOutput()->m_owner->m_label + ">" +
                            link->GetInput()->m_owner->m_label);
        return links;
    }

    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope;
    CUndoList list{[] { return true; }};
    AutoLinkWindow window;
    // Connector rows line up at y = 1. The output of left is at x = 17 and the input of placed at
    // 19; the output of placed is at 25 and the input of right at 27, so each gap is 2 units.
    BoxInst* placed = s.Box(1, 1, 20, 0);
    BoxInst* right = s.Box(1, 0, 28, 0);
    BoxInst* left = s.Box(0, 1, 12, 0);
};

TEST_F(AutoLinksTest, CandidatesBlinkOnTheTimerAndCommitTogether)
{
    // A move is under way.
    window.m_mouseMode = kModeMoveSelection;
    window.autoLinks.Search(H(placed));
    ASSERT_EQ(window.autoLinks.GetCandidates().size(), 2u);
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), 6);
    const uint32_t flash = GetSchematicColour(kStyleLinkAutoCreateFlash);
    // Connector 1 of placed is its output, as its single input is connector 0.
    const uint32_t own = H(placed).GetConnector(1)->GetLinkColour(0);
    const std::vector<std::pair<uint32_t, bool>> flashing{{flash, true}, {flash, true}};
    const std::vector<std::pair<uint32_t, bool>> solid{{own, false}, {own, false}};
    // An even count shows the dashed flash colour and an odd one the solid link colour: 6 flashes,
    // 5 is solid, 4 flashes again.
    EXPECT_EQ(Strokes(), flashing);
    // The first tick comes after the "Complete Delay", the others every 100 ms.
    Advance(349);
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), 6);
    Advance(1);
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), 5);
    EXPECT_EQ(Strokes(), solid);
    // Search itself asked for no area; this one comes from the first tick and covers just the
    // candidates.
    EXPECT_EQ(window.areas.size(), 1u);
    EXPECT_EQ(window.areas.back(), window.autoLinks.GetBounds());
    Advance(100);
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), 4);
    EXPECT_EQ(Strokes(), flashing);
    // Ticks fall at 350, 450, 550, 650, 750 and 850 ms. This stops at 849, with a count of 1 and
    // no link made yet.
    Advance(399);
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), 1);
    EXPECT_TRUE(Links().empty());
    Advance(1);
    EXPECT_FALSE(window.autoLinks.IsShown());
    EXPECT_FALSE(window.HasTimer(CAutoLinks::kTimerId));
    EXPECT_TRUE(Strokes().empty());
    EXPECT_EQ(Links(), (std::vector<std::string>{"placed>right", "left>placed"}));
    EXPECT_EQ(window.selectionRedraws, 1);
    // Made during a move: applied now, and queued to follow the move's own undo step.
    EXPECT_FALSE(list.CanUndo());
    std::vector<std::unique_ptr<CSchematicAction>> queued = window.autoLinks.TakeQueuedActions();
    ASSERT_EQ(queued.size(), 2u);
    // Copied before the undo below, so that the link pointers themselves can be compared and not
    // only their labels.
    const std::vector<CLink*> made = s.root->m_content->m_links;
    for (std::unique_ptr<CSchematicAction>& action : queued)
    {
        // A queued action has already been applied. It is undone first because RunAction performs
        // it again while putting it on the undo list, which takes over its ownership.
        action->Dispatch(kActionUndo, 0);
        window.RunAction(std::move(action));
    }
    // The same link objects come back.
    EXPECT_EQ(s.root->m_content->m_links, made);
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(Links().empty());
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(AutoLinksTest, CandidatesNotMadeAtOnceAreAppliedAndQueuedForTheMovesEnd)
{
    // No move runs: the links still wait for one to take them onto the undo list.
    window.autoLinks.Search(H(placed));
    // The delay of 350 ms and five more ticks of 100 ms bring the count from 6 to 0.
    Advance(350 + 500);
    EXPECT_EQ(Links(), (std::vector<std::string>{"placed>right", "left>placed"}));
    EXPECT_FALSE(list.CanUndo());
    EXPECT_EQ(window.autoLinks.TakeQueuedActions().size(), 2u);
}

TEST_F(AutoLinksTest, APlainClickOnAComponentBesideLinedUpNeighboursMakesNoLinks)
{
    platform::WindowSystem& system = platform::WindowSystem::Get();
    // On the body of the placed component, away from its connectors and its label.
    const platform::WindowPoint body{176, 24};
    // At zoom 8 this point is (22, 3) in schematic units: inside placed, which starts at x = 20,
    // and two units below the connector row.
    system.InjectMouseMove(body);
    system.InjectMouseButton(platform::MouseButton::Left, true, body);
    // The press alone starts a move and shows the candidates. The release without any movement
    // must then drop them, or a mere click would link components.
    ASSERT_EQ(window.m_mouseMode, kModeMoveSelection);
    ASSERT_TRUE(window.autoLinks.IsShown());
    system.InjectMouseButton(platform::MouseButton::Left, false, body);
    EXPECT_FALSE(window.autoLinks.IsShown());
    EXPECT_FALSE(window.HasTimer(CAutoLinks::kTimerId));
    Advance(2000);
    EXPECT_TRUE(Links().empty());
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(AutoLinksTest, CandidatesNeedTheEnabledPreferenceAndWaitWithoutAutoComplete)
{
    GetPreferences().m_enableAutoLink = false;
    window.autoLinks.Search(H(placed));
    EXPECT_FALSE(window.autoLinks.IsShown());
    GetPreferences().m_enableAutoLink = true;
    GetPreferences().m_autoComplete = false;
    window.autoLinks.Search(H(placed));
    EXPECT_TRUE(window.autoLinks.IsShown());
    // Without auto-complete the candidates are shown but the countdown never starts, so the count
    // is still 6 and they stay until cancelled.
    Advance(2000);
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), 6);
    EXPECT_TRUE(Links().empty());
    window.autoLinks.Cancel();
    EXPECT_FALSE(window.autoLinks.IsShown());
    EXPECT_TRUE(window.autoLinks.GetCandidates().empty());
}

TEST_F(AutoLinksTest, CancelStopsTheCountdown)
{
    window.autoLinks.Search(H(placed));
    // One tick has passed by now, at 350 ms, so the cancel comes in the middle of the countdown.
    Advance(400);
    window.autoLinks.Cancel();
    EXPECT_FALSE(window.HasTimer(CAutoLinks::kTimerId));
    Advance(1000);
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), 0);
}

TEST_F(AutoLinksTest, DeletingTheSelectionCancelsTheCandidates)
{
    window.autoLinks.Search(H(placed));
    window.GetCanvas().SelectItems({H(placed)}, false);
    ASSERT_TRUE(window.DeleteSelectionAsAction());
    EXPECT_FALSE(window.autoLinks.IsShown());
    EXPECT_FALSE(window.HasTimer(CAutoLinks::kTimerId));
    Advance(2000);
    EXPECT_TRUE(Links().empty());
    // The step that can be undone is the deletion, as no link was made.
    EXPECT_TRUE(list.CanUndo());
}

TEST_F(AutoLinksTest, ACandidateWhoseComponentLeftTheModuleIsNeitherDrawnNorMade)
{
    window.autoLinks.Search(H(placed));
    ASSERT_EQ(Strokes().size(), 2u);
    // Deleted by a step the window does not watch.
    window.RunAction(
        std::make_unique<CSchematicActionDeleteItems>(&window.GetCanvas(), std::vector{H(right)}));
    // The remaining candidate is still drawn, so a missing component drops only the candidates
    // that refer to it.
    EXPECT_EQ(Strokes().size(), 1u);
    Advance(2000);
    EXPECT_EQ(Links(), std::vector<std::string>{"left>placed"});
}

TEST_F(AutoLinksTest, AReplacedLinkAlreadyDeletedIsNotDeletedAgain)
{
    // The outer boxes move away, widening each gap from 2 to 14 units, with the link between them
    // running under placed.
    right->m_x = 40;
    left->m_x = 0;
    CLink* under = s.Link(left, 0, right, 0);
    window.autoLinks.Search(H(placed));
    ASSERT_FALSE(window.autoLinks.GetLinkToReplace().IsNull());
    window.RunAction(
        std::make_unique<CSchematicActionDeleteLink>(&window.GetCanvas(), CLinkRef(under)));
    window.autoLinks.StartLinkSelected();
    // The result tells whether an old link was replaced, not whether links were made: it is false
    // here although both new links appear.
    EXPECT_FALSE(window.autoLinks.Commit());
    EXPECT_EQ(Links(), (std::vector<std::string>{"left>placed", "placed>right"}));
    EXPECT_TRUE(window.autoLinks.GetLinkToReplace().IsNull());
}

TEST_F(AutoLinksTest, ACandidateListedTwiceMakesOneLink)
{
    const CLinkRef once(H(placed), 1, H(right), 0);
    // The repeats are both adjacent and separated by another candidate, so comparing neighbours
    // alone would not catch them. The empty handle means that no link is to be replaced.
    window.autoLinks.Show({once, once, CLinkRef(H(left), 0, H(placed), 0), once}, CLinkHandle(),
                          CAutoLinks::kBlinksLinkSelected);
    window.autoLinks.StartLinkSelected();
    window.autoLinks.Commit();
    EXPECT_EQ(Links(), (std::vector<std::string>{"placed>right", "left>placed"}));
}

TEST_F(AutoLinksTest, LinkSelectedMakesEachLinkAsItsOwnStepAfterFourTicks)
{
    window.GetCanvas().SelectItems({H(left), H(placed), H(right)}, false);
    EXPECT_TRUE(window.autoLinks.PreviewLinkSelected());
    EXPECT_EQ(window.autoLinks.GetBlinkCount(), CAutoLinks::kBlinksLinkSelected);
    // A second preview is refused while the first is still shown.
    EXPECT_FALSE(window.autoLinks.PreviewLinkSelected());
    window.autoLinks.StartLinkSelected();
    EXPECT_TRUE(window.autoLinks.IsAtOnce());
    // Four ticks of 100 ms make 400 ms. The completion delay plays no part here; with it the links
    // would come at 350 + 300 = 650 ms.
    Advance(399);
    EXPECT_TRUE(Links().empty());
    Advance(1);
    EXPECT_EQ(Links(), (std::vector<std::string>{"left>placed", "placed>right"}));
    EXPECT_FALSE(window.autoLinks.IsAtOnce());
    // Nothing waits for a move to end, because each link is already its own step on the undo list.
    EXPECT_TRUE(window.autoLinks.TakeQueuedActions().empty());
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(Links(), (std::vector<std::string>{"left>placed"}));
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(Links().empty());
}

TEST_F(AutoLinksTest, AComponentDroppedOnALinkReplacesIt)
{
    // A link from left's output to right's input passes under placed.
    right->m_x = 40;
    left->m_x = 0;
    s.Link(left, 0, right, 0);
    window.autoLinks.Search(H(placed));
    EXPECT_FALSE(window.autoLinks.GetLinkToReplace().IsNull());
    window.autoLinks.StartLinkSelected();
    EXPECT_TRUE(window.autoLinks.Commit());
    EXPECT_EQ(Links(), (std::vector<std::string>{"left>placed", "placed>right"}));
    EXPECT_TRUE(window.autoLinks.GetLinkToReplace().IsNull());
    // The clock has not moved, so this single repaint request does not come from a blink.
    ASSERT_EQ(window.areas.size(), 1u);
    // Three steps: the deletion and the two new links.
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(list.Undo());
    EXPECT_EQ(Links(), (std::vector<std::string>{"left>right"}));
}

TEST_F(AutoLinksTest, LeavingTheStripRepaintsTheSelectionAloneWithoutPendingLinks)
{
    window.GetCanvas().SelectItems({H(placed)}, false);
    const platform::RectF button = window.GetCanvas().GetStripButtonRect(0);
    window.UpdateQuickActionHover({button.X + button.Width / 2, button.Y + button.Height / 2});
    ASSERT_EQ(window.m_quickActionIndex, 0);
    // Entering the button asks for repaints too; they are dropped so that only those of leaving
    // are counted.
    window.areas.clear();
    window.UpdateQuickActionHover({390, 290});
    EXPECT_EQ(window.m_quickActionIndex, -1);
    // The selection, then the button; no links stretch the first to the origin.
    ASSERT_EQ(window.areas.size(), 2u);
    EXPECT_EQ(window.areas[0], window.GetSelectionRect());
}

TEST_F(AutoLinksTest, BoundsCoverEveryCandidateGrownByTheZoom)
{
    // Without candidates the bounds are an empty rectangle at the origin, so joining them to
    // another area would stretch it to (0, 0).
    EXPECT_EQ(window.autoLinks.GetBounds(), platform::RectF{});
    window.autoLinks.Search(H(placed));
    // left's output (17, 1) to placed's input (19, 1), placed's output (25, 1) to right's
    // input (27, 1), at zoom 8 and grown by half the zoom on every side.
    EXPECT_EQ(window.autoLinks.GetBounds(), (platform::RectF{132, 4, 88, 8}));
}

} // namespace
