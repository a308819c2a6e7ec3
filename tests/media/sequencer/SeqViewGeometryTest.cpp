// The sequencer view's geometry: beats and pixels, row heights, grid steps in several time
// signatures, grid choice by width, the snap modes and the grid lines over a range.

#include "media/sequencer/SeqViewGeometry.h"
#include "media/sequencer/Sequencer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

class SeqViewGeometryTest : public ::testing::Test
{
protected:
    CSequencer sequencer{nullptr};
    CSeqViewGeometry view{&sequencer};
};

} // namespace

TEST_F(SeqViewGeometryTest, BeatsMapToPixelsAndBack)
{
    view.m_pixelsPerBeat = 40.0f;
    view.m_headerWidth = 200.0f;
    view.m_firstBeat = 2.0;
    EXPECT_EQ(view.BeatToX(3.0), 240.0f);
    EXPECT_EQ(view.BeatToX(2.0), 200.0f);
    EXPECT_EQ(view.BeatToX(0.0), 120.0f);
    EXPECT_EQ(view.XToBeat(240.0f), 3.0);
    EXPECT_EQ(view.XToBeat(180.0f), 1.5);
}

TEST_F(SeqViewGeometryTest, RowHeightsFollowTheFactorDownToTheSmallestRow)
{
    view.m_unitTrackHeight = 60.0f;
    struct Case
    {
        float factor;
        int32_t height;
    };
    for (const Case& c : {Case{0.1f, 24}, Case{0.4f, 24}, Case{0.41f, 25}, Case{1.0f, 60},
                          Case{2.5f, 150}, Case{0.0f, 24}})
        EXPECT_EQ(view.GetRowHeight(c.factor), c.height) << c.factor;
}

TEST_F(SeqViewGeometryTest, GridStepsInBeatsAndInBarsOfTheTimeSignature)
{
    const double beats[] = {0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256};
    for (int32_t index = 0; index < 12; ++index)
        EXPECT_EQ(view.GetGridStep(index), beats[index]) << index;
    struct Case
    {
        int32_t numerator;
        int32_t denominator;
        int32_t index;
        double step;
    };
    for (const Case& c :
         {Case{4, 4, 16, 2.0}, Case{4, 4, 17, 4.0}, Case{3, 4, 17, 3.0}, Case{3, 4, 12, 0.09375},
          Case{6, 8, 17, 3.0}, Case{7, 8, 23, 224.0}, Case{5, 4, 15, 1.25}})
    {
        sequencer.SetTimeSignature(c.numerator, c.denominator);
        EXPECT_EQ(view.GetGridStep(c.index), c.step)
            << c.numerator << "/" << c.denominator << " " << c.index;
    }
    EXPECT_EQ(view.GetGridStep(-1), 1.0);
    EXPECT_EQ(view.GetGridStep(24), 1.0);
}

TEST_F(SeqViewGeometryTest, TheGridIndexIsTheFirstWideEnough)
{
    view.m_pixelsPerBeat = 40.0f;
    EXPECT_EQ(view.FindGridIndex(false, 16.0f), 2); // half a beat: 20 pixels
    EXPECT_EQ(view.FindGridIndex(false, 5.0f), 0);  // an eighth of a beat: 5 pixels
    EXPECT_EQ(view.FindGridIndex(false, 1e6f), 11); // none is
    sequencer.SetTimeSignature(3, 4);
    EXPECT_EQ(view.FindGridIndex(true, 100.0f), 17); // 1.5 beats: 60, 3 beats: 120 pixels
    EXPECT_EQ(view.FindGridIndex(true, 1e6f), 23);
}

TEST_F(SeqViewGeometryTest, SnappingRoundsFloorsOrCeilsToTheGrid)
{
    const int32_t oneBeat = 3;
    EXPECT_EQ(view.SnapBeat(2.6, CSeqViewGeometry::kRound, oneBeat), 3.0);
    EXPECT_EQ(view.SnapBeat(2.6, CSeqViewGeometry::kFloor, oneBeat), 2.0);
    EXPECT_EQ(view.SnapBeat(2.6, CSeqViewGeometry::kCeil, oneBeat), 3.0);
    EXPECT_EQ(view.SnapBeat(2.6, 7, oneBeat), 2.6);
    EXPECT_EQ(view.SnapBeat(2.6, CSeqViewGeometry::kRound, CSeqViewGeometry::kNoSnap), 2.6);
    view.m_snapGridIndex = 2; // half beats
    EXPECT_EQ(view.SnapBeat(2.6, CSeqViewGeometry::kRound, CSeqViewGeometry::kViewSnap), 2.5);
    view.m_snap = false;
    EXPECT_EQ(view.SnapBeat(2.6, CSeqViewGeometry::kRound, CSeqViewGeometry::kViewSnap), 2.6);
}

TEST_F(SeqViewGeometryTest, GridLinesRunFromTheFlooredToTheCeiledMainLine)
{
    // 40 pixels a beat in 4/4 bars: the fine grid is half a beat (20 pixels), the main one a bar.
    view.m_pixelsPerBeat = 40.0f;
    std::vector<std::pair<double, bool>> lines;
    for (CSeqGridIterator grid(view, 5.2, 7.9); !grid.AtEnd(); grid.Next())
        lines.emplace_back(grid.GetBeat(), grid.IsSubLine());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.front(), std::make_pair(4.0, false));
    EXPECT_EQ(lines[1], std::make_pair(4.5, true));
    EXPECT_EQ(lines.back(), std::make_pair(8.0, false));
    // 3/4 bars at 8 pixels a beat: the finest grid 16 pixels apart is the bar itself.
    sequencer.SetTimeSignature(3, 4);
    view.m_pixelsPerBeat = 8.0f;
    lines.clear();
    for (CSeqGridIterator grid(view, 0.0, 6.0); !grid.AtEnd(); grid.Next())
        lines.emplace_back(grid.GetBeat(), grid.IsSubLine());
    EXPECT_EQ(lines,
              (std::vector<std::pair<double, bool>>{{0.0, false}, {3.0, false}, {6.0, false}}));
    // Without bars the main grid is 4 beats.
    view.m_gridMode = 0;
    view.m_pixelsPerBeat = 16.0f;
    lines.clear();
    for (CSeqGridIterator grid(view, 1.0, 4.0); !grid.AtEnd(); grid.Next())
        lines.emplace_back(grid.GetBeat(), grid.IsSubLine());
    EXPECT_EQ(lines, (std::vector<std::pair<double, bool>>{
                         {0.0, false}, {1.0, true}, {2.0, true}, {3.0, true}, {4.0, false}}));
}
