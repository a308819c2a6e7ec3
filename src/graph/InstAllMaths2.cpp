/*
 * Computes one output value from one input value at the moment it is requested. A request that
 * matches the output's type pulls input 0 with the getter of the same type, calls PrepareCompute
 * and passes the value to a virtual compute operation; other requests go to the base class.
 * Scalars are recomputed each time, while areas and arrays are stored in m_cache and returned as
 * pointers into it. The int, point and area operations lead to ComputeFloat by default, so
 * overriding that one covers them and their arrays, but strings need ComputeString.
 */
#include "graph/InstAllMaths2.h"

#include "graph/ConnectorIn.h"
#include "registry/ConnectorTypes.h"

CInstAllMaths2::CInstAllMaths2(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstAllBase(typeCode, parent, position)
{
}

CInstAllMaths2::~CInstAllMaths2() = default;

bool CInstAllMaths2::CanChangeOutputType(int)
{
    return true;
}

bool CInstAllMaths2::CanChangeInputType(int)
{
    return true;
}

// Nothing is computed on a trigger; the value is worked out when the output is next asked for it.
void CInstAllMaths2::L2R_TriggerId(int32_t passId, int)
{
    TriggerFirstOutput(passId);
}

// Scalars, computed on every request
// ---------------------------------------------------------------

int32_t CInstAllMaths2::R2L_GetInt(int32_t passId, int index)
{
    // On a type mismatch the base class answers before the input is pulled or PrepareCompute runs.
    if (!Serves(index, kCtInt))
        return CInstAllBase::R2L_GetInt(passId, index);
    int32_t value = Operand() != nullptr ? Operand()->GetInt(passId) : 0;
    // Runs after the pull, so whatever upstream components do while answering is finished before
    // an override sets up its state.
    PrepareCompute();
    return ComputeInt(value);
}

float CInstAllMaths2::R2L_GetFloat(int32_t passId, int index)
{
    if (!Serves(index, kCtFloat))
        return CInstAllBase::R2L_GetFloat(passId, index);
    float value = Operand() != nullptr ? Operand()->GetFloat(passId) : 0.0f;
    PrepareCompute();
    return ComputeFloat(value);
}

std::string CInstAllMaths2::R2L_GetString(int32_t passId, int index)
{
    if (!Serves(index, kCtString))
        return CInstAllBase::R2L_GetString(passId, index);
    // With no input connector the empty string still goes through ComputeString, so the result
    // need not be empty.
    std::string value = Operand() != nullptr ? Operand()->GetString(passId) : std::string();
    PrepareCompute();
    return ComputeString(value);
}

platform::PointF CInstAllMaths2::R2L_GetPoint(int32_t passId, int index)
{
    if (!Serves(index, kCtPoint))
        return CInstAllBase::R2L_GetPoint(passId, index);
    platform::PointF value =
        Operand() != nullptr ? Operand()->GetPoint(passId) : platform::PointF();
    PrepareCompute();
    return ComputePoint(value);
}

// Cached results ---------------------------------------------------------------------------------

platform::RectF* CInstAllMaths2::R2L_GetArea(int32_t passId, int index)
{
    if (!Serves(index, kCtArea))
        return CInstAllBase::R2L_GetArea(passId, index);
    // Held until the function returns, so the lookup, the computation and the store happen under
    // one scope.
    CRequestCache::Scope cache(m_cache, *this);
    if (platform::RectF* cached = cache->Find<platform::RectF>(passId))
        return cached;
    cache->BeginPass(passId);
    platform::RectF* area = Operand() != nullptr ? Operand()->GetArea(passId) : nullptr;
    // An input that gives no area counts as an empty rectangle and is still computed, so the
    // caller gets a stored result rather than null.
    platform::RectF value = area != nullptr ? *area : platform::RectF();
    PrepareCompute();
    return &cache->Store(ComputeArea(value));
}

// The callers supply the two parts that differ by type: ask pulls the array from the connector,
// and compute maps one element. Both run inside the cache scope.
template <typename Element, typename Ask, typename Compute>
std::vector<Element>* CInstAllMaths2::ComputeArray(int32_t passId, Ask ask, Compute compute)
{
    CRequestCache::Scope cache(m_cache, *this);
    if (std::vector<Element>* cached = cache->Find<std::vector<Element>>(passId))
        return cached;
    cache->BeginPass(passId);
    std::vector<Element>* input = Operand() != nullptr ? ask(*Operand()) : nullptr;
    // A copy: the input may answer with this component's own cache.
    std::vector<Element> operands = input != nullptr ? *input : std::vector<Element>();
    // Called once for the whole array, so state set up here has to hold for every element that
    // follows.
    PrepareCompute();
    std::vector<Element> result;
    result.reserve(operands.size());
    // The result keeps the input's length and order: with a ComputeFloat that doubles, {1, 4, 9}
    // gives {2, 8, 18}, and an empty input gives an empty array.
    for (const Element& element : operands)
        result.push_back(compute(element));
    return &cache->Store(std::move(result));
}

CInst::IntArray* CInstAllMaths2::R2L_GetIntArray(int32_t passId, int index)
{
    if (!Serves(index, kCtIntArray))
        return CInstAllBase::R2L_GetIntArray(passId, index);
    // The second lambda calls the virtual ComputeInt, so an array element gets the same result as
    // a scalar request with that value.
    return ComputeArray<int32_t>(
        passId, [passId](CConnectorIn& input) { return input.GetIntArray(passId); },
        [this](int32_t value) { return ComputeInt(value); });
}

CInst::FloatArray* CInstAllMaths2::R2L_GetFloatArray(int32_t passId, int index)
{
    if (!Serves(index, kCtFloatArray))
        return CInstAllBase::R2L_GetFloatArray(passId, index);
    return ComputeArray<float>(
        passId, [passId](CConnectorIn& input) { return input.GetFloatArray(passId); },
        [this](float value) { return ComputeFloat(value); });
}

CInst::StringArray* CInstAllMaths2::R2L_GetStringArray(int32_t passId, int index)
{
    if (!Serves(index, kCtStringArray))
        return CInstAllBase::R2L_GetStringArray(passId, index);
    return ComputeArray<std::string>(
        passId, [passId](CConnectorIn& input) { return input.GetStringArray(passId); },
        [this](const std::string& value) { return ComputeString(value); });
}

CInst::PointArray* CInstAllMaths2::R2L_GetPointArray(int32_t passId, int index)
{
    if (!Serves(index, kCtPointArray))
        return CInstAllBase::R2L_GetPointArray(passId, index);
    return ComputeArray<platform::PointF>(
        passId, [passId](CConnectorIn& input) { return input.GetPointArray(passId); },
        [this](platform::PointF value) { return ComputePoint(value); });
}

// Compute operations -----------------------------------------------------------------------------

void CInstAllMaths2::PrepareCompute() {}

// The base result for numbers: a component that overrides none of the numeric operations answers 0
// for every value.
float CInstAllMaths2::ComputeFloat(float)
{
    return 0.0f;
}

int32_t CInstAllMaths2::ComputeInt(int32_t value)
{
    return TruncateToInt32(ComputeFloat(static_cast<float>(value)));
}

std::string CInstAllMaths2::ComputeString(const std::string&)
{
    return {};
}

platform::PointF CInstAllMaths2::ComputePoint(platform::PointF value)
{
    return {ComputeFloat(value.X), ComputeFloat(value.Y)};
}

// Width and height are treated as plain numbers like the position: doubling turns (1, 2, 10, 20)
// into (2, 4, 20, 40), and a negating operation makes the size negative.
platform::RectF CInstAllMaths2::ComputeArea(const platform::RectF& value)
{
    return {ComputeFloat(value.X), ComputeFloat(value.Y), ComputeFloat(value.Width),
            ComputeFloat(value.Height)};
}
