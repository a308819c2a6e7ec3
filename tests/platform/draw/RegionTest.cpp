/*
 * Checks Region by combining simple shapes and asking which points are visible, with GetBounds and
 * Equals for the whole area. It covers the combine modes, the infinite region a default
 * constructor makes, paths and transforms, and rectangles that are refused.
 */
#include "platform/draw/Region.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Matrix.h"

#include <gtest/gtest.h>

#include <limits>

using platform::CombineMode;
using platform::RectF;
using platform::Region;

TEST(Region, EachCombineModeKeepsItsPartOfTwoRectangles)
{
    struct Case
    {
        CombineMode mode;
        bool left, middle, right; // only in A, in both, only in B
    };
    const Case cases[] = {
        {CombineMode::Replace, false, true, true},  {CombineMode::Intersect, false, true, false},
        {CombineMode::Union, true, true, true},     {CombineMode::Xor, true, false, true},
        {CombineMode::Exclude, true, false, false}, {CombineMode::Complement, false, false, true},
    };
    for (const Case& c : cases)
    {
        // A spans x from 0 to 6 and B from 4 to 10, so the probes at 2, 5 and 8 fall in A alone,
        // in both, and in B alone.
        Region region(RectF{0, 0, 6, 10});
        ASSERT_EQ(region.Combine(RectF{4, 0, 6, 10}, c.mode), platform::Ok);
        EXPECT_EQ(region.IsVisible(2, 5), c.left) << int(c.mode);
        EXPECT_EQ(region.IsVisible(5, 5), c.middle) << int(c.mode);
        EXPECT_EQ(region.IsVisible(8, 5), c.right) << int(c.mode);
    }
}

TEST(Region, TheInfiniteRegionHoldsEverythingUntilCut)
{
    Region region;
    EXPECT_TRUE(region.IsInfinite());
    EXPECT_TRUE(region.IsVisible(-1e6f, 1e6f));
    region.Exclude(RectF{0, 0, 10, 10});
    EXPECT_FALSE(region.IsInfinite());
    EXPECT_FALSE(region.IsVisible(5, 5));
    EXPECT_TRUE(region.IsVisible(50, 5));
    region.Intersect(RectF{0, 0, 20, 10});
    RectF bounds;
    region.GetBounds(&bounds);
    // The cut removed x from 0 to 10, so of the 20 wide strip only 10 to 20 is left; RectF holds
    // x, y, width and height.
    EXPECT_EQ(bounds, (RectF{10, 0, 10, 10}));

    Region all;
    // Complement keeps the part of the rectangle outside the region, and nothing lies outside an
    // infinite one.
    all.Complement(RectF{0, 0, 1, 1});
    EXPECT_TRUE(all.IsEmpty());
}

TEST(Region, PathsTransformsAndEquality)
{
    platform::GraphicsPath circle;
    circle.AddEllipse(0, 0, 10, 10);
    Region region(&circle);
    EXPECT_TRUE(region.IsVisible(5, 5));
    // This corner point is about 6.4 from the centre (5, 5), beyond the radius of 5.
    EXPECT_FALSE(region.IsVisible(0.5f, 0.5f));
    region.Translate(10, 0);
    EXPECT_TRUE(region.IsVisible(15, 5));

    Region a(RectF{0, 0, 4, 4});
    Region b(RectF{0, 0, 2, 4});
    b.Union(RectF{2, 0, 2, 4});
    // Two halves joined equal one whole: the area covered counts, not how it was built.
    EXPECT_TRUE(a.Equals(&b));
    platform::Matrix twice;
    twice.Scale(2, 2);
    a.Transform(&twice);
    EXPECT_FALSE(a.Equals(&b));
    RectF bounds;
    a.GetBounds(&bounds);
    EXPECT_EQ(bounds, (RectF{0, 0, 8, 8}));
}

TEST(Region, BadRectanglesAreRefused)
{
    Region region(RectF{0, 0, std::numeric_limits<float>::quiet_NaN(), 1});
    // A constructor returns no status, so the refusal is read here.
    EXPECT_EQ(region.GetLastStatus(), platform::InvalidParameter);
    Region good(RectF{0, 0, 4, 4});
    EXPECT_EQ(good.Union(RectF{0, 0, 1e30f, 1}), platform::InvalidParameter);
    EXPECT_TRUE(good.IsVisible(1, 1));
    EXPECT_FALSE(good.IsVisible(5, 1));
}
