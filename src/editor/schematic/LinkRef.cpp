/*
 * Names a link by component handles and connector indices, and looks the connectors up again for
 * each question. The output index is stored relative to the outputs, while components number their
 * inputs first, so the constructors subtract the input count and GetOutNumber adds it back.
 * GetOutConnector and GetInConnector check the index before they cast and give null when it does
 * not fit; the type, join and search methods build on these two.
 */
#include "editor/schematic/LinkRef.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "registry/ConnectorTypes.h"
#include "style/SchematicStyle.h"

namespace
{

// The kind of stream section an end point closes, told by its first concrete stream input:
// 0 mono, 1 poly, -1 neither.
int EndPointKind(CInst* endPoint)
{
    // The first input in either category decides, so an end point with a mono input ahead of a
    // poly one counts as mono. Inputs of other types are passed over.
    for (CConnectorIn* input : endPoint->m_inputs)
    {
        const int type = input->GetType();
        if (IsConnectorTypeInCategory(type, kCategoryPolyStream))
            return 1;
        if (IsConnectorTypeInCategory(type, kCategoryMonoStream))
            return 0;
    }
    return -1;
}

bool IsPolyType(int type)
{
    return IsConnectorTypeInCategory(type, kCategoryPolyStream);
}

bool IsTemplateOrStream(int type)
{
    return type == kCtTemplate || type == kCtStream;
}

} // namespace

// With 3 inputs on the component, outNumber 4 is stored as output index 1.
CLinkRef::CLinkRef(const CInstHandle& outComponent, int outNumber, const CInstHandle& inComponent,
                   int inIndex)
    : m_outComponent(outComponent.Get()), m_inComponent(inComponent.Get()),
      m_outIndex(outNumber - outComponent.GetInputCount()), m_inIndex(inIndex)
{
}

CLinkRef::CLinkRef(CLink* link)
{
    if (link == nullptr)
        return;
    m_outComponent = CInstHandle(link->m_output != nullptr ? link->m_output->m_owner : nullptr);
    m_inComponent = CInstHandle(link->m_input != nullptr ? link->m_input->m_owner : nullptr);
    // The link's index counts the inputs too, so m_outComponent must be set before its input count
    // can be subtracted.
    m_outIndex = link->GetOutIndex() - m_outComponent.GetInputCount();
    m_inIndex = link->GetInIndex();
}

bool CLinkRef::IsSame(const CLinkRef& other) const
{
    return m_outComponent.IsSame(other.m_outComponent) &&
           m_inComponent.IsSame(other.m_inComponent) && m_outIndex == other.m_outIndex &&
           m_inIndex == other.m_inIndex;
}

int CLinkRef::GetOutNumber() const
{
    return m_outComponent.GetInputCount() + m_outIndex;
}

CConnectorOut* CLinkRef::GetOutConnector() const
{
    if (m_outComponent.IsNull() || !m_outComponent.IsValidOutputIndex(GetOutNumber()))
        return nullptr;
    return static_cast<CConnectorOut*>(m_outComponent.GetConnector(GetOutNumber()));
}

CConnectorIn* CLinkRef::GetInConnector() const
{
    if (!m_inComponent.IsValidInputIndex(m_inIndex))
        return nullptr;
    return static_cast<CConnectorIn*>(m_inComponent.GetConnector(m_inIndex));
}

int CLinkRef::GetOutType() const
{
    CConnectorOut* output = GetOutConnector();
    return output != nullptr ? output->GetType() : 0;
}

bool CLinkRef::JoinsMonoAndPoly() const
{
    CConnectorOut* output = GetOutConnector();
    CConnectorIn* input = GetInConnector();
    const int outType = GetOutType();
    const int inType = input != nullptr ? input->GetType() : 0;
    // The walk is needed only when one end is poly and the other is poly, template or stream. A
    // mono type against a poly one gives false here without a walk, as does a link with no poly
    // end.
    const bool mayJoin = IsPolyType(outType) ? IsPolyType(inType) || IsTemplateOrStream(inType)
                                             : IsPolyType(inType) && IsTemplateOrStream(outType);
    if (!mayJoin || output == nullptr)
        return false;
    // Both walks share one pass id and one set, so the end points reached from the output and from
    // the input are judged together, as the one section the link would form. A non-null output
    // implies that m_outComponent is not null, so Get() can be dereferenced.
    const int32_t passId = m_outComponent.Get()->NewPassId();
    CInst::EndPointSet endPoints;
    output->R2L_GetPolyStreamEndPoints(passId, endPoints);
    if (input != nullptr)
        input->L2R_GetPolyStreamEndPoints(passId, endPoints);
    bool mono = false, poly = false;
    // End points of kind -1 change neither flag; the loop ends once both kinds have been seen.
    for (CInst* endPoint : endPoints)
    {
        const int kind = EndPointKind(endPoint);
        mono = mono || kind == 0;
        poly = poly || kind == 1;
        if (mono && poly)
            return true;
    }
    return false;
}

uint32_t CLinkRef::GetColour(float position) const
{
    CConnectorBase* output = m_outComponent.GetConnector(GetOutNumber());
    return output != nullptr ? output->GetLinkColour(position)
                             : GetSchematicColour(kStyleLinkDefault);
}

CLink* CLinkRef::FindLink() const
{
    CConnectorOut* output = GetOutConnector();
    CConnectorIn* input = GetInConnector();
    if (output == nullptr || input == nullptr)
        return nullptr;
    for (CLink* link : input->m_links)
        if (link->m_output == output)
            return link;
    return nullptr;
}

CLinkRef CLinkRef::ToPath(const CInstHandle& sourceBase, const CInstHandle& targetBase) const
{
    CLinkRef mapped;
    mapped.m_outComponent = m_outComponent.FindCounterpart(sourceBase, targetBase);
    mapped.m_inComponent = m_inComponent.FindCounterpart(sourceBase, targetBase);
    // Keeps the output's number among all connectors: with 2 inputs here, index 1 is number 3, and
    // a counterpart with 2 inputs gets 3 - 2 = 1 again.
    mapped.m_outIndex =
        m_outComponent.GetInputCount() + m_outIndex - mapped.m_outComponent.GetInputCount();
    mapped.m_inIndex = m_inIndex;
    return mapped;
}
