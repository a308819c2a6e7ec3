/*
 * Queue and stack share one implementation, CInstArrayLine, in which element 0 is the next to
 * leave. They differ in the end where a push inserts, in their older type ids and in how the stack
 * reads older streams. A trigger goes through L2R_TriggerId, which either replaces the whole array
 * by a copy made aside or calls Change under the audio mutex, and then fires the outputs if
 * something is to be reported. Requests do not pull the inputs; they read m_array as the last
 * trigger or load left it. The text total kept in m_array has to follow each element that comes or
 * goes, since AdmitArray judges a push by it.
 */
#include "primitives/flow/InstAllArrayQueue.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "primitives/flow/ArrayCopyAside.h"

#include <algorithm>
#include <new>

namespace
{

// Input 0 and output 0 have the element type, input 4 and output 2 the array type. Output 1, the
// count, is Int whatever the elements are, so it is not listed.
constexpr CInstArrayMember::TypedConnector kLineTyped[] = {
    {false, 0, false},
    {false, 4, true},
    {true, 0, false},
    {true, 2, true},
};

constexpr CInstArrayMember::LegacyType kQueueLegacy[] = {
    {559, kCtFloat},
    {587, kCtInt},
    {589, kCtString},
};

constexpr CInstArrayMember::LegacyType kStackLegacy[] = {
    {238, kCtFloat},
    {588, kCtInt},
    {590, kCtString},
};

enum LineInput
{
    kLineValue = 0,
    kLinePush = 1,
    kLinePop = 2,
    kLineClear = 3,
    kLineReplace = 4,
};

enum LineOutput
{
    kLineFront = 0,
    kLineCount = 1,
    kLineArray = 2,
};

// Saved streams before this version hold no element type.
constexpr int kFirstTypedLineVersion = 168;

} // namespace

// CInstArrayLine ---------------------------------------------------------------------------------

CInstArrayLine::CInstArrayLine(int16_t ownId, int16_t createdAs, CInstCustom* parent,
                               platform::PointF position, std::span<const LegacyType> legacy,
                               bool pushAtFront)
    : CInstStoredArray(ownId, createdAs, parent, position, kLineTyped, legacy),
      m_pushAtFront(pushAtFront)
{
}

// Outputs 0 and 1 are taken by the front element and the count, so the array is not at output 0.
int CInstArrayLine::ArrayOutput() const
{
    return kLineArray;
}

bool CInstArrayLine::IsInputLinked(int index)
{
    CConnectorIn* input = GetInput(index);
    return index == kLineReplace && input != nullptr && input->HasLinks();
}

// Asking for a type the line does not hold is no error: a Float line asked for an int32_t gives 0,
// as an empty line does.
template <typename E> E CInstArrayLine::Front()
{
    const auto* held = m_array.Get<std::vector<E>>();
    return held != nullptr && !held->empty() ? held->front() : E();
}

int32_t CInstArrayLine::R2L_GetInt(int32_t, int index)
{
    // The count is answered for a line of any element type, while output 0 gives a number here
    // just for an Int line.
    if (index == kLineCount)
        return m_paintedCount.Read(GetSynth(),
                                   [this] { return static_cast<int32_t>(m_array.Count()); });
    return index == kLineFront ? m_paintedInt.Read(GetSynth(), [this] { return Front<int32_t>(); })
                               : 0;
}

float CInstArrayLine::R2L_GetFloat(int32_t, int index)
{
    return index == kLineFront ? m_paintedFloat.Read(GetSynth(), [this] { return Front<float>(); })
                               : 0.0f;
}

platform::PointF CInstArrayLine::R2L_GetPoint(int32_t, int index)
{
    return index == kLineFront
               ? m_paintedPoint.Read(GetSynth(), [this] { return Front<platform::PointF>(); })
               : platform::PointF();
}

std::string CInstArrayLine::R2L_GetString(int32_t, int index)
{
    if (index == kLineArray)
        return m_paintedText.Read(GetSynth(), [this] { return m_array.Text(); });
    return index == kLineFront
               ? m_paintedString.Read(GetSynth(), [this] { return Front<std::string>(); })
               : std::string();
}

// Handles push, pop and clear; the result tells L2R_TriggerId whether to fire. The caller holds
// the audio mutex, and the value is used by a push alone.
template <typename A> bool CInstArrayLine::Change(int index, typename A::value_type value)
{
    A* held = m_array.Get<A>();
    switch (index)
    {
    case kLinePush:
    {
        const size_t count = held != nullptr ? held->size() : 0;
        const int64_t addedText = ElementTextBytes(value);
        // Checked for the array as it would be after the push: with 4 elements held, 5 must be
        // admitted, along with the text of all of them. A refusal comes before anything is
        // changed.
        if (!AdmitArray<A>(*this, static_cast<int64_t>(count) + 1, m_array.TextBytes() + addedText))
            return false;
        try
        {
            // The first push makes the array; until then the line has none and counts as empty.
            A& array = held != nullptr ? *held : m_array.MakeEmpty<A>();
            // Pushing 3 turns a queue {1, 2} into {1, 2, 3} and a stack {2, 1} into {3, 2, 1}, so
            // the same pop takes 1 from the queue and 3 from the stack. The text total is raised
            // after the insert, so a throw leaves it matching the elements.
            array.insert(m_pushAtFront ? array.begin() : array.end(), std::move(value));
            m_array.AddTextBytes(addedText);
        }
        catch (const std::bad_alloc&)
        {
            // Memory cannot meet the push: the line keeps its elements.
            return false;
        }
        return true;
    }
    case kLinePop:
        if (held == nullptr || held->empty())
            return false;
        // The front element's text is measured before the erase destroys it. The erase then moves
        // the remaining elements down by one, so a pop takes time in proportion to the count.
        m_array.AddTextBytes(-ElementTextBytes(held->front()));
        held->erase(held->begin());
        return true;
    case kLineClear:
        // A line without an array stays without one. The clear reports a change even when there
        // was nothing to remove, so the outputs fire each time.
        if (held != nullptr)
            m_array.MakeEmpty<A>();
        return true;
    default:
        // A trigger at the value input ends here: it stores nothing and fires nothing.
        return false;
    }
}

void CInstArrayLine::L2R_TriggerId(int32_t passId, int index)
{
    bool changed = false;
    // The replace copies its array before the result is put in place, and the element type may
    // change meanwhile. It therefore works with this one reading and gets a test that the member
    // still has that type.
    const int elementType = m_elementType;
    if (index == kLineReplace)
        VisitArrayType(elementType,
                       [&]<typename A>(std::type_identity<A>)
                       {
                           changed = ReplaceFromInputAside<A>(
                               *this, kLineReplace, passId, m_array,
                               [&] { return m_elementType == elementType; });
                           // The value input is asked after the array, as every trigger asks it.
                           InputElement<typename A::value_type>(GetInput(kLineValue), passId);
                       });
    else
    {
        // One hold covers the pulls and the change, so no request can see the line between them.
        // The element type is read again under it.
        AudioEngineGuard lock;
        VisitArrayType(m_elementType,
                       [&]<typename A>(std::type_identity<A>)
                       {
                           // Every trigger asks the replacing array first, as the replace does.
                           InputArray<A>(GetInput(kLineReplace), passId);
                           // Pulled for pop and clear too, though they do not use it.
                           auto value =
                               InputElement<typename A::value_type>(GetInput(kLineValue), passId);
                           changed = Change<A>(index, std::move(value));
                       });
    }
    // The audio mutex taken above is released by now, so the receivers do not run under that hold.
    if (changed)
        TriggerAllOutputs(*this, passId);
}

// CInstAllArrayQueue -----------------------------------------------------------------------------

const std::span<const CInstArrayMember::LegacyType> CInstAllArrayQueue::kLegacyTypes = kQueueLegacy;

// False appends each push at the end, which leaves the oldest element at 0.
CInstAllArrayQueue::CInstAllArrayQueue(int16_t createdAs, CInstCustom* parent,
                                       platform::PointF position)
    : CInstArrayLine(kTypeId, createdAs, parent, position, kQueueLegacy, false)
{
}

std::string CInstAllArrayQueue::GetName()
{
    return ComponentText(24838, "Queue");
}

std::string CInstAllArrayQueue::GetHelpText()
{
    return ComponentText(24839, "A first in, first out queue of values: push appends a value, "
                                "pop removes the oldest.");
}

// The file lists the oldest element first, which is already the queue's order, so no version needs
// reversing.
void CInstAllArrayQueue::Load(platform::Archive& archive, int version)
{
    LoadTypedArray(archive, version);
}

// CInstAllArrayStack -----------------------------------------------------------------------------

const std::span<const CInstArrayMember::LegacyType> CInstAllArrayStack::kLegacyTypes = kStackLegacy;

// True inserts each push before element 0, which makes that the top.
CInstAllArrayStack::CInstAllArrayStack(int16_t createdAs, CInstCustom* parent,
                                       platform::PointF position)
    : CInstArrayLine(kTypeId, createdAs, parent, position, kStackLegacy, true)
{
}

std::string CInstAllArrayStack::GetName()
{
    return ComponentText(25434, "Stack");
}

std::string CInstAllArrayStack::GetHelpText()
{
    return ComponentText(25435, "A last in, first out stack of values: push puts a value on "
                                "top, pop removes the top.");
}

void CInstAllArrayStack::Load(platform::Archive& archive, int version)
{
    // Freed first, because the return for an old Float stack reads nothing and must leave the
    // stack empty.
    m_array.Free();
    if (version >= kFirstTypedLineVersion)
        LoadElementType(archive);
    else if (m_elementType == kCtFloat && version < 110)
        return;
    // The body is read by the element type, which must be settled by now: from the stream, or from
    // the id the member was made under.
    m_array.LoadBody(archive, m_elementType, *this);
    // Older streams list the elements bottom first.
    if (version < kFirstTypedLineVersion)
        VisitArrayType(m_elementType,
                       [&]<typename A>(std::type_identity<A>)
                       {
                           // A stream with 1, 2, 3 has 3 on top; reversed to {3, 2, 1} it has the
                           // top at element 0, where pop and output 0 expect it.
                           if (A* held = m_array.Get<A>())
                               std::reverse(held->begin(), held->end());
                       });
}
