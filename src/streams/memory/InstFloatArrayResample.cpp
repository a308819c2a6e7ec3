/*
 * Reads a source array at evenly spaced positions to give it a new length, and keeps the result
 * for requests. A trigger on the source resamples at once, while one on length, mode or wrap does
 * so only if the value differs from the one last used. Resample takes all inputs afresh, lets
 * Interpolate fill a local array, swaps it in under the audio mutex and then fires the output. The
 * result is not saved here, so UpdateOutputs rebuilds it after loading.
 */
#include "streams/memory/InstFloatArrayResample.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/Log.h"
#include "primitives/flow/ArrayValue.h"

#include <algorithm>
#include <cmath>

CInstFloatArrayResample::CInstFloatArrayResample(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

int32_t CInstFloatArrayResample::ReadLength(int32_t passId)
{
    return std::max(GetInput(1)->GetInt(passId), 0);
}

int32_t CInstFloatArrayResample::ReadMode(int32_t passId)
{
    return std::clamp(GetInput(2)->GetInt(passId), 0, 2);
}

void CInstFloatArrayResample::L2R_TriggerId(int32_t passId, int index)
{
    bool changed = false;
    switch (index)
    {
    case 0:
        // The array's contents are not compared, so each trigger on input 0 counts as a change.
        changed = true;
        break;
    case 1:
        changed = ReadLength(passId) != m_length;
        break;
    case 2:
        changed = ReadMode(passId) != m_mode;
        break;
    case 3:
        changed = GetInput(3)->GetBoolean(passId) != m_wrap;
        break;
    default:
        break;
    }
    if (changed)
        Resample(passId);
}

void CInstFloatArrayResample::UpdateOutputs()
{
    Resample(NewPassId());
}

void CInstFloatArrayResample::Resample(int32_t passId)
{
    const FloatArray* source = GetInput(0)->GetFloatArray(passId);
    // These members record what the last run used, which is what L2R_TriggerId compares new input
    // values with. They are set even when the output ends up empty.
    m_length = ReadLength(passId);
    m_mode = ReadMode(passId);
    m_wrap = GetInput(3)->GetBoolean(passId);
    // A length past what an array holds makes an empty output, as a length of 0 does.
    const bool refused = !FitsArrayCap(m_length);
    if (refused)
        platform::LogF("Float array resample: a length of %d passes the %lld elements an array "
                       "holds; the output is empty",
                       m_length, static_cast<long long>(kMaxArrayElements));
    FloatArray values;
    // Otherwise values stays empty and the swap below clears the output.
    if (source != nullptr && m_length != 0 && !refused)
        Interpolate(*source, values);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_values.swap(values);
        ++m_version;
    }
    // An emptied output is put in place but not announced: the next request finds it empty, yet no
    // trigger is sent.
    if (source == nullptr || m_length == 0 || refused)
        return;
    TriggerOutput(*this, 0, RenewPassId(passId));
}

void CInstFloatArrayResample::Interpolate(const FloatArray& in, FloatArray& values)
{
    size_t e = in.size();
    values.assign(size_t(m_length), 0.0f);
    if (e > 0)
    {
        // A length of 1 takes the first element and needs no step, whose divisor would be 0
        // without wrap.
        values[0] = in[0];
        if (m_length > 1)
        {
            float w = m_wrap ? 1.0f : 0.0f;
            // Without wrap the last point falls on the last element: 5 elements to 9 points step
            // by 4/8 = 0.5 and end at 4. With wrap the step is 5/9 and the last point, about 4.44,
            // lies between the last element and the first.
            float step = (float(e) - 1 + w) / (float(m_length) - 1 + w);
            float x = 0;
            for (size_t i = 0; i < size_t(m_length); ++i, x += step)
            {
                size_t k = size_t(x);
                float t = x - float(k);
                switch (m_mode)
                {
                case 0:
                    // Adding 0.5 rounds to the nearest element. With wrap, 4 elements at x = 3.5
                    // give index 4, which the remainder turns into 0.
                    values[i] = in[size_t(x + 0.5f) % e];
                    break;
                case 1:
                {
                    float a = in[k % e];
                    // At x = e - 1 the next index wraps to 0 even without wrap, but t is 0 there
                    // and b has no weight.
                    float b = in[(k + 1) % e];
                    values[i] = (b - a) * t + a;
                    break;
                }
                default:
                {
                    // The position is a running float sum, so rounding may carry it past the last
                    // element; the limit keeps the index inside the array.
                    k = std::min(k, e - 1);
                    float x0 = in[k];
                    float xm1, x1, x2;
                    if (m_wrap)
                    {
                        xm1 = k == 0 ? in[e - 1] : in[k - 1];
                        x1 = in[(k + 1) % e];
                        x2 = in[(k + 2) % e];
                    }
                    else
                    {
                        // With fixed ends, the end element stands in for neighbours beyond it: at
                        // k = 0 the previous value is in[0] itself.
                        xm1 = in[k == 0 ? 0 : k - 1];
                        x1 = in[std::min(k + 1, e - 1)];
                        x2 = in[std::min(k + 2, e - 1)];
                    }
                    // The cubic passes through the source points: t = 0 gives x0, and at t = 1 the
                    // terms add up to x1. xm1 and x2 only shape the slope between them.
                    float a = 2 * x1 + xm1 - 0.5f * (5 * x0 + x2);
                    float b = 0.5f * (3 * (x0 - x1) - xm1 + x2);
                    float c = 0.5f * (x1 - xm1);
                    values[i] = ((a + b * t) * t + c) * t + x0;
                    break;
                }
                }
            }
        }
    }
}

CInst::FloatArray* CInstFloatArrayResample::R2L_GetFloatArray(int32_t, int)
{
    return m_answers.Answer(GetSynth(), m_values, m_version);
}
