/*
 * A trigger pulls one element out of the input array and stores it in m_cell, and requests are
 * answered from that cell without pulling the inputs again. Fetch writes the cell, Answer gives
 * requests a copy of it, and Save and Load carry it with the schematic, so a loaded member can
 * answer before its first trigger. The cell and the element type must agree: an answer for another
 * type is zero or empty.
 */
#include "primitives/flow/InstAllArrayGet.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"

namespace
{

// Input 0 has the array type and output 0 the type of its elements.
constexpr CInstArrayMember::TypedConnector kGetTyped[] = {
    {false, 0, true},
    {true, 0, false},
};

// Older ids: String, Int and Float elements.
constexpr CInstArrayMember::LegacyType kGetLegacy[] = {
    {273, kCtStringArray},
    {337, kCtIntArray},
    {348, kCtFloatArray},
};

} // namespace

const std::span<const CInstArrayMember::LegacyType> CInstAllArrayGet::kLegacyTypes = kGetLegacy;

CInstAllArrayGet::CInstAllArrayGet(int16_t createdAs, CInstCustom* parent,
                                   platform::PointF position)
    : CInstArrayMember(kTypeId, createdAs, parent, position, kGetTyped, kGetLegacy)
{
}

std::string CInstAllArrayGet::GetName()
{
    return ComponentText(22182, "Array Get");
}

std::string CInstAllArrayGet::GetHelpText()
{
    return ComponentText(22183, "Takes the element at an index out of an array.");
}

// The single element stands where other array members hold an array. An emptied cell reads as zero
// or an empty string in Answer and Held.
void CInstAllArrayGet::FreeArray()
{
    m_cell = std::monostate();
}

template <typename E> E CInstAllArrayGet::Answer(int type)
{
    // A fetch puts the element in place under the audio mutex; the copy is made under it.
    const Cell cell =
        m_paintedCell.Read(GetSynth(), [&] { return m_elementType == type ? m_cell : Cell(); });
    // The cell may still be std::monostate although the type matches, for example before the first
    // fetch; get_if then gives null and the answer is E().
    const E* value = std::get_if<E>(&cell);
    return value != nullptr ? *value : E();
}

template <typename E> E CInstAllArrayGet::Held() const
{
    const E* value = std::get_if<E>(&m_cell);
    return value != nullptr ? *value : E();
}

void CInstAllArrayGet::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    // The type goes first because Load needs it to know which element follows. Held gives E() for
    // an empty cell, so a Float member that never fetched still writes 0.0f and the stream keeps
    // its layout.
    archive << int32_t(m_elementType);
    switch (m_elementType)
    {
    case kCtString:
        archive.WriteString(Held<std::string>());
        break;
    case kCtFloat:
        archive << Held<float>();
        break;
    case kCtInt:
        archive << Held<int32_t>();
        break;
    case kCtPoint:
        archive << Held<platform::PointF>().X << Held<platform::PointF>().Y;
        break;
    default:
        break;
    }
}

// From version 168 a stream holds the type and the element; from 94 to 167 the element alone, read
// by the type set at construction; before 94 neither.
void CInstAllArrayGet::Load(platform::Archive& archive, int version)
{
    // Cleared first, since the early return and the default case below store nothing.
    m_cell = std::monostate();
    if (version >= 168)
        LoadElementType(archive);
    if (version < 94)
    {
        m_updateAfterLoad = true;
        RegisterForUpdateAfterLoad();
        return;
    }
    switch (m_elementType)
    {
    case kCtString:
        m_cell = archive.ReadString();
        break;
    case kCtFloat:
        m_cell = archive.Get<float>();
        break;
    case kCtInt:
        m_cell = archive.Get<int32_t>();
        break;
    case kCtPoint:
    {
        // Two statements fix the order, X then Y, as Save writes them.
        platform::PointF point;
        point.X = archive.Get<float>();
        point.Y = archive.Get<float>();
        m_cell = point;
        break;
    }
    default:
        break;
    }
}

void CInstAllArrayGet::Fetch(int32_t passId)
{
    // Held over both pulls and the store, so a request or Save on another thread never sees the
    // zero that is set before the element is found.
    AudioEngineGuard lock;
    VisitArrayType(m_elementType,
                   [&]<typename A>(std::type_identity<A>)
                   {
                       using E = typename A::value_type;
                       // A missing array or an index outside it leaves this zero, not the element
                       // of the last trigger. With three elements, index 2 gives the last one, and
                       // 3 or -1 gives zero.
                       m_cell = E();
                       const A* pulled = InputArray<A>(GetInput(0), passId);
                       if (pulled == nullptr)
                           return;
                       const int32_t at = InputElement<int32_t>(GetInput(1), passId);
                       if (at >= 0 && static_cast<size_t>(at) < pulled->size())
                           m_cell = (*pulled)[at];
                   });
}

void CInstAllArrayGet::UpdateOutputs()
{
    // No trigger led here, so the pulls need a pass id of their own.
    if (m_updateAfterLoad)
        Fetch(NewPassId());
}

void CInstAllArrayGet::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 2)
        return;
    // The element is in place and the mutex released before the outputs fire, so a receiver that
    // asks back gets the new element. They fire even when the index was outside the array.
    Fetch(passId);
    const int32_t fresh = NewPassId();
    for (int output = 0; output < 2; ++output)
        if (CConnectorOut* connector = GetOutput(output))
            connector->L2R_TriggerId(fresh);
}

int32_t CInstAllArrayGet::R2L_GetInt(int32_t, int)
{
    return Answer<int32_t>(kCtInt);
}

float CInstAllArrayGet::R2L_GetFloat(int32_t, int)
{
    return Answer<float>(kCtFloat);
}

platform::PointF CInstAllArrayGet::R2L_GetPoint(int32_t, int)
{
    return Answer<platform::PointF>(kCtPoint);
}

std::string CInstAllArrayGet::R2L_GetString(int32_t, int)
{
    return Answer<std::string>(kCtString);
}
