#include "editor/schematic/LinkRef.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"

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
    mapped.m_outIndex =
        m_outComponent.GetInputCount() + m_outIndex - mapped.m_outComponent.GetInputCount();
    mapped.m_inIndex = m_inIndex;
    return mapped;
}
