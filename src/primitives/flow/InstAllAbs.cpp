/*
 * Pulls the operand from input 0 on demand and answers with its magnitude. Numbers and points are
 * worked out afresh on each pull, while the three array pulls share one template that fills a
 * cached array per pass id and returns a pointer into that cache. A pull for an output or type
 * that is not being served goes to the base class. Triggers run the other way, from the input on
 * to the first output.
 */
#include "primitives/flow/InstAllAbs.h"

#include "graph/ConnectorIn.h"
#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <cmath>

namespace
{

// Components made under these ids read no saved types.
constexpr CInstAllBase::LegacyTypeId kAbsLegacyIds[] = {
    {302, {kCtInt}, false},
    {304, {kCtFloat}, false},
    {547, {kCtFloatArray}, false},
};

// In 32-bit wrapping arithmetic: the most negative integer stays itself.
int32_t Magnitude(int32_t value)
{
    // Negating through unsigned avoids the undefined overflow of -value for INT32_MIN: 0u -
    // 0x80000000 is 0x80000000 again, while -5 gives 5.
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

platform::PointF Magnitude(platform::PointF value)
{
    return {std::fabs(value.X), std::fabs(value.Y)};
}

float Magnitude(float value)
{
    return std::fabs(value);
}

} // namespace

const MathsMember CInstAllAbs::kMember = {
    1166,
    20146,
    "Abs",
    20147,
    "The absolute value of a number, a point or an array of them.",
    kAbsLegacyIds,
    0,
    &AbsTypeTable};

bool CInstAllAbs::CanChangeOutputType(int)
{
    return false;
}

bool CInstAllAbs::CanChangeInputType(int)
{
    return true;
}

float CInstAllAbs::R2L_GetFloat(int32_t passId, int index)
{
    if (!Serves(index, kCtFloat))
        return CInstAllBase::R2L_GetFloat(passId, index);
    // Without an input connector the operand counts as 0, and so does the answer.
    CConnectorIn* input = GetInput(0);
    return Magnitude(input != nullptr ? input->GetFloat(passId) : 0.0f);
}

int32_t CInstAllAbs::R2L_GetInt(int32_t passId, int index)
{
    if (!Serves(index, kCtInt))
        return CInstAllBase::R2L_GetInt(passId, index);
    CConnectorIn* input = GetInput(0);
    return Magnitude(input != nullptr ? input->GetInt(passId) : 0);
}

platform::PointF CInstAllAbs::R2L_GetPoint(int32_t passId, int index)
{
    if (!Serves(index, kCtPoint))
        return CInstAllBase::R2L_GetPoint(passId, index);
    CConnectorIn* input = GetInput(0);
    return Magnitude(input != nullptr ? input->GetPoint(passId) : platform::PointF());
}

template <typename Element, typename Ask, typename Map>
std::vector<Element>* CInstAllAbs::MapArray(int32_t passId, Ask ask, Map map)
{
    // Held until the return, so the lookup, the start of the pass and the fill all go through the
    // same cache.
    CRequestCache::Scope cache(m_cache, *this);
    if (std::vector<Element>* cached = cache->Find<std::vector<Element>>(passId))
        return cached;
    cache->BeginPass(passId);
    // The empty array is stored before the input is asked. A missing input or a null answer
    // therefore leaves an empty array cached for the pass, and the caller still gets a non-null
    // pointer.
    std::vector<Element>& result = cache->Store(std::vector<Element>());
    CConnectorIn* input = GetInput(0);
    if (const std::vector<Element>* values = input != nullptr ? ask(*input) : nullptr)
    {
        result.reserve(values->size());
        for (const Element& value : *values)
            result.push_back(map(value));
    }
    return &result;
}

CInst::FloatArray* CInstAllAbs::R2L_GetFloatArray(int32_t passId, int index)
{
    if (!Serves(index, kCtFloatArray))
        return CInstAllBase::R2L_GetFloatArray(passId, index);
    // Element is named because it cannot be deduced from the lambdas. Magnitude is wrapped in one
    // because an overloaded function name cannot be passed to a template parameter by itself.
    return MapArray<float>(
        passId, [passId](CConnectorIn& input) { return input.GetFloatArray(passId); },
        [](float value) { return Magnitude(value); });
}

CInst::IntArray* CInstAllAbs::R2L_GetIntArray(int32_t passId, int index)
{
    if (!Serves(index, kCtIntArray))
        return CInstAllBase::R2L_GetIntArray(passId, index);
    return MapArray<int32_t>(
        passId, [passId](CConnectorIn& input) { return input.GetIntArray(passId); },
        [](int32_t value) { return Magnitude(value); });
}

CInst::PointArray* CInstAllAbs::R2L_GetPointArray(int32_t passId, int index)
{
    if (!Serves(index, kCtPointArray))
        return CInstAllBase::R2L_GetPointArray(passId, index);
    return MapArray<platform::PointF>(
        passId, [passId](CConnectorIn& input) { return input.GetPointArray(passId); },
        [](platform::PointF value) { return Magnitude(value); });
}

void CInstAllAbs::L2R_TriggerId(int32_t passId, int)
{
    // A trigger that comes back with the same pass id stops here.
    if (IsNewPass(passId, m_lastTriggerPassId))
        TriggerFirstOutput(passId);
}
