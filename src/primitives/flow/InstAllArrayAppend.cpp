#include "primitives/flow/InstAllArrayAppend.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "platform/AudioThread.h"
#include "primitives/flow/MathsTypeTables.h"

#include <algorithm>
#include <cstddef>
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

// Elements of a join copied under one hold of the audio mutex: the mutex is held for a piece at a
// time, so that the audio thread never waits for the copy of a long array.
constexpr size_t kJoinPiece = size_t(1) << 16;

// The inputs' arrays of input 0 and 1 joined into the array; false, leaving it as it was, when
// memory cannot meet it.
template <typename A> bool JoinWhole(const A* head, const A* tail, A& joined)
{
    try
    {
        A whole;
        whole.reserve((head != nullptr ? head->size() : 0) + (tail != nullptr ? tail->size() : 0));
        if (head != nullptr)
            whole.insert(whole.end(), head->begin(), head->end());
        if (tail != nullptr)
            whole.insert(whole.end(), tail->begin(), tail->end());
        joined.swap(whole);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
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
    // The inputs' answers at the first look.
    Answered<A> head;
    Answered<A> tail;
    // On the audio thread nothing waits for its holds, and without an engine there is no audio
    // thread: the join is made in one piece there. So it is when an input combines several
    // links, which it does anew under the mutex for every answer.
    bool inPieces = GetSynth() != nullptr && !platform::IsAudioThread();
    {
        AudioEngineGuard lock;
        if (ElementType() != elementType)
            return;
        for (int index : {0, 1})
            if (CConnectorIn* input = GetInput(index);
                input != nullptr && input->GetLinks().size() > 1)
                inPieces = false;
        if (m_result.Get<A>() == nullptr)
        {
            released = m_result.Take();
            m_result.MakeEmpty<A>();
        }
        head = Look(InputArray<A>(GetInput(0), passId));
        tail = Look(InputArray<A>(GetInput(1), passId));
        if (!FitsArrayCap(static_cast<int64_t>(head.count + tail.count)))
            return;
        if (!inPieces)
        {
            if (JoinWhole(head.array, tail.array, joined))
                m_result.Get<A>()->swap(joined);
            return;
        }
    }
    // Made without the mutex, so that its pages are not first touched under it.
    try
    {
        joined.resize(head.count + tail.count);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    size_t done = 0;
    for (;;)
    {
        AudioEngineGuard lock;
        if (ElementType() != elementType || m_result.Get<A>() == nullptr)
            return;
        const A* headNow = InputArray<A>(GetInput(0), passId);
        const A* tailNow = InputArray<A>(GetInput(1), passId);
        if (Look(headNow) != head || Look(tailNow) != tail)
        {
            // An input answers another array than at the first look (one that builds its
            // array for each request does): the join is made whole from the arrays of now.
            if (!FitsArrayCap(static_cast<int64_t>(Look(headNow).count + Look(tailNow).count)) ||
                !JoinWhole(headNow, tailNow, joined))
                return;
            done = joined.size();
        }
        else
        {
            const size_t end = std::min(joined.size(), done + kJoinPiece);
            if (done < head.count)
            {
                const size_t stop = std::min(end, head.count);
                std::copy(headNow->begin() + ptrdiff_t(done), headNow->begin() + ptrdiff_t(stop),
                          joined.begin() + ptrdiff_t(done));
                done = stop;
            }
            if (done < end)
            {
                std::copy(tailNow->begin() + ptrdiff_t(done - head.count),
                          tailNow->begin() + ptrdiff_t(end - head.count),
                          joined.begin() + ptrdiff_t(done));
                done = end;
            }
        }
        if (done == joined.size())
        {
            m_result.Get<A>()->swap(joined);
            return;
        }
    }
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
