#pragma once
// The rule components that combine rules: a sequence of the rules behind its two Rule
// outputs, and the repetition of the rule behind its one.

#include "primitives/system/InstRuleBase.h"

class CInstRuleSequence final : public CInstRuleBase
{
public:
    static constexpr int16_t kTypeId = 252;
    CInstRuleSequence(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;

protected:
    // Both rules in order; with only one, that rule's parser; with neither, the slot stays.
    void BuildRule(int32_t passId) override;
};

class CInstRuleStar final : public CInstRuleBase
{
public:
    static constexpr int16_t kTypeId = 248;
    CInstRuleStar(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;

protected:
    // The repetition of the rule of output 0; without one the slot stays.
    void BuildRule(int32_t passId) override;
};
