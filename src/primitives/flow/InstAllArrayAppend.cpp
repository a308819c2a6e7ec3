#include "primitives/flow/InstAllArrayAppend.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "primitives/flow/MathsTypeTables.h"

#include <new>

namespace
{

constexpr CInstAllBase::LegacyTypeId kAppendLegacyIds[] = {
    {1010, {kCtFloatArray, 0}},
    {1011, {kCtStringArray, 0}},
    {1012, {kCtIntArray, 0}},
};

// Streams of the append before this version hold no types.
constexpr int kFirstAppendTypesVersion = 152;

const CInstAllBase::TypeTable& AppendTypeTable()
{
    static const CInstAllBase::TypeTable table = UniformTypeRows(
        {kCtTemplate, kCtFloatArray, kCtIntArray, kCtStringArray, kCtPointArray}, 3);
    return table;
}

} // namespace

const MathsMember CInstAllArrayAppend::kMember = {
    1171,
    22577,
    "Append",
    22578,
    "Joins two arrays: the elements of the first, then those of the second.",
    kAppendLegacyIds,
    kFirstAppendTypesVersion,
    &AppendTypeTable};

bool CInstAllArrayAppend::CanChangeInputType(int)
{
    return true;
}

bool CInstAllArrayAppend::CanChangeOutputType(int)
{
    return false;
}

void CInstAllArrayAppend::Recompute(int32_t passId)
{
    // The array the result held before, freed once the audio mutex is released.
    CArrayValue::Holder released;
    AudioEngineGuard lock;
    CConnectorIn* first = GetInput(0);
    const int elementType = first != nullptr ? ElementTypeOfArray(first->GetType()) : kCtTemplate;
    const bool typed =
        VisitArrayType(elementType,
                       [&]<typename A>(std::type_identity<A>)
                       {
                           const A* head = InputArray<A>(first, passId);
                           const A* tail = InputArray<A>(GetInput(1), passId);
                           const size_t headCount = head != nullptr ? head->size() : 0;
                           const size_t tailCount = tail != nullptr ? tail->size() : 0;
                           if (m_result.Get<A>() == nullptr)
                               m_result.MakeEmpty<A>();
                           if (!FitsArrayCap(static_cast<int64_t>(headCount + tailCount)))
                               return;
                           try
                           {
                               A joined;
                               joined.reserve(headCount + tailCount);
                               if (head != nullptr)
                                   joined.insert(joined.end(), head->begin(), head->end());
                               if (tail != nullptr)
                                   joined.insert(joined.end(), tail->begin(), tail->end());
                               m_result.Get<A>()->swap(joined);
                               released = std::move(joined);
                           }
                           catch (const std::bad_alloc&)
                           {
                           }
                       });
    if (!typed)
        m_result.Free();
}

template <typename A> A* CInstAllArrayAppend::Answer(int32_t passId, int index, int type)
{
    if (!Serves(index, type))
        return nullptr;
    if (m_result.Get<A>() == nullptr)
    {
        m_requestPassId = passId;
        Recompute(passId);
    }
    else if (passId != m_requestPassId)
    {
        m_requestPassId = passId;
        if (passId != m_triggerPassId && IsInTrigger())
            Recompute(passId);
    }
    return m_result.Get<A>();
}

CInst::IntArray* CInstAllArrayAppend::R2L_GetIntArray(int32_t passId, int index)
{
    return Answer<IntArray>(passId, index, kCtIntArray);
}

CInst::FloatArray* CInstAllArrayAppend::R2L_GetFloatArray(int32_t passId, int index)
{
    return Answer<FloatArray>(passId, index, kCtFloatArray);
}

CInst::StringArray* CInstAllArrayAppend::R2L_GetStringArray(int32_t passId, int index)
{
    return Answer<StringArray>(passId, index, kCtStringArray);
}

CInst::PointArray* CInstAllArrayAppend::R2L_GetPointArray(int32_t passId, int index)
{
    return Answer<PointArray>(passId, index, kCtPointArray);
}

void CInstAllArrayAppend::L2R_TriggerId(int32_t passId, int)
{
    if (!IsNewPass(passId, m_triggerPassId))
        return;
    Recompute(passId);
    RenewPassId(passId);
    m_triggerPassId = passId;
    TriggerFirstOutput(passId);
}
