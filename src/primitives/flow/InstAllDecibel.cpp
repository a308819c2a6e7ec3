#include "primitives/flow/InstAllDecibel.h"

#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/RequestLock.h"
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
    return Convert(input != nullptr ? input->GetFloat(passId) : 0.0f);
}

CInst::FloatArray* CInstAllDecibelConversion::R2L_GetFloatArray(int32_t passId, int index)
{
    if (!Serves(index, kCtFloatArray))
        return CInstAllBase::R2L_GetFloatArray(passId, index);
    // A paint holds the drawing mutex, which comes after the audio mutex: it builds into a
    // result of its own, which only the holder of the drawing mutex touches. Every other
    // request rebuilds the shared result under the audio mutex, so that two threads' requests
    // never rebuild it at once and the audio thread reads it whole for its block.
    CSynth* engine = GetSynth();
    const bool painting = engine != nullptr && engine->m_redrawMutex.IsHeldByThisThread();
    CRequestLock lock(engine);
    FloatArray& result = painting ? m_paintResult : m_result;
    int32_t& resultPassId = painting ? m_paintResultPassId : m_resultPassId;
    if (passId == resultPassId)
        return &result;
    resultPassId = passId;
    result.clear();
    CConnectorIn* input = GetInput(0);
    if (const FloatArray* values = input != nullptr ? input->GetFloatArray(passId) : nullptr)
    {
        result.reserve(values->size());
        for (float value : *values)
            result.push_back(Convert(value));
    }
    return &result;
}

void CInstAllDecibelConversion::L2R_TriggerId(int32_t passId, int)
{
    TriggerFirstOutput(passId);
}

float CInstAllToDecibel::Convert(float value)
{
    return 20.0f * static_cast<float>(std::log10(static_cast<double>(value)));
}

float CInstAllFromDecibel::Convert(float value)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(value) / 20.0));
}
