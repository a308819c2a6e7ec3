#pragma once
// The sequencer view's geometry without a window: the mapping between beats and pixels, the
// height of a track's row, and the grid and snap steps. Layout, drawing and the view's window
// share one of these.

#include <cstdint>

class CSequencer;

// The view's starting values, one row per setting.
struct SeqViewDefaults
{
    float headerWidth;
    float pixelsPerBeat;
    float unitTrackHeight;
    // 1: bar lines as the main grid; otherwise lines every 4 beats.
    int32_t gridMode;
    int32_t snapGridIndex;
    bool snap;
};
inline constexpr SeqViewDefaults kSeqViewDefaults = {
    .headerWidth = 200.0f,
    .pixelsPerBeat = 40.0f,
    .unitTrackHeight = 40.0f,
    .gridMode = 1,
    .snapGridIndex = 15, // one beat in 4/4
    .snap = true,
};

class CSeqViewGeometry
{
public:
    // Grid indices of SnapBeat that are no grid: no snapping, and the view's snap setting.
    static constexpr int32_t kNoSnap = 24;
    static constexpr int32_t kViewSnap = 25;
    // The grid indices: 0 to 11 in beats, 12 to 23 in multiples of the time signature ratio.
    static constexpr int32_t kBeatGrids = 12;
    static constexpr int32_t kBarGrid = 17;
    static constexpr int32_t kFourBeatGrid = 5;
    // Snap modes.
    static constexpr int kRound = 0;
    static constexpr int kFloor = 1;
    static constexpr int kCeil = 2;
    static constexpr int32_t kMinRowHeight = 24;

    // The time signature comes from the sequencer (4/4 without one).
    explicit CSeqViewGeometry(CSequencer* sequencer) : m_sequencer(sequencer) {}

    // x(b) = (b - first beat) x pixels per beat + header width, and back.
    float BeatToX(double beat) const;
    double XToBeat(float x) const;
    // A track's row: max(24, round(unit track height x height factor)) pixels.
    int32_t GetRowHeight(float heightFactor) const;
    bool UsesBarGrid() const { return m_gridMode == 1; }

    // The step of a grid index in beats (1 for an index outside 0 to 23).
    double GetGridStep(int32_t index) const;
    // The first index (0 to 10, or 12 to 22 in bars) whose step is at least width pixels; 11,
    // or 23 in bars, when none is.
    int32_t FindGridIndex(bool bars, float width) const;
    // The value on the grid of the index in the mode (round, floor, ceil; others leave it);
    // kNoSnap leaves it, kViewSnap takes the view's snap setting.
    double SnapBeat(double value, int mode, int32_t index) const;

    CSequencer* GetSequencer() const { return m_sequencer; }

    float m_headerWidth = kSeqViewDefaults.headerWidth;
    float m_pixelsPerBeat = kSeqViewDefaults.pixelsPerBeat;
    float m_unitTrackHeight = kSeqViewDefaults.unitTrackHeight;
    // The beat shown at the header column's right edge.
    double m_firstBeat = 0.0;
    // The vertical scroll position in unit track heights.
    float m_firstRow = 0.0f;
    int32_t m_gridMode = kSeqViewDefaults.gridMode;
    int32_t m_snapGridIndex = kSeqViewDefaults.snapGridIndex;
    bool m_snap = kSeqViewDefaults.snap;

private:
    CSequencer* m_sequencer;
};

// The vertical grid lines over a beat range: every line of the finest grid at least 16 pixels
// apart, from the range start floored to the main grid (one bar, or 4 beats, or the fine grid
// when that is coarser) to the range end ceiled to it.
class CSeqGridIterator
{
public:
    CSeqGridIterator(const CSeqViewGeometry& view, double from, double to);

    bool AtEnd() const;
    double GetBeat() const { return m_beat; }
    // Off the main grid: a line of the fine grid only.
    bool IsSubLine() const;
    void Next();

    double GetSubStep() const { return m_subStep; }
    double GetMainStep() const { return m_mainStep; }

private:
    double m_subStep;
    double m_mainStep;
    double m_beat;
    double m_end;
};
