// The gestures on a front panel in edit mode offscreen, driven by input injected into the
// window layer: moving items, resizing an item and the panel, the band, the alignment and
// read-out toggles and the arrow keys, each checked after every step and after its undo.

#include "PanelEditorFixture.h"

#include "editor/schematic/ViewportPanelWnd.h"
#include "engine/Preferences.h"
#include "graph/ConnectorOut.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/ui/Clipboard.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "registry/ConnectorTypes.h"
#include "style/SchematicStyle.h"

namespace
{

using ViewList = std::vector<CInstModuleGui*>;

class PanelGesturesTest : public PanelEditorTest
{
protected:
    PanelGesturesTest() : m_pixels(GetPreferences().m_showMeasurementsInPixels) {}
    ~PanelGesturesTest() override { GetPreferences().m_showMeasurementsInPixels = m_pixels; }

    ViewList Selection() { return ViewsOf(window.GetGuiEditor().GetSelection()); }
    // Selects the item under the point by a press and a release in place.
    void Pick(float x, float y)
    {
        Press(Client(x, y));
        Release(Client(x, y));
    }
    bool Key(uint32_t key) { return window.HandleEditorKeyDown(key, 1, 0); }

    bool m_pixels;
};

// A press on an output of the selected module starts a link before the front-panel editor is
// asked, so the editor does not take up that module.
TEST_F(PanelGesturesTest, APressOnAnOutputStartsALinkWithoutTheEditorTakingTheModule)
{
    m->m_outputs.push_back(new CConnectorOut(m, 0, 0, 0));
    const CInstHandle before = window.GetGuiEditor().GetRootModule();
    ASSERT_FALSE(before.IsSame(H(m)));
    const platform::PointF output = H(m).GetConnectorPosition(H(m).GetInputCount(), kZoom);
    const platform::WindowPoint at{int32_t(std::lround(output.X)), int32_t(std::lround(output.Y))};
    Press(at);
    EXPECT_EQ(window.m_mouseMode, kModeNewLink);
    EXPECT_EQ(window.GetGuiEditor().GetRootModule(), before);
    window.CancelGesture();
}

TEST_F(PanelGesturesTest, AnItemMovesBySquaresAndTheMoveIsOneStep)
{
    Press(Client(3, 3));
    ASSERT_EQ(window.m_mouseMode, kModePanelItemsMove);
    EXPECT_EQ(Selection(), (ViewList{a}));
    // 2.4 squares right go to the nearest whole square.
    Move(Client(5.4f, 3));
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{4, 2, 6, 4}));
    Move(Client(6, 4.6f));
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{5, 4, 6, 4}));
    EXPECT_EQ(Steps(), 0);
    Release(Client(6, 4.6f));
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{5, 4, 6, 4}));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{2, 2, 6, 4}));
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{5, 4, 6, 4}));
}

TEST_F(PanelGesturesTest, CtrlMovesInEighthsAndShiftAloneOntoWholeSquares)
{
    Hold(platform::kVkControl);
    Drag(Client(3, 3), {Client(3.625f, 3)});
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{2.625f, 2, 6, 4}));
    EXPECT_EQ(Steps(), 1);
    // Counting the steps undid and redid them, which shows the module afresh.
    window.GetCanvas().SetSelected(H(m), true);
    Hold(platform::kVkControl, false);
    // The keys count while dragging (Shift at the press would take a out of the selection).
    // a's left edge at 2.625 squares: a drag of a little more than one square lands on 4. Each
    // press comes after the double-click time.
    Advance(1000);
    Press(Client(3, 3));
    Hold(platform::kVkShift);
    Move(Client(4.2f, 3));
    Release(Client(4.2f, 3));
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{4, 2, 6, 4}));
    EXPECT_EQ(Steps(), 2);
    window.GetCanvas().SetSelected(H(m), true);
    // With both keys eighths win (a press above b, which lies over a).
    Hold(platform::kVkShift, false);
    Advance(1000);
    Press(Client(5, 2.5f));
    Hold(platform::kVkShift);
    Hold(platform::kVkControl);
    Move(Client(5.25f, 2.5f));
    Release(Client(5.25f, 2.5f));
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{4.25f, 2, 6, 4}));
    // Shift at a press on a selected item takes it out of the selection.
    Hold(platform::kVkControl, false);
    Advance(1000);
    Press(Client(5, 2.5f));
    EXPECT_TRUE(Selection().empty());
    Release(Client(5, 2.5f));
}

TEST_F(PanelGesturesTest, AMoveBackToItsStartOrCancelledRecordsNothing)
{
    Drag(Client(3, 3), {Client(7, 7), Client(3, 3)});
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{2, 2, 6, 4}));
    EXPECT_EQ(Steps(), 0);
    // Past the double-click time.
    Advance(1000);
    Press(Client(3, 3));
    Move(Client(7, 7));
    EXPECT_NE(a->GetPanelArea(), (platform::RectF{2, 2, 6, 4}));
    window.CancelGesture();
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{2, 2, 6, 4}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PanelGesturesTest, AnItemResizedPastItsOppositeCornerStopsAtOneSquare)
{
    Pick(15, 9);
    EXPECT_EQ(Selection(), (ViewList{c}));
    Press(Client(18, 12));
    ASSERT_EQ(window.m_mouseMode, kModePanelItemResize);
    Move(Client(20, 13));
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{14, 8, 6, 5}));
    Move(Client(10, 4));
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{14, 8, 1, 1}));
    Release(Client(10, 4));
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{14, 8, 1, 1}));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{14, 8, 4, 4}));
    ASSERT_TRUE(list.Redo());
    // The redo showed the module afresh: m and the one-square c are selected again.
    window.GetCanvas().SetSelected(H(m), true);
    Advance(1000);
    Pick(14.5f, 8.5f);
    ASSERT_EQ(Selection(), (ViewList{c}));
    Advance(1000);
    // The top-left corner moves the left and top sides.
    Press(Client(14, 8));
    ASSERT_EQ(window.m_mouseMode, kModePanelItemResize);
    Release(Client(12, 7));
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{12, 7, 3, 2}));
    // A resize that changes nothing is still one step.
    Press(Client(15, 9));
    Release(Client(15, 9));
    EXPECT_EQ(Steps(), 3);
}

TEST_F(PanelGesturesTest, ThePanelResizesByItsEdges)
{
    const platform::RectF start = H(m).GetPanelArea(1);
    Press(Client(-0.2f, 8));
    ASSERT_EQ(window.m_mouseMode, kModePanelResize);
    Release(Client(-0.2f, 8));
    EXPECT_EQ(H(m).GetPanelArea(1), start);
    Press(Client(24.2f, 8));
    ASSERT_EQ(window.m_mouseMode, kModePanelResize);
    Move(Client(22, 8));
    EXPECT_EQ(H(m).GetPanelArea(1),
              (platform::RectF{start.X, start.Y, start.Width - 2, start.Height}));
    Release(Client(21, 8));
    EXPECT_EQ(H(m).GetPanelArea(1),
              (platform::RectF{start.X, start.Y, start.Width - 3, start.Height}));
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(m).GetPanelArea(1), start);
    // The undo showed the module afresh, with nothing selected.
    window.GetCanvas().SetSelected(H(m), true);
    Drag(Client(8, 16.2f), {Client(8, 14)});
    EXPECT_EQ(H(m).GetPanelArea(1),
              (platform::RectF{start.X, start.Y, start.Width, start.Height - 2}));
}

TEST_F(PanelGesturesTest, BandsSelectEnclosedRightwardsTouchedLeftwardsAndShiftToggles)
{
    Press(Client(1, 14));
    ASSERT_EQ(window.m_mouseMode, kModePanelBand);
    Move(Client(11, 1));
    EXPECT_EQ(Selection(), (ViewList{a, b}));
    EXPECT_GT(window.GetPanelBandRect().Width, 0);
    Release(Client(11, 1));
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(Selection(), (ViewList{a, b}));
    Drag(Client(23, 1), {Client(15, 9)});
    EXPECT_EQ(Selection(), (ViewList{c}));
    Hold(platform::kVkShift);
    Drag(Client(1, 14), {Client(11, 1)});
    EXPECT_EQ(Selection(), (ViewList{c, a, b}));
    // Leftwards from (23, 1) to (9, 5) touches only b, which Shift takes out.
    Drag(Client(23, 1), {Client(9, 5)});
    EXPECT_EQ(Selection(), (ViewList{c, a}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PanelGesturesTest, AnAlignmentButtonTogglesTheFlagAsOneStep)
{
    Pick(15, 9);
    EXPECT_FALSE(c->TestEdgeFlags(CGuiEditor::kEdgeRight));
    Press(Client(18, 10));
    EXPECT_EQ(window.m_mouseMode, kModeAlignmentToggle);
    EXPECT_TRUE(c->TestEdgeFlags(CGuiEditor::kEdgeRight));
    Release(Client(18, 10));
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_FALSE(c->TestEdgeFlags(CGuiEditor::kEdgeRight));
}

TEST_F(PanelGesturesTest, CtrlOnTheReadOutTogglesItsUnit)
{
    GetPreferences().m_showMeasurementsInPixels = true;
    Pick(15, 9);
    // The read-out sits above c, which starts at (14, 8).
    Hold(platform::kVkControl);
    Press(Client(14.2f, 6.5f));
    EXPECT_EQ(window.m_mouseMode, kModeMeasurementToggle);
    Release(Client(14.2f, 6.5f));
    EXPECT_FALSE(GetPreferences().m_showMeasurementsInPixels);
    EXPECT_EQ(Selection(), (ViewList{c}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PanelGesturesTest, ADoubleClickEntersTheItemsModuleAndOneOnNothingLeavesIt)
{
    Pick(3, 3);
    Press(Client(3, 3));
    Release(Client(3, 3));
    const CGuiEditor& editor = window.GetGuiEditor();
    ASSERT_EQ(editor.GetFocusPath().size(), 1u);
    EXPECT_EQ(editor.GetCurrentModule().Get(), a->GetParent());
    EXPECT_EQ(ViewsOf(editor.GetItems()), (ViewList{a1}));
    // The root panel stays the press target; a double click beside a1 goes one level up.
    Advance(1000);
    Pick(7, 5);
    Press(Client(7, 5));
    Release(Client(7, 5));
    EXPECT_TRUE(editor.GetFocusPath().empty());
    EXPECT_EQ(editor.GetCurrentModule(), H(m));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(PanelGesturesTest, ADoubleClickOnAnItemOfASelectionOfSeveralLeavesTheSubPanel)
{
    // a's panel holds a2 beside a1.
    CInstModuleGui* a2 = AddItem(a->GetParent(), a, "a2", {4, 1, 1.5f, 2});
    Pick(3, 3);
    Press(Client(3, 3));
    Release(Client(3, 3));
    const CGuiEditor& editor = window.GetGuiEditor();
    ASSERT_EQ(editor.GetFocusPath().size(), 1u);
    ASSERT_EQ(ViewsOf(editor.GetItems()), (ViewList{a1, a2}));
    // a1 and a2 selected, then a double click on a1: no single module to enter.
    Advance(1000);
    Pick(4, 4);
    Hold(platform::kVkShift);
    Advance(1000);
    Pick(6.5f, 4);
    Hold(platform::kVkShift, false);
    ASSERT_EQ(Selection(), (ViewList{a1, a2}));
    Advance(1000);
    Pick(4, 4);
    Press(Client(4, 4));
    Release(Client(4, 4));
    EXPECT_TRUE(editor.GetFocusPath().empty());
    EXPECT_EQ(editor.GetCurrentModule(), H(m));
}

// A control behind the panel's view that takes the mouse wherever the panel lies.
class PanelWideControl : public BoxInst
{
public:
    using BoxInst::BoxInst;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t, platform::PointF, int) override
    {
        return &target;
    }
    // The presses and double clicks it gets (hover moves reach it all the time).
    void L2R_Mouse(int32_t, CMouseEventInfo& event, int) override
    {
        if (event.m_kind == kMouseLeftDown || event.m_kind == kMouseLeftDoubleClick)
            kinds.push_back(event.m_kind);
        event.m_handled = true;
    }
    CMouseTarget target;
    std::vector<int32_t> kinds;
};

TEST_F(PanelGesturesTest, ADoubleClickGoesToTheEditorBeforeAControlOfThePanel)
{
    auto* control = new PanelWideControl(m, 1, 0);
    m->m_content->AddComponent(control);
    s.Link(view, 0, control, 0);
    ASSERT_NE(H(m).GetMouseTargetAt(At(3, 3), kZoom), nullptr);
    Pick(3, 3);
    Press(Client(3, 3));
    Release(Client(3, 3));
    const CGuiEditor& editor = window.GetGuiEditor();
    EXPECT_EQ(editor.GetFocusPath().size(), 1u);
    EXPECT_EQ(editor.GetCurrentModule().Get(), a->GetParent());
    EXPECT_TRUE(control->kinds.empty());
}

TEST_F(PanelGesturesTest, TheEditorForgetsThePanelWhenTheCanvasLeavesTheModuleOrDeletesIt)
{
    const CGuiEditor& editor = window.GetGuiEditor();
    CSchematicCanvas& canvas = window.GetCanvas();
    const auto expectReset = [&]
    {
        EXPECT_TRUE(editor.GetRootModule().IsNull());
        EXPECT_TRUE(editor.GetCurrentModule().IsNull());
        EXPECT_TRUE(editor.GetItems().empty());
        EXPECT_TRUE(editor.GetSelection().empty());
    };
    // Showing another module.
    Pick(15, 9);
    ASSERT_EQ(editor.GetRootModule(), H(m));
    ASSERT_TRUE(canvas.OpenModule(H(a->GetParent()), false));
    expectReset();
    ASSERT_TRUE(canvas.OpenModule(H(s.root), false));
    // Clearing the selection (Escape).
    canvas.SetSelected(H(m), true);
    Advance(1000);
    Pick(15, 9);
    ASSERT_EQ(Selection(), (ViewList{c}));
    EXPECT_TRUE(Key(platform::kVkEscape));
    expectReset();
    // Deleting the module: after the undo brings it back and selects it, an arrow key moves
    // the module, not the panel item the editor had selected.
    canvas.SetSelected(H(m), true);
    Advance(1000);
    Pick(15, 9);
    ASSERT_EQ(Selection(), (ViewList{c}));
    EXPECT_TRUE(Key(platform::kVkDelete));
    expectReset();
    ASSERT_TRUE(list.Undo());
    canvas.SetSelected(H(m), true);
    const platform::RectF box = H(m).GetRect(1);
    EXPECT_TRUE(Key(platform::kVkRight));
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{14, 8, 4, 4}));
    EXPECT_EQ(H(m).GetRect(1).X, box.X + 1);
}

TEST_F(PanelGesturesTest, ARightPressOnAGroupSelectsItsItems)
{
    // The panel feeds a wireless out; its wireless in, in a sub-module h, shows g1 and g2.
    auto* out = new CInstWirelessOut(kTypeIdWirelessOut, m, {40, 40});
    m->m_content->AddComponent(out);
    s.Link(view, 0, out, 0);
    out->SetInputType(0, kCtView);
    auto* h = new CInstCustom(1, m, {40, 50}, nullptr);
    m->m_content->AddComponent(h);
    auto* in = new CInstWirelessIn(kTypeIdWirelessIn, h, {0, 0});
    h->m_content->AddComponent(in);
    in->SetOutputType(0, kCtView);
    CInstModuleGui* g1 = AddItem(h, in, "g1", {2, 10, 3, 3});
    CInstModuleGui* g2 = AddItem(h, in, "g2", {6, 10, 3, 3});
    out->UpdateLinks();
    ASSERT_EQ(out->GetIns(), (std::vector<CInstWirelessIn*>{in}));
    Pick(15, 9);
    const platform::WindowPoint point = Client(3, 11);
    Move(point);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, point);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false, point);
    const CGuiEditor& editor = window.GetGuiEditor();
    EXPECT_EQ(Selection(), (ViewList{g1, g2}));
    EXPECT_EQ(editor.GetActiveGroup(), (CGuiEditor::Group{in, out}));
    // A right press beside the group leaves the selection and clears the active group.
    const platform::WindowPoint beside = Client(20, 2);
    Move(beside);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, beside);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false, beside);
    EXPECT_EQ(Selection(), (ViewList{g1, g2}));
    EXPECT_EQ(editor.GetActiveGroup(), CGuiEditor::Group{});
    EXPECT_EQ(Steps(), 0);
    // The group's components may go with the module: leaving it forgets the group.
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, true, point);
    platform::WindowSystem::Get().InjectMouseButton(platform::MouseButton::Right, false, point);
    ASSERT_EQ(editor.GetActiveGroup(), (CGuiEditor::Group{in, out}));
    window.ClearGuiEditorModule();
    EXPECT_EQ(editor.GetActiveGroup(), CGuiEditor::Group{});
}

TEST_F(PanelGesturesTest, KeyXHidesAndShowsTheOverlay)
{
    Pick(15, 9);
    const CGuiEditor& editor = window.GetGuiEditor();
    EXPECT_TRUE(Key('X'));
    EXPECT_TRUE(editor.IsHidden());
    EXPECT_TRUE(Key('X'));
    EXPECT_FALSE(editor.IsHidden());
    // Shift+X takes a snapshot instead.
    Hold(platform::kVkShift);
    EXPECT_TRUE(Key('X'));
    EXPECT_FALSE(editor.IsHidden());
    Hold(platform::kVkShift, false);
    platform::EmptyClipboard();
    // A double click on an item shows the overlay again.
    EXPECT_TRUE(Key('X'));
    Advance(1000);
    Pick(15, 9);
    Press(Client(15, 9));
    Release(Client(15, 9));
    EXPECT_FALSE(editor.IsHidden());
}

TEST_F(PanelGesturesTest, AShiftDoubleClickShowsTheItemsModuleSelectedInItsParent)
{
    Pick(3, 3);
    Hold(platform::kVkShift);
    Press(Client(3, 3));
    Release(Client(3, 3));
    Hold(platform::kVkShift, false);
    // a's view belongs to module a, which lies in m: the schematic shows m with a selected.
    EXPECT_EQ(window.GetCanvas().GetCurrentModule(), H(m));
    EXPECT_EQ(window.GetCanvas().GetSelection(), (std::vector<CInstHandle>{H(a->GetParent())}));
    EXPECT_TRUE(window.GetGuiEditor().GetRootModule().IsNull());
    EXPECT_EQ(Steps(), 0);
}

struct CursorCase
{
    const char* name;
    platform::PointF at;
    bool ctrl;
    uint32_t cursor;
};

class PanelCursorTest : public PanelGesturesTest, public ::testing::WithParamInterface<CursorCase>
{
};

TEST_P(PanelCursorTest, TheCursorFollowsWhatThePanelOffersUnderThePointer)
{
    const CursorCase& cursor = GetParam();
    Pick(15, 9);
    ASSERT_EQ(Selection(), (ViewList{c}));
    Hold(platform::kVkControl, cursor.ctrl);
    Move(Client(cursor.at.X, cursor.at.Y));
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), cursor.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelCursorTest,
    ::testing::Values(CursorCase{"LeftEdge", {-0.2f, 8}, false, platform::kIdcSizeWe},
                      CursorCase{"RightEdge", {24.2f, 8}, false, platform::kIdcSizeWe},
                      CursorCase{"TopEdge", {8, 0}, false, platform::kIdcSizeNs},
                      CursorCase{"BottomEdge", {8, 16.2f}, false, platform::kIdcSizeNs},
                      CursorCase{
                          "BottomRightCorner", {17.9f, 11.9f}, false, platform::kIdcSizeNwse},
                      CursorCase{"TopRightCorner", {17.9f, 8.1f}, false, platform::kIdcSizeNesw},
                      CursorCase{"AlignmentButton", {18, 10}, false, 5017},
                      CursorCase{"ReadOutWithCtrl", {14.2f, 6.5f}, true, 5017},
                      CursorCase{"ReadOutWithoutCtrl", {14.2f, 6.5f}, false, platform::kIdcArrow},
                      CursorCase{"Item", {3, 3}, false, 5002},
                      CursorCase{"EmptyPanel", {20, 2}, false, platform::kIdcArrow}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

TEST_F(PanelGesturesTest, TheCursorOfARunningPanelGestureFollowsItsEdgeOrCorner)
{
    Press(Client(8, 16.2f));
    ASSERT_EQ(window.m_mouseMode, kModePanelResize);
    Move(Client(8, 15));
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), platform::kIdcSizeNs);
    Release(Client(8, 15));
    ASSERT_TRUE(list.Undo());
    window.GetCanvas().SetSelected(H(m), true);
    Advance(1000);
    Pick(15, 9);
    Press(Client(14, 12));
    ASSERT_EQ(window.m_mouseMode, kModePanelItemResize);
    Move(Client(13, 13));
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), platform::kIdcSizeNesw);
    Release(Client(13, 13));
    Advance(1000);
    Press(Client(3, 3));
    Move(Client(4, 4));
    EXPECT_EQ(window.m_mouseMode, kModePanelItemsMove);
    EXPECT_EQ(platform::WindowSystem::Get().GetCursor(), 5001u);
    Release(Client(4, 4));
}

struct NudgeCase
{
    const char* name;
    uint32_t key;
    bool ctrl;
    bool shift;
    float x;
    platform::PointF moved;
};

class NudgeTest : public PanelGesturesTest, public ::testing::WithParamInterface<NudgeCase>
{
};

TEST_P(NudgeTest, ArrowKeysMoveTheSelectedItems)
{
    const NudgeCase& nudge = GetParam();
    c->SetPanelArea(false, {nudge.x, 8, 4, 4});
    Pick(nudge.x + 1, 9);
    ASSERT_EQ(Selection(), (ViewList{c}));
    Hold(platform::kVkControl, nudge.ctrl);
    Hold(platform::kVkShift, nudge.shift);
    EXPECT_TRUE(Key(nudge.key));
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{nudge.moved.X, nudge.moved.Y, 4, 4}));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{nudge.x, 8, 4, 4}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NudgeTest,
    ::testing::Values(NudgeCase{"Right", platform::kVkRight, false, false, 3, {4, 8}},
                      NudgeCase{"Left", platform::kVkLeft, false, false, 3, {2, 8}},
                      NudgeCase{"Up", platform::kVkUp, false, false, 3, {3, 7}},
                      NudgeCase{"Down", platform::kVkDown, false, false, 3, {3, 9}},
                      NudgeCase{"CtrlRight", platform::kVkRight, true, false, 3, {3.125f, 8}},
                      NudgeCase{"CtrlShiftLeft", platform::kVkLeft, true, true, 3, {2.875f, 8}},
                      NudgeCase{"ShiftRightOffGrid", platform::kVkRight, false, true, 3.5f, {4, 8}},
                      NudgeCase{"ShiftRightOnGrid", platform::kVkRight, false, true, 3, {4, 8}},
                      NudgeCase{"ShiftLeftOffGrid", platform::kVkLeft, false, true, 3.5f, {3, 8}},
                      NudgeCase{"ShiftDown", platform::kVkDown, false, true, 3, {3, 9}}),
    [](const ::testing::TestParamInfo<NudgeCase>& info) { return std::string(info.param.name); });

// A side panel that counts its paints.
class CountingPanel : public CViewportPanelWnd
{
public:
    void PaintContent(platform::Graphics& graphics) override
    {
        ++paints;
        CViewportPanelWnd::PaintContent(graphics);
    }
    int paints = 0;
};

TEST_F(PanelGesturesTest, TheArrowKeysAndTheAlignmentButtonsRepaintTheSidePanels)
{
    CountingPanel panel;
    ASSERT_TRUE(panel.Create("Bookmarks", platform::kWsVisible, {0, 400, 200, 460}, 0));
    window.GetCanvas().AttachBookmarkPanel(&panel);
    Pick(15, 9);
    ASSERT_EQ(Selection(), (ViewList{c}));
    panel.paints = 0;
    EXPECT_TRUE(Key(platform::kVkRight));
    EXPECT_EQ(panel.paints, 1);
    window.ToggleItemAlignment(0);
    EXPECT_EQ(panel.paints, 2);
    window.GetCanvas().AttachBookmarkPanel(nullptr);
}

TEST_F(PanelGesturesTest, TheSelectionOverlayDrawsTheEditorsMarksWithItsItemsGatheredAnew)
{
    Pick(15, 9);
    CGuiEditor& editor = window.GetGuiEditor();
    ASSERT_EQ(editor.GetItems().size(), 3u);
    // An item added since the editor gathered its items is outlined at the next paint.
    AddItem(m, view, "d", {18, 2, 3, 3});
    CSchematicCanvas& canvas = window.GetCanvas();
    const auto grips = [&]
    {
        platform::RecordingGraphics graphics;
        // The connector strips' repaint paints the whole view into each strip.
        canvas.RenderView(graphics, {0, 0, 400, 300}, true);
        int count = 0;
        for (const auto& record : graphics.GetRecords())
            count += record.color.GetValue() == GetSchematicColour(kStyleColorGuiEditorEdgeHandle)
                         ? 1
                         : 0;
        return count;
    };
    EXPECT_GT(grips(), 0);
    EXPECT_EQ(editor.GetItems().size(), 4u);
    // Without decorations (while property panels close) the overlay draws only the items.
    canvas.m_decorations = 0;
    EXPECT_EQ(grips(), 0);
    canvas.m_decorations = 1;
}

TEST_F(PanelGesturesTest, ArrowKeysMoveTheSchematicSelectionWithoutPanelItems)
{
    // No item selected: the module itself moves.
    const platform::RectF before = H(m).GetRect(1);
    EXPECT_TRUE(Key(platform::kVkRight));
    EXPECT_EQ(H(m).GetRect(1).X, before.X + 1);
}

} // namespace
