/*
 * Reads input 1 while building and turns the text into a literal or a character range, chained to
 * the rule of output 0.
 */
#include "primitives/system/InstRuleString.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"

namespace
{

// The owned copy of a String input's text, in a buffer kept for at least 256 characters.
void ReadRuleText(CInst& component, int32_t passId, std::string& text)
{
    text.reserve(256);
    CConnectorIn* input = component.GetInput(1);
    // A component without this input gets an empty text: the literal is then set from it, while
    // the range is left alone.
    text = input != nullptr ? input->GetString(passId) : std::string();
}

} // namespace

CInstRuleString::CInstRuleString(CInstCustom* parent, platform::PointF position)
    : CInstRuleBase(kTypeId, parent, position)
{
}

std::string CInstRuleString::GetName()
{
    return ComponentText(25090, "String");
}

void CInstRuleString::BuildRule(int32_t passId)
{
    ReadRuleText(*this, passId, m_text);
    m_rule.SetLiteral(m_text, OutputRule(0, passId));
}

CInstRuleRange::CInstRuleRange(CInstCustom* parent, platform::PointF position)
    : CInstRuleBase(kTypeId, parent, position)
{
}

std::string CInstRuleRange::GetName()
{
    return ComponentText(25069, "Range");
}

void CInstRuleRange::BuildRule(int32_t passId)
{
    ReadRuleText(*this, passId, m_text);
    // Asked for before the length check, so the rules downstream are built in this pass even when
    // this slot stays unchanged.
    const CRuleSlot* next = OutputRule(0, passId);
    // The check also keeps both indexes in bounds. "az9" gives the range from a to z; the 9 is
    // ignored.
    if (m_text.size() >= 2)
        m_rule.SetRange(m_text[0], m_text[1], next);
}
