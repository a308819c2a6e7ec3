/*
 * Builds paths from shapes and checks the stored points and type bytes, then the operations that
 * work on them. The early tests fix the layout: where a figure starts, how curves become Béziers
 * and which point carries the closing flag. The later ones rely on that layout for flattening,
 * outlining, widening, bounds and hit tests. ExpectPoints compares coordinates within a tolerance,
 * and FigureCount tells how many separate contours an operation left.
 */
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Matrix.h"
#include "platform/draw/Pen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::FillMode;
using platform::GraphicsPath;
using platform::PointF;
using platform::RectF;

namespace
{

// Short names for the type bytes. The first three are kinds of point, while kClose is a flag added
// to the last point of a figure.
constexpr uint8_t kStart = platform::PathPointTypeStart;
constexpr uint8_t kLine = platform::PathPointTypeLine;
constexpr uint8_t kBezier = platform::PathPointTypeBezier;
constexpr uint8_t kClose = platform::PathPointTypeCloseSubpath;

void ExpectPoints(const std::vector<PointF>& actual, const std::vector<PointF>& expected,
                  float tolerance = 1e-4f)
{
    // A wrong size ends this helper before the loop could index past the shorter vector. It does
    // not end the calling test, which goes on with its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].X, expected[i].X, tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].Y, expected[i].Y, tolerance) << "point " << i;
    }
}

int FigureCount(const GraphicsPath& path)
{
    int figures = 0;
    // Masking removes flags such as kClose before the comparison, and each match adds 1. Every
    // figure has exactly one start point, so the sum is the number of figures.
    for (uint8_t type : path.GetTypes())
        figures += (type & platform::PathPointTypePathTypeMask) == kStart;
    return figures;
}

} // namespace

TEST(GraphicsPath, StoredPointsAndTypesComeBackUnchanged)
{
    const PointF points[] = {{0.1f, 0.2f}, {3, 4},  {5, 6},  {7.25f, 8},
                             {9, 10},      {-1, 2}, {3, -4}, {1e6f, 1e-6f}};
    // Two figures: one with a line and a closed Bézier, then an open one of two lines. The
    // additional 0x20 bit must come back as well, so the path may not reduce the bytes to the
    // kinds it knows.
    const uint8_t types[] = {kStart,           kLine,  kBezier,      kBezier,
                             kBezier | kClose, kStart, kLine | 0x20, kLine};
    GraphicsPath path(points, types, 8, FillMode::Winding);
    std::vector<PointF> outPoints(8);
    std::vector<uint8_t> outTypes(8);
    ASSERT_EQ(path.GetPathPoints(outPoints.data(), 8), platform::Ok);
    ASSERT_EQ(path.GetPathTypes(outTypes.data(), 8), platform::Ok);
    EXPECT_EQ(outPoints, std::vector<PointF>(points, points + 8));
    EXPECT_EQ(outTypes, std::vector<uint8_t>(types, types + 8));
    EXPECT_EQ(path.GetFillMode(), FillMode::Winding);

    // A path built from shapes survives the same round trip.
    GraphicsPath shapes;
    shapes.AddEllipse(1, 2, 30, 20);
    shapes.AddLine(0, 0, 5, 5);
    // Rebuilding from the raw arrays shows that points and types together describe the whole
    // geometry, curves and closing flags included.
    GraphicsPath copy(shapes.GetPoints().data(), shapes.GetTypes().data(), shapes.GetPointCount());
    EXPECT_EQ(copy.GetPoints(), shapes.GetPoints());
    EXPECT_EQ(copy.GetTypes(), shapes.GetTypes());
    // Room for 7 of the 8 points is refused with a status.
    EXPECT_EQ(path.GetPathPoints(outPoints.data(), 7), platform::InsufficientBuffer);
}

TEST(GraphicsPath, OpenShapesJoinTheFigureAndClosedShapesStandAlone)
{
    GraphicsPath path;
    path.AddLine(0, 0, 10, 0);
    path.AddLine(10, 0, 10, 10);  // starts where the figure ends: one point more
    path.AddLine(20, 20, 30, 20); // starts elsewhere: joined by a line
    path.AddRectangle({0, 0, 5, 5});
    path.AddLine(1, 1, 2, 2);
    // The three lines give five points: two, one more for the shared end, then two for the line
    // that starts elsewhere. The rectangle adds four points of its own with the closing flag on
    // the last, and because it is closed, the final line has to start a third figure.
    EXPECT_EQ(path.GetTypes(), (std::vector<uint8_t>{kStart, kLine, kLine, kLine, kLine, kStart,
                                                     kLine, kLine, kLine | kClose, kStart, kLine}));
    EXPECT_EQ(FigureCount(path), 3);
}

TEST(GraphicsPath, EllipsesAreFourQuarterBeziersFromTheRight)
{
    GraphicsPath path;
    path.AddEllipse(0, 0, 20, 10);
    // The usual handle length, as a share of the radius, for drawing a quarter circle with one
    // cubic Bézier. It is scaled by 10 across and by 5 down.
    const float k = 0.5522847498f;
    // One start point and three points per quarter make 13. The order is right, bottom, left, top,
    // which is clockwise with y pointing down, and the last point repeats the first.
    ExpectPoints(path.GetPoints(), {{20, 5},
                                    {20, 5 + 5 * k},
                                    {10 + 10 * k, 10},
                                    {10, 10},
                                    {10 - 10 * k, 10},
                                    {0, 5 + 5 * k},
                                    {0, 5},
                                    {0, 5 - 5 * k},
                                    {10 - 10 * k, 0},
                                    {10, 0},
                                    {10 + 10 * k, 0},
                                    {20, 5 - 5 * k},
                                    {20, 5}});
    EXPECT_EQ(path.GetTypes().back(), kBezier | kClose);
}

TEST(GraphicsPath, ArcAnglesAreSeenFromTheCentreOfTheEllipse)
{
    GraphicsPath path;
    // 45 degrees on a 20 x 10 ellipse lies where the diagonal from the centre meets it.
    path.AddArc(RectF{0, 0, 20, 10}, 0, 45);
    PointF last;
    path.GetLastPoint(&last);
    // Equal distances from the centre (10, 5) put the point on the diagonal, and the next check
    // puts it on the ellipse with radii 10 and 5. Using 45 degrees as the ellipse's parameter
    // would give distances of about 7.07 and 3.54 and fail here.
    EXPECT_NEAR(last.X - 10, last.Y - 5, 1e-4f);
    EXPECT_NEAR((last.X - 10) * (last.X - 10) / 100 + (last.Y - 5) * (last.Y - 5) / 25, 1, 1e-4f);
    // Sweeps above 90 degrees take one Bézier per quarter.
    path.Reset();
    path.AddArc(RectF{0, 0, 10, 10}, 0, 270);
    // Three quarters take 1 + 3 * 3 = 10 points.
    EXPECT_EQ(path.GetPointCount(), 10);
}

TEST(GraphicsPath, SplineControlPointsFollowTheTension)
{
    const PointF points[] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    GraphicsPath path;
    path.AddCurve(points, 4, 0.6f);
    // Segment i: p(i) + t/3 (p(i+1) - p(i-1)), p(i+1) - t/3 (p(i+2) - p(i)); ends repeat.
    const float f = 0.2f;
    ExpectPoints(path.GetPoints(), {{0, 0},
                                    {0 + f * 10, 0 + f * 10},
                                    {10 - f * 20, 10 - f * 0},
                                    {10, 10},
                                    {10 + f * 20, 10 + f * 0},
                                    {20 - f * 20, 0 - f * 0},
                                    {20, 0},
                                    {20 + f * 20, 0 + f * 0},
                                    {30 - f * 10, 10 - f * 10},
                                    {30, 10}});

    GraphicsPath closed;
    closed.AddClosedCurve(points, 3, 0.5f);
    // Three points give three segments when closed, one more than the open curve would have. The
    // size must hold before points 7 and 8 are read.
    ASSERT_EQ(closed.GetPointCount(), 10);
    // The closing segment runs from the last point back to the first.
    const float g = 0.5f / 3;
    // These are the control points of the closing segment. The neighbours wrap around: the tangent
    // at the last point follows p(0) - p(1), and the tangent at the first follows p(1) - p(2).
    ExpectPoints({closed.GetPoints()[7], closed.GetPoints()[8]},
                 {{20 + g * (0 - 10), 0 + g * (0 - 10)}, {0 - g * (10 - 20), 0 - g * (10 - 0)}});
}

TEST(GraphicsPath, TensionZeroDrawsStraightLines)
{
    const PointF points[] = {{0, 0}, {10, 10}, {20, 0}};
    GraphicsPath path;
    path.AddCurve(points, 3, 0.0f);
    // With no tension the control points sit on the segment ends, so flattening must not add
    // points in between.
    path.Flatten();
    ExpectPoints(path.GetPoints(), {{0, 0}, {10, 10}, {20, 0}});
}

TEST(GraphicsPath, OverlappingEllipsesOutlineToOneContour)
{
    GraphicsPath path;
    path.AddEllipse(0, 0, 20, 20);
    path.AddEllipse(10, 0, 20, 20);
    ASSERT_EQ(FigureCount(path), 2);
    // Replaces the two overlapping circles by the border of their union, 30 wide and 20 high.
    ASSERT_EQ(path.Outline(), platform::Ok);
    EXPECT_EQ(FigureCount(path), 1);
    RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_NEAR(bounds.X, 0, 0.05f);
    EXPECT_NEAR(bounds.Width, 30, 0.05f);
    EXPECT_NEAR(bounds.Height, 20, 0.05f);
    EXPECT_TRUE(path.IsVisible(15, 10)) << "the overlap is inside";
    // The circles cross at x = 15 near y = 1.34, so a point at y = 0.5 lies in the notch above the
    // crossing: inside the bounds but outside the shape.
    EXPECT_FALSE(path.IsVisible(15, 0.5f));

    // Apart, they stay two.
    GraphicsPath apart;
    apart.AddEllipse(0, 0, 10, 10);
    apart.AddEllipse(20, 0, 10, 10);
    apart.Outline();
    EXPECT_EQ(FigureCount(apart), 2);
}

TEST(GraphicsPath, FillModesDecideTheInsideOfOverlaps)
{
    GraphicsPath path;
    path.AddRectangle({0, 0, 10, 10});
    path.AddRectangle({2, 2, 6, 6});
    // A new path alternates between inside and outside, so a point within both rectangles counts
    // as outside. Winding adds up directions instead, and as both rectangles run the same way, the
    // overlap becomes inside.
    EXPECT_FALSE(path.IsVisible(5, 5));
    EXPECT_TRUE(path.IsVisible(1, 5));
    path.SetFillMode(FillMode::Winding);
    EXPECT_TRUE(path.IsVisible(5, 5));
}

TEST(GraphicsPath, TheStrokeHitTestFlipsAtHalfThePenWidth)
{
    GraphicsPath path;
    path.AddLine(0, 0, 10, 0);
    platform::Pen pen(platform::Color(), 4);
    // Width 4 reaches 2 units to each side, so 1.95 is hit and 2.05 is missed.
    EXPECT_TRUE(path.IsOutlineVisible({5, 1.95f}, &pen));
    EXPECT_FALSE(path.IsOutlineVisible({5, 2.05f}, &pen));
    EXPECT_TRUE(path.IsOutlineVisible({5, -1.95f}, &pen));
    // Flat caps end at the end points; square caps reach half the width beyond.
    EXPECT_FALSE(path.IsOutlineVisible({10.5f, 0}, &pen));
    pen.SetStartCap(platform::LineCap::Square);
    EXPECT_TRUE(path.IsOutlineVisible({11.9f, 0}, &pen));
    EXPECT_FALSE(path.IsOutlineVisible({12.1f, 0}, &pen));
}

TEST(GraphicsPath, WidenGivesTheAreaThePenPaints)
{
    GraphicsPath path;
    path.AddLine(0, 0, 10, 0);
    platform::Pen pen(platform::Color(), 2);
    ASSERT_EQ(path.Widen(&pen), platform::Ok);
    // Widening changes the fill mode too. Parts of the outline that overlap in the same direction
    // then stay painted instead of cancelling out.
    EXPECT_EQ(path.GetFillMode(), FillMode::Winding);
    RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_NEAR(bounds.X, 0, 0.01f);
    // Half the pen width lies on each side of the line, giving y from -1 to 1, while the flat caps
    // add nothing to the length.
    EXPECT_NEAR(bounds.Y, -1, 0.01f);
    EXPECT_NEAR(bounds.Width, 10, 0.01f);
    EXPECT_NEAR(bounds.Height, 2, 0.01f);
}

TEST(GraphicsPath, BoundsFollowTheMatrixAndThePen)
{
    GraphicsPath path;
    path.AddRectangle({1, 2, 3, 4});
    platform::Matrix twice;
    twice.Scale(2, 2);
    RectF bounds;
    path.GetBounds(&bounds, &twice);
    EXPECT_EQ(bounds, (RectF{2, 4, 6, 8}));
    platform::Pen pen(platform::Color(), 2);
    // Without a matrix the bounds stay in path units. The pen adds 1 on each side: x goes from 1
    // to 0 and the width from 3 to 5.
    path.GetBounds(&bounds, nullptr, &pen);
    EXPECT_NEAR(bounds.X, 0, 0.01f);
    EXPECT_NEAR(bounds.Width, 5, 0.01f);
}

TEST(GraphicsPath, BadInputAddsNothingAndKeepsAStatus)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GraphicsPath path;
    EXPECT_EQ(path.AddLine(0, 0, nan, 1), platform::InvalidParameter);
    EXPECT_EQ(path.AddEllipse(0, 0, std::numeric_limits<float>::infinity(), 1),
              platform::InvalidParameter);
    // Two points are too few for a polygon, and a Bézier chain needs a start point plus three for
    // each curve.
    const PointF two[] = {{0, 0}, {1, 1}};
    EXPECT_EQ(path.AddPolygon(two, 2), platform::InvalidParameter);
    EXPECT_EQ(path.AddBeziers(two, 2), platform::InvalidParameter);
    EXPECT_EQ(path.GetPointCount(), 0);
    EXPECT_EQ(path.GetLastStatus(), platform::InvalidParameter);
    // The kept error does not block the path: a valid shape added afterwards works and is the only
    // one stored.
    EXPECT_EQ(path.AddLine(0, 0, 1, 1), platform::Ok);
    EXPECT_EQ(path.GetPointCount(), 2);
}
