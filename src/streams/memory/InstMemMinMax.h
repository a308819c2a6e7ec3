#pragma once
// The overview of a Mem block for drawing: per point of N frames, the minimum and maximum of
// the left and of the right channel.
//
// Inputs: 0 Mem, 1 Int frames per point. Outputs: 0 FloatArray left minima, 1 left maxima,
// 2 right minima, 3 right maxima, 4 Int point count.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <array>

class CInstMemMinMax : public CInst
{
public:
    static constexpr int16_t kTypeId = 347;
    CInstMemMinMax(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    void OnInputUnlinked(int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

private:
    // Left minima, left maxima, right minima, right maxima, and their count: owned by the holder
    // of the audio mutex, built aside by a trigger of any thread and put in place under it.
    std::array<FloatArray, 4> m_points;
    // The arrays answered to threads other than the audio thread (RequestLock.h), copied again
    // only after the arrays changed, which the version counts.
    std::array<CThreadAnswers<FloatArray>, 4> m_answers;
    uint64_t m_version = 1;
    int32_t m_pointCount = 0;
    CPaintKept<int32_t> m_paintedPointCount;
};
