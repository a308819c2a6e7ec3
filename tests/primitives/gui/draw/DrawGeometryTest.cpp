/*
 * Checks free functions on rectangles, points, polygons and colours, mostly from tables of inputs
 * and expected results, without a window or drawing surface. Float results are compared exactly,
 * which works because the chosen numbers are represented without rounding. The colour functions
 * are tested in both directions between ARGB and hue, saturation and value, with hue in degrees
 * and the other components from 0 to 255.
 */
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawColors.h"

#include <gtest/gtest.h>

namespace
{

using platform::PointF;
using platform::RectF;

TEST(AlignRectInRect, PlacesBySizeAndCode)
{
    // The position 99, 99 must have no influence; only width and height count. Code 0 aligns to
    // the near edge and 2 to the far edge, while 1, 7 and -1 centre: 100 + (50 - 10) / 2 = 120.
    const RectF size{99, 99, 10, 4};
    const RectF outer{100, 200, 50, 20};
    const struct
    {
        int horizontal, vertical;
        RectF expected;
    } cases[] = {
        {0, 0, {100, 200, 10, 4}}, {2, 2, {140, 216, 10, 4}},  {1, 2, {120, 216, 10, 4}},
        {7, 0, {120, 200, 10, 4}}, {-1, 1, {120, 208, 10, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlignRectInRect(size, outer, c.horizontal, c.vertical), c.expected)
            << c.horizontal << ' ' << c.vertical;
}

TEST(UnionRect, IgnoresOnlyRectanglesWithBothDimensionsZero)
{
    // One zero dimension is not enough to be ignored: {0, 0, 0, 3} joined with {5, 5, 2, 2} spans
    // 0 to 7 both ways. A 0 by 0 rectangle is dropped wherever it lies, as {9, 9, 0, 0} shows.
    const struct
    {
        RectF a, b, expected;
    } cases[] = {
        {{0, 0, 0, 0}, {5, 5, 2, 2}, {5, 5, 2, 2}}, {{5, 5, 2, 2}, {0, 0, 0, 0}, {5, 5, 2, 2}},
        {{9, 9, 0, 0}, {5, 5, 2, 2}, {5, 5, 2, 2}}, {{0, 0, 0, 3}, {5, 5, 2, 2}, {0, 0, 7, 7}},
        {{0, 0, 1, 1}, {2, 3, 1, 1}, {0, 0, 3, 4}}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnionRectF(c.a, c.b), c.expected);
    EXPECT_EQ(UnionRectI({0, 0, 0, 0}, {5, 5, 2, 2}), (platform::Rect{5, 5, 2, 2}));
    EXPECT_EQ(UnionRectI({0, 0, 3, 0}, {5, 5, 2, 2}), (platform::Rect{0, 0, 7, 7}));
}

TEST(NormalizeRect, MakesNegativeExtentsPositiveInPlace)
{
    // The corner moves with the sign so that the same area stays covered: x 10 with width -4
    // becomes x 6 with width 4.
    RectF rect{10, 10, -4, 3};
    NormalizeRectF(rect);
    EXPECT_EQ(rect, (RectF{6, 10, 4, 3}));
    platform::Rect integer{0, 5, 2, -5};
    NormalizeRectI(integer);
    EXPECT_EQ(integer, (platform::Rect{0, 0, 2, 5}));
}

TEST(BoundingRect, GrowsFromTheFirstPoint)
{
    EXPECT_EQ(BoundingRectOfPoints({}), RectF{});
    EXPECT_EQ(BoundingRectOfPoints({{3, 4}}), (RectF{3, 4, 0, 0}));
    // Starting at the first point instead of the origin keeps the top at 4. The x range -1 to 5
    // and the y range 4 to 10 both give an extent of 6.
    EXPECT_EQ(BoundingRectOfPoints({{3, 4}, {-1, 10}, {5, 6}}), (RectF{-1, 4, 6, 6}));
    RectF rect{0, 0, 2, 2};
    ExtendRectToPoint(rect, {1, 1});
    EXPECT_EQ(rect, (RectF{0, 0, 2, 2}));
}

TEST(PointInPolygon, UsesTheEvenOddRuleWithLeftEdgesInside)
{
    const std::vector<PointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Two points enclose nothing, although (1, 1) lies on the line between them.
    EXPECT_FALSE(PointInPolygon({1, 1}, {{0, 0}, {10, 10}}));
    EXPECT_TRUE(PointInPolygon({5, 5}, square));
    // The left edge counts as inside and the right edge does not, so a point on the border between
    // two adjoining squares belongs to just one of them.
    EXPECT_TRUE(PointInPolygon({0, 5}, square));
    EXPECT_FALSE(PointInPolygon({10, 5}, square));
    EXPECT_FALSE(PointInPolygon({11, 5}, square));
    // A bow tie: the crossing rule sees both lobes.
    const std::vector<PointF> bowTie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    EXPECT_TRUE(PointInPolygon({1, 5}, bowTie));
    // The lobes lie left and right of the crossing at (5, 5); this point is in the gap above it.
    EXPECT_FALSE(PointInPolygon({5, 1}, bowTie));
}

TEST(ScaleGeometry, ScalesPointsAndRectangles)
{
    EXPECT_EQ(ScalePointF({2, -3}, 2), (PointF{4, -6}));
    std::vector<PointF> points{{1, 2}, {3, 4}};
    ScalePointsF(points, 0.5f);
    EXPECT_EQ(points, (std::vector<PointF>{{0.5f, 1}, {1.5f, 2}}));
    // The last argument decides whether the position is scaled along with the size.
    EXPECT_EQ(ScaleRectF({1, 2, 3, 4}, 2, false), (RectF{1, 2, 6, 8}));
    EXPECT_EQ(ScaleRectF({1, 2, 3, 4}, 2, true), (RectF{2, 4, 6, 8}));
    EXPECT_EQ(GetClientRectSafe(nullptr), platform::WindowRect{});
}

TEST(ColorFromAHSV, FollowsTheHueWheel)
{
    // Hues wrap, so -120 equals 240 (blue) and 720 equals 0 (red). Fractions are cut off: hue 30
    // gives a green of 255 * 30 / 60 = 127.5, stored as 0x7F. With saturation 0 the hue has no
    // effect.
    const struct
    {
        int32_t a, h, s, v;
        uint32_t argb;
    } cases[] = {
        {255, 0, 255, 255, 0xFFFF0000},
        {255, 120, 255, 255, 0xFF00FF00},
        {255, 240, 255, 255, 0xFF0000FF},
        {255, -120, 255, 255, 0xFF0000FF},
        {255, 720, 255, 255, 0xFFFF0000},
        {255, 360, 255, 255, 0xFFFF0000},
        {128, 60, 255, 255, 0x80FFFF00},
        {255, 77, 0, 255, 0xFFFFFFFF},
        {255, 30, 255, 255, 0xFFFF7F00},
        {0x1FF, 0, 0, 255, 0xFFFFFFFF},
        {255, 200, 0, 0, 0xFF000000},
        // Far-out hues wrap at once instead of stepping (a float loop would never end).
        {255, -2000000000, 255, 255, ColorFromAHSV(255, -2000000000 % 360 + 360, 255, 255)},
        {255, 2000000000, 255, 255, ColorFromAHSV(255, 2000000000 % 360, 255, 255)},
    };
    // The two huge hues are compared with the function's own result for the reduced hue. In C++
    // the remainder keeps the sign, so -2000000000 leaves -200, and adding 360 gives 160.
    for (const auto& c : cases)
        EXPECT_EQ(ColorFromAHSV(c.a, c.h, c.s, c.v), c.argb) << c.h;
}

TEST(ColorToAHSV, RoundsEachComponent)
{
    // Greys have no hue and report 0 for it. For 0xFF804000 the value is 128, the saturation 255
    // and the hue 60 * 64 / 128 = 30.
    const struct
    {
        uint32_t argb;
        int32_t h, s, v, a;
    } cases[] = {
        {0x80FFFF00, 60, 255, 255, 128},  {0xFF808080, 0, 0, 128, 255},
        {0xFF00FFFF, 180, 255, 255, 255}, {0xFFFF00FF, 300, 255, 255, 255},
        {0xFF0000FF, 240, 255, 255, 255}, {0x00000000, 0, 0, 0, 0},
        {0xFF804000, 30, 255, 128, 255},
    };
    for (const auto& c : cases)
    {
        // No case expects -1, so an output left unwritten would be caught.
        int32_t h = -1, s = -1, v = -1, a = -1;
        ColorToAHSV(c.argb, h, s, v, a);
        EXPECT_EQ(h, c.h) << std::hex << c.argb;
        EXPECT_EQ(s, c.s) << std::hex << c.argb;
        EXPECT_EQ(v, c.v) << std::hex << c.argb;
        EXPECT_EQ(a, c.a) << std::hex << c.argb;
    }
}

TEST(InterpolateColor, TruncatesAndClamps)
{
    EXPECT_EQ(InterpolateColor(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF7F7F7Fu);
    EXPECT_EQ(InterpolateColor(0x10203040, 0x90A0B0C0, 0), 0x10203040u);
    EXPECT_EQ(InterpolateColor(0x10203040, 0x90A0B0C0, 1), 0x90A0B0C0u);
    // Fractions beyond 0 to 1 extrapolate first, then each channel is clamped: 3 * 128 = 384
    // becomes 255, and below, 128 - 2 * 127 = -126 becomes 0.
    EXPECT_EQ(InterpolateColor(0xFF000000, 0xFF808080, 3), 0xFFFFFFFFu);
    EXPECT_EQ(InterpolateColor(0xFF808080, 0xFFFFFFFF, -2), 0xFF000000u);
}

TEST(DashStyleName, NamesTheStyles)
{
    EXPECT_STREQ(DashStyleName(platform::DashStyle::Dash), "dash");
    EXPECT_STREQ(DashStyleName(platform::DashStyle::Dot), "dot");
    EXPECT_STREQ(DashStyleName(platform::DashStyle::DashDot), "dashdot");
    EXPECT_STREQ(DashStyleName(platform::DashStyle::DashDotDot), "dashdotdot");
    EXPECT_STREQ(DashStyleName(platform::DashStyle::Solid), "solid");
    // Custom has no name of its own and falls back to solid.
    EXPECT_STREQ(DashStyleName(platform::DashStyle::Custom), "solid");
}

} // namespace
