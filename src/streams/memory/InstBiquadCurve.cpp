/*
 * Evaluates a biquad's frequency response point by point and keeps the result in m_values. A
 * trigger or a request leads to Compute, which reads the inputs into a Grid and either calculates
 * at once or passes the Grid to m_longCurve, whose callback later stores the curve and triggers
 * the output. Both routes end in TakeCurve, which raises m_version so that the paint's copy can
 * tell that it is out of date.
 */
#include "streams/memory/InstBiquadCurve.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/PaintCopy.h"
#include "graph/RequestLock.h"
#include "platform/AudioThread.h"
#include "primitives/flow/ArrayValue.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

template <bool Phase, int16_t TypeId>
CInstBiquadCurve<Phase, TypeId>::CInstBiquadCurve(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_longCurve(&ComputeCurve,
                                                    [this](FloatArray& values)
                                                    {
                                                        // The curve goes in before the trigger, so that
                                                        // whoever is triggered and asks back gets the new
                                                        // points.
                                                        TakeCurve(values);
                                                        TriggerOutput(*this, 0, NewPassId());
                                                    })
{
}

template <bool Phase, int16_t TypeId>
void CInstBiquadCurve<Phase, TypeId>::L2R_TriggerId(int32_t passId, int index)
{
    // Stands ahead of the pass check, so a trigger that is handed over leaves m_lastPassId as it
    // was. When Defer declines, the trigger is handled here.
    if (platform::IsAudioThread() && GetInput(8)->GetInt(passId) > kPointsInPass &&
        m_handOver.Defer(*this, index))
        return;
    if (!IsNewPass(passId, m_lastPassId))
        return;
    // A false result means the long curve is still to come; its own callback triggers the output
    // then.
    if (Compute(passId))
        TriggerOutput(*this, 0, passId);
}

template <bool Phase, int16_t TypeId>
CInst::FloatArray* CInstBiquadCurve<Phase, TypeId>::R2L_GetFloatArray(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    if (IsPaintingFor(engine))
        return &PaintCopy(engine, m_paintValues,
                          [this](FloatArray& kept)
                          {
                              // Both versions start at 0 with empty arrays, so nothing is copied
                              // before the first curve, and later one copy serves until the
                              // version changes.
                              if (m_paintVersion == m_version)
                                  return;
                              kept = m_values;
                              m_paintVersion = m_version;
                          });
    CRequestLock lock(engine);
    // The first request computes even outside a trigger. Later ones compute only inside a trigger
    // and for a new pass; otherwise they return the stored points, which are still the previous
    // ones while a long curve is pending.
    if (m_lastPassId == -2)
    {
        m_lastPassId = passId;
        m_lastRequestedPassId = passId;
        Compute(passId);
    }
    else if (passId != m_lastRequestedPassId)
    {
        m_lastRequestedPassId = passId;
        if (IsInTrigger() && IsNewPass(passId, m_lastPassId))
            Compute(passId);
    }
    return &m_values;
}

template <bool Phase, int16_t TypeId>
CInst::FloatArray CInstBiquadCurve<Phase, TypeId>::ComputeCurve(Grid& grid)
{
    const double b0 = grid.b0, b1 = grid.b1, b2 = grid.b2, a0 = grid.a0, a1 = grid.a1, a2 = grid.a2,
                 f0 = grid.f0, f1 = grid.f1, rate = grid.rate;
    int32_t n = grid.n;
    std::optional<CSlowStep> slow;
    if (n > kPointsInPass)
        slow.emplace("biquad curve");
    // Dividing by n leaves the end frequency out: 100 to 200 in 4 points gives 100, 125, 150, 175.
    // Logarithmic spacing from 100 to 10000 in 4 points has a step of 0.5 and gives 100, 316,
    // 1000, 3162.
    double logStep = (std::log10(f1) - std::log10(f0)) / n;
    double linearStep = (f1 - f0) / n;
    CInst::FloatArray values;
    values.reserve(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i)
    {
        double f =
            grid.logarithmic ? std::pow(10.0, std::log10(f0) + i * logStep) : f0 + i * linearStep;
        double w = f * 6.283185307179586 / rate;
        double c1 = std::cos(w), c2 = std::cos(2 * w);
        // The squared magnitude of the denominator on the unit circle, with the complex product
        // multiplied out. For a = (1, -0.5, 0) at w = 0 it is 1 + 0.25 - 1 = 0.25, the square of 1
        // - 0.5.
        double d = a0 * a0 + a1 * a1 + a2 * a2 + 2 * a1 * (a0 + a2) * c1 + 2 * a0 * a2 * c2;
        double v;
        if constexpr (Phase)
        {
            double real = (b0 * a0 + b1 * a1 + b2 * a2 + (b1 * (a0 + a2) + a1 * (b0 + b2)) * c1 +
                           (b2 * a0 + b0 * a2) * c2) /
                          d;
            // This is the imaginary part of the response with its sign reversed. Passing the real
            // part as atan2's first argument then yields the phase plus a quarter turn: a response
            // of 1 gives atan2(1, 0), about 1.571.
            double imaginary =
                std::sin(w) *
                (2 * (b2 * a0 - b0 * a2) * c1 + b1 * a0 - b0 * a1 + b2 * a1 - b1 * a2) / d;
            v = double(std::atan2((long double)real, (long double)imaginary));
        }
        else
        {
            v = (b0 * b0 + b1 * b1 + b2 * b2 + 2 * b1 * (b0 + b2) * c1 + 2 * b0 * b2 * c2) / d;
            // The factor is 10 and not 20 because v is already squared: a gain of 0.5 gives v =
            // 0.25, about -6.02 dB.
            if (grid.decibels)
                v = 10 * std::log10(v);
        }
        values.push_back(float(v));
    }
    return values;
}

template <bool Phase, int16_t TypeId> bool CInstBiquadCurve<Phase, TypeId>::Compute(int32_t passId)
{
    Grid grid;
    grid.b0 = GetInput(0)->GetFloat(passId);
    grid.b1 = GetInput(1)->GetFloat(passId);
    grid.b2 = GetInput(2)->GetFloat(passId);
    grid.a0 = GetInput(3)->GetFloat(passId);
    grid.a1 = GetInput(4)->GetFloat(passId);
    grid.a2 = GetInput(5)->GetFloat(passId);
    grid.f0 = GetInput(6)->GetFloat(passId);
    grid.f1 = GetInput(7)->GetFloat(passId);
    grid.n = GetInput(8)->GetInt(passId);
    grid.rate = GetInput(9)->GetFloat(passId);
    grid.decibels = !Phase && GetInput(10)->GetBoolean(passId);
    grid.logarithmic = GetInput(Phase ? 10 : 11)->GetBoolean(passId);
    // A count past what an array holds is refused as a count of 0 is: the curve is empty.
    if (grid.n > kMaxArrayElements)
        grid.n = 0;
    if (grid.n > kPointsInPass && !SlowWorkRunsAtOnce(GetSynth()))
    {
        m_longCurve.Request(grid);
        return false;
    }
    // A long curve asked for before this one is not put in place after it.
    m_longCurve.Drop();
    // Calculated before the guard is taken, so that this guard covers just the swap.
    CInst::FloatArray values = ComputeCurve(grid);
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    TakeCurve(values);
    return true;
}

template <bool Phase, int16_t TypeId>
void CInstBiquadCurve<Phase, TypeId>::TakeCurve(FloatArray& values)
{
    // Swapped in under the audio mutex; the old points go after the pass.
    m_values.swap(values);
    ++m_version;
}

template class CInstBiquadCurve<false, 356>;
template class CInstBiquadCurve<true, 357>;
