/*
 * Converts between beats and pixels and supplies the grid steps that snapping and grid drawing
 * share. GetGridStep is the base: FindGridIndex searches its steps for one wide enough on screen,
 * and SnapBeat rounds to one of them. CSeqGridIterator fixes its steps and range when constructed,
 * so a later zoom needs a new iterator; callers then read the beat and call Next until AtEnd.
 */
#include "media/sequencer/SeqViewGeometry.h"

#include "media/sequencer/Sequencer.h"

#include <algorithm>
#include <cmath>

namespace
{

// Lines within this of a grid line lie on it.
constexpr double kGridTolerance = 1e-10;
// Grid lines closer than this many pixels are left to a coarser grid.
constexpr float kMinGridPixels = 16.0f;

double NextMultiple(double value, double step)
{
    return std::ceil(value / step) * step;
}

} // namespace

// With first beat 8, 40 pixels per beat and a header of 200, beat 10 lands on x 280.
float CSeqViewGeometry::BeatToX(double beat) const
{
    return float((beat - m_firstBeat) * m_pixelsPerBeat) + m_headerWidth;
}

double CSeqViewGeometry::XToBeat(float x) const
{
    return double(x - m_headerWidth) / m_pixelsPerBeat + m_firstBeat;
}

int32_t CSeqViewGeometry::GetRowHeight(float heightFactor) const
{
    return std::max(kMinRowHeight, int32_t(std::lround(m_unitTrackHeight * heightFactor)));
}

// Each index doubles the step, starting at an eighth of the unit. Index 3 is 1 beat and index 5 is
// 4; in 3/4, index 17 is 0.75 / 8 * 32 = 3 beats, one bar.
double CSeqViewGeometry::GetGridStep(int32_t index) const
{
    if (index < 0 || index >= 2 * kBeatGrids)
        return 1.0;
    double unit = 1.0;
    if (index >= kBeatGrids)
    {
        const auto [numerator, denominator] =
            m_sequencer != nullptr ? m_sequencer->GetTimeSignature() : std::pair{4, 4};
        unit = denominator != 0 ? double(numerator) / double(denominator) : 1.0;
        index -= kBeatGrids;
    }
    return unit / 8.0 * double(1 << index);
}

// Steps grow with the index, so the first match is the finest. At 40 pixels per beat and width 16,
// indices 0 to 2 give 5, 10 and 20 pixels, so 2 is returned.
int32_t CSeqViewGeometry::FindGridIndex(bool bars, float width) const
{
    const int32_t first = bars ? kBeatGrids : 0;
    for (int32_t index = first; index < first + kBeatGrids - 1; ++index)
        if (GetGridStep(index) * m_pixelsPerBeat >= width)
            return index;
    return first + kBeatGrids - 1;
}

double CSeqViewGeometry::SnapBeat(double value, int mode, int32_t index) const
{
    // Resolved before the kNoSnap test, so a view index of kNoSnap leaves the value alone too.
    if (index == kViewSnap)
    {
        if (!m_snap)
            return value;
        index = m_snapGridIndex;
    }
    if (index == kNoSnap)
        return value;
    const double step = GetGridStep(index);
    switch (mode)
    {
    case kRound:
        return std::round(value / step) * step;
    case kFloor:
        return std::floor(value / step) * step;
    case kCeil:
        return std::ceil(value / step) * step;
    default:
        return value;
    }
}

CSeqGridIterator::CSeqGridIterator(const CSeqViewGeometry& view, double from, double to)
{
    const bool bars = view.UsesBarGrid();
    const int32_t sub = view.FindGridIndex(bars, kMinGridPixels);
    // The main grid is never finer than the fine one; within a family the steps are powers of two
    // apart, so main lines also fall on the fine grid.
    const int32_t main =
        std::max(sub, bars ? CSeqViewGeometry::kBarGrid : CSeqViewGeometry::kFourBeatGrid);
    m_subStep = view.GetGridStep(sub);
    m_mainStep = view.GetGridStep(main);
    // With a main step of 4, a range from 5 to 9 runs from 4 to 12.
    m_beat = std::floor(from / m_mainStep) * m_mainStep;
    m_end = NextMultiple(to, m_mainStep);
}

bool CSeqGridIterator::IsSubLine() const
{
    const double lines = m_beat / m_mainStep;
    return std::fabs(lines - std::round(lines)) > kGridTolerance;
}

void CSeqGridIterator::Next()
{
    // Steps just past the current line; otherwise rounding up would return the same beat and the
    // loop would not advance.
    const double from = m_beat + kGridTolerance;
    m_beat = std::min(NextMultiple(from, m_subStep), NextMultiple(from, m_mainStep));
}

bool CSeqGridIterator::AtEnd() const
{
    // The tolerance keeps the closing line when rounding errors put it slightly beyond the end.
    return m_beat > m_end + kGridTolerance;
}
