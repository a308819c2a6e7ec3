/*
 * Counts the triggers of input 0 and passes one on when the count reaches the divisor.
 */
#include "primitives/system/InstTriggerDiv.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"

CInstTriggerDiv::CInstTriggerDiv(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstTriggerDiv::GetName()
{
    return ComponentText(20590, "Trigger Divider");
}

std::string CInstTriggerDiv::GetHelpText()
{
    return ComponentText(20591, "Passes every n-th trigger.");
}

void CInstTriggerDiv::ReadDivisor()
{
    CConnectorIn* input = GetInput(1);
    // A divisor of 0, like 1 or a negative one, passes every trigger, since the count is at least
    // 1 when compared.
    m_divisor = input != nullptr ? input->GetInt(NewPassId()) : 0;
    m_count = 0;
}

void CInstTriggerDiv::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 1)
    {
        ReadDivisor();
        return;
    }
    if (index != 0)
        return;
    if (++m_count >= m_divisor)
    {
        // Cleared before firing, so a trigger that comes back to input 0 during the call starts a
        // new count. With divisor 3, triggers 3, 6 and 9 pass.
        m_count = 0;
        TriggerOutput(*this, 0, passId);
    }
}

void CInstTriggerDiv::UpdateOutputs()
{
    ReadDivisor();
}

void CInstTriggerDiv::OnInputUnlinked(int index)
{
    if (index == 1)
        L2R_TriggerId(NewPassId(), 1);
}

bool CInstTriggerDiv::IsInputLinked(int index)
{
    CConnectorIn* input = index == 1 ? GetInput(1) : nullptr;
    return input != nullptr && input->HasLinks();
}
