// The front-panel editor's overlay drawn into a bitmap, probed at computed points: edge bands,
// the mark of an item beyond the right edge, the single selected item's outline and alignment
// button, the dimmed root panel around an entered sub-panel, nothing while hidden.

#include "PanelEditorFixture.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "style/SchematicStyle.h"
#include "support/PixelDistance.h"

#include <memory>

namespace
{

constexpr uint32_t kBlack = 0xff000000;
// Anti-aliased edges and colours blended into black are compared within this distance.
constexpr uint32_t kTolerance = 40;

class GuiEditorDrawTest : public PanelEditorTest
{
protected:
    GuiEditorDrawTest() : editor(H(m))
    {
        // c lies wholly beyond the right edge, at the height of squares 8 to 12.
        c->SetPanelArea(false, {30, 8, 4, 4});
        editor.SetCurrentModule(H(m));
    }
    void Draw()
    {
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(&bitmap);
        graphics->Clear(platform::Color(kBlack));
        editor.Draw(*graphics, kZoom, {0, 0});
    }
    // The pixel at a point in panel squares plus pixels.
    uint32_t Pixel(float x, float y, float dx = 0, float dy = 0) const
    {
        const platform::PointF at = At(x, y);
        return bitmap.GetPixel(int32_t(at.X + dx), int32_t(at.Y + dy));
    }
    static bool Near(uint32_t pixel, uint32_t colour)
    {
        return testsupport::ChannelDistance(pixel, colour) <= kTolerance;
    }
    // The colour of a style value painted over black.
    static uint32_t OverBlack(int32_t style)
    {
        const uint32_t colour = GetSchematicColour(style);
        const uint32_t alpha = colour >> 24;
        uint32_t result = kBlack;
        for (int shift = 0; shift < 24; shift += 8)
            result |= (((colour >> shift) & 0xFF) * alpha / 255) << shift;
        return result;
    }

    CGuiEditor editor;
    platform::Bitmap bitmap{400, 300};
};

TEST_F(GuiEditorDrawTest, EdgeBandsAndTheMarkOfAnItemBeyondTheRightEdge)
{
    Draw();
    // The edge band is a quarter square (2 pixels) outside the panel; no edge flag is set.
    EXPECT_TRUE(Near(Pixel(0, 2, -1), OverBlack(kStyleColorGuiEditorEdgeMoved)));
    EXPECT_TRUE(Near(Pixel(24, 2, 1), OverBlack(kStyleColorGuiEditorEdgeMoved)));
    EXPECT_TRUE(Near(Pixel(2, 16, 0, 1), OverBlack(kStyleColorGuiEditorEdgeMoved)));
    // c's mark in the right band at its height, and not above it.
    EXPECT_TRUE(Near(Pixel(24, 10, 1), OverBlack(kStyleColorGuiEditorEdgeItemOutOfBound)));
    EXPECT_FALSE(Near(Pixel(24, 6, 1), OverBlack(kStyleColorGuiEditorEdgeItemOutOfBound)));
    // The grips cross the middle of each band.
    EXPECT_TRUE(Near(Pixel(0, 8, -1, 1), OverBlack(kStyleColorGuiEditorEdgeHandle)));
    // Inside the panel, away from items, nothing is drawn.
    EXPECT_EQ(Pixel(20, 14), kBlack);
}

TEST_F(GuiEditorDrawTest, TheSingleSelectedItemHasItsOutlineAndAlignmentButtons)
{
    editor.ClickItemAt(At(3, 3), kZoom, false, false);
    Draw();
    // a spans (2, 2) to (8, 6): its left side a little below the top corner's arc, and the
    // background of its left button (a circle of 1.5 squares around the side's middle) left
    // of the button's square.
    EXPECT_TRUE(Near(Pixel(2, 3), OverBlack(kStyleColorGuiEditorSingleSelected)));
    EXPECT_TRUE(Near(Pixel(2, 4, -5), OverBlack(kStyleColorGuiEditorAlignBackground)));
    // b, not selected, is outlined with the unselected pen somewhere along its bottom side.
    bool dashed = false;
    for (float x = 5; x < 9; x += 0.125f)
        dashed = dashed || Near(Pixel(x, 7), OverBlack(kStyleColorGuiEditorUnselected));
    EXPECT_TRUE(dashed);
}

TEST_F(GuiEditorDrawTest, HiddenDrawsNothing)
{
    editor.ClickItemAt(At(3, 3), kZoom, false, false);
    editor.SetHidden(true);
    Draw();
    for (uint32_t pixel : bitmap.GetPixels())
        ASSERT_EQ(pixel, kBlack);
}

TEST_F(GuiEditorDrawTest, AnEnteredSubPanelDimsTheRestOfTheRootPanelAndHidesTheEdges)
{
    editor.SetCurrentModule(CInstHandle(a->GetParent()));
    Draw();
    EXPECT_TRUE(Near(Pixel(20, 14), OverBlack(kStyleColorGuiEditorFocusGrayOut)));
    EXPECT_EQ(Pixel(0, 2, -1), kBlack);
    // Inside the entered panel (2, 2) to (8, 6), away from its item, nothing.
    EXPECT_EQ(Pixel(7, 5), kBlack);
}

} // namespace
