/*
 * Pins down the numbers behind a link's shape and its editing, through handles to links between
 * two boxes. It covers the curve and its control points, hit tests, segment and point lookup,
 * moving and inserting bend points, the nearest point, and the colours taken from the connectors.
 * Bend points are stored as whole schematic units, while methods that take a zoom work in pixels,
 * so most expected values come from multiplying or dividing by 8. Several tests edit one link step
 * by step, so their lines depend on the order. The base fixture makes the root the shown module,
 * without which no link would be hit.
 */
#include "LinkFixture.h"

#include "editor/schematic/LinkHandle.h"
#include "editor/schematic/LinkRef.h"
#include "platform/draw/GraphicsPath.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Being a power of two, it keeps small positions exact in float, which lets many checks compare
// with plain equality.
constexpr float kZoom = 8;

// Box a at (0, 0) has output 0 at (5, 1); box b at (30, 0) input 0 at (29, 1): a straight
// link along y = 1, at zoom 8 from (40, 8) to (232, 8).
class LinkGeometryTest : public LinkTest
{
protected:
    BoxInst* a = s.Box(0, 1, 0, 0);
    BoxInst* b = s.Box(1, 0, 30, 0);
};

TEST_F(LinkGeometryTest, CurveThroughBendPointsHasTheCardinalControlPoints)
{
    const CLinkHandle link(Join(a, 0, b, 0, {{10, 1}, {20, 11}}));
    platform::GraphicsPath path;
    // The returned list holds the bend points framed by the two connector positions; a zoom of 1
    // keeps it in schematic units.
    const std::vector<platform::PointF> points = link.AddCurve(path, 1);
    ASSERT_EQ(points, (std::vector<platform::PointF>{{5, 1}, {10, 1}, {20, 11}, {29, 1}}));
    // Each segment i leaves P(i) towards P(i + 1) - P(i - 1) and reaches P(i + 1) from
    // P(i + 2) - P(i), both times tension / 3; the ends repeat the end points.
    const float f = 0.5f / 3;
    // Clamping the index repeats the ends: at(-1) is P(0) and at(4) is P(3).
    const auto at = [&](int i) { return points[size_t(std::clamp(i, 0, 3))]; };
    std::vector<platform::PointF> expected{points[0]};
    for (int i = 0; i < 3; ++i)
    {
        // For i = 0 the neighbours are P(1) and the repeated P(0), so X = 5 + (10 - 5) / 6 = 5.83
        // and Y stays 1.
        expected.push_back(
            {at(i).X + f * (at(i + 1).X - at(i - 1).X), at(i).Y + f * (at(i + 1).Y - at(i - 1).Y)});
        // For i = 0 this gives X = 10 - (20 - 5) / 6 = 7.5 and Y = 1 - (11 - 1) / 6 = -0.67, so
        // the curve swings slightly past the line before the bend.
        expected.push_back(
            {at(i + 1).X - f * (at(i + 2).X - at(i).X), at(i + 1).Y - f * (at(i + 2).Y - at(i).Y)});
        expected.push_back(at(i + 1));
    }
    // One start point plus three for each of the three segments: 10 points. This must hold before
    // the loop indexes the path.
    ASSERT_EQ(path.GetPointCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(path.GetPoints()[i].X, expected[i].X) << i;
        EXPECT_FLOAT_EQ(path.GetPoints()[i].Y, expected[i].Y) << i;
    }
    // A straight link has tension 0: the control points lie on the end points.
    link.ToggleStraight();
    EXPECT_EQ(link.GetTension(), 0.0f);
    platform::GraphicsPath straight;
    link.AddCurve(straight, 1);
    EXPECT_EQ(straight.GetPoints()[1], points[0]);
    EXPECT_EQ(straight.GetPoints()[2], points[1]);
}

TEST_F(LinkGeometryTest, HitTestHoldsUpToHalfTheWidenedPen)
{
    const CLinkHandle link(Join(a, 0, b, 0));
    // Width 0.25 x 8 + 4 extra = 6 pixels: 3 on each side of y = 8.
    struct Case
    {
        platform::PointF point;
        float extra;
        bool hit;
    };
    // Without extra width the pen is 2 pixels wide, so the last two rows test the edge at y = 9
    // where the first four test 5 and 11.
    for (const Case& c : std::initializer_list<Case>{{{100, 10.9f}, 4, true},
                                                     {{100, 11.1f}, 4, false},
                                                     {{100, 5.1f}, 4, true},
                                                     {{100, 4.9f}, 4, false},
                                                     {{100, 8.9f}, 0, true},
                                                     {{100, 9.1f}, 0, false}})
        EXPECT_EQ(link.HitTest(c.point, kZoom, c.extra), c.hit) << c.point.Y << " " << c.extra;
    EXPECT_FALSE(CLinkHandle().HitTest({100, 8}, kZoom, 4));
}

TEST_F(LinkGeometryTest, LinksOfAModuleNotShownNeverHit)
{
    // The boxes inside have the same places as a and b, so the hidden link covers the very same
    // pixels as a link in the root would. The misses can then only come from its module not being
    // shown.
    CInstCustom* inner = s.AddModule();
    auto* c = new BoxInst(inner, 0, 1);
    auto* d = new BoxInst(inner, 1, 0);
    d->m_x = 30;
    inner->m_content->AddComponent(c);
    inner->m_content->AddComponent(d);
    const CLinkHandle hidden(s.Link(c, 0, d, 0));
    EXPECT_FALSE(hidden.HitTest({100, 8}, kZoom, 4));
    EXPECT_FALSE(hidden.IntersectsRect({90, 0, 20, 20}, kZoom));
    // Nothing but the shown module changes here, and both tests now succeed.
    s.synth.m_currentModule = inner;
    EXPECT_TRUE(hidden.HitTest({100, 8}, kZoom, 4));
    EXPECT_TRUE(hidden.IntersectsRect({90, 0, 20, 20}, kZoom));
}

TEST_F(LinkGeometryTest, RectangleMeetsTheWidenedOutlineOnly)
{
    const CLinkHandle link(Join(a, 0, b, 0));
    // The outline reaches 1 pixel above and below y = 8.
    EXPECT_TRUE(link.IntersectsRect({100, 8.5f, 10, 10}, kZoom));
    // This rectangle ends at 7.5, just past the outline's upper edge at 7; the one below that ends
    // at 6.5 falls short of it, and the one starting at 9.5 lies below the lower edge at 9.
    EXPECT_TRUE(link.IntersectsRect({100, 0, 10, 7.5f}, kZoom));
    EXPECT_FALSE(link.IntersectsRect({100, 9.5f, 10, 10}, kZoom));
    EXPECT_FALSE(link.IntersectsRect({100, 0, 10, 6.5f}, kZoom));
    // Either direction of the rectangle.
    EXPECT_TRUE(link.IntersectsRect({110, 18, -10, -10}, kZoom));
}

TEST_F(LinkGeometryTest, WithoutBendPointsTheOnlySegmentIsZero)
{
    const CLinkHandle link(Join(a, 0, b, 0));
    std::vector<platform::PointF> path;
    link.GetPathPoints(path);
    EXPECT_EQ(path.size(), 2u);
    // The bounds enclose the path points without the pen width: 232 - 40 = 192 wide and 0 high.
    EXPECT_EQ(link.GetBounds(kZoom), (platform::RectF{40, 8, 192, 0}));
    EXPECT_EQ(link.FindSegment({100, 8}, kZoom), 0);
    // A point away from the link gives -1, so the result must be checked before it is used as an
    // index.
    EXPECT_EQ(link.FindSegment({100, 30}, kZoom), -1);
}

TEST_F(LinkGeometryTest, InsertedPointsGoBeforeOrAfterTheBendPoints)
{
    // Straight segments (5, 1) - (10, 1) - (10, 10) - (29, 10) - (29, 1).
    const CLinkHandle link(Join(a, 0, b, 0, {{10, 1}, {10, 10}, {29, 10}}));
    // Made straight so that each segment runs exactly between its two points and the probe
    // positions can be worked out by hand.
    link.SetStraight(true);
    EXPECT_EQ(link.FindSegment({60, 8}, kZoom), 0);
    EXPECT_EQ(link.FindSegment({80, 40}, kZoom), 1);
    // Segment 3 is the last one, from (29, 10) up to the input at (29, 1), which is x = 232 in
    // pixels.
    EXPECT_EQ(link.FindSegment({232, 40}, kZoom), 3);
    // A point on segment i becomes bend point i, so one on segment 0 goes in front of the others.
    // It is stored as (8, 1), since 60 / 8 = 7.5 rounds up.
    EXPECT_EQ(link.InsertPoint({60, 7}, kZoom), 0);
    // The insertion above moved the later segments up by one, so the last segment is now 4 and the
    // new point goes to the end of the list.
    EXPECT_EQ(link.InsertPoint({232, 44}, kZoom), 4);
    // This position is not on the link: nothing is inserted and -1 comes back.
    EXPECT_EQ(link.InsertPoint({150, 40}, kZoom), -1);
    std::vector<platform::PointF> bends;
    link.AppendBendPoints(bends);
    // Divided by the zoom and rounded: 7 / 8 -> 1, 44 / 8 = 5.5 -> 6.
    EXPECT_EQ(bends, (std::vector<platform::PointF>{{8, 1}, {10, 1}, {10, 10}, {29, 10}, {29, 6}}));
}

TEST_F(LinkGeometryTest, ShiftAndCtrlStraightenOnlyTheFirstBendPoint)
{
    const CLinkHandle link(Join(a, 0, b, 0));
    Hold(platform::kVkShift);
    Hold(platform::kVkControl);
    EXPECT_EQ(link.InsertPoint({100, 8}, kZoom), 0);
    EXPECT_TRUE(link.IsStraight());
    EXPECT_EQ(link.GetTension(), 0.0f);
    // Set back by hand, so that the next insertion can show that a second bend point no longer
    // straightens the link, even with both keys still held.
    link.SetStraight(false);
    EXPECT_EQ(link.InsertPoint({150, 8}, kZoom), 1);
    EXPECT_FALSE(link.IsStraight());

    const CLinkHandle plain(Join(a, 0, b, 0));
    // Shift is still down, so this also shows that Shift alone does not straighten.
    Hold(platform::kVkControl, false);
    EXPECT_EQ(plain.InsertPoint({100, 8}, kZoom), 0);
    EXPECT_FALSE(plain.IsStraight());
}

TEST_F(LinkGeometryTest, MovePointClampsAndSetPointsDoesNot)
{
    const CLinkHandle link(Join(a, 0, b, 0, {{10, 1}, {20, 1}}));
    // -20 / 8 is negative and is held at 0, while 83 / 8 = 10.375 rounds to 10.
    link.MovePoint(1, {-20, 83}, kZoom);
    // Indexes 2 and -1 lie outside the two bend points, so these moves are ignored.
    link.MovePoint(2, {80, 80}, kZoom);
    link.MovePoint(-1, {80, 80}, kZoom);
    EXPECT_EQ(link.GetBendPoints(1), (std::vector<platform::PointF>{{10, 1}, {0, 10}}));
    // Positions beyond the integers, or not numbers at all, still land on the bounds.
    link.MovePoint(0, {3.0e9f, -3.0e9f}, kZoom);
    // Infinity ends at the upper bound 32767 and a value that is not a number at 0. A plain cast
    // to an integer would be undefined for both.
    link.MovePoint(1, {std::numeric_limits<float>::infinity(), std::nanf("")}, kZoom);
    EXPECT_EQ(link.GetBendPoints(1), (std::vector<platform::PointF>{{32767, 0}, {32767, 0}}));
    // Zoom 0 must not break the division: both parts end at the upper bound.
    link.MovePoint(0, {10, 1}, 0);
    EXPECT_EQ(link.GetBendPoints(1)[0], (platform::PointF{32767, 32767}));
    // Replaces the whole list and keeps negative positions. Halves round away from zero: -20 / 8 =
    // -2.5 gives -3, -84 / 8 = -10.5 gives -11, and 12 / 8 = 1.5 gives 2.
    link.SetPoints({{-20, -84}, {12, 4}}, kZoom);
    EXPECT_EQ(link.GetBendPoints(1), (std::vector<platform::PointF>{{-3, -11}, {2, 1}}));
    // Edits of the null handle do nothing.
    CLinkHandle().MovePoint(0, {0, 0}, kZoom);
    CLinkHandle().RemovePoint(0);
}

TEST_F(LinkGeometryTest, RemovingTheLastPointDropsThePointsObject)
{
    const CLinkHandle link(Join(a, 0, b, 0, {{10, 1}, {20, 1}}));
    // An index past the end is ignored, so both points are still there for the next call.
    link.RemovePoint(5);
    link.RemovePoint(0);
    EXPECT_EQ(link.GetBendPoints(1), (std::vector<platform::PointF>{{20, 1}}));
    link.RemovePoint(0);
    EXPECT_FALSE(link.HasPoints());
    // An emptied list is not kept: a link without bend points has a null m_points, so code that
    // reads the raw field must test it first.
    EXPECT_EQ(link.Get()->m_points, nullptr);
}

TEST_F(LinkGeometryTest, OffsetTruncatesEachPart)
{
    const CLinkHandle link(Join(a, 0, b, 0, {{10, 1}}));
    // 2.9 becomes 2 and -1.9 becomes -1, giving (12, 0). Rounding would give (13, -1) instead.
    link.OffsetPoints({2.9f, -1.9f});
    EXPECT_EQ(link.GetBendPoints(1), (std::vector<platform::PointF>{{12, 0}}));
}

TEST_F(LinkGeometryTest, FindPointUsesHalfOpenSquaresAndTheFirstPointWins)
{
    // The handle half size is 0.5 x 8 = 4 pixels; both bend points sit at (80, 8).
    const CLinkHandle link(Join(a, 0, b, 0, {{10, 1}, {10, 1}, {20, 1}}));
    struct Case
    {
        platform::PointF point;
        int index;
    };
    // The square around (80, 8) runs from 76 up to but not including 84, and from 4 up to but not
    // including 12. The first two bend points coincide, so index 1 is never the answer.
    for (const Case& c : std::initializer_list<Case>{{{76, 4}, 0},
                                                     {{83.9f, 11.9f}, 0},
                                                     {{84, 8}, -1},
                                                     {{80, 12}, -1},
                                                     {{75.9f, 8}, -1},
                                                     {{156, 4}, 2}})
    {
        // Starts at a value no row expects, which proves that a miss resets the output to (0, 0).
        platform::PointF found{1, 1};
        EXPECT_EQ(link.FindPoint(c.point, kZoom, found), c.index) << c.point.X << "," << c.point.Y;
        EXPECT_EQ(found, c.index < 0 ? platform::PointF{} : link.GetBendPoints(kZoom)[c.index]);
    }
}

TEST_F(LinkGeometryTest, NearestPointLiesOnTheCurveWithItsNormal)
{
    const CLinkHandle link(Join(a, 0, b, 0));
    platform::PointF nearest, normal;
    // The return value is the distance in pixels: from y = 20 to the link at y = 8 is 12.
    EXPECT_FLOAT_EQ(link.GetNearestPoint({100, 20}, kZoom, nearest, normal), 12);
    EXPECT_FLOAT_EQ(nearest.X, 100);
    EXPECT_FLOAT_EQ(nearest.Y, 8);
    EXPECT_FLOAT_EQ(normal.X, 0);
    // The normal has length 1 and stands at right angles to the link. It points to smaller y
    // although the probe lies at larger y, so it does not turn towards the probe.
    EXPECT_FLOAT_EQ(normal.Y, -1);
    // Beyond the output end the end itself is nearest.
    EXPECT_FLOAT_EQ(link.GetNearestPoint({10, 8}, kZoom, nearest, normal), 30);
    EXPECT_EQ(nearest, (platform::PointF{40, 8}));

    // The null handle gives a huge distance, so it loses any search for the nearest link. The
    // outputs are still written, with a usable unit normal, and keep nothing from the earlier
    // calls.
    EXPECT_EQ(CLinkHandle().GetNearestPoint({1, 1}, kZoom, nearest, normal), 1e38f);
    EXPECT_EQ(nearest, platform::PointF{});
    EXPECT_EQ(normal, (platform::PointF{0, 1}));
}

TEST_F(LinkGeometryTest, EndsAndColoursComeFromTheConnectors)
{
    CLink* raw = Join(a, 0, b, 0);
    const CLinkHandle link(raw);
    CInstHandle from, to;
    link.GetEndComponents(from, to);
    // The first result is the component on the output side, the second the one on the input side.
    EXPECT_EQ(from, H(a));
    EXPECT_EQ(to, H(b));
    EXPECT_EQ(link.GetColour(0.5f), raw->GetOutput()->GetLinkColour(0.5f));
    EXPECT_EQ(link.GetContrastColour(1), raw->GetOutput()->GetLinkContrastColour(1));
    // With no connector to ask, the colours fall back to the style's defaults.
    EXPECT_EQ(CLinkHandle().GetColour(0), GetSchematicColour(kStyleLinkDefault));
    EXPECT_EQ(CLinkHandle().GetContrastColour(0), GetSchematicColour(kStyleLinkContrastDefault));
    // The two handles still hold a and b from above, so finding them null shows that the call
    // clears them.
    CLinkHandle().GetEndComponents(from, to);
    EXPECT_TRUE(from.IsNull());
    EXPECT_TRUE(to.IsNull());
    EXPECT_EQ(CLinkRef(raw).GetColour(0), raw->GetOutput()->GetLinkColour(0));
    EXPECT_TRUE(CLinkRef(nullptr).IsSame(CLinkRef(nullptr)));
}

} // namespace
