// The gestures on the selection offscreen, driven by input injected into the window layer:
// moving the selection, the selection band and the corner resize, each checked against the
// schematic, the selection and the undo list after every step.

#include "GestureFixture.h"

#include "editor/schematic/SchematicToolbox.h"
#include "editor/support/graphics/ToolboxListWnd.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/RecordingGraphics.h"
#include "style/SchematicStyle.h"

namespace
{

using platform::WindowPoint;

// A box whose body the corner resize changes.
class SizedBox : public BoxInst
{
public:
    explicit SizedBox(CInstCustom* parent) : BoxInst(parent, 0, 0) { bodyControl = true; }
    bool Resize(platform::PointF size) override
    {
        if (size.X == width && size.Y == height)
            return false;
        width = size.X;
        height = size.Y;
        return true;
    }
};

// At zoom 8: p at (5, 5) covers client (32, 40, 48, 32), q at (20, 5) covers (152, 40, 48, 32)
// and r at (5, 15) covers (32, 120, 48, 32).
class SelectionGesturesTest : public GestureTest
{
protected:
    std::vector<CInstHandle> Selection() { return window.GetCanvas().GetSelection(); }
    platform::PointF At(CInst* item) const { return {float(item->m_x), float(item->m_y)}; }

    BoxInst* p = s.Box(0, 0, 5, 5);
    BoxInst* q = s.Box(0, 0, 20, 5);
    BoxInst* r = s.Box(0, 0, 5, 15);
};

TEST_F(SelectionGesturesTest, AMoveGoesByWholeUnitsAndIsOneStep)
{
    Press({50, 56});
    ASSERT_EQ(window.m_mouseMode, kModeMoveSelection);
    EXPECT_EQ(Selection(), std::vector<CInstHandle>{H(p)});
    // 58 is 7.25 units: the grab point (48, 56) goes one unit right.
    Move({58, 56});
    EXPECT_EQ(At(p), (platform::PointF{6, 5}));
    Move({74, 60});
    EXPECT_EQ(At(p), (platform::PointF{8, 6}));
    EXPECT_EQ(Steps(), 0);
    Release({74, 60});
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(At(p), (platform::PointF{8, 6}));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(At(p), (platform::PointF{5, 5}));
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(At(p), (platform::PointF{8, 6}));
}

TEST_F(SelectionGesturesTest, AMoveBackToItsStartRecordsNothing)
{
    Drag({50, 56}, {{90, 90}, {50, 56}});
    EXPECT_EQ(At(p), (platform::PointF{5, 5}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(SelectionGesturesTest, AMoveStopsAtTheLeftTopAndFarEdges)
{
    Drag({50, 56}, {{0, 0}});
    // The box's rectangle starts one unit left of its position.
    EXPECT_EQ(At(p), (platform::PointF{1, 0}));
    EXPECT_EQ(Steps(), 1);
    // Near the far corner of the 1024-unit extent.
    BoxInst* far = s.Box(0, 0, 1010, 1010);
    window.GetCanvas().SetOrigin(7792, 7888, false);
    Drag({290, 200}, {{399, 299}});
    EXPECT_EQ(At(far), (platform::PointF{1019, 1020}));
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(At(far), (platform::PointF{1010, 1010}));
}

TEST_F(SelectionGesturesTest, ACancelledMovePutsTheItemsBack)
{
    Press({50, 56});
    Move({90, 90});
    EXPECT_NE(At(p), (platform::PointF{5, 5}));
    window.CancelGesture();
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(At(p), (platform::PointF{5, 5}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(SelectionGesturesTest, ASingleMovedComponentGetsLinkCandidatesSeveralGetNone)
{
    CPreferences& preferences = GetPreferences();
    preferences.m_enableAutoLink = true;
    preferences.m_autoComplete = true;
    preferences.m_completeDelay = 350;
    preferences.m_autoLinkProximity = 8;
    s.Box(0, 1, 12, 20)->m_label = "left";
    s.Box(1, 0, 28, 20)->m_label = "right";
    BoxInst* placed = s.Box(1, 1, 40, 30);
    // placed covers client (312, 240, 48, 32); 20 units left and 10 up lines its rows up.
    Press({336, 256});
    Move({176, 176});
    ASSERT_EQ(At(placed), (platform::PointF{20, 20}));
    EXPECT_TRUE(window.GetAutoLinks().IsShown());
    EXPECT_EQ(window.GetAutoLinks().GetCandidates().size(), 2u);
    // The links are made while the button is still held, then the move returns to its start.
    Advance(350 + 500);
    EXPECT_EQ(s.root->m_content->m_links.size(), 2u);
    Move({336, 256});
    Release({336, 256});
    EXPECT_EQ(At(placed), (platform::PointF{40, 30}));
    // No move step, but each queued link is one.
    EXPECT_EQ(s.root->m_content->m_links.size(), 2u);
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(s.root->m_content->m_links.empty());
    // Two moved components get no candidates.
    window.GetAutoLinks().Cancel();
    window.GetCanvas().SelectItems({H(placed), H(p)}, false);
    Press({336, 256});
    Move({176, 176});
    EXPECT_FALSE(window.GetAutoLinks().IsShown());
    Release({176, 176});
}

// Two components twelve and twenty-eight units right of the auto-link neighbours' column.
class AutoLinkGesturesTest : public SelectionGesturesTest
{
protected:
    void SetUp() override
    {
        SelectionGesturesTest::SetUp();
        CPreferences& preferences = GetPreferences();
        preferences.m_enableAutoLink = true;
        preferences.m_autoComplete = true;
        preferences.m_completeDelay = 350;
        preferences.m_autoLinkProximity = 8;
        s.Box(0, 1, 12, 20);
        s.Box(1, 0, 28, 20);
    }
};

TEST_F(AutoLinkGesturesTest, ACancelledMoveMakesNoLinksForTheAbandonedPosition)
{
    BoxInst* placed = s.Box(1, 1, 40, 30);
    Press({336, 256});
    Move({176, 176});
    ASSERT_TRUE(window.GetAutoLinks().IsShown());
    window.CancelGesture();
    EXPECT_EQ(At(placed), (platform::PointF{40, 30}));
    EXPECT_FALSE(window.GetAutoLinks().IsShown());
    Advance(350 + 500);
    EXPECT_TRUE(s.root->m_content->m_links.empty());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(AutoLinkGesturesTest, APressOnASingleComponentSearchesBeforeItMoves)
{
    // Already between its neighbours: the press alone shows the candidates.
    s.Box(1, 1, 20, 20);
    Press({176, 176});
    EXPECT_TRUE(window.GetAutoLinks().IsShown());
    EXPECT_EQ(window.GetAutoLinks().GetCandidates().size(), 2u);
    Release({176, 176});
    window.GetAutoLinks().Cancel();
}

TEST_F(AutoLinkGesturesTest, AMoveReleasedAfterEditingStoppedIsTakenBackWithItsLinks)
{
    BoxInst* placed = s.Box(1, 1, 40, 30);
    Press({336, 256});
    Move({176, 176});
    Advance(350 + 500);
    ASSERT_EQ(s.root->m_content->m_links.size(), 2u);
    SetRunMode(2);
    Release({176, 176});
    SetRunMode(0);
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(At(placed), (platform::PointF{40, 30}));
    EXPECT_TRUE(s.root->m_content->m_links.empty());
    EXPECT_TRUE(window.GetAutoLinks().TakeQueuedActions().empty());
    EXPECT_EQ(Steps(), 0);
}

// A toolbox list beside the window, right of its client area.
class ToolboxDragTest : public SelectionGesturesTest
{
protected:
    ToolboxDragTest()
    {
        module->m_x = 20;
        module->m_y = 25;
        EXPECT_TRUE(toolbox.Create("toolbox", platform::kWsPopup | platform::kWsVisible,
                                   {420, 0, 520, 300}, 0));
    }
    ~ToolboxDragTest() override { toolbox.Destroy(); }

    CInstCustom* module = s.AddModule();
    CToolboxListWnd toolbox;
};

TEST_F(ToolboxDragTest, ModulesOverTheToolboxListGoBackAndTheirPictureFollowsThePointer)
{
    window.GetCanvas().SetSelected(H(p), true);
    window.GetCanvas().SetSelected(H(module), true);
    const platform::RectF box = H(module).GetRect(8);
    const WindowPoint grab{int32_t(box.X) + 12, int32_t(box.Y) + 12};
    Press(grab);
    ASSERT_EQ(window.m_mouseMode, kModeMoveSelection);
    Move({grab.x + 16, grab.y});
    EXPECT_EQ(At(module), (platform::PointF{22, 25}));
    EXPECT_EQ(At(p), (platform::PointF{7, 5}));
    EXPECT_EQ(window.GetDragImage(), nullptr);

    // Over the list every moved item is back at its start and the picture follows.
    Move({450, 100});
    EXPECT_EQ(At(module), (platform::PointF{20, 25}));
    EXPECT_EQ(At(p), (platform::PointF{5, 5}));
    ASSERT_NE(window.GetDragImage(), nullptr);
    EXPECT_TRUE(window.GetDragImage()->IsDragging());
    // The cursor of a drop onto the toolbox.
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5018u);
    const platform::Window* image = window.GetDragImage()->GetImageWindow();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsShown());
    const platform::WindowRect first = image->GetScreenRect();
    Move({460, 120});
    const platform::WindowRect second = image->GetScreenRect();
    EXPECT_EQ(second.left - first.left, 10);
    EXPECT_EQ(second.top - first.top, 20);
    EXPECT_EQ(At(module), (platform::PointF{20, 25}));

    // Back over the schematic the move goes on from the press and the picture hides.
    Move({grab.x + 8, grab.y + 8});
    EXPECT_EQ(At(module), (platform::PointF{21, 26}));
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5012u);
    EXPECT_FALSE(window.GetDragImage()->IsDragging());

    // Released over the list: the items stay at their start and nothing is recorded.
    Move({450, 100});
    Release({450, 100});
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(At(module), (platform::PointF{20, 25}));
    EXPECT_EQ(At(p), (platform::PointF{5, 5}));
    EXPECT_EQ(window.GetDragImage(), nullptr);
    EXPECT_EQ(Steps(), 0);
}

// A selection whose picture would pass the largest picture shows none over the list, and the
// release ends the move: the window is idle again with its side panels back.
TEST_F(ToolboxDragTest, ASelectionPastThePictureLimitShowsNoPictureAndTheMoveEnds)
{
    s.root->m_zoom = 16;
    module->m_x = 600;
    module->m_y = 600;
    window.GetCanvas().SetSelected(H(p), true);
    window.GetCanvas().SetSelected(H(module), true);
    const platform::RectF bounds = window.GetCanvas().GetSelectionBounds(true, true, false);
    ASSERT_GT(int64_t(bounds.Width + 16) * int64_t(bounds.Height + 16),
              platform::Bitmap::kMaxPixels);
    const platform::RectF box = H(p).GetRect(16);
    const WindowPoint grab{int32_t(box.X) + 4, int32_t(box.Y) + 4};
    Press(grab);
    ASSERT_EQ(window.m_mouseMode, kModeMoveSelection);
    Move({grab.x + 16, grab.y});
    Move({450, 100});
    EXPECT_EQ(window.GetDragImage(), nullptr);
    EXPECT_EQ(At(p), (platform::PointF{5, 5}));
    Release({450, 100});
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_FALSE(window.GetCanvas().AreSidePanelsSuspended());
    EXPECT_EQ(At(p), (platform::PointF{5, 5}));
    EXPECT_EQ(At(module), (platform::PointF{600, 600}));
    EXPECT_EQ(Steps(), 0);
}

// A toolbox that records the selections handed to it.
class TakingToolbox : public ISchematicToolbox
{
public:
    void AttachSchematicWnd(CSchematicWnd*) override {}
    void MarkTypeUsed(int16_t) override {}
    void RedrawList() override {}
    CGOToolboxItem* FindItemByName(const std::string&) override { return nullptr; }
    std::vector<CGOToolboxItem*> GetRecentItems() override { return {}; }
    std::vector<CGOToolboxItem*> GetFavoriteItems() override { return {}; }
    void AddModulesFromSelection(const std::vector<CInstHandle>& selection) override
    {
        taken.push_back(selection);
    }
    std::vector<std::vector<CInstHandle>> taken;
};

TEST_F(ToolboxDragTest, ModulesReleasedOverTheToolboxListGoToTheToolbox)
{
    TakingToolbox taking;
    window.SetToolbox(&taking);
    window.GetCanvas().SetSelected(H(p), true);
    window.GetCanvas().SetSelected(H(module), true);
    const platform::RectF box = H(module).GetRect(8);
    const WindowPoint grab{int32_t(box.X) + 12, int32_t(box.Y) + 12};
    // Released over the schematic after passing the list: an ordinary move.
    Drag(grab, {{450, 100}, {grab.x + 8, grab.y}});
    EXPECT_TRUE(taking.taken.empty());
    EXPECT_EQ(Steps(), 1);
    // Released over the list: the selection goes to the toolbox, nothing moved.
    Drag({grab.x + 8, grab.y}, {{450, 100}});
    ASSERT_EQ(taking.taken.size(), 1u);
    EXPECT_EQ(taking.taken[0], Selection());
    EXPECT_EQ(At(module), (platform::PointF{21, 25}));
    EXPECT_EQ(Steps(), 1);
    window.SetToolbox(nullptr);
}

TEST_F(ToolboxDragTest, PrimitivesAloneKeepMovingOverTheToolboxList)
{
    Press({50, 56});
    ASSERT_EQ(Selection(), std::vector<CInstHandle>{H(p)});
    Move({450, 56});
    // The grab point stops at the client area's right edge (400): p's body right of it.
    EXPECT_GT(At(p).X, 40);
    // Outside the window without a module: the cursor of a move outside.
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5004u);
    EXPECT_EQ(window.GetDragImage(), nullptr);
    Release({450, 56});
    EXPECT_EQ(Steps(), 1);
}

TEST_F(SelectionGesturesTest, AModuleTheBandLeftShowsItsSyncMarkAgain)
{
    CInstCustom* module = s.AddModule();
    module->m_x = 20;
    module->m_y = 25;
    // Leftwards from the empty corner the band touches the module at client (152, 200), then
    // shrinks off it; once more, then the band is cancelled.
    for (const bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancelled" : "released");
        Press({398, 298});
        Move({140, 190});
        ASSERT_TRUE(module->m_syncMarkerSuppressed);
        if (cancel)
            window.CancelGesture();
        else
        {
            Move({390, 290});
            EXPECT_FALSE(module->m_syncMarkerSuppressed);
            Release({390, 290});
        }
        EXPECT_FALSE(module->m_syncMarkerSuppressed);
        EXPECT_EQ(window.m_mouseMode, kModeIdle);
    }
}

TEST_F(SelectionGesturesTest, BandsEncloseRightwardsAndTouchLeftwards)
{
    const struct
    {
        const char* band;
        WindowPoint from;
        WindowPoint to;
        std::vector<CInstHandle> selected;
    } cases[] = {
        {"rightwards over p and half of q", {20, 30}, {170, 80}, {H(p)}},
        {"leftwards over the same", {170, 80}, {20, 30}, {H(p), H(q)}},
        {"rightwards over nothing whole", {40, 30}, {170, 160}, {}},
        {"leftwards over p and r", {90, 150}, {20, 30}, {H(p), H(r)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.band);
        window.GetCanvas().SelectItems({H(q)}, false);
        Press(c.from);
        ASSERT_EQ(window.m_mouseMode, kModeSelectionBand);
        // Without Shift the press empties the selection.
        EXPECT_TRUE(Selection().empty());
        Move(c.to);
        EXPECT_EQ(Selection(), c.selected);
        Release(c.to);
        EXPECT_EQ(window.m_mouseMode, kModeIdle);
        EXPECT_EQ(Selection(), c.selected);
    }
    EXPECT_EQ(Steps(), 0);
}

TEST_F(SelectionGesturesTest, AShiftBandTogglesAgainstTheSelectionAtThePress)
{
    window.GetCanvas().SelectItems({H(p), H(q)}, false);
    Hold(platform::kVkShift);
    Press({20, 30});
    Move({100, 160});
    EXPECT_EQ(Selection(), (std::vector<CInstHandle>{H(q), H(r)}));
    // Back at the press point the selection is the one at the press.
    Move({20, 30});
    EXPECT_EQ(Selection(), (std::vector<CInstHandle>{H(p), H(q)}));
    Move({100, 160});
    Release({100, 160});
    Hold(platform::kVkShift, false);
    EXPECT_EQ(Selection(), (std::vector<CInstHandle>{H(q), H(r)}));
}

TEST_F(SelectionGesturesTest, TheBandIsSharpRightwardsAndNotLeftwards)
{
    const uint32_t sharp = GetSchematicColour(kStyleColorSelectionSharp);
    const uint32_t unsharp = GetSchematicColour(kStyleColorSelectionUnsharp);
    for (const auto& [to, colour] :
         {std::pair{WindowPoint{100, 90}, sharp}, std::pair{WindowPoint{5, 5}, unsharp}})
    {
        Press({20, 30});
        Move(to);
        EXPECT_EQ(window.GetBandRect().X, 20);
        EXPECT_EQ(window.GetBandRect().Width, float(to.x - 20));
        platform::RecordingGraphics graphics;
        window.DrawOverlays(graphics);
        ASSERT_EQ(graphics.GetRecords().size(), 1u);
        const auto& stroke = graphics.GetRecords().front();
        EXPECT_EQ(stroke.color.GetValue(), colour);
        EXPECT_EQ(stroke.penWidth, 1.3f);
        EXPECT_EQ(stroke.dashStyle, platform::DashStyle::Custom);
        Release(to);
    }
}

TEST_F(SelectionGesturesTest, TheCornerResizeGrowsBeyondTheEdgeShrinksAtOnceAndIsOneStep)
{
    auto* box = new SizedBox(s.root);
    box->m_x = 5;
    box->m_y = 25;
    s.root->m_content->AddComponent(box);
    // The box covers client (32, 200, 48, 32); its corner mark is at (72..80, 224..232).
    Press({76, 228});
    ASSERT_EQ(window.m_mouseMode, kModeResizeItem);
    EXPECT_EQ(Selection(), std::vector<CInstHandle>{H(box)});
    // Rightwards inside the item nothing grows.
    Move({78, 228});
    EXPECT_EQ(box->width, 6);
    Move({90, 228});
    EXPECT_EQ(box->width, 7);
    // Leftwards it shrinks at once.
    Move({82, 228});
    EXPECT_EQ(box->width, 6);
    Release({82, 228});
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    // Unchanged, still one step.
    EXPECT_EQ(Steps(), 1);
    Drag({76, 228}, {{90, 244}});
    EXPECT_EQ(box->width, 7);
    EXPECT_EQ(box->height, 6);
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(box->width, 6);
    EXPECT_EQ(box->height, 4);
}

TEST_F(SelectionGesturesTest, SnappedPointsStayInsideTheClientAreaAndTheExtent)
{
    const struct
    {
        platform::PointF origin;
        platform::PointF point;
        bool snap;
        platform::PointF expected;
    } cases[] = {
        {{0, 0}, {-5, -7}, true, {0, 0}},
        {{0, 0}, {13, 11}, true, {16, 8}},
        {{0, 0}, {13, 11}, false, {13, 11}},
        {{0, 0}, {900, 700}, false, {400, 300}},
        {{8000, 8100}, {300, 200}, true, {192, 92}},
    };
    for (const auto& c : cases)
    {
        window.GetCanvas().SetOrigin(c.origin.X, c.origin.Y, false);
        EXPECT_EQ(window.SnapClientPoint(c.point, c.snap), c.expected);
    }
}

} // namespace
