/*
 * Checks the canvas as a view: origin and zoom, coordinate conversion, the shown module,
 * selection, hit testing and tab movement between editable components. The shared fixture joins a
 * schematic, a manual clock, a recording window and the canvas, and shows the root module. A test
 * calls the canvas and then reads its state or the repaint calls the window has noted. The run
 * mode and the key state live outside the fixture, so whatever a test changes there has to be put
 * back before the next one.
 */
#include "HandleFixture.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/Preferences.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>

namespace
{

// A window that records the canvas's repaint requests and the clock's time at each.
class CanvasWindow : public CSchematicWnd
{
public:
    explicit CanvasWindow(platform::ManualClock* clock = nullptr) : m_clock(clock) {}
    void RebuildBackBuffer() override
    {
        calls.push_back("rebuild");
        NoteHold();
    }
    void RedrawSelection() override
    {
        calls.push_back("selection");
        NoteHold();
        // Reads the mark on the first selected item while the canvas is still inside its flash, as
        // it is cleared again before the call returns. With m_canvas set the selection must not be
        // empty, because front() on an empty list is undefined.
        if (m_canvas != nullptr)
            flashMarks.push_back(m_canvas->GetSelection().front().m_flags);
        if (m_clock != nullptr)
            times.push_back(m_clock->GetMilliseconds());
    }
    void RedrawAll(bool) override
    {
        calls.push_back("all");
        NoteHold();
        if (m_clock != nullptr)
            times.push_back(m_clock->GetMilliseconds());
    }
    std::vector<std::string> calls;
    std::vector<uint8_t> flashMarks;
    // Filled by the selection and full repaints but not by the rebuild, so it can be shorter than
    // calls and held.
    std::vector<uint32_t> times;
    // Whether the audio mutex was held at each call.
    std::vector<bool> held;
    const CSchematicCanvas* m_canvas = nullptr;

private:
    void NoteHold() { held.push_back(GetAudioEngineMutex().IsHeldByThisThread()); }

    platform::ManualClock* m_clock;
};

// A canvas showing the root module of a test schematic.
class CanvasTest : public ::testing::Test
{
protected:
    // The canvas is handed the window and the clock, so both must be built before it. Members are
    // built in declaration order, which is why the canvas is declared last.
    CanvasTest() : canvas(&window, clock)
    {
        s.synth.m_currentModule = s.root;
        canvas.SetEngine(&s.synth);
        window.m_canvas = &canvas;
    }
    // The run mode outlasts a single test. Resetting it here also covers a test that leaves early
    // through a failed ASSERT.
    ~CanvasTest() override { SetRunMode(0); }

    HandleSchematic s;
    platform::ManualClock clock;
    CanvasWindow window{&clock};
    CSchematicCanvas canvas;
};

TEST(CanvasWithoutEngine, ShowsNothingAndConvertsAsTheIdentity)
{
    CSchematicCanvas canvas(nullptr);
    EXPECT_TRUE(canvas.GetCurrentModule().IsNull());
    EXPECT_EQ(canvas.GetZoom(), 8.0f);
    EXPECT_EQ(canvas.GetOrigin(), platform::PointF{});
    EXPECT_EQ(canvas.ClientToContent({3, 4}), (platform::PointF{3, 4}));
    EXPECT_EQ(canvas.ContentToClient({3, 4}), (platform::PointF{3, 4}));
    EXPECT_EQ(canvas.ClientRectToContent({1, 2, 3, 4}), (platform::RectF{1, 2, 3, 4}));
    // The argument holds left, top, right and bottom, while the result holds a width and a height:
    // 11 - 1 = 10 and 22 - 2 = 20.
    EXPECT_EQ(canvas.WindowRectToContent({1, 2, 11, 22}), (platform::RectF{1, 2, 10, 20}));
    EXPECT_EQ(canvas.GetVisibleRect(), platform::RectF{});
    EXPECT_FALSE(canvas.SetOrigin(10, 10, true));
    EXPECT_TRUE(canvas.FindItemsInRect({0, 0, 100, 100}, false).empty());
    CInstHandle hit;
    // Starts at 0, a valid connector number, so the -1 below proves that a miss overwrites it.
    int number = 0;
    EXPECT_FALSE(canvas.HitTestItem({1, 1}, hit));
    EXPECT_FALSE(canvas.HitTestConnector({1, 1}, hit, number));
    EXPECT_TRUE(hit.IsNull());
    EXPECT_EQ(number, -1);
    // Has no result to check: with neither window nor engine the call just has to return.
    canvas.FlashSelection();
}

// View
// ---------------------------------------------------------------------------------------------

TEST_F(CanvasTest, OriginIsClampedToTheExtentAndRounded)
{
    // With the last argument true, -50 is raised to 0 and 20000 is cut to 8152. The result tells
    // whether the origin changed.
    EXPECT_TRUE(canvas.SetOrigin(-50, 20000, true));
    EXPECT_EQ(canvas.GetOrigin(), (platform::PointF{0, 8152}));
    // Rounds to (0, 8152), which is already the origin, so the call reports no change.
    EXPECT_FALSE(canvas.SetOrigin(0.4f, 8151.6f, true));
    EXPECT_TRUE(canvas.SetOrigin(-50, 20000, false));
    EXPECT_EQ(canvas.GetOrigin(), (platform::PointF{-50, 20000}));
    // The distance is in units and counts from the given start, not from the current origin: 100 +
    // 2 * 8 = 116 and 100 + 3 * 8 = 124.
    canvas.ScrollTo({100, 100}, {2, 3});
    EXPECT_EQ(canvas.GetOrigin(), (platform::PointF{116, 124}));
}

TEST_F(CanvasTest, ConversionsUseTheShownModulesOrigin)
{
    canvas.SetOrigin(40, 80, false);
    // The zoom takes no part in these conversions: content is client plus origin, and sizes pass
    // through unchanged. Only the placement point below is divided by it.
    H(s.root).SetZoom(4);
    EXPECT_EQ(canvas.ClientToContent({1, 2}), (platform::PointF{41, 82}));
    EXPECT_EQ(canvas.ClientPointToContent({1, 2}), (platform::PointF{41, 82}));
    EXPECT_EQ(canvas.ContentToClient({41, 82}), (platform::PointF{1, 2}));
    EXPECT_EQ(canvas.ContentRectToClient({41, 82, 5, 6}), (platform::RectF{1, 2, 5, 6}));
    EXPECT_EQ(canvas.WindowRectToContent({0, 0, 10, 20}), (platform::RectF{40, 80, 10, 20}));
    canvas.SetPlacementPoint({8, 0});
    // The point is given in client coordinates and kept in units: (8 + 40) / 4 = 12 and (0 + 80) /
    // 4 = 20.
    EXPECT_EQ(canvas.GetPlacementPoint(), (platform::PointF{12, 20}));
}

struct ZoomCase
{
    float asked;
    float stored;
};

// The base fixture already is a gtest Test, so only the parameter interface is added to it.
class CanvasZoomTest : public CanvasTest, public ::testing::WithParamInterface<ZoomCase>
{
};

TEST_P(CanvasZoomTest, ZoomIsRoundedAndAtLeastOne)
{
    // Rounding comes before the lower limit: 0.4 rounds to 0 and is raised to 1, while 12.6
    // becomes 13. The origin is rounded too.
    canvas.SetView({10.4f, 20.6f}, GetParam().asked);
    EXPECT_EQ(canvas.GetZoom(), GetParam().stored);
    EXPECT_EQ(canvas.GetOrigin(), (platform::PointF{10, 21}));
}

INSTANTIATE_TEST_SUITE_P(Zooms, CanvasZoomTest,
                         ::testing::Values(ZoomCase{0.4f, 1}, ZoomCase{12.6f, 13}, ZoomCase{1, 1},
                                           ZoomCase{200, 200}));

TEST_F(CanvasTest, ResetZoomTakesTheDefaultAndTheTopLeft)
{
    canvas.SetView({50, 50}, 20);
    canvas.ResetZoom();
    // The preference may be fractional or below 1, so the expected value goes through the same
    // rounding and lower limit.
    EXPECT_EQ(canvas.GetZoom(), std::max(std::round(GetPreferences().m_defaultZoom), 1.0f));
    EXPECT_EQ(canvas.GetOrigin(), platform::PointF{});
}

TEST_F(CanvasTest, OpenModuleShowsOnlyModules)
{
    BoxInst* box = s.Box(0, 0);
    CInstCustom* module = s.AddModule();
    H(module).SetViewOrigin({10.6f, 3.2f});
    canvas.SetSelected(H(box), true);
    // A refused call must change nothing: the selection and the shown module stay as they were.
    EXPECT_FALSE(canvas.OpenModule(H(box), false));
    EXPECT_EQ(canvas.GetSelection().size(), 1u);
    EXPECT_EQ(canvas.GetCurrentModule(), H(s.root));
    EXPECT_TRUE(canvas.OpenModule(H(module), false));
    EXPECT_EQ(canvas.GetCurrentModule(), H(module));
    EXPECT_TRUE(canvas.GetSelection().empty());
    // Opening a module brings back the view origin stored in it, rounded to whole numbers.
    EXPECT_EQ(canvas.GetOrigin(), (platform::PointF{11, 3}));
    BoxInst* inner = s.Box(0, 0, 0, 0, module);
    // Opens the module that holds the item and, with true, selects the item there.
    EXPECT_TRUE(canvas.OpenModuleOf(H(box), true));
    EXPECT_EQ(canvas.GetCurrentModule(), H(s.root));
    EXPECT_TRUE(canvas.IsSelected(box));
    EXPECT_TRUE(canvas.OpenModuleOf(H(inner), false));
    // The root lies in no module, so there is nothing to open.
    EXPECT_FALSE(canvas.OpenModuleOf(H(s.root), true));
}

// Selection
// -----------------------------------------------------------------------------------------

TEST_F(CanvasTest, SelectItemsTogglesWhenAdding)
{
    BoxInst* a = s.Box(0, 0);
    BoxInst* b = s.Box(0, 0);
    canvas.SetSelected(H(a), true);
    // Selecting twice must not list the item twice.
    canvas.SetSelected(H(a), true);
    EXPECT_EQ(canvas.GetSelection().size(), 1u);
    // With true, each given item is flipped: a was selected and drops out, b comes in. With false
    // the list replaces the selection.
    canvas.SelectItems({H(a), H(b)}, true);
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{b}));
    canvas.SelectItems({H(a), H(b)}, false);
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{a, b}));
    canvas.ToggleSelected(H(a));
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{b}));
    canvas.SetSelected(H(b), false);
    EXPECT_TRUE(canvas.GetSelection().empty());
    // True for an empty selection, as no item contradicts it, so callers that need a module must
    // ask SelectionHasModule as well.
    EXPECT_TRUE(canvas.SelectionAllModules());
    EXPECT_FALSE(canvas.SelectionHasModule());
}

TEST_F(CanvasTest, BandsFindItemsInEitherDirection)
{
    // At zoom 8: a covers (8, 8) to (56, 40), b (88, 8) to (136, 40).
    BoxInst* a = s.Box(0, 0, 2, 1);
    BoxInst* b = s.Box(0, 0, 12, 1);
    const std::vector<CInstHandle> enclosed = canvas.FindItemsInRect({8, 8, 48, 32}, true);
    EXPECT_EQ(enclosed, (std::vector<CInstHandle>{H(a)}));
    // The same band dragged from the bottom right corner: negative sizes are turned round to (8,
    // 8) to (56, 40).
    EXPECT_EQ(canvas.FindItemsInRect({56, 40, -48, -32}, true), enclosed);
    // One pixel too far right, the band no longer holds a's left edge.
    EXPECT_TRUE(canvas.FindItemsInRect({9, 8, 48, 32}, true).empty());
    // Touching needs an overlap of positive area.
    EXPECT_TRUE(canvas.FindItemsInRect({56, 8, 32, 10}, false).empty());
    // One pixel wider on both sides, it overlaps each box by a strip one pixel wide.
    EXPECT_EQ(canvas.FindItemsInRect({55, 8, 34, 10}, false),
              (std::vector<CInstHandle>{H(a), H(b)}));
    EXPECT_EQ(canvas.FindItemsInRect({140, 50, -50, -20}, false), (std::vector<CInstHandle>{H(b)}));
    canvas.SelectTouched({140, 50, -50, -20}, false);
    canvas.SelectEnclosed({0, 0, 60, 60}, true);
    // The selection keeps the order in which items were added, not their order in the module.
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{b, a}));
}

// Called in a pass, the flash renders and waits with the audio mutex given up, and the pass
// holds it again afterwards.
TEST_F(CanvasTest, FlashShowsTheMarkForItsTimeOnTheCanvasClockWithTheAudioMutexFree)
{
    BoxInst* a = s.Box(0, 0);
    canvas.SetSelected(H(a), true);
    {
        platform::GuiPassScope pass;
        ASSERT_TRUE(GetAudioEngineMutex().IsHeldByThisThread());
        canvas.FlashSelection();
        EXPECT_TRUE(GetAudioEngineMutex().IsHeldByThisThread());
    }
    EXPECT_EQ(window.calls, (std::vector<std::string>{"rebuild", "selection", "all"}));
    EXPECT_EQ(window.held, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(window.flashMarks, (std::vector<uint8_t>{1}));
    EXPECT_EQ(canvas.GetSelection().front().m_flags, 0);
    // The clock is manual, so the wait moves it forward without real delay, and the second time is
    // exactly the flash's length.
    EXPECT_EQ(window.times, (std::vector<uint32_t>{0, kFlashMilliseconds}));
}

// The first flag adds links to the bounds, but just those with both ends among the items.
TEST_F(CanvasTest, SelectionBoundsJoinRectanglesAndInnerLinks)
{
    EXPECT_EQ(canvas.GetSelectionBounds(true, false, false), platform::RectF{});
    BoxInst* a = s.Box(0, 1, 2, 1);
    BoxInst* b = s.Box(1, 0, 12, 6);
    CLinkHandle link(s.Link(a, 0, b, 0));
    link.SetPoints({{80, 400}}, 8);
    canvas.SelectItems({H(a), H(b)}, false);
    // a covers (8, 8) to (56, 40) and b (88, 48) to (136, 80), so together they are 128 wide and
    // 72 high.
    EXPECT_EQ(canvas.GetSelectionBounds(false, false, false), (platform::RectF{8, 8, 128, 72}));
    const platform::RectF withLink = canvas.GetSelectionBounds(true, false, false);
    EXPECT_GE(withLink.Y + withLink.Height, 400.0f);
    // The flag is set, yet b is not in the list, so the link to it does not count.
    EXPECT_EQ(canvas.GetItemsBounds({H(a)}, true, false, false), (platform::RectF{8, 8, 48, 32}));
    EXPECT_EQ(canvas.GetModuleLinks().size(), 1u);
    EXPECT_EQ(canvas.GetSelectionLinks().size(), 1u);
}

// Hit tests
// ----------------------------------------------------------------------------------------

TEST_F(CanvasTest, SelectedItemsAreHitFirstAndEdgesAreHalfOpen)
{
    BoxInst* under = s.Box(0, 0, 2, 1);
    BoxInst* over = s.Box(0, 0, 2, 1);
    CInstHandle hit;
    ASSERT_TRUE(canvas.HitTestItem({20, 20}, hit));
    EXPECT_EQ(hit, H(over));
    canvas.SetSelected(H(under), true);
    ASSERT_TRUE(canvas.HitTestItem({20, 20}, hit));
    EXPECT_EQ(hit, H(under));
    // a covers (8, 8) to (56, 40): the right and bottom edges are outside.
    EXPECT_TRUE(canvas.HitTestItem({55.9f, 39.9f}, hit));
    EXPECT_FALSE(canvas.HitTestItem({56, 20}, hit));
    EXPECT_FALSE(canvas.HitTestItem({20, 40}, hit));
    canvas.SelectAt(20, 20, false);
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{under}));
    // Hits the selected lower item again and flips it off, instead of reaching for the one on top.
    canvas.SelectAt(20, 20, true);
    EXPECT_TRUE(canvas.GetSelection().empty());
}

TEST_F(CanvasTest, EmptyLabelsAreHitOnlyWithCtrl)
{
    BoxInst* box = s.Box(0, 0, 2, 4);
    // The label box lies above the body, which starts at y = 32.
    const platform::PointF onLabel{20, 24};
    CInstHandle hit;
    EXPECT_FALSE(canvas.HitTestItem(onLabel, hit));
    // Key state belongs to the shared window system, so the key is released below. The check
    // between is an EXPECT, as a failed ASSERT would leave the test with the key still down.
    platform::WindowSystem::Get().InjectKey(platform::kVkControl, true);
    EXPECT_TRUE(canvas.HitTestItem(onLabel, hit));
    platform::WindowSystem::Get().InjectKey(platform::kVkControl, false);
    box->m_label = "Gain";
    EXPECT_TRUE(canvas.HitTestItem(onLabel, hit));
    EXPECT_EQ(hit, H(box));
}

TEST_F(CanvasTest, PluginRunModeHitsOnlyModules)
{
    BoxInst* box = s.Box(0, 0, 2, 1);
    box->m_label = "Gain";
    CInstCustom* module = s.AddModule();
    module->m_x = 20;
    module->m_y = 1;
    SetRunMode(2);
    CInstHandle hit;
    // The point is inside the box's body, so an ordinary run mode would report a hit here.
    EXPECT_FALSE(canvas.HitTestItem({20, 20}, hit));
    const platform::RectF moduleRect = H(module).GetRect(8);
    ASSERT_TRUE(canvas.HitTestItem({moduleRect.X + 1, moduleRect.Y + 1}, hit));
    EXPECT_EQ(hit, H(module));
}

TEST_F(CanvasTest, ConnectorHitNamesComponentAndNumber)
{
    BoxInst* box = s.Box(2, 1, 2, 1);
    CInstHandle hit;
    int number = 0;
    // Input 1 sits at (1, 4): its rectangle covers (0, 3) to (2, 5), at zoom 8 (0, 24) to (16, 40),
    // of which the part from x = 8 lies in the body.
    ASSERT_TRUE(canvas.HitTestConnector({10, 30}, hit, number));
    EXPECT_EQ(hit, H(box));
    EXPECT_EQ(number, 1);
    // Inside the connector's rectangle but left of the body, so it misses and the number left by
    // the earlier hit is reset to -1.
    EXPECT_FALSE(canvas.HitTestConnector({4, 30}, hit, number));
    EXPECT_EQ(number, -1);
}

// Tab navigation
// ---------------------------------------------------------------------------------------

TEST_F(CanvasTest, TabWithTheOnlyEditSelectedOnlyRepaints)
{
    BoxInst* edit = s.Box(0, 0, 2, 1);
    // Marks the box as a stop for tab movement; the second box is left out of it.
    edit->allEdit = true;
    s.Box(0, 0, 10, 1);
    canvas.SetSelected(H(edit), true);
    canvas.SelectNextEdit(CInstHandle());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"all"}));
    EXPECT_EQ(edit->propertyEdits, 0);
    // The search does not return the item it started from, so a lone edit has no successor.
    EXPECT_TRUE(canvas.GetNextEditHandle(H(edit)).IsNull());
}

TEST_F(CanvasTest, TabSelectsTheNextEditAndBeginsItsEdit)
{
    BoxInst* first = s.Box(0, 0, 2, 1);
    BoxInst* second = s.Box(0, 0, 10, 1);
    first->allEdit = true;
    second->allEdit = true;
    // With a null handle and nothing selected, the search begins at the first edit.
    canvas.SelectNextEdit(CInstHandle());
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{first}));
    EXPECT_EQ(first->propertyEdits, 1);
    canvas.SelectNextEdit(H(first));
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{second}));
    EXPECT_EQ(second->propertyEdits, 1);
    canvas.SelectPreviousEdit(CInstHandle());
    EXPECT_EQ(canvas.GetSelectedComponents(), (std::vector<CInst*>{first}));
    EXPECT_EQ(canvas.GetNextEditHandle(H(first)), H(second));
    // The search wraps round: going back from the first edit leads to the last, which with two
    // edits is also the next one.
    EXPECT_EQ(canvas.GetPreviousEditHandle(H(first)), H(second));
}

} // namespace
