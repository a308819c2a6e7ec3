/*
 * Copies a grammar from the rule graph behind output 0 and, on a trigger, matches the input text
 * against it as a whole. UpdateOutputs and ReparseTree refresh the copy; a trigger parses with the
 * copy it finds and fetches nothing. The result is kept for output 1 to be asked about later.
 */
#include "primitives/system/InstCustomParser.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

CInstCustomParser::CInstCustomParser(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstCustomParser::GetName()
{
    return ComponentText(21167, "Parser");
}

std::string CInstCustomParser::GetHelpText()
{
    return ComponentText(21166, "Parses its text with the grammar of the rules linked to it.");
}

void CInstCustomParser::UpdateOutputs()
{
    FetchRule();
}

void CInstCustomParser::ReparseTree()
{
    FetchRule();
}

void CInstCustomParser::FetchRule()
{
    CConnectorOut* output = GetOutput(0);
    const auto* rule = output != nullptr
                           ? static_cast<const CRuleSlot*>(output->L2R_GetRule(NewPassId()))
                           : nullptr;
    if (rule != nullptr)
        m_rule = *rule;
    else
        m_rule.reset();
}

bool CInstCustomParser::IsInputLinked(int)
{
    return false;
}

void CInstCustomParser::L2R_TriggerId(int32_t passId, int index)
{
    if (DeferToGuiThread(index))
        return;
    CConnectorIn* input = GetInput(0);
    std::string text = input != nullptr ? input->GetString(passId) : std::string();
    auto trigger = [&](int output)
    {
        if (CConnectorOut* connector = GetOutput(output))
            connector->L2R_TriggerId(passId);
    };
    // Without a rule the result is false and only output 1 fires; outputs 2 and 3 frame a real
    // parse.
    if (!m_rule)
    {
        m_result = false;
        trigger(1);
        return;
    }
    // Fires before the result changes, so output 1 asked during this trigger still gives the
    // previous one.
    trigger(2);
    m_result = m_rule->ParseWhole(text);
    trigger(1);
    trigger(3);
}

bool CInstCustomParser::R2L_GetBoolean(int32_t, int index)
{
    return index == 1 && m_result;
}
