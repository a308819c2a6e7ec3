#include "streams/memory/InstBiquadCurve.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "primitives/flow/ArrayValue.h"

#include <algorithm>
#include <cmath>
#include <mutex>

template <bool Phase, int16_t TypeId>
CInstBiquadCurve<Phase, TypeId>::CInstBiquadCurve(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

template <bool Phase, int16_t TypeId>
void CInstBiquadCurve<Phase, TypeId>::L2R_TriggerId(int32_t passId, int)
{
    if (!IsNewPass(passId, m_lastPassId))
        return;
    Compute(passId);
    TriggerOutput(*this, 0, passId);
}

template <bool Phase, int16_t TypeId>
CInst::FloatArray* CInstBiquadCurve<Phase, TypeId>::R2L_GetFloatArray(int32_t passId, int)
{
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

template <bool Phase, int16_t TypeId> void CInstBiquadCurve<Phase, TypeId>::Compute(int32_t passId)
{
    double b0 = GetInput(0)->GetFloat(passId), b1 = GetInput(1)->GetFloat(passId),
           b2 = GetInput(2)->GetFloat(passId), a0 = GetInput(3)->GetFloat(passId),
           a1 = GetInput(4)->GetFloat(passId), a2 = GetInput(5)->GetFloat(passId);
    double f0 = GetInput(6)->GetFloat(passId);
    double f1 = GetInput(7)->GetFloat(passId);
    int32_t n = GetInput(8)->GetInt(passId);
    double rate = GetInput(9)->GetFloat(passId);
    bool decibels = !Phase && GetInput(10)->GetBoolean(passId);
    bool logarithmic = GetInput(Phase ? 10 : 11)->GetBoolean(passId);
    double logStep = (std::log10(f1) - std::log10(f0)) / n;
    double linearStep = (f1 - f0) / n;
    // A count past what an array holds is refused as a count of 0 is: the curve is empty.
    if (n > kMaxArrayElements)
        n = 0;
    // Computed aside and swapped in while the audio thread cannot run: the audio mutex is held
    // for the swap alone, however many points the curve has. The old points go after it.
    CInst::FloatArray values;
    values.reserve(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i)
    {
        double f = logarithmic ? std::pow(10.0, std::log10(f0) + i * logStep) : f0 + i * linearStep;
        double w = f * 6.283185307179586 / rate;
        double c1 = std::cos(w), c2 = std::cos(2 * w);
        double d = a0 * a0 + a1 * a1 + a2 * a2 + 2 * a1 * (a0 + a2) * c1 + 2 * a0 * a2 * c2;
        double v;
        if constexpr (Phase)
        {
            double real = (b0 * a0 + b1 * a1 + b2 * a2 + (b1 * (a0 + a2) + a1 * (b0 + b2)) * c1 +
                           (b2 * a0 + b0 * a2) * c2) /
                          d;
            double imaginary =
                std::sin(w) *
                (2 * (b2 * a0 - b0 * a2) * c1 + b1 * a0 - b0 * a1 + b2 * a1 - b1 * a2) / d;
            v = double(std::atan2((long double)real, (long double)imaginary));
        }
        else
        {
            v = (b0 * b0 + b1 * b1 + b2 * b2 + 2 * b1 * (b0 + b2) * c1 + 2 * b0 * b2 * c2) / d;
            if (decibels)
                v = 10 * std::log10(v);
        }
        values.push_back(float(v));
    }
    OptionalAudioEngineGuard lock(!Phase && GetSynth() != nullptr);
    m_values.swap(values);
}

template class CInstBiquadCurve<false, 356>;
template class CInstBiquadCurve<true, 357>;
