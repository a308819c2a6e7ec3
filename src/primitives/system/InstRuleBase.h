#pragma once
// The base of the grammar rule components: each owns a rule slot that it fills, when asked
// with a new pass id, with its own parser and the rules its Rule outputs lead to. A
// request with the pass id of the last build answers the slot as it stands.

#include "graph/Inst.h"
#include "primitives/system/RuleSlot.h"

class CInstRuleBase : public CInst
{
public:
    CInstRuleBase(int16_t typeId, CInstCustom* parent, platform::PointF position);
    // Clears the slot, so that rules linked in a circle free each other.
    ~CInstRuleBase() override;

    // The address of the component's rule slot, built first for a new pass id.
    void* L2R_GetRule(int32_t passId, int index) override;

protected:
    // Fills the slot; the pass id goes on to every question asked downstream.
    virtual void BuildRule(int32_t passId) = 0;
    // The rule of the component linked to the output; null when there is none.
    const CRuleSlot* OutputRule(int index, int32_t passId);

    CRuleSlot m_rule;

private:
    int32_t m_lastPassId = -1;
};
