/*
 * Searches a float array for its extreme element, or scales it to a peak of 1, when a trigger
 * arrives, and keeps the result in members. Later requests are answered from those members without
 * asking the input again, so the result stays as of the last trigger even if the source changes.
 * Results are computed first, put in place under the audio mutex and announced after it is
 * released. The normalised array is also saved; a schematic from before it was stored has it
 * computed by UpdateOutputs after loading.
 */
#include "streams/memory/InstFloatArrayPeak.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "streams/memory/InstFloatArrayPair.h"

#include <algorithm>
#include <cmath>

namespace
{

// The first format version that stores the normalised array.
constexpr int kNormVersionWithValues = 102;

} // namespace

template <bool Largest, int16_t TypeId>
CInstFloatArrayExtreme<Largest, TypeId>::CInstFloatArrayExtreme(CInstCustom* parent,
                                                                platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

template <bool Largest, int16_t TypeId>
void CInstFloatArrayExtreme<Largest, TypeId>::L2R_TriggerId(int32_t passId, int)
{
    // These stand when the input gives no array or an empty one: index 0 and value 0 are published
    // and both outputs still fire.
    int32_t index = 0;
    float value = 0;
    const FloatArray* values = GetInput(0)->GetFloatArray(passId);
    if (values != nullptr && !values->empty())
    {
        // Both searches return the first of equal elements: {1, 3, 3} gives index 1 and value 3
        // for the largest.
        auto found = Largest ? std::max_element(values->begin(), values->end())
                             : std::min_element(values->begin(), values->end());
        index = int32_t(found - values->begin());
        value = *found;
    }
    {
        // Index and value change in one locked step, so Found cannot pair a new index with an old
        // value. The block ends before the outputs fire, so this guard is not held while they run.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_index = index;
        m_value = value;
    }
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 1, passId);
}

template <bool Largest, int16_t TypeId>
std::pair<int32_t, float> CInstFloatArrayExtreme<Largest, TypeId>::Found()
{
    return m_paintedFound.Read(GetSynth(), [this] { return std::make_pair(m_index, m_value); });
}

template <bool Largest, int16_t TypeId>
int32_t CInstFloatArrayExtreme<Largest, TypeId>::R2L_GetInt(int32_t, int index)
{
    if (index == 0)
        return Found().first;
    // The conversion drops the fraction, so a found value of 2.9 reads as 2 and -2.9 as -2.
    return index == 1 ? int32_t(Found().second) : 0;
}

template <bool Largest, int16_t TypeId>
float CInstFloatArrayExtreme<Largest, TypeId>::R2L_GetFloat(int32_t, int index)
{
    if (index == 0)
        return float(Found().first);
    return index == 1 ? Found().second : 0.0f;
}

template class CInstFloatArrayExtreme<true, 232>;
template class CInstFloatArrayExtreme<false, 550>;

CInstFloatArrayNorm::CInstFloatArrayNorm(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

void CInstFloatArrayNorm::Normalise(int32_t passId)
{
    FloatArray normalised;
    const FloatArray* values = GetInput(0)->GetFloatArray(passId);
    if (values != nullptr && !values->empty())
    {
        normalised.resize(values->size(), 0.0f);
        // The first largest and the first smallest, as the peak components find them
        // (std::minmax_element would take the last largest, which differs around a NaN).
        auto largest = std::max_element(values->begin(), values->end());
        auto smallest = std::min_element(values->begin(), values->end());
        // The peak is a magnitude: {-4, 2} gives 4, a scale of 0.25 and the result {-1, 0.5}.
        float peak = std::max(std::fabs(*smallest), std::fabs(*largest));
        // An array of zeros keeps the zeros from resize, at the source's length, and the division
        // by 0 is avoided.
        if (peak != 0)
        {
            float scale = 1.0f / peak;
            for (size_t i = 0; i < values->size(); ++i)
                normalised[i] = (*values)[i] * scale;
        }
    }
    // Declared after normalised, the guard is destroyed first, so the old array that the swap
    // leaves there is freed outside the mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_values.swap(normalised);
}

void CInstFloatArrayNorm::L2R_TriggerId(int32_t passId, int)
{
    if (!IsNewPass(passId, m_lastPassId))
        return;
    Normalise(passId);
    // The renewed id is remembered before the output fires, for the check above to compare with
    // when a trigger comes back through the graph.
    m_lastPassId = RenewPassId(passId);
    TriggerOutput(*this, 0, passId);
}

void CInstFloatArrayNorm::UpdateOutputs()
{
    // Values read from the archive are kept as saved; only a load that found none sets this flag.
    if (m_recomputeAfterLoad)
        Normalise(NewPassId());
}

CInst::FloatArray* CInstFloatArrayNorm::R2L_GetFloatArray(int32_t, int)
{
    return m_answers.Answer(GetSynth(), m_values);
}

void CInstFloatArrayNorm::Load(platform::Archive& archive, int version)
{
    if (version >= kNormVersionWithValues)
        ReadStoredFloatArray(archive, m_values);
    else
        m_recomputeAfterLoad = true;
}

void CInstFloatArrayNorm::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    WriteStoredFloatArray(archive, m_values);
}
