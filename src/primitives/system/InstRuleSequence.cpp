/*
 * Combines the slots found behind the outputs into this component's slot, in a sequence or a
 * repetition.
 */
#include "primitives/system/InstRuleSequence.h"

#include "graph/ComponentTexts.h"

CInstRuleSequence::CInstRuleSequence(CInstCustom* parent, platform::PointF position)
    : CInstRuleBase(kTypeId, parent, position)
{
}

std::string CInstRuleSequence::GetName()
{
    return ComponentText(25499, "Sequence");
}

void CInstRuleSequence::BuildRule(int32_t passId)
{
    const CRuleSlot* first = OutputRule(0, passId);
    const CRuleSlot* second = OutputRule(1, passId);
    // The order of the outputs is the order of matching. If just one leads to a rule, its parser
    // is shared, so a half-linked Sequence behaves like that rule alone.
    if (first != nullptr && second != nullptr)
        m_rule.SetSequence(*first, *second);
    else if (first != nullptr || second != nullptr)
        m_rule.ShareParserOf(first != nullptr ? *first : *second);
}

CInstRuleStar::CInstRuleStar(CInstCustom* parent, platform::PointF position)
    : CInstRuleBase(kTypeId, parent, position)
{
}

std::string CInstRuleStar::GetName()
{
    return ComponentText(25500, "Star");
}

void CInstRuleStar::BuildRule(int32_t passId)
{
    // The repeated rule gets no successor here; a Sequence can supply one.
    if (const CRuleSlot* subject = OutputRule(0, passId))
        m_rule.SetRepetition(*subject);
}
