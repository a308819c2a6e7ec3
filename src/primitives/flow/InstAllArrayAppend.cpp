/*
 * Keeps a joined copy of two input arrays and answers pulls from it. A trigger recomputes the copy
 * and passes on; a pull recomputes it only when no array of the asked type is held yet, or once
 * per pass inside a trigger that has not already done so. The join runs outside the audio mutex,
 * which is taken briefly before it to read the type and after it to swap the result in. Because
 * links can change in between, the element type is checked again each time.
 */
#include "primitives/flow/InstAllArrayAppend.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "primitives/flow/ArrayCopyAside.h"
#include "primitives/flow/MathsTypeTables.h"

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

// Only the first input decides; the second is not consulted.
int CInstAllArrayAppend::ElementType()
{
    CConnectorIn* first = GetInput(0);
    return first != nullptr ? ElementTypeOfArray(first->GetType()) : kCtTemplate;
}

void CInstAllArrayAppend::Recompute(int32_t passId)
{
    // What the result held before, freed once the audio mutex is released.
    CArrayValue::Holder released;
    int elementType = kCtTemplate;
    {
        AudioEngineGuard lock;
        elementType = ElementType();
        // The empty visitor just asks whether the type has an array form. If not, the old result
        // is taken out, so that no array of an earlier type remains.
        if (!VisitArrayType(elementType, [](auto) {}))
        {
            released = m_result.Take();
            return;
        }
    }
    VisitArrayType(elementType, [&]<typename A>(std::type_identity<A>)
                   { Join<A>(passId, elementType, released); });
}

template <typename A>
void CInstAllArrayAppend::Join(int32_t passId, int elementType, CArrayValue::Holder& released)
{
    // The joined array, and after it is put in place the one the result held, freed once the
    // audio mutex is released.
    A joined;
    const auto valid = [&] { return ElementType() == elementType; };
    {
        AudioEngineGuard lock;
        if (!valid())
            return;
        // Done before the join, so a pull finds an array of the right type, if only an empty one,
        // even when the join fails.
        if (m_result.Get<A>() == nullptr)
        {
            released = m_result.Take();
            m_result.MakeEmpty<A>();
        }
    }
    // On failure the result keeps what it held.
    if (!JoinInputsAside(*this, {0, 1}, passId, joined, valid))
        return;
    AudioEngineGuard lock;
    // Both conditions are tested again because the mutex was free during the join. The swap leaves
    // the old elements in joined, which was declared before the guard and is therefore destroyed
    // after it.
    if (valid() && m_result.Get<A>() != nullptr)
        m_result.Get<A>()->swap(joined);
}

template <typename A> A* CInstAllArrayAppend::Answer(int32_t passId, int index, int type)
{
    if (!Serves(index, type))
        return nullptr;
    // A paint answers the last result as it stands and computes nothing.
    if (!IsPaintingFor(GetSynth()))
    {
        if (m_result.Get<A>() == nullptr)
        {
            // Noted before the recompute: once Join has put its empty array in place, a pull for
            // the same pass finds this id and does not start another join.
            m_requestPassId = passId;
            Recompute(passId);
        }
        else if (passId != m_requestPassId)
        {
            m_requestPassId = passId;
            // The pass whose trigger already computed the result is skipped, and outside a trigger
            // the last result stands even for a new pass id.
            if (passId != m_triggerPassId && IsInTrigger())
                Recompute(passId);
        }
    }
    return ThreadArrayAnswer<A>(GetSynth(), m_answers, [this] { return m_result.Get<A>(); });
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
    // Takes the id as it stands after RenewPassId, the same one sent on below, so pulls made with
    // it find the result up to date and do not join again.
    m_triggerPassId = passId;
    TriggerFirstOutput(passId);
}
