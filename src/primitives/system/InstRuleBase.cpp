/*
 * Builds rules by walking the links from left to right: a request builds this slot, and BuildRule
 * asks the linked components through OutputRule with the same pass id.
 */
#include "primitives/system/InstRuleBase.h"

#include "graph/ConnectorOut.h"

CInstRuleBase::CInstRuleBase(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

CInstRuleBase::~CInstRuleBase()
{
    m_rule.Clear();
}

void* CInstRuleBase::L2R_GetRule(int32_t passId, int)
{
    if (passId != m_lastPassId)
    {
        // Stored before the build, so a circle of links that leads back here gets the slot as it
        // stands instead of recursing without end.
        m_lastPassId = passId;
        BuildRule(passId);
    }
    return &m_rule;
}

const CRuleSlot* CInstRuleBase::OutputRule(int index, int32_t passId)
{
    CConnectorOut* output = GetOutput(index);
    // The cast relies on L2R_GetRule handing out a CRuleSlot address. A rule component returns its
    // slot even when its build set nothing, so non-null does not promise a parser.
    return output != nullptr ? static_cast<const CRuleSlot*>(output->L2R_GetRule(passId)) : nullptr;
}
