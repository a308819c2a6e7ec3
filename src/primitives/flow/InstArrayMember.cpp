/*
 * Keeps a set of connectors on one element type and, in the stored-array class, answers requests
 * from a held array. A choice, the loss of a link or a load leads to ApplyElementType, which turns
 * m_elementType into each connector's own type, an array or a single element. UpdateElementType
 * never replaces a settled type; ChooseType does, and frees the held array when the type differs.
 * Requests take one of two ways: while painting they run without the request lock, otherwise under
 * it and after a call of AnswersAt.
 */
#include "primitives/flow/InstArrayMember.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"

#include <algorithm>

namespace
{

bool ListHolds(const std::vector<int>& list, int type)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}

const std::vector<int>& TypeListOf(const CInstArrayMember::TypedConnector& connector)
{
    return connector.array ? ArrayTypeList() : ElementTypeList();
}

} // namespace

// CInstArrayMember -------------------------------------------------------------------------------

CInstArrayMember::CInstArrayMember(int16_t ownId, int16_t createdAs, CInstCustom* parent,
                                   platform::PointF position, std::span<const TypedConnector> typed,
                                   std::span<const LegacyType> legacy)
    : CInst(ownId, parent, position), m_typed(typed)
{
    // The preset is read as a type of the first typed connector: on an array connector,
    // kCtFloatArray gives the element type kCtFloat. A type missing from that connector's list is
    // ignored.
    for (const LegacyType& preset : legacy)
    {
        if (preset.typeId != createdAs || typed.empty() ||
            !ListHolds(TypeListOf(typed[0]), preset.type))
            continue;
        m_elementType = ElementTypeOf(typed[0], preset.type);
        ApplyElementType();
    }
}

// Inputs and outputs are numbered separately, so the direction is part of the key. Null marks a
// connector that does not follow the element type.
const CInstArrayMember::TypedConnector* CInstArrayMember::FindTyped(bool output, int index) const
{
    for (const TypedConnector& connector : m_typed)
        if (connector.output == output && connector.index == index)
            return &connector;
    return nullptr;
}

int CInstArrayMember::ElementTypeOf(const TypedConnector& connector, int type)
{
    return connector.array ? ElementTypeOfArray(type) : type;
}

// Searches only while the element type is still kCtTemplate, asking the connectors in table order
// until one reports a usable type. With a settled type the loop ends at once and the type is just
// applied again, so it survives the loss of a link.
void CInstArrayMember::UpdateElementType()
{
    for (const TypedConnector& connector : m_typed)
    {
        if (m_elementType != kCtTemplate)
            break;
        int type = 0;
        if (connector.output)
        {
            if (CConnectorOut* output = GetOutput(connector.index))
                type = output->ResolveInputType(NewPassId());
        }
        else if (CConnectorIn* input = GetInput(connector.index))
            type = input->GetSourceType();
        // A type outside the list for this kind of connector is passed over, and the next
        // connector is asked.
        if (type != kCtTemplate && ListHolds(TypeListOf(connector), type))
            m_elementType = ElementTypeOf(connector, type);
    }
    ApplyElementType();
}

void CInstArrayMember::ApplyElementType()
{
    for (const TypedConnector& connector : m_typed)
    {
        // With the element type kCtFloat, array connectors become kCtFloatArray and the others
        // kCtFloat.
        const int type = connector.array ? ArrayTypeOfElement(m_elementType) : m_elementType;
        CConnectorBase* base = connector.output
                                   ? static_cast<CConnectorBase*>(GetOutput(connector.index))
                                   : GetInput(connector.index);
        if (base != nullptr)
            base->SetType(type);
    }
}

void CInstArrayMember::LoadElementType(platform::Archive& archive)
{
    const int32_t type = archive.Get<int32_t>();
    if (!ListHolds(ElementTypeList(), type))
        platform::ThrowFileCorrupted();
    m_elementType = type;
    ApplyElementType();
}

void CInstArrayMember::ChooseType(bool output, int index, int type)
{
    const TypedConnector* connector = FindTyped(output, index);
    if (connector == nullptr || !ListHolds(TypeListOf(*connector), type))
        return;
    const int elementType = ElementTypeOf(*connector, type);
    // The array goes when the type changes, because Save writes m_array with m_elementType:
    // contents of the old type must not remain under the new one.
    if (elementType != m_elementType)
        FreeArray();
    m_elementType = elementType;
    // A concrete choice is only applied here; a choice that comes out as kCtTemplate makes the
    // connectors be asked again.
    UpdateElementType();
}

void CInstArrayMember::SetInputType(int index, int type)
{
    ChooseType(false, index, type);
}

void CInstArrayMember::SetOutputType(int index, int type)
{
    ChooseType(true, index, type);
}

void CInstArrayMember::OnInputUnlinked(int index)
{
    if (FindTyped(false, index) != nullptr)
        UpdateElementType();
}

void CInstArrayMember::OnOutputUnlinked(int index)
{
    if (FindTyped(true, index) != nullptr)
        UpdateElementType();
}

bool CInstArrayMember::CanChangeInputType(int index)
{
    return FindTyped(false, index) != nullptr;
}

bool CInstArrayMember::CanChangeOutputType(int index)
{
    return FindTyped(true, index) != nullptr;
}

void CInstArrayMember::GetInputTypes(std::vector<int>& types, int index)
{
    const TypedConnector* connector = FindTyped(false, index);
    types = connector != nullptr ? TypeListOf(*connector) : std::vector<int>();
}

void CInstArrayMember::GetOutputTypes(std::vector<int>& types, int index)
{
    const TypedConnector* connector = FindTyped(true, index);
    types = connector != nullptr ? TypeListOf(*connector) : std::vector<int>();
}

// CInstStoredArray -------------------------------------------------------------------------------

bool CInstStoredArray::AnswersAt(int32_t, int index)
{
    return index == ArrayOutput();
}

template <typename A> A* CInstStoredArray::StoredAnswer(int32_t passId, int index)
{
    // A paint request takes no lock and skips AnswersAt, so work that an override does there
    // doesn't happen while painting. OnPaintRequest is told instead, and the output index alone
    // decides.
    if (IsPaintingFor(GetSynth()))
    {
        OnPaintRequest();
        return index == ArrayOutput() ? ArrayAnswer<A>([this] { return m_array.Get<A>(); })
                                      : nullptr;
    }
    // Held until the function returns, so it covers both the AnswersAt check and the reading of
    // the array.
    CRequestLock lock(GetSynth());
    if (!AnswersAt(passId, index))
        return nullptr;
    return ArrayAnswer<A>([this] { return m_array.Get<A>(); });
}

CInst::IntArray* CInstStoredArray::R2L_GetIntArray(int32_t passId, int index)
{
    return StoredAnswer<IntArray>(passId, index);
}

CInst::FloatArray* CInstStoredArray::R2L_GetFloatArray(int32_t passId, int index)
{
    return StoredAnswer<FloatArray>(passId, index);
}

CInst::StringArray* CInstStoredArray::R2L_GetStringArray(int32_t passId, int index)
{
    return StoredAnswer<StringArray>(passId, index);
}

CInst::PointArray* CInstStoredArray::R2L_GetPointArray(int32_t passId, int index)
{
    return StoredAnswer<PointArray>(passId, index);
}

std::string CInstStoredArray::R2L_GetString(int32_t passId, int index)
{
    if (IsPaintingFor(GetSynth()))
    {
        OnPaintRequest();
        return index == ArrayOutput() || m_textOnEveryOutput
                   ? m_paintedText.Read(GetSynth(), [this] { return m_array.Text(); })
                   : std::string();
    }
    CRequestLock lock(GetSynth());
    // AnswersAt stands first so that it runs even when m_textOnEveryOutput already allows the
    // answer; swapped, an override's work would be skipped.
    if (!AnswersAt(passId, index) && !m_textOnEveryOutput)
        return std::string();
    return m_array.Text();
}

void CInstStoredArray::Save(platform::Archive& archive)
{
    m_array.Save(archive, m_elementType);
}

void CInstStoredArray::FreeArray()
{
    m_array.Free();
}

void CInstStoredArray::LoadTypedArray(platform::Archive& archive, int version)
{
    FreeArray();
    // Older streams carry no type here, so their body is read with the element type the component
    // already has, such as one preset by the constructor.
    if (version >= 168)
        LoadElementType(archive);
    m_array.LoadBody(archive, m_elementType, *this);
}
