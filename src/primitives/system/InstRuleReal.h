#pragma once
// The rule component of a real number: it matches a number and puts its value on its Float
// output the moment it matches, also when the rest of the parse then fails.

#include "primitives/system/InstRuleBase.h"

#include <memory>
#include <string>

class CInstRuleReal final : public CInstRuleBase
{
public:
    static constexpr int16_t kTypeId = 244;
    CInstRuleReal(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    // The value of the last matched number, for any output.
    float R2L_GetFloat(int32_t passId, int index) override;

    float m_value = 0;

protected:
    // The number, followed by the rule of output 0 when it leads to one.
    void BuildRule(int32_t passId) override;

private:
    // Stores the number's value and triggers output 1 with a fresh pass id.
    void OnNumber(const std::string& text);

    // What the number action reaches the component through: the action belongs to this
    // component's parser alone, and does nothing once the component is gone.
    std::shared_ptr<CInstRuleReal*> m_self;
};
