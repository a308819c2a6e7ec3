/*
 * Builds a number rule whose action stores the matched value and triggers output 1 during the
 * parse.
 */
#include "primitives/system/InstRuleReal.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "platform/Format.h"

CInstRuleReal::CInstRuleReal(CInstCustom* parent, platform::PointF position)
    : CInstRuleBase(kTypeId, parent, position), m_self(std::make_shared<CInstRuleReal*>(this))
{
}

std::string CInstRuleReal::GetName()
{
    return ComponentText(25070, "Real");
}

float CInstRuleReal::R2L_GetFloat(int32_t, int)
{
    return m_value;
}

void CInstRuleReal::BuildRule(int32_t passId)
{
    // The action captures the weak handle, not this, so a parser that outlives the component
    // cannot call into it.
    std::weak_ptr<CInstRuleReal*> self = m_self;
    auto onNumber = [self](const std::string& text)
    {
        if (std::shared_ptr<CInstRuleReal*> component = self.lock())
            (*component)->OnNumber(text);
    };
    m_rule.SetNumber(onNumber, OutputRule(0, passId));
}

void CInstRuleReal::OnNumber(const std::string& text)
{
    // Text such as " 2.5" is trimmed, read as a double and narrowed to float. It is stored before
    // the trigger so that R2L_GetFloat already answers 2.5.
    m_value = static_cast<float>(platform::ToDouble(Trimmed(text)));
    if (CConnectorOut* output = GetOutput(1))
        output->L2R_TriggerId(NewPassId());
}
