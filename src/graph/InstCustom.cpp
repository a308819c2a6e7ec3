#include "graph/InstCustom.h"

#include "graph/Link.h"
#include "graph/ModuleContent.h"

#include <algorithm>

namespace
{

constexpr int16_t kModuleTypeCode = 1;
constexpr int16_t kOldModuleTypeCodes[] = {542, 543};

int16_t ModuleTypeCode(int16_t typeCode)
{
    for (int16_t old : kOldModuleTypeCodes)
        if (typeCode == old)
            return kModuleTypeCode;
    return typeCode;
}

} // namespace

CInstCustom::CInstCustom(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                         CSynth* synth)
    : CInst(ModuleTypeCode(typeCode), parent, position),
      m_synth(synth != nullptr || parent == nullptr ? synth : parent->GetSynth()),
      m_content(new CModuleContent(this))
{
}

CInstCustom::~CInstCustom()
{
    delete m_content;
    m_content = nullptr;
}

void CInstCustom::AddToAttachList(CInst* component)
{
    if (std::find(m_attachList.begin(), m_attachList.end(), component) == m_attachList.end())
        m_attachList.push_back(component);
}

void CInstCustom::RemoveFromAttachList(CInst* component)
{
    auto found = std::find(m_attachList.begin(), m_attachList.end(), component);
    if (found != m_attachList.end())
        m_attachList.erase(found);
}

void CInstCustom::SetErrorFlag()
{
    if (m_errorFlag)
        return;
    m_errorFlag = true;
    if (m_parent != nullptr)
        m_parent->SetErrorFlag();
}

void CInstCustom::UpdateErrorFlag(bool propagate)
{
    if (!m_errorFlag)
        return;
    bool error = false;
    if (m_content != nullptr)
    {
        for (CLink* link : m_content->m_links)
            if (link->m_pushLoopMark || link->m_pullLoopMark)
                error = true;
        for (CInst* component : m_content->m_components)
            if (component != nullptr && component->HasError())
                error = true;
    }
    m_errorFlag = error;
    if (propagate && m_parent != nullptr)
        m_parent->UpdateErrorFlag(true);
}
