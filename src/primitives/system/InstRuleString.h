#pragma once
// The rule components over a text read from their String input: a literal, and a range of
// characters given by the text's first two characters. The text is read only when the rule
// is built; a change of the input alone rebuilds nothing.

#include "primitives/system/InstRuleBase.h"

#include <string>

class CInstRuleString final : public CInstRuleBase
{
public:
    static constexpr int16_t kTypeId = 247;
    CInstRuleString(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;

protected:
    // The literal, followed by the rule of output 0 when it leads to one.
    void BuildRule(int32_t passId) override;

private:
    // The text of input 1 as read at the last build.
    std::string m_text;
};

class CInstRuleRange final : public CInstRuleBase
{
public:
    static constexpr int16_t kTypeId = 265;
    CInstRuleRange(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;

protected:
    // The range of the text's first two characters, followed by the rule of output 0; a text
    // shorter than two characters leaves the slot as it was.
    void BuildRule(int32_t passId) override;

private:
    std::string m_text;
};
