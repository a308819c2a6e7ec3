// The zoom strip's element groups: fixed sizes, the layouts inside the group rectangles and
// the statistics group's percentage texts.

#include "editor/support/graphics/ZoomBarGroups.h"

#include <gtest/gtest.h>

namespace
{

TEST(ZoomBarGroups, FixedSizes)
{
    // The sizes are asked of fresh groups, so they hold before any rectangle has been set.
    EXPECT_EQ(CZoomBarIconGroup().MeasureSize(), (platform::SizeF{16, 16}));
    EXPECT_EQ(CZoomBarZoomGroup().MeasureSize(), (platform::SizeF{132, 18}));
    EXPECT_EQ(CZoomBarStatsGroup().MeasureSize(), (platform::SizeF{210, 26}));
}

TEST(ZoomBarGroups, TheTextGroupStacksTitleOverTextOrGivesTheTextTheWholeHeight)
{
    CZoomBarTextGroup group;
    group.SetRect({10, 4, 100, 27});
    // For the height 27 this gives 12. The middle of the group lies at 4 + 13.5 = 17.5, where the
    // title, starting at 5.5, ends and the text begins.
    const float a = 27 / 2.25f;
    EXPECT_EQ(group.GetTitle().GetRect(), (platform::RectF{10, 4 + 13.5f - a, 100, a}));
    EXPECT_EQ(group.GetText().GetRect(), (platform::RectF{10, 4 + 13.5f, 100, a}));
    EXPECT_FLOAT_EQ(group.GetTitle().GetFontSize(), a * 0.85f);
    EXPECT_FLOAT_EQ(group.GetText().GetFontSize(), a * 0.8f);
    // The title is hidden before the next SetRect, so that layout is made without it: the text
    // fills the rectangle and its font size is 20 * 0.38 = 7.6.
    group.GetTitle().SetVisible(false);
    group.SetRect({10, 4, 100, 20});
    EXPECT_EQ(group.GetText().GetRect(), (platform::RectF{10, 4, 100, 20}));
    EXPECT_FLOAT_EQ(group.GetText().GetFontSize(), 20 * 0.38f);
}

TEST(ZoomBarGroups, TheIconsShareTheCellAtTheRightEnd)
{
    CZoomBarIconGroup group;
    group.SetRect({30, 2, 40, 20});
    // The three icons lie on top of each other in a cell 16 wide and as high as the group: 30 + 40
    // - 16 = 54.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(group.GetIcon(i).GetRect(), (platform::RectF{54, 2, 16, 20}));
}

TEST(ZoomBarGroups, TheSliderSitsBetweenTwoButtonsCentredVertically)
{
    CZoomBarZoomGroup group;
    group.SetRect({100, 5, 132, 18});
    // The buttons are 12 square, so the top is 5 + (18 - 12) / 2 = 8. With gaps of 4 the slider
    // starts at 100 + 12 + 4 = 116 and keeps 132 - 2 * 16 = 100.
    EXPECT_EQ(group.GetLeftButton().GetRect(), (platform::RectF{100, 8, 12, 12}));
    EXPECT_EQ(group.GetSlider().GetRect(), (platform::RectF{116, 5, 100, 18}));
    EXPECT_EQ(group.GetRightButton().GetRect(), (platform::RectF{220, 8, 12, 12}));
    EXPECT_FALSE(group.GetLeftButton().IsPlus());
    EXPECT_TRUE(group.GetRightButton().IsPlus());
}

TEST(ZoomBarGroups, StatisticsTakeTwoRowsOfTwoPairs)
{
    CZoomBarStatsGroup group;
    group.SetRect({0, 0, 210, 26});
    // Rows 12 high, the second at 14; value columns at 45 (55 wide) and 155 (55 wide).
    const platform::RectF expected[8] = {{0, 0, 40, 12},    {45, 0, 55, 12},  {0, 14, 40, 12},
                                         {45, 14, 55, 12},  {110, 0, 40, 12}, {155, 0, 55, 12},
                                         {110, 14, 40, 12}, {155, 14, 55, 12}};
    // Pairs count from 1 and run down the left column before the right one: pair 3 takes entries 4
    // and 5, at the top right.
    for (int pair = 1; pair <= 4; ++pair)
    {
        SCOPED_TRACE(pair);
        EXPECT_EQ(group.GetLabel(pair).GetRect(), expected[2 * (pair - 1)]);
        EXPECT_EQ(group.GetValue(pair).GetRect(), expected[2 * (pair - 1) + 1]);
    }
}

TEST(ZoomBarGroups, PercentTextsAndChangeReports)
{
    struct Case
    {
        float fraction;
        const char* text;
    } cases[] = {{0.005f, "0.50%"}, {0.5f, "50.0%"}, {1.7f, "100.0%"}, {0, "0.00%"}, {-1, "---"}};
    CZoomBarStatsGroup group;
    EXPECT_EQ(group.GetValue(3).GetText(), "---");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fraction);
        // The same fraction a second time changes nothing, so only the first call reports a
        // change. A fraction above 1 shows as 100.0% and a negative one as dashes.
        EXPECT_TRUE(group.SetPercent(c.fraction));
        EXPECT_FALSE(group.SetPercent(c.fraction));
        EXPECT_EQ(group.GetValue(3).GetText(), c.text);
    }
}

// Each group lays its elements out again on every call and says so, even for the same
// rectangle.
TEST(ZoomBarGroups, EveryLayoutCallReportsAChange)
{
    CZoomBarTextGroup text;
    CZoomBarIconGroup icons;
    CZoomBarZoomGroup zoom;
    CZoomBarStatsGroup stats;
    // The list type is spelled out because the four pointers have different types and meet only in
    // their base class.
    for (CGraphicsObj* group : std::initializer_list<CGraphicsObj*>{&text, &icons, &zoom, &stats})
    {
        EXPECT_TRUE(group->SetRect({1, 2, 200, 26}));
        EXPECT_TRUE(group->SetRect({1, 2, 200, 26}));
    }
}

} // namespace
