/*
 * Answers value requests by reading input 0 with the caller's pass id and inverting the result,
 * which is not stored. Triggers travel the other way, through one helper that both classes share,
 * each component lending it its own last pass id.
 */
#include "primitives/flow/InstNot.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

void PassTriggerOncePerPass(CInst& component, int32_t passId, int32_t& lastPassId)
{
    // Tested before the output is touched, so a trigger arriving by two paths in one pass leaves
    // once.
    if (!IsNewPass(passId, lastPassId))
        return;
    if (CConnectorOut* output = component.GetOutput(0))
        output->L2R_TriggerId(passId);
}

CInstBoolNot::CInstBoolNot(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstBoolNot::GetName()
{
    return ComponentText(20595, "Not");
}

std::string CInstBoolNot::GetHelpText()
{
    return ComponentText(20594, "The logical negation of its input.");
}

bool CInstBoolNot::R2L_GetBoolean(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    // A missing input counts as false, so the answer is then true.
    return !(input != nullptr && input->GetBoolean(passId));
}

void CInstBoolNot::L2R_TriggerId(int32_t passId, int)
{
    PassTriggerOncePerPass(*this, passId, m_lastPassId);
}

CInstIntNot::CInstIntNot(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstIntNot::GetName()
{
    return ComponentText(22586, "Not");
}

std::string CInstIntNot::GetHelpText()
{
    return ComponentText(22585, "The bitwise complement of its input.");
}

int32_t CInstIntNot::R2L_GetInt(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    // A missing input counts as 0, which gives -1.
    return ~(input != nullptr ? input->GetInt(passId) : 0);
}

void CInstIntNot::L2R_TriggerId(int32_t passId, int)
{
    PassTriggerOncePerPass(*this, passId, m_lastPassId);
}
