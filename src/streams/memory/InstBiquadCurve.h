#pragma once
// The response of a biquad filter H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)
// over a grid of frequencies, for drawing: the squared magnitude (or it in decibels) or the
// phase plus a quarter turn.
//
// Inputs: 0 b0, 1 b1, 2 b2, 3 a0, 4 a1, 5 a2, 6 start frequency, 7 end frequency (Float),
// 8 Int point count, 9 Float sample rate; magnitude: 10 Boolean decibels, 11 Boolean
// logarithmic spacing; phase: 10 Boolean logarithmic spacing. Output: 0 FloatArray.
//
// The holder of the audio mutex owns the curve. A curve of up to kPointsInPass points is
// computed in the pass that asks for it; a longer one (up to the array limit, about a second of
// work) outside every pass, on the GUI thread after its pass: it replaces the curve in a later
// pass, which triggers the output with a fresh pass id (a trigger of the audio thread for such a
// curve is handed to the GUI thread first). A paint never computes: it reads a copy of its own,
// taken when the audio mutex is free.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"

template <bool Phase, int16_t TypeId> class CInstBiquadCurve : public CInst
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstBiquadCurve(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;

    // The most points computed inside a pass (well under a millisecond).
    static constexpr int32_t kPointsInPass = 8192;

    // What the curve is computed of, read from the inputs.
    struct Grid
    {
        double b0, b1, b2, a0, a1, a2, f0, f1, rate;
        int32_t n;
        bool decibels, logarithmic;
    };
    static FloatArray ComputeCurve(Grid& grid);

private:
    // Computes the curve in the pass, or hands a long one over; true when it is in place.
    bool Compute(int32_t passId);
    void TakeCurve(FloatArray& values);

    int32_t m_lastPassId = -2; // -2: never computed
    int32_t m_lastRequestedPassId = -1;
    FloatArray m_values;
    // Raised with every new curve; the paint's copy is of that version.
    uint64_t m_version = 0;
    FloatArray m_paintValues;
    uint64_t m_paintVersion = 0;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<Grid, FloatArray> m_longCurve;
};

using CInstBiquadFreq = CInstBiquadCurve<false, 356>;
using CInstBiquadPhase = CInstBiquadCurve<true, 357>;

extern template class CInstBiquadCurve<false, 356>;
extern template class CInstBiquadCurve<true, 357>;
