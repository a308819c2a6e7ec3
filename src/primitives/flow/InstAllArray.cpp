/*
 * Edits a stored array in response to triggers and then tells the outputs what happened.
 * L2R_TriggerId picks the C++ array type from the element type, pulls the operands and calls
 * either Change or, for the array input, ReplaceFromInput. Both return a set of bits, and the
 * matching outputs are fired only after the edit is finished. Alongside the elements the store
 * keeps a running total of text bytes, which every edit of single elements must adjust because the
 * size check relies on it.
 */
#include "primitives/flow/InstAllArray.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "primitives/flow/ArrayCopyAside.h"

#include <algorithm>
#include <new>

namespace
{

constexpr CInstArrayMember::TypedConnector kStoreTyped[] = {
    {false, 0, false},
    {false, 4, true},
    {true, 0, true},
};

constexpr CInstArrayMember::LegacyType kStoreLegacy[] = {
    {336, kCtInt},
    {338, kCtString},
    {350, kCtFloat},
};

// Input positions. Value and index are only read: a trigger arriving at either one reaches the
// default case of Change and fires nothing.
enum StoreInput
{
    kValue = 0,
    kIndex = 1,
    kSet = 2,
    kClear = 3,
    kArrayIn = 4,
    kInsert = 5,
    kRemove = 6,
};

// The outputs a trigger fires, in this order.
enum StoreFire : unsigned
{
    // Bit n must stand for output n, since the loop in L2R_TriggerId tests 1 << output.
    kFireArray = 1,
    kFireChanged = 2,
    kFireSize = 4,
};

} // namespace

const std::span<const CInstArrayMember::LegacyType> CInstAllArray::kLegacyTypes = kStoreLegacy;

CInstAllArray::CInstAllArray(int16_t createdAs, CInstCustom* parent, platform::PointF position)
    : CInstStoredArray(kTypeId, createdAs, parent, position, kStoreTyped, kStoreLegacy)
{
    m_textOnEveryOutput = true;
}

std::string CInstAllArray::GetName()
{
    return ComponentText(20269, "Array");
}

std::string CInstAllArray::GetHelpText()
{
    return ComponentText(20270, "Stores an array: set, insert or remove an element at an index, "
                                "clear it or replace it by another array.");
}

void CInstAllArray::Load(platform::Archive& archive, int version)
{
    // Freed first, so the early return below leaves an empty store. A string array from version
    // 69, for example, takes that return and reads nothing.
    m_array.Free();
    if (version >= 168)
        LoadElementType(archive);
    else if (!((m_elementType == kCtString && version >= 70) ||
               (m_elementType == kCtInt && version >= 89) || m_elementType == kCtFloat))
        return;
    // The element type has to be settled by now, because it decides how the body is read.
    m_array.LoadBody(archive, m_elementType, *this);
}

bool CInstAllArray::IsInputLinked(int index)
{
    CConnectorIn* input = GetInput(index);
    return index == kArrayIn && input != nullptr && input->HasLinks();
}

int32_t CInstAllArray::R2L_GetInt(int32_t, int index)
{
    return index == 2 ? m_paintedCount.Read(GetSynth(), [this]
                                            { return static_cast<int32_t>(m_array.Count()); })
                      : 0;
}

// The caller must hold the audio mutex, as the array is edited in place.
template <typename A>
unsigned CInstAllArray::Change(int index, int32_t at, typename A::value_type value)
{
    A* held = m_array.Get<A>();
    const size_t countBefore = held != nullptr ? held->size() : 0;
    switch (index)
    {
    case kSet:
    case kInsert:
    {
        if (at < 0)
            return 0;
        const int64_t end = static_cast<int64_t>(countBefore);
        // The element count after the change, in 64 bits so that at + 1 cannot overflow. With 3
        // elements, a set at 1 keeps 3 and a set at 5 gives 6; an insert at 1 gives 4 and an
        // insert at 5 gives 6.
        const int64_t grown = index == kSet ? std::max<int64_t>(end, int64_t(at) + 1)
                                            : std::max<int64_t>(end, at) + 1;
        // The text the value brings, less that of the element it replaces.
        const int64_t addedText =
            ElementTextBytes(value) -
            (index == kSet && at < end ? ElementTextBytes((*held)[size_t(at)]) : 0);
        if (!AdmitArray<A>(*this, grown, m_array.TextBytes() + addedText))
            return 0;
        try
        {
            // A new array joins the store only once it holds the value.
            A fresh;
            A& array = held != nullptr ? *held : fresh;
            if (index == kInsert && at < end)
                array.insert(array.begin() + at, std::move(value));
            else
            {
                // An insert at or past the end lands here too and acts like a set: with 3
                // elements, an insert at 5 resizes to 6, leaving slots 3 and 4 at their zero
                // value.
                if (static_cast<int64_t>(array.size()) <= at)
                    array.resize(static_cast<size_t>(at) + 1);
                array[at] = std::move(value);
            }
            if (held == nullptr)
                m_array.MakeEmpty<A>() = std::move(fresh);
            // Counted only once the change has gone through, so a failed allocation leaves the
            // total matching the elements kept.
            m_array.AddTextBytes(addedText);
        }
        catch (const std::bad_alloc&)
        {
            // Memory cannot meet the request: the array keeps its elements.
            return 0;
        }
        // Overwriting an existing element leaves the count alone, so the size output stays silent.
        return kFireArray | kFireChanged | (m_array.Count() != countBefore ? kFireSize : 0u);
    }
    // Fires even when the store was already empty, and does not fire the changed output.
    case kClear:
        m_array.Free();
        return kFireArray | kFireSize;
    case kRemove:
        if (held == nullptr || at < 0 || static_cast<size_t>(at) >= held->size())
            return 0;
        // Measured before the erase, while the element still exists.
        m_array.AddTextBytes(-ElementTextBytes((*held)[size_t(at)]));
        held->erase(held->begin() + at);
        return kFireArray | kFireChanged | kFireSize;
    default:
        return 0;
    }
}

template <typename A> unsigned CInstAllArray::ReplaceFromInput(int32_t passId)
{
    // The element type that A was chosen for is remembered, and the test passed along turns false
    // if the type changes while the copy is being made.
    const int elementType = m_elementType;
    const bool replaced = ReplaceFromInputAside<A>(*this, kArrayIn, passId, m_array,
                                                   [&] { return m_elementType == elementType; });
    // The value input is asked after the array, as every trigger asks it.
    InputElement<typename A::value_type>(GetInput(kValue), passId);
    return replaced ? kFireArray | kFireChanged | kFireSize : 0u;
}

void CInstAllArray::L2R_TriggerId(int32_t passId, int index)
{
    unsigned fire = 0;
    // No guard is taken on this path, since the copy is made outside the mutex; the other triggers
    // hold it through both the pulls and the change.
    if (index == kArrayIn)
        VisitArrayType(m_elementType, [&]<typename A>(std::type_identity<A>)
                       { fire = ReplaceFromInput<A>(passId); });
    else
    {
        AudioEngineGuard lock;
        VisitArrayType(
            m_elementType,
            [&]<typename A>(std::type_identity<A>)
            {
                // Every trigger asks the array input first, as the replace does.
                InputArray<A>(GetInput(kArrayIn), passId);
                auto value = InputElement<typename A::value_type>(GetInput(kValue), passId);
                const bool indexed = index == kSet || index == kInsert || index == kRemove;
                // Clear does not ask the index input and passes 0, which Change ignores for it.
                const int32_t at = indexed ? InputElement<int32_t>(GetInput(kIndex), passId) : 0;
                fire = Change<A>(index, at, std::move(value));
            });
    }
    // Runs after the guard above has gone out of scope, in ascending order: a remove fires outputs
    // 0, 1 and 2.
    for (int output = 0; output < 3; ++output)
        if (fire & (1u << output))
            if (CConnectorOut* connector = GetOutput(output))
                connector->L2R_TriggerId(passId);
}
