#pragma once
// The response of a biquad filter H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)
// over a grid of frequencies, for drawing: the squared magnitude (or it in decibels) or the
// phase plus a quarter turn.
//
// Inputs: 0 b0, 1 b1, 2 b2, 3 a0, 4 a1, 5 a2, 6 start frequency, 7 end frequency (Float),
// 8 Int point count, 9 Float sample rate; magnitude: 10 Boolean decibels, 11 Boolean
// logarithmic spacing; phase: 10 Boolean logarithmic spacing. Output: 0 FloatArray.

#include "graph/Inst.h"

template <bool Phase, int16_t TypeId> class CInstBiquadCurve : public CInst
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstBiquadCurve(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;

private:
    void Compute(int32_t passId);

    int32_t m_lastPassId = -2; // -2: never computed
    int32_t m_lastRequestedPassId = -1;
    FloatArray m_values;
};

using CInstBiquadFreq = CInstBiquadCurve<false, 356>;
using CInstBiquadPhase = CInstBiquadCurve<true, 357>;

extern template class CInstBiquadCurve<false, 356>;
extern template class CInstBiquadCurve<true, 357>;
