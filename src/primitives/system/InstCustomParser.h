#pragma once
// The parser component at the head of a rule graph: it fetches the grammar from the rule
// components behind its Rule output and, on a trigger, runs it over the text of its String
// input. Outputs: 0 Rule, 1 Boolean (whether the whole text matched), 2 Trigger (before
// parsing), 3 Trigger (after parsing). A parse runs for at most the rule slot's budget. The GUI
// thread owns the grammar, the result and the rule components' state: a parse triggered on
// a thread without the GUI lock runs on the GUI thread's next tick instead, so two parses never
// meet.

#include "engine/InstAudioDeferred.h"
#include "primitives/system/RuleSlot.h"

#include <optional>

class CInstCustomParser final : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 243;
    CInstCustomParser(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Both fetch the grammar again, with a fresh pass id.
    void UpdateOutputs() override;
    void ReparseTree() override;
    // A change of the input's links never triggers the component.
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // The result of the last parse, for output 1.
    bool R2L_GetBoolean(int32_t passId, int index) override;

    bool m_result = false;

private:
    void FetchRule();

    // The rule slot behind output 0; none while the output leads to no rule.
    std::optional<CRuleSlot> m_rule;
};
