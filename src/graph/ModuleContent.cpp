#include "graph/ModuleContent.h"

#include "graph/Inst.h"
#include "graph/Link.h"

#include <algorithm>

CModuleContent::CModuleContent(CInstCustom* owner) : m_owner(owner) {}

CModuleContent::~CModuleContent()
{
    Clear();
}

void CModuleContent::AddComponent(CInst* component)
{
    component->m_index = static_cast<int16_t>(m_components.size());
    m_components.push_back(component);
}

bool CModuleContent::Contains(CInst* component) const
{
    return std::find(m_components.begin(), m_components.end(), component) != m_components.end();
}

void CModuleContent::AddLink(CLink* link)
{
    m_links.push_back(link);
}

void CModuleContent::RemoveLink(CLink* link)
{
    auto found = std::find(m_links.begin(), m_links.end(), link);
    if (found != m_links.end())
        m_links.erase(found);
}

void CModuleContent::Clear()
{
    std::vector<CInst*> components;
    components.swap(m_components);
    for (CInst* component : components)
        delete component;
    std::vector<CLink*> links;
    links.swap(m_links);
    for (CLink* link : links)
        delete link;
}
