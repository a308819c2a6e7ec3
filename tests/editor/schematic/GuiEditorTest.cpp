// The front-panel editor's model: items, focus, selection, geometry, hit tests and the
// coordinate read-out, over the panel fixture.

#include "PanelEditorFixture.h"

#include "editor/support/TextMeasurer.h"
#include "engine/Preferences.h"

#include <cmath>

namespace
{

using ViewList = std::vector<CInstModuleGui*>;

class GuiEditorTest : public PanelEditorTest
{
protected:
    GuiEditorTest() : editor(H(m)) {}
    // Selects the items by presses without keys.
    void Click(float x, float y, bool shift = false, bool ctrl = false)
    {
        editor.ClickItemAt(At(x, y), kZoom, shift, ctrl);
    }

    CGuiEditor editor;
};

TEST_F(GuiEditorTest, ARootModuleGathersItsItemsBackToFront)
{
    EXPECT_EQ(editor.GetRootModule(), H(m));
    EXPECT_EQ(editor.GetCurrentModule(), H(m));
    EXPECT_EQ(ViewsOf(editor.GetItems()), (ViewList{a, b, c}));
    EXPECT_TRUE(editor.GetFocusPath().empty());
    EXPECT_EQ(editor.GetPanelSize(), (platform::PointF{24, 16}));
    EXPECT_EQ(editor.GetPanelOrigin(kZoom), Origin());
    EXPECT_EQ(editor.GetPanelRect(H(m), kZoom, false), (platform::RectF{0, 0, 192, 128}));
    EXPECT_EQ(editor.GetPanelRect(H(m), kZoom, true),
              (platform::RectF{Origin().X, Origin().Y, 192, 128}));
    EXPECT_EQ(editor.GetPanelRect(H(a1), kZoom, true), platform::RectF{});
    // A null root forgets the module, not the selection.
    Click(3, 3);
    editor.SetRootModule(CInstHandle());
    EXPECT_TRUE(editor.GetCurrentModule().IsNull());
    EXPECT_TRUE(editor.GetItems().empty());
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{a}));
}

TEST_F(GuiEditorTest, APressSelectsTheUpperItemAndCtrlStepsDownAndBack)
{
    // (5, 4) lies on a and on b above it.
    Click(5, 4);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{b}));
    Click(5, 4, false, true);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{a}));
    Click(5, 4, false, true);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{b}));
    // A press on a selected item without Ctrl keeps the selection, for a drag.
    Click(15, 9, true);
    Click(5, 4);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{b, c}));
    // Ctrl on an item with none below it keeps it.
    Click(15, 9, false, true);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{b, c}));
}

TEST_F(GuiEditorTest, ShiftTogglesAndAMissLeavesTheSelection)
{
    Click(3, 3);
    Click(15, 9, true);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{a, c}));
    Click(3, 3, true);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{c}));
    EXPECT_FALSE(editor.ClickItemAt(At(20, 2), kZoom, true, false));
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{c}));
    // Containment is half-open: c's right edge at 18 is outside.
    EXPECT_FALSE(editor.HitTestItemAt(At(18, 9), kZoom));
    EXPECT_TRUE(editor.HitTestItemAt(At(17.9f, 9), kZoom));
    // A double click on a miss empties the selection and shows the editor.
    editor.SetHidden(true);
    EXPECT_FALSE(editor.SelectItemAt(At(20, 2), kZoom));
    EXPECT_TRUE(editor.GetSelection().empty());
    EXPECT_FALSE(editor.IsHidden());
}

TEST_F(GuiEditorTest, ReenteringTheModuleKeepsTheSelectedItemsThatStillExist)
{
    Click(3, 3);
    Click(15, 9, true);
    editor.SetRootModule(H(m));
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{a, c}));
    // c is no longer on the panel.
    c->SetVisible(false);
    editor.SetCurrentModule(H(m));
    EXPECT_EQ(ViewsOf(editor.GetItems()), (ViewList{a, b}));
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{a}));
}

TEST_F(GuiEditorTest, BandsSelectEnclosedOrTouchedItemsAndAddToggles)
{
    // From (1, 1) to (11, 8) squares: a and b lie inside, c does not.
    const platform::PointF from = At(1, 1);
    const platform::PointF to = At(11, 8);
    editor.SelectEnclosed({from.X, from.Y, to.X - from.X, to.Y - from.Y}, kZoom, false);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{a, b}));
    // Leftwards from (15, 9) to (9, 5): touches b and c, encloses neither; add toggles.
    const platform::PointF start = At(15, 9);
    const platform::PointF end = At(9, 5);
    const platform::RectF leftwards{start.X, start.Y, end.X - start.X, end.Y - start.Y};
    editor.SelectTouched(leftwards, kZoom, true);
    EXPECT_EQ(ViewsOf(editor.GetSelection()), (ViewList{a, c}));
    editor.SelectEnclosed(leftwards, kZoom, false);
    EXPECT_TRUE(editor.GetSelection().empty());
}

TEST_F(GuiEditorTest, SelectionBoundsAndTheMoveAreInViewPixels)
{
    Click(3, 3);
    Click(15, 9, true);
    EXPECT_EQ(editor.GetSelectionBounds(kZoom), (platform::RectF{16, 16, 128, 80}));
    EXPECT_EQ(editor.GetSelectionCanvasBounds(kZoom),
              (platform::RectF{Origin().X + 16, Origin().Y + 16, 128, 80}));
    editor.MoveSelection({4, -8}, kZoom);
    EXPECT_EQ(a->GetPanelArea(), (platform::RectF{2.5f, 1, 6, 4}));
    EXPECT_EQ(c->GetPanelArea(), (platform::RectF{14.5f, 7, 4, 4}));
    EXPECT_EQ(b->GetPanelArea(), (platform::RectF{4, 3, 6, 4}));
}

TEST_F(GuiEditorTest, EnteringASubPanelAddsItsOffsetAndLeavingGoesBack)
{
    Click(3, 3);
    const CInstHandle selected = editor.GetSelectedModule();
    ASSERT_EQ(selected.Get(), a);
    editor.SetCurrentModule(CInstHandle(a->GetParent()));
    EXPECT_EQ(editor.GetFocusPath(), std::vector<CInstHandle>{CInstHandle(a->GetParent())});
    EXPECT_EQ(editor.GetFocusOffset(), (platform::PointF{2, 2}));
    EXPECT_EQ(editor.GetPanelOrigin(kZoom), At(2, 2));
    EXPECT_EQ(ViewsOf(editor.GetItems()), (ViewList{a1}));
    EXPECT_TRUE(editor.GetSelection().empty());
    // a1 at (1, 1) in a's panel lies at (3, 3) of the root panel.
    EXPECT_TRUE(editor.HitTestItemAt(At(3.5f, 3.5f), kZoom));
    EXPECT_FALSE(editor.HitTestItemAt(At(2.5f, 2.5f), kZoom));
    // Edges answer only at the root.
    EXPECT_EQ(editor.HitTestPanelEdge(At(2, -0.1f), kZoom), 0);
    editor.LeaveModule();
    EXPECT_EQ(editor.GetCurrentModule(), H(m));
    EXPECT_TRUE(editor.GetFocusPath().empty());
    EXPECT_EQ(editor.HitTestPanelEdge(At(2, -0.1f), kZoom), CGuiEditor::kEdgeTop);
}

struct EdgeCase
{
    const char* name;
    float zoom;
    // The point in panel pixels.
    float x, y;
    int edge;
};

class PanelEdgeTest : public PanelEditorTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(PanelEdgeTest, EdgesHaveATolerenceOfAQuarterSquareAndAtLeastThreePixels)
{
    const EdgeCase& edge = GetParam();
    CGuiEditor editor(H(m));
    const platform::PointF origin = editor.GetPanelOrigin(edge.zoom);
    EXPECT_EQ(editor.HitTestPanelEdge({origin.X + edge.x, origin.Y + edge.y}, edge.zoom),
              edge.edge);
}

// The panel is 24 by 16 squares: at zoom 8 192 by 128 pixels with a tolerance of 3 pixels; at
// zoom 32 768 by 512 with 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelEdgeTest,
    ::testing::Values(EdgeCase{"LeftInside", 8, -2.9f, 50, 1},
                      EdgeCase{"LeftOutside", 8, -3.1f, 50, 0}, EdgeCase{"Inside", 8, 0.5f, 50, 0},
                      EdgeCase{"TopWinsAtCorner", 8, -1, -1, 2}, EdgeCase{"Right", 8, 192, 50, 4},
                      EdgeCase{"Bottom", 8, 50, 130, 8}, EdgeCase{"BottomCorner", 8, 193, 129, 8},
                      EdgeCase{"WideLeft", 32, -7.9f, 50, 1},
                      EdgeCase{"WideOutside", 32, -8.1f, 50, 0}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(GuiEditorTest, ResizeCornersAndAlignmentButtonsOfTheSingleSelectedItem)
{
    Click(15, 9);
    // c spans (14, 8) to (18, 12) squares; corners within a quarter square, strictly.
    EXPECT_EQ(editor.HitTestResizeCorner(At(17.9f, 11.9f), kZoom), CGuiEditor::kCornerBottomRight);
    EXPECT_EQ(editor.HitTestResizeCorner(At(18.1f, 8.1f), kZoom), CGuiEditor::kCornerTopRight);
    EXPECT_EQ(editor.HitTestResizeCorner(At(14, 12), kZoom), CGuiEditor::kCornerBottomLeft);
    EXPECT_EQ(editor.HitTestResizeCorner(At(13.8f, 7.8f), kZoom), CGuiEditor::kCornerTopLeft);
    EXPECT_EQ(editor.HitTestResizeCorner(At(14.25f, 8), kZoom), 0);
    // Buttons of side z centred on each side: c is 4 squares both ways.
    EXPECT_EQ(editor.HitTestAlignmentButton(At(14, 10), kZoom), CGuiEditor::kEdgeLeft);
    EXPECT_EQ(editor.HitTestAlignmentButton(At(16, 8), kZoom), CGuiEditor::kEdgeTop);
    EXPECT_EQ(editor.HitTestAlignmentButton(At(18, 10), kZoom), CGuiEditor::kEdgeRight);
    EXPECT_EQ(editor.HitTestAlignmentButton(At(16, 12), kZoom), CGuiEditor::kEdgeBottom);
    EXPECT_EQ(editor.HitTestAlignmentButton(At(16, 10), kZoom), 0);
    // Sides of two squares or less have none.
    c->SetPanelArea(false, {14, 8, 2, 4});
    EXPECT_EQ(editor.HitTestAlignmentButton(At(15, 8), kZoom), 0);
    EXPECT_EQ(editor.HitTestAlignmentButton(At(14, 10), kZoom), CGuiEditor::kEdgeLeft);
    // Several selected items have neither.
    Click(3, 3, true);
    EXPECT_EQ(editor.HitTestResizeCorner(At(14, 12), kZoom), 0);
    EXPECT_EQ(editor.HitTestAlignmentButton(At(14, 10), kZoom), 0);
}

TEST_F(GuiEditorTest, TheReadOutNamesTheItemsAndGivesTheTopLeftInPixelsOrSquares)
{
    EXPECT_EQ(editor.GetCoordinatesText(kZoom), "");
    EXPECT_EQ(editor.GetCoordinatesRect(kZoom), platform::RectF{});
    c->SetPanelArea(false, {3.25f, 2, 4, 4});
    a->SetPanelArea(false, {10, 8, 4, 4});
    Click(4, 3);
    GetPreferences().m_showMeasurementsInPixels = true;
    EXPECT_EQ(editor.GetCoordinatesText(kZoom), "c (26,16) pxl");
    GetPreferences().m_showMeasurementsInPixels = false;
    EXPECT_EQ(editor.GetCoordinatesText(kZoom), "c (3.25,2) sqr");
    // Two squares from the top: above would need 1.4 + 0.5 squares, so it sits above.
    EXPECT_EQ(editor.GetCoordinatesRect(kZoom),
              (platform::RectF{26, 16 - 1.4f * kZoom - 0.5f * kZoom, 160, 1.4f * kZoom}));
    Click(11, 9, true);
    EXPECT_EQ(editor.GetCoordinatesText(kZoom), "c, a (3.25,2) sqr");
    // Less than 1.4 squares from the top: below the selection.
    c->SetPanelArea(false, {3.25f, 1, 4, 4});
    const platform::RectF bounds = editor.GetSelectionBounds(kZoom);
    EXPECT_EQ(editor.GetCoordinatesRect(kZoom),
              (platform::RectF{26, bounds.Y + bounds.Height + 4, 160, 1.4f * kZoom}));
    const CMeasuringGraphicsScope graphics;
    ASSERT_NE(graphics.Get(), nullptr);
    const platform::RectF rect = editor.GetCoordinatesRect(kZoom);
    const platform::PointF origin = editor.GetPanelOrigin(kZoom);
    EXPECT_TRUE(editor.HitTestCoordinates({origin.X + rect.X + 1, origin.Y + rect.Y + 1}, kZoom,
                                          *graphics.Get()));
    EXPECT_FALSE(editor.HitTestCoordinates({origin.X + rect.X + 150, origin.Y + rect.Y + 1}, kZoom,
                                           *graphics.Get()));
}

TEST_F(GuiEditorTest, RedrawBoundsHoldTheSelectionAndTheReadOut)
{
    EXPECT_EQ(editor.GetRedrawBounds({0, 0}, kZoom), platform::RectF{});
    Click(15, 9);
    // c (112, 64, 32, 32) and the read-out above it (112, 64 - 15.2, 160, 11.2), moved by the
    // panel origin less the canvas origin and grown by the zoom.
    const platform::PointF origin = Origin();
    const platform::RectF bounds = editor.GetRedrawBounds({10, 20}, kZoom);
    const float top = 64 - 1.9f * kZoom;
    EXPECT_FLOAT_EQ(bounds.X, 112 + origin.X - 10 - 8);
    EXPECT_FLOAT_EQ(bounds.Y, top + origin.Y - 20 - 8);
    EXPECT_FLOAT_EQ(bounds.Width, 160 + 16);
    EXPECT_FLOAT_EQ(bounds.Height, 96 - top + 16);
    // An item out beyond the right edge stretches the area back to the panel.
    c->SetPanelArea(false, {30, 8, 4, 4});
    const platform::RectF outside = editor.GetRedrawBounds(origin, kZoom);
    EXPECT_FLOAT_EQ(outside.X, 192 - 8);
    EXPECT_FLOAT_EQ(outside.Width, 240 + 160 - 192 + 16);
}

} // namespace
