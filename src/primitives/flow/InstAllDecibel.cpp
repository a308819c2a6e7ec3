/*
 * Converts between amplitude and decibels for a float or a float array pulled from the output. The
 * shared class checks the output type, reads input 0 and calls the virtual Convert, which the two
 * final classes supply. Array results are kept per pass in m_cache, while a single float is
 * computed again on each pull.
 */
#include "primitives/flow/InstAllDecibel.h"

#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <cmath>

namespace
{

constexpr CInstAllBase::LegacyTypeId kToDecibelIds[] = {{229, {kCtFloatArray}}};

} // namespace

const MathsMember CInstAllToDecibel::kMember = {371,
                                                22478,
                                                "dB",
                                                22479,
                                                "Converts an amplitude to decibels: 20 log10(x).",
                                                kToDecibelIds,
                                                kFirstTypesVersion,
                                                &DecibelTypeTable};

const MathsMember CInstAllFromDecibel::kMember = {
    429,
    22480,
    "lin",
    22481,
    "Converts decibels to an amplitude: 10 to the power of x / 20.",
    {},
    0,
    &DecibelTypeTable};

bool CInstAllDecibelConversion::CanChangeOutputType(int)
{
    return true;
}

bool CInstAllDecibelConversion::CanChangeInputType(int)
{
    return true;
}

float CInstAllDecibelConversion::R2L_GetFloat(int32_t passId, int index)
{
    if (!Serves(index, kCtFloat))
        return CInstAllBase::R2L_GetFloat(passId, index);
    CConnectorIn* input = GetInput(0);
    // A missing input converts 0, which gives -infinity towards decibels and 1 the other way.
    return Convert(input != nullptr ? input->GetFloat(passId) : 0.0f);
}

CInst::FloatArray* CInstAllDecibelConversion::R2L_GetFloatArray(int32_t passId, int index)
{
    if (!Serves(index, kCtFloatArray))
        return CInstAllBase::R2L_GetFloatArray(passId, index);
    CRequestCache::Scope cache(m_cache, *this);
    // A second pull in the same pass gets the stored array, so the input is not pulled again.
    if (FloatArray* cached = cache->Find<FloatArray>(passId))
        return cached;
    cache->BeginPass(passId);
    FloatArray result;
    CConnectorIn* input = GetInput(0);
    if (const FloatArray* values = input != nullptr ? input->GetFloatArray(passId) : nullptr)
    {
        result.reserve(values->size());
        for (float value : *values)
            result.push_back(Convert(value));
    }
    // A missing or null input stores an empty array. The cache owns the result; the caller only
    // gets a pointer to it.
    return &cache->Store(std::move(result));
}

void CInstAllDecibelConversion::L2R_TriggerId(int32_t passId, int)
{
    TriggerFirstOutput(passId);
}

float CInstAllToDecibel::Convert(float value)
{
    // An amplitude of 0.5 gives about -6.02 and 10 gives 20.
    return 20.0f * static_cast<float>(std::log10(static_cast<double>(value)));
}

float CInstAllFromDecibel::Convert(float value)
{
    // -20 gives 0.1 and 0 gives 1.
    return static_cast<float>(std::pow(10.0, static_cast<double>(value) / 20.0));
}
