/*
 * Each BuildRule asks its outputs for the slots they lead to and sets the component's own slot
 * from them. Building happens before parsing; during a parse, the actions made by MakeAction call
 * OnMatch, which stores the result and then triggers an output so that the graph can fetch it.
 */
#include "primitives/system/InstRuleElements.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"

#include <cstdlib>

bool CInstRuleElement::IsInputLinked(int)
{
    return false;
}

std::function<void(const std::string&)> CInstRuleReporter::MakeAction()
{
    // The action holds a weak pointer to the handle instead of the component's address, because
    // the rule may be shared with other slots and outlive the component. Locking keeps just the
    // handle alive, not the component itself, so it does not guard against a destruction during
    // OnMatch.
    std::weak_ptr<CInstRuleReporter*> self = m_self;
    return [self](const std::string& text)
    {
        if (std::shared_ptr<CInstRuleReporter*> component = self.lock())
            (*component)->OnMatch(text);
    };
}

CInstRuleAlnum::CInstRuleAlnum(CInstCustom* parent, platform::PointF position)
    : CInstRuleElement(kTypeId, parent, position)
{
}

std::string CInstRuleAlnum::GetName()
{
    return ComponentText(25097, "Alnum");
}

void CInstRuleAlnum::BuildRule(int32_t passId)
{
    m_rule.SetCharClass(CRuleSlot::CharClass::kAlnum, OutputRule(0, passId));
}

CInstRuleAlpha::CInstRuleAlpha(CInstCustom* parent, platform::PointF position)
    : CInstRuleElement(kTypeId, parent, position)
{
}

std::string CInstRuleAlpha::GetName()
{
    return ComponentText(25099, "Alpha");
}

void CInstRuleAlpha::BuildRule(int32_t passId)
{
    m_rule.SetCharClass(CRuleSlot::CharClass::kAlpha, OutputRule(0, passId));
}

CInstRuleInt::CInstRuleInt(CInstCustom* parent, platform::PointF position)
    : CInstRuleReporter(kTypeId, parent, position)
{
}

std::string CInstRuleInt::GetName()
{
    return ComponentText(25101, "Int");
}

int32_t CInstRuleInt::R2L_GetInt(int32_t, int)
{
    return m_value;
}

void CInstRuleInt::BuildRule(int32_t passId)
{
    m_rule.SetInteger(MakeAction(), OutputRule(0, passId));
}

void CInstRuleInt::OnMatch(const std::string& text)
{
    // The match is a sign and digits that fit 32 bits.
    m_value = static_cast<int32_t>(std::strtol(Trimmed(text).c_str(), nullptr, 10));
    // The value is stored first, because whatever the trigger reaches may read it back through
    // R2L_GetInt. A match of " -17" has stored -17 by then.
    if (CConnectorOut* output = GetOutput(1))
        output->L2R_TriggerId(NewPassId());
}

CInstRuleAction::CInstRuleAction(CInstCustom* parent, platform::PointF position)
    : CInstRuleReporter(kTypeId, parent, position)
{
}

std::string CInstRuleAction::GetName()
{
    return ComponentText(25095, "Action");
}

std::string CInstRuleAction::R2L_GetString(int32_t, int)
{
    return m_text;
}

void CInstRuleAction::BuildRule(int32_t passId)
{
    const CRuleSlot* next = OutputRule(0, passId);
    // Output 1 is what gets matched and reported, output 0 what follows it. Without a subject no
    // action is made, so this build gives OnMatch nothing to report.
    const CRuleSlot* subject = OutputRule(1, passId);
    if (subject != nullptr)
        m_rule.SetAction(*subject, MakeAction(), next);
    else if (next != nullptr)
        m_rule.ShareParserOf(*next);
}

void CInstRuleAction::OnMatch(const std::string& text)
{
    m_text = Trimmed(text);
    // Triggered after the text is stored, since R2L_GetString answers m_text as it is at that
    // moment.
    if (CConnectorOut* output = GetOutput(2))
        output->L2R_TriggerId(NewPassId());
}

CInstRuleOptional::CInstRuleOptional(CInstCustom* parent, platform::PointF position)
    : CInstRuleBase(kTypeId, parent, position)
{
}

std::string CInstRuleOptional::GetName()
{
    return ComponentText(25103, "Optional");
}

void CInstRuleOptional::BuildRule(int32_t passId)
{
    // The slot takes no following rule, unlike Alnum or Int. To continue after the optional part,
    // link it as the first rule of a Sequence.
    if (const CRuleSlot* subject = OutputRule(0, passId))
        m_rule.SetOptional(*subject);
}

CInstRuleOr::CInstRuleOr(CInstCustom* parent, platform::PointF position)
    : CInstRuleElement(kTypeId, parent, position)
{
}

std::string CInstRuleOr::GetName()
{
    return ComponentText(25105, "Or");
}

void CInstRuleOr::BuildRule(int32_t passId)
{
    const CRuleSlot* first = OutputRule(0, passId);
    const CRuleSlot* second = OutputRule(1, passId);
    // Output 0 is passed as the first alternative, so swapping the links swaps the order. In the
    // second branch at least one pointer is set, so when first is null, second can be
    // dereferenced.
    if (first != nullptr && second != nullptr)
        m_rule.SetAlternative(*first, *second);
    else if (first != nullptr || second != nullptr)
        m_rule.ShareParserOf(first != nullptr ? *first : *second);
}

CInstRulePlus::CInstRulePlus(CInstCustom* parent, platform::PointF position)
    : CInstRuleElement(kTypeId, parent, position)
{
}

std::string CInstRulePlus::GetName()
{
    return ComponentText(25107, "Plus");
}

void CInstRulePlus::BuildRule(int32_t passId)
{
    // The subject is the sole rule asked for; as with Optional, nothing is chained behind the
    // repetition here.
    if (const CRuleSlot* subject = OutputRule(0, passId))
        m_rule.SetOneOrMore(*subject);
}
