/*
 * Triggers change a buffer of fixed length whose element 0 is the newest value, and output 0 gives
 * that buffer or a reversed copy of it. L2R_TriggerId pulls the value and the length, lets Change
 * work on the buffer under the audio mutex, and fires once the mutex is released. Array and text
 * requests both go through Live, which picks the order and makes the reversed copy when one is
 * needed. Whatever alters the buffer must free m_reversed, or oldest-first requests would go on
 * giving the old values.
 */
#include "primitives/flow/InstAllArrayHistory.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"

#include <algorithm>
#include <new>

namespace
{

// Input 1 has the element type and output 0 the array type of it.
constexpr CInstArrayMember::TypedConnector kHistoryTyped[] = {
    {false, 1, false},
    {true, 0, true},
};

constexpr CInstArrayMember::LegacyType kHistoryLegacy[] = {
    {449, kCtFloat},
    {611, kCtInt},
    {612, kCtString},
};

enum HistoryInput
{
    kHistoryLength = 0,
    kHistoryValue = 1,
    kHistoryPush = 2,
    kHistoryOldestFirst = 3,
};

} // namespace

const std::span<const CInstArrayMember::LegacyType> CInstAllArrayHistory::kLegacyTypes =
    kHistoryLegacy;

CInstAllArrayHistory::CInstAllArrayHistory(int16_t createdAs, CInstCustom* parent,
                                           platform::PointF position)
    : CInstStoredArray(kTypeId, createdAs, parent, position, kHistoryTyped, kHistoryLegacy)
{
}

std::string CInstAllArrayHistory::GetName()
{
    return ComponentText(21785, "History");
}

std::string CInstAllArrayHistory::GetHelpText()
{
    return ComponentText(21786, "Keeps the last values pushed as an array, newest first or "
                                "oldest first.");
}

void CInstAllArrayHistory::Load(platform::Archive& archive, int version)
{
    LoadTypedArray(archive, version);
}

bool CInstAllArrayHistory::IsInputLinked(int index)
{
    CConnectorIn* input = GetInput(index);
    return (index == kHistoryLength || index == kHistoryOldestFirst) && input != nullptr &&
           input->HasLinks();
}

// Both go together, so the reversed copy cannot outlive the buffer it was made from.
void CInstAllArrayHistory::FreeArray()
{
    m_array.Free();
    m_reversed.Free();
}

template <typename A> A* CInstAllArrayHistory::Live(int32_t passId, int index)
{
    const A* buffer = m_array.Get<A>();
    if (index != 0 || buffer == nullptr)
        return nullptr;
    // Asked at each request, not kept from a trigger, so the order follows the input's value at
    // that time. Without the input the order is newest first.
    CConnectorIn* oldestFirst = GetInput(kHistoryOldestFirst);
    if (oldestFirst == nullptr || !oldestFirst->GetBoolean(passId))
        return m_array.Get<A>();
    // Still valid, because Change frees the copy when it alters the buffer.
    if (A* reversed = m_reversed.Get<A>())
        return reversed;
    try
    {
        // After the pushes 1, 2, 3 a buffer of length 3 holds {3, 2, 1} and this copy {1, 2, 3}.
        // It is built before m_reversed is touched, so running out of memory here leaves no
        // half-made cache and a later request tries again.
        A copy(buffer->rbegin(), buffer->rend());
        m_reversed.MakeEmpty<A>() = std::move(copy);
    }
    catch (const std::bad_alloc&)
    {
        // Null, and not the buffer, which would give the values in the wrong order.
        return nullptr;
    }
    return m_reversed.Get<A>();
}

template <typename A> A* CInstAllArrayHistory::Answer(int32_t passId, int index)
{
    return ArrayAnswer<A>([&] { return Live<A>(passId, index); });
}

CInst::IntArray* CInstAllArrayHistory::R2L_GetIntArray(int32_t passId, int index)
{
    return Answer<IntArray>(passId, index);
}

CInst::FloatArray* CInstAllArrayHistory::R2L_GetFloatArray(int32_t passId, int index)
{
    return Answer<FloatArray>(passId, index);
}

CInst::StringArray* CInstAllArrayHistory::R2L_GetStringArray(int32_t passId, int index)
{
    return Answer<StringArray>(passId, index);
}

CInst::PointArray* CInstAllArrayHistory::R2L_GetPointArray(int32_t passId, int index)
{
    return Answer<PointArray>(passId, index);
}

std::string CInstAllArrayHistory::R2L_GetString(int32_t passId, int index)
{
    return m_paintedText.Read(GetSynth(),
                              [&]
                              {
                                  std::string text;
                                  VisitArrayType(m_elementType,
                                                 [&]<typename A>(std::type_identity<A>)
                                                 {
                                                     // The buffer or its reversed cache: its text,
                                                     // no copy.
                                                     const A* array = Live<A>(passId, index);
                                                     // Null stands for an output other than 0, no buffer
                                                     // yet, or no memory for the copy; the text is then
                                                     // that of an empty value. Otherwise comparing the
                                                     // pointers tells which of the two holders Live
                                                     // chose.
                                                     if (array == nullptr)
                                                         text = CArrayValue().Text();
                                                     else if (array == m_reversed.Get<A>())
                                                         text = m_reversed.Text();
                                                     else
                                                         text = m_array.Text();
                                                 });
                                  return text;
                              });
}

// The length must not be negative, as it is cast to size_t; L2R_TriggerId clamps it. The value is
// used by a push alone.
template <typename A>
bool CInstAllArrayHistory::Change(int index, int64_t length, typename A::value_type value)
{
    A* buffer = m_array.Get<A>();
    try
    {
        // The first trigger makes the buffer whichever input it came through, at the length asked
        // for and filled with zero or empty elements.
        if (buffer == nullptr)
        {
            // A length beyond the caps makes no buffer.
            if (!AdmitArray<A>(*this, length))
                return false;
            A fresh(static_cast<size_t>(length));
            buffer = &(m_array.MakeEmpty<A>() = std::move(fresh));
        }
        switch (index)
        {
        case kHistoryLength:
        {
            const auto count = static_cast<int64_t>(buffer->size());
            // An unchanged length ends here, which keeps the reversed copy and fires nothing.
            if (count == length || !AdmitArray<A>(*this, length, m_array.TextBytes()))
                return false;
            // The text of dropped elements is subtracted while they still exist: going from 5 to 3
            // visits elements 3 and 4. When the buffer grows the loop does nothing, so a resize
            // that runs out of memory leaves the text total correct.
            for (size_t k = size_t(length); k < buffer->size(); ++k)
                m_array.AddTextBytes(-ElementTextBytes((*buffer)[k]));
            // The oldest values are at the end, so shrinking drops those, and growing adds zero
            // elements as if they were older still.
            buffer->resize(static_cast<size_t>(length));
            m_reversed.Free();
            return true;
        }
        case kHistoryPush:
            // With length 0 there is nothing to replace; the push stores nothing but still fires.
            if (!buffer->empty())
            {
                // The value's text comes in and the oldest element's goes.
                const int64_t addedText =
                    ElementTextBytes(value) - ElementTextBytes(buffer->back());
                if (!AdmitArray<A>(*this, int64_t(buffer->size()), m_array.TextBytes() + addedText))
                    return false;
                // Removing first leaves room for the insert, so the vector need not allocate and
                // the oldest element is not lost to a failed push. Pushing 4 into {3, 2, 1} goes
                // through {3, 2} to {4, 3, 2}.
                buffer->pop_back();
                buffer->insert(buffer->begin(), std::move(value));
                m_array.AddTextBytes(addedText);
            }
            m_reversed.Free();
            return true;
        case kHistoryOldestFirst:
            // Nothing stored changes, but output 0 must fire so that receivers ask again and get
            // the other order.
            return true;
        default:
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Memory cannot meet the length: the buffer keeps its elements.
        return false;
    }
}

void CInstAllArrayHistory::L2R_TriggerId(int32_t passId, int index)
{
    bool fire = false;
    {
        AudioEngineGuard lock;
        VisitArrayType(
            m_elementType,
            [&]<typename A>(std::type_identity<A>)
            {
                // Both inputs are pulled for each trigger, the value before the length, even when
                // Change uses just one of them.
                auto value = InputElement<typename A::value_type>(GetInput(kHistoryValue), passId);
                const int32_t length = InputElement<int32_t>(GetInput(kHistoryLength), passId);
                // A length of -3 counts as 0 and gives an empty buffer.
                fire = Change<A>(index, std::max(length, 0), std::move(value));
            });
    }
    // Outside the lock's scope, so the receivers do not run under this hold of the audio mutex.
    if (fire)
        TriggerOutput(*this, 0, passId);
}
