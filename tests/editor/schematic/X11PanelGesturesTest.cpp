// The front-panel editor of a schematic window on a virtual X server, with the pointer driven
// through the server (XTest): the panel, the editor's selection and the undo list are checked
// after each step and after the undo.

#include "PanelSchematic.h"
#include "X11SchematicFixture.h"

#include <vector>

namespace
{

using ViewList = std::vector<CInstModuleGui*>;

// The panel schematic in a window at the screen's origin, m selected with its panel in edit
// mode.
class X11PanelGesturesTest : public X11SchematicTest
{
protected:
    void SetUp() override
    {
        X11SchematicTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window->GetCanvas().SetSelected(H(panel.m), true);
        Settle();
    }

    // The pointer to a point of the panel in squares.
    void MoveTo(float x, float y)
    {
        const platform::WindowPoint point = panel.Client(x, y);
        Move(point.x, point.y);
    }
    ViewList Selection() const
    {
        return PanelSchematic::ViewsOf(window->GetGuiEditor().GetSelection());
    }

    PanelSchematic panel{s};
};

TEST_F(X11PanelGesturesTest, AnItemMovedThroughTheServerGoesBySquaresAsOneStep)
{
    MoveTo(3, 3);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModePanelItemsMove);
    EXPECT_EQ(Selection(), (ViewList{panel.a}));
    MoveTo(5.4f, 3);
    EXPECT_EQ(panel.a->GetPanelArea(), (platform::RectF{4, 2, 6, 4}));
    MoveTo(6, 4.6f);
    EXPECT_EQ(panel.a->GetPanelArea(), (platform::RectF{5, 4, 6, 4}));
    EXPECT_EQ(Steps(), 0);
    Button(false);
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    EXPECT_EQ(panel.a->GetPanelArea(), (platform::RectF{5, 4, 6, 4}));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(panel.a->GetPanelArea(), (platform::RectF{2, 2, 6, 4}));
    EXPECT_FALSE(list.CanUndo());
}

TEST_F(X11PanelGesturesTest, ABandAndAnEdgeDragThroughTheServerSelectAndResizeThePanel)
{
    // Rightwards over a and b: both enclosed, c not.
    MoveTo(1, 14);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModePanelBand);
    MoveTo(11, 1);
    EXPECT_EQ(Selection(), (ViewList{panel.a, panel.b}));
    Button(false);
    EXPECT_EQ(window->m_mouseMode, kModeIdle);
    EXPECT_EQ(Selection(), (ViewList{panel.a, panel.b}));
    EXPECT_EQ(Steps(), 0);

    // The right edge two squares in.
    const platform::RectF start = H(panel.m).GetPanelArea(1);
    MoveTo(24.2f, 8);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModePanelResize);
    MoveTo(22, 8);
    EXPECT_EQ(H(panel.m).GetPanelArea(1),
              (platform::RectF{start.X, start.Y, start.Width - 2, start.Height}));
    Button(false);
    EXPECT_EQ(H(panel.m).GetPanelArea(1),
              (platform::RectF{start.X, start.Y, start.Width - 2, start.Height}));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(panel.m).GetPanelArea(1), start);
}

TEST_F(X11PanelGesturesTest, AnItemResizedThroughTheServerStopsAtOneSquare)
{
    MoveTo(15, 9);
    Button(true);
    Button(false);
    ASSERT_EQ(Selection(), (ViewList{panel.c}));
    MoveTo(18, 12);
    Button(true);
    ASSERT_EQ(window->m_mouseMode, kModePanelItemResize);
    MoveTo(20, 13);
    EXPECT_EQ(panel.c->GetPanelArea(), (platform::RectF{14, 8, 6, 5}));
    MoveTo(10, 4);
    EXPECT_EQ(panel.c->GetPanelArea(), (platform::RectF{14, 8, 1, 1}));
    Button(false);
    EXPECT_EQ(panel.c->GetPanelArea(), (platform::RectF{14, 8, 1, 1}));
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(panel.c->GetPanelArea(), (platform::RectF{14, 8, 4, 4}));
}

} // namespace
