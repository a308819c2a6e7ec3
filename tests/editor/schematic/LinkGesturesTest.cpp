// The link gestures of the schematic window offscreen, driven by input injected into the window
// layer: a link dragged from an output, a re-routed link end, bending, the clicks on a link,
// each checked against the schematic and the undo list after every step.

#include "GestureFixture.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/RecordingGraphics.h"
#include "style/SchematicStyle.h"

namespace
{

using platform::WindowPoint;
using platform::WindowSystem;

// Boxes at the root's zoom of 8: a (0, 0) with one output at client (40, 8); b (40, 0) and
// d (40, 10) with one input each, at (312, 8) and (312, 88); e (0, 10) with one output at
// (40, 88). The window shows the root at origin (0, 0).
class LinkGesturesTest : public GestureTest
{
protected:
    size_t LinksAt(CInst* component, int number) const
    {
        return H(component).GetConnectorLinks(number).size();
    }
    std::vector<platform::PointF> Bends(CLink* link) const
    {
        return CLinkHandle(link).GetBendPoints(1);
    }

    BoxInst* a = s.Box(0, 1, 0, 0);
    BoxInst* b = s.Box(1, 0, 40, 0);
    BoxInst* d = s.Box(1, 0, 40, 10);
    BoxInst* e = s.Box(0, 1, 0, 10);
};

TEST_F(LinkGesturesTest, DraggingFromAnOutputToAnAcceptingInputAddsOneLinkAsOneStep)
{
    Press({36, 8});
    ASSERT_EQ(window.m_mouseMode, kModeNewLink);
    Move({200, 50});
    EXPECT_EQ(window.GetLinkEnd(), (platform::PointF{200, 50}));
    EXPECT_TRUE(window.IsLinkEndValid());
    // The end snaps onto the input that takes the link.
    Move({316, 10});
    EXPECT_EQ(window.GetLinkEnd(), (platform::PointF{312, 8}));
    EXPECT_TRUE(window.IsLinkEndValid());
    Release({316, 10});
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(LinksAt(b, 0), 1u);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(LinksAt(b, 0), 0u);
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(LinksAt(b, 0), 1u);
}

TEST_F(LinkGesturesTest, TheDraggedLinkIsADashedLineInTheDraggingColour)
{
    Press({36, 8});
    Move({200, 50});
    platform::RecordingGraphics graphics;
    window.DrawOverlays(graphics);
    ASSERT_EQ(graphics.GetRecords().size(), 1u);
    const auto& stroke = graphics.GetRecords().front();
    EXPECT_EQ(stroke.kind, platform::RecordingGraphics::Kind::Stroke);
    EXPECT_EQ(stroke.color.GetValue(), GetSchematicColour(kStyleLinkDragging));
    EXPECT_EQ(stroke.dashStyle, platform::DashStyle::Dash);
    EXPECT_EQ(stroke.penWidth, GetSchematicFloat(kStyleLinkWidth) * 8);
    Release({200, 50});
}

TEST_F(LinkGesturesTest, AnEndOverAnOutputOrAnEmptyReleaseFromAnOutputMakesNothing)
{
    Press({36, 8});
    Move({36, 88});
    EXPECT_FALSE(window.IsLinkEndValid());
    Release({36, 88});
    Drag({36, 8}, {{200, 200}});
    EXPECT_EQ(LinksAt(a, 0), 0u);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(LinkGesturesTest, AReleaseOnARefusingInputMakesNothingWhateverTheLastMoveFound)
{
    // b already takes a's output, so a second link from a onto it is refused.
    Join(a, 0, b, 0);
    Press({36, 8});
    Move({316, 90});
    ASSERT_TRUE(window.IsLinkEndValid());
    // The drag ends over b's input with no move reported there first.
    window.EndLinkDrag({316, 8});
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    Release({316, 8});
    EXPECT_EQ(LinksAt(b, 0), 1u);
    EXPECT_EQ(LinksAt(d, 0), 0u);
    EXPECT_EQ(Steps(), 0);

    // Re-routing b's link: back on b is taken, but d already takes a's output.
    Join(a, 0, d, 0);
    Press({316, 8});
    Move({200, 100});
    Move({316, 8});
    ASSERT_TRUE(window.IsLinkEndValid());
    window.EndLinkDrag({316, 88});
    Release({316, 88});
    EXPECT_EQ(LinksAt(b, 0), 1u);
    EXPECT_EQ(LinksAt(d, 0), 1u);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(LinkGesturesTest, AnInputsOnlyLinkDroppedBackMakesNothingWithTwoLinksAMove)
{
    CLink* first = s.Link(a, 0, b, 0);
    Press({316, 8});
    ASSERT_EQ(window.m_mouseMode, kModeNewLink);
    Move({200, 100});
    Move({316, 8});
    EXPECT_TRUE(window.IsLinkEndValid());
    Release({316, 8});
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(H(b).GetConnectorLinks(0), std::vector<CLink*>{first});

    CLink* second = s.Link(e, 0, b, 0);
    Drag({316, 8}, {{200, 100}, {316, 8}});
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(LinksAt(b, 0), 2u);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(b).GetConnectorLinks(0), (std::vector<CLink*>{first, second}));
}

TEST_F(LinkGesturesTest, AReroutedEndMovesToAnotherInputOrIsDeletedInEmptySpace)
{
    CLink* link = s.Link(a, 0, b, 0);
    Drag({316, 8}, {{300, 60}, {316, 90}});
    EXPECT_EQ(LinksAt(b, 0), 0u);
    EXPECT_EQ(LinksAt(d, 0), 1u);
    EXPECT_EQ(Steps(), 1);

    Drag({316, 90}, {{250, 250}});
    EXPECT_EQ(LinksAt(d, 0), 0u);
    EXPECT_EQ(LinksAt(a, 0), 0u);
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(d).GetConnectorLinks(0), std::vector<CLink*>{link});
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(b).GetConnectorLinks(0), std::vector<CLink*>{link});
}

TEST_F(LinkGesturesTest, BendingInsertsAPointMovesItAndIsOneStep)
{
    CLink* link = s.Link(a, 0, b, 0);
    Press({200, 8});
    ASSERT_EQ(window.m_mouseMode, kModeBendLink);
    EXPECT_EQ(window.GetBendIndex(), 0);
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 1}}));
    Move({200, 60});
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 8}}));
    // The link with a handle on each bend point in the link's contrast colour.
    platform::RecordingGraphics graphics;
    window.DrawOverlays(graphics);
    const uint32_t contrast = CLinkHandle(link).GetContrastColour(1);
    const auto& records = graphics.GetRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, platform::RecordingGraphics::Kind::Fill);
    EXPECT_EQ(records.back().color.GetValue(), contrast);
    Release({200, 60});
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(list.Undo());
    EXPECT_TRUE(Bends(link).empty());
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 8}}));
}

TEST_F(LinkGesturesTest, APressOnABendPointMovesItAndAStillBendIsStillOneStep)
{
    CLink* link = Join(a, 0, b, 0, {{25, 8}});
    // The handle of (25, 8) is at (200, 64).
    Press({201, 65});
    EXPECT_EQ(window.GetBendIndex(), 0);
    Release({201, 65});
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 8}}));
    EXPECT_EQ(Steps(), 1);
    // Past the double-click time: a double click on a link does nothing.
    Advance(1000);
    Drag({201, 65}, {{240, 120}});
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{30, 15}}));
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 8}}));
}

TEST_F(LinkGesturesTest, ACancelledBendPutsThePointsBack)
{
    CLink* link = Join(a, 0, b, 0, {{25, 8}});
    Press({201, 65});
    Move({240, 120});
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{30, 15}}));
    window.CancelGesture();
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 8}}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(LinkGesturesTest, CtrlClickDeletesALinkAndShiftClickStraightensIt)
{
    CLink* link = Join(a, 0, b, 0, {{25, 1}});
    Hold(platform::kVkShift);
    Drag({200, 8}, {});
    Hold(platform::kVkShift, false);
    EXPECT_TRUE(Bends(link).empty());
    EXPECT_EQ(Steps(), 1);
    Advance(1000);
    Hold(platform::kVkControl);
    Drag({200, 8}, {});
    Hold(platform::kVkControl, false);
    EXPECT_EQ(LinksAt(b, 0), 0u);
    EXPECT_EQ(Steps(), 2);
    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(H(b).GetConnectorLinks(0), std::vector<CLink*>{link});
    EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 1}}));
}

// A click with Ctrl or Shift acts only on the link the pointer marks: on a free input of an
// unselected component that the link passes over, the connector is marked, not the link.
TEST_F(LinkGesturesTest, CtrlOrShiftOnAFreeInputUnderALinkLeavesTheLinkAlone)
{
    BoxInst* c = s.Box(1, 0, 20, 0);
    CLink* link = Join(a, 0, b, 0, {{25, 1}});
    const platform::PointF input = H(c).GetConnectorPosition(0, 8);
    const WindowPoint at{int32_t(input.X), int32_t(input.Y)};
    for (const uint32_t key : {platform::kVkControl, platform::kVkShift})
    {
        SCOPED_TRACE(key);
        Advance(1000);
        Hold(key);
        Drag(at, {});
        Hold(key, false);
        EXPECT_EQ(H(b).GetConnectorLinks(0), std::vector<CLink*>{link});
        EXPECT_EQ(Bends(link), (std::vector<platform::PointF>{{25, 1}}));
        EXPECT_EQ(Steps(), 0);
    }
}

// Shift on the only selected item deselects it and starts a move of nothing, which records
// nothing when released.
TEST_F(LinkGesturesTest, ShiftOnTheOnlySelectedItemStartsAMoveOfNothing)
{
    Drag({10, 20}, {});
    ASSERT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{H(a)});
    Advance(1000);
    Hold(platform::kVkShift);
    Press({10, 20});
    EXPECT_EQ(window.m_mouseMode, kModeMoveSelection);
    EXPECT_TRUE(window.GetCanvas().GetSelection().empty());
    Move({60, 44});
    Release({60, 44});
    Hold(platform::kVkShift, false);
    EXPECT_EQ(window.m_mouseMode, kModeIdle);
    EXPECT_EQ(a->m_x, 0);
    EXPECT_EQ(a->m_y, 0);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(LinkGesturesTest, APressOnAComponentSelectsItAloneAndShiftTogglesIt)
{
    Drag({10, 20}, {});
    EXPECT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{H(a)});
    Drag({330, 20}, {});
    EXPECT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{H(b)});
    Hold(platform::kVkShift);
    Drag({10, 20}, {});
    EXPECT_EQ(window.GetCanvas().GetSelection(), (std::vector<CInstHandle>{H(b), H(a)}));
    Drag({330, 20}, {});
    Hold(platform::kVkShift, false);
    EXPECT_EQ(window.GetCanvas().GetSelection(), std::vector<CInstHandle>{H(a)});
}

TEST_F(LinkGesturesTest, TheOldShapeOfABentOrReroutedLinkIsGoneUnderTheGesture)
{
    // (260, 8) lies on the straight link from a to b and far from both new shapes.
    const struct
    {
        const char* gesture;
        WindowPoint press;
    } cases[] = {{"bend", {200, 8}}, {"re-route", {316, 10}}};
    const auto viewPixel = [&] { return window.GetViewBuffer().GetBitmap()->GetPixel(260, 8); };
    window.RedrawAll(false);
    const uint32_t background = viewPixel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gesture);
        CLink* link = s.Link(a, 0, b, 0);
        window.RedrawAll(false);
        ASSERT_NE(viewPixel(), background);
        Press(c.press);
        Move({200, 200});
        EXPECT_EQ(viewPixel(), background);
        EXPECT_EQ(window.GetCanvas().GetSkippedLink(), link);
        window.CancelGesture();
        EXPECT_EQ(window.GetCanvas().GetSkippedLink(), nullptr);
        EXPECT_NE(viewPixel(), background);
        Release({200, 200});
        link->Delete();
    }
}

} // namespace
