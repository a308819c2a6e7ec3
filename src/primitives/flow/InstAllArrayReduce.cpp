/*
 * Three members work out one result from the array at input 0 when they are asked: its length, a
 * sorted copy or its sum. Triggers compute nothing and are just passed on to the first output, by
 * the sort and the sum once per pass id. The length is worked out anew at each request, while the
 * sort and the sum keep their result for the pass, so several receivers in one pass share the
 * work. The type tables tie the output type to the input type, and the request methods rely on
 * that to pick the array type they pull.
 */
#include "primitives/flow/InstAllArrayReduce.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/flow/MathsTypeTables.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

constexpr CInstAllBase::LegacyTypeId kLengthLegacyIds[] = {{434, {kCtString, 0}}};
constexpr CInstAllBase::LegacyTypeId kSortLegacyIds[] = {
    {147, {kCtFloatArray, 0}, false},
    {277, {kCtStringArray, 0}, false},
};
constexpr CInstAllBase::LegacyTypeId kSumLegacyIds[] = {{148, {kCtFloatArray, 0}, false}};

// Streams of the length before this version hold no types.
constexpr int kFirstLengthTypesVersion = 152;

// The output is Int for each accepted input type. The table is built at the first call, and
// kMember holds the function's address, so it does not depend on the order in which static objects
// are made.
const CInstAllBase::TypeTable& LengthTypeTable()
{
    static const CInstAllBase::TypeTable table = UniformTypeRows(
        {kCtTemplate, kCtString, kCtFloatArray, kCtIntArray, kCtStringArray, kCtPointArray}, 1,
        {kCtInt});
    return table;
}

// Input and output have the same type in each row. Points are left out, as they have no ascending
// order.
const CInstAllBase::TypeTable& SortTypeTable()
{
    static const CInstAllBase::TypeTable table =
        UniformTypeRows({kCtTemplate, kCtFloatArray, kCtIntArray, kCtStringArray}, 2);
    return table;
}

// The output has the type of the array's elements, so these rows are written out in pairs.
const CInstAllBase::TypeTable& SumTypeTable()
{
    static const CInstAllBase::TypeTable table = {
        {kCtTemplate, kCtTemplate},
        {kCtFloatArray, kCtFloat},
        {kCtIntArray, kCtInt},
    };
    return table;
}

// A strict order for floats: a NaN, which compares with nothing, goes after every number, so
// the sort stays within its array whatever the values.
bool FloatBefore(float a, float b)
{
    // If b is a NaN, a goes first when it is a number; if just a is a NaN, a < b is false. Two
    // NaNs count as equal. {NaN, 2, 1} becomes {1, 2, NaN}. With a plain < a NaN would seem equal
    // to every number, which breaks the order std::sort requires.
    return std::isnan(b) ? !std::isnan(a) : a < b;
}

template <typename Element> void SortElements(std::vector<Element>& elements)
{
    if constexpr (std::is_same_v<Element, float>)
        std::sort(elements.begin(), elements.end(), FloatBefore);
    else
        // Strings compare their bytes as unsigned characters.
        std::sort(elements.begin(), elements.end());
}

} // namespace

// CInstAllLength ---------------------------------------------------------------------------------

const MathsMember CInstAllLength::kMember = {
    1172,
    21781,
    "Length",
    21782,
    "The number of elements of an array, or the length of a string.",
    kLengthLegacyIds,
    kFirstLengthTypesVersion,
    &LengthTypeTable};

bool CInstAllLength::CanChangeInputType(int)
{
    return true;
}

int32_t CInstAllLength::R2L_GetInt(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    if (input == nullptr)
        return 0;
    const int type = input->GetType();
    // This counts bytes, so a character stored in two bytes adds 2.
    if (type == kCtString)
        return static_cast<int32_t>(input->GetString(passId).size());
    // Stays 0 when the input gives no array. The size is read through the supplier's pointer, so
    // no elements are copied.
    size_t count = 0;
    VisitArrayType(ElementTypeOfArray(type),
                   [&]<typename A>(std::type_identity<A>)
                   {
                       if (const A* array = InputArray<A>(input, passId))
                           count = array->size();
                   });
    return static_cast<int32_t>(count);
}

void CInstAllLength::L2R_TriggerId(int32_t passId, int)
{
    // No check of the pass id here, unlike in the sort and the sum: each trigger that arrives is
    // passed on.
    TriggerFirstOutput(passId);
}

// CInstAllSort -----------------------------------------------------------------------------------

const MathsMember CInstAllSort::kMember = {
    1169,
    20150,
    "Sort",
    20151,
    "A copy of an array with its elements in ascending order.",
    kSortLegacyIds,
    0,
    &SortTypeTable};

bool CInstAllSort::CanChangeInputType(int)
{
    return true;
}

template <typename A> A* CInstAllSort::Sorted(int32_t passId, int index, int type)
{
    if (!Serves(index, type))
        return nullptr;
    CRequestCache::Scope cache(m_cache, *this);
    // A second request in the same pass gets the array already sorted.
    if (A* cached = cache->Find<A>(passId))
        return cached;
    cache->BeginPass(passId);
    const A* pulled = InputArray<A>(GetInput(0), passId);
    // Copied because the pulled array belongs to its supplier, and sorting it in place would
    // reorder it for other readers. Without an input array the answer is an empty array, not null.
    A sorted = pulled != nullptr ? *pulled : A();
    SortElements(sorted);
    // The pointer leads into the cache, which keeps ownership; the caller must not free it.
    return &cache->Store(std::move(sorted));
}

CInst::IntArray* CInstAllSort::R2L_GetIntArray(int32_t passId, int index)
{
    return Sorted<IntArray>(passId, index, kCtIntArray);
}

CInst::FloatArray* CInstAllSort::R2L_GetFloatArray(int32_t passId, int index)
{
    return Sorted<FloatArray>(passId, index, kCtFloatArray);
}

CInst::StringArray* CInstAllSort::R2L_GetStringArray(int32_t passId, int index)
{
    return Sorted<StringArray>(passId, index, kCtStringArray);
}

void CInstAllSort::L2R_TriggerId(int32_t passId, int)
{
    if (IsNewPass(passId, m_lastTriggerPassId))
        TriggerFirstOutput(passId);
}

// CInstAllSum ------------------------------------------------------------------------------------

const MathsMember CInstAllSum::kMember = {
    1168,          20148, "Sum",        20149, "The sum of the elements of a numeric array.",
    kSumLegacyIds, 0,     &SumTypeTable};

bool CInstAllSum::CanChangeInputType(int)
{
    return true;
}

// Gives the sum as 32 raw bits, so that one m_total serves both types. The bits do not tell their
// type, so each getter must turn them back by the type it asked for: 1.5f travels as 0x3FC00000.
template <typename A> uint32_t CInstAllSum::Total(int32_t passId)
{
    // Integers add as unsigned words, which wrap in 32 bits.
    using Sum = std::conditional_t<std::is_same_v<A, IntArray>, uint32_t, float>;
    const auto add = [&]
    {
        Sum total = 0;
        // Without an array the total stays 0, whose bits read as 0 and as 0.0f alike. 2147483647 +
        // 1 wraps to -2147483648 once R2L_GetInt casts it. Floats add in array order and round at
        // each step, so 16777216 + 1 stays 16777216.
        if (const A* array = InputArray<A>(GetInput(0), passId))
            for (auto element : *array)
                total += static_cast<Sum>(element);
        return std::bit_cast<uint32_t>(total);
    };
    // A paint never takes the audio mutex, which comes before its drawing mutex: it adds up
    // what the input answers a paint (a copy of its own) and keeps the total to itself.
    if (IsPaintingFor(GetSynth()))
        return add();
    CRequestLock lock(GetSynth());
    // The test and the sum share one lock, so two threads cannot both take the pass as new or read
    // a total half done. Later requests of the pass get the stored total.
    if (IsNewPass(passId, m_lastPassId))
        m_total = add();
    return m_total;
}

int32_t CInstAllSum::R2L_GetInt(int32_t passId, int)
{
    return static_cast<int32_t>(Total<IntArray>(passId));
}

float CInstAllSum::R2L_GetFloat(int32_t passId, int)
{
    return std::bit_cast<float>(Total<FloatArray>(passId));
}

void CInstAllSum::L2R_TriggerId(int32_t passId, int)
{
    // Uses a pass id of its own, apart from m_lastPassId: a request earlier in the pass must not
    // stop the trigger, nor a trigger keep the sum from being computed.
    if (IsNewPass(passId, m_lastTriggerPassId))
        TriggerFirstOutput(passId);
}
