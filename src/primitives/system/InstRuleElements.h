#pragma once
// The grammar rule components of single elements and their combinations: a letter or digit,
// a letter, a 32-bit integer that reports its value, an action that reports the text its
// subject matched, an optional subject, an alternative of two rules and a repetition of one
// or more. Links decide the rule each builds; a component whose links give no rule keeps the
// rule it had.

#include "primitives/system/InstRuleBase.h"

#include <memory>
#include <string>

// The rule components whose input links never trigger them.
class CInstRuleElement : public CInstRuleBase
{
public:
    using CInstRuleBase::CInstRuleBase;
    bool IsInputLinked(int index) override;
};

class CInstRuleAlnum final : public CInstRuleElement
{
public:
    static constexpr int16_t kTypeId = 251;
    CInstRuleAlnum(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;

protected:
    // One letter or digit, followed by the rule of output 0 when it leads to one.
    void BuildRule(int32_t passId) override;
};

class CInstRuleAlpha final : public CInstRuleElement
{
public:
    static constexpr int16_t kTypeId = 254;
    CInstRuleAlpha(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;

protected:
    // One letter, followed by the rule of output 0 when it leads to one.
    void BuildRule(int32_t passId) override;
};

// The components whose actions report what matched. The action reaches its component
// through a handle that the component owns, so each parse reports to the components of its
// own grammar, and an action outliving its component does nothing.
class CInstRuleReporter : public CInstRuleElement
{
public:
    using CInstRuleElement::CInstRuleElement;

    // What the action does with the text its element matched.
    virtual void OnMatch(const std::string& text) = 0;

protected:
    std::function<void(const std::string&)> MakeAction();

private:
    std::shared_ptr<CInstRuleReporter*> m_self = std::make_shared<CInstRuleReporter*>(this);
};

class CInstRuleInt final : public CInstRuleReporter
{
public:
    static constexpr int16_t kTypeId = 245;
    CInstRuleInt(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    // The value of the last matched integer.
    int32_t R2L_GetInt(int32_t passId, int index) override;

    // Stores the integer's value and triggers output 1 with a fresh pass id.
    void OnMatch(const std::string& text) override;

    int32_t m_value = 0;

protected:
    // The integer, followed by the rule of output 0 when it leads to one.
    void BuildRule(int32_t passId) override;
};

class CInstRuleAction final : public CInstRuleReporter
{
public:
    static constexpr int16_t kTypeId = 250;
    CInstRuleAction(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    // The text the subject matched last, trimmed.
    std::string R2L_GetString(int32_t passId, int index) override;

    // Stores the trimmed text and triggers output 2 with a fresh pass id.
    void OnMatch(const std::string& text) override;

    std::string m_text;

protected:
    // The subject of output 1 with the action, followed by the rule of output 0; the rule of
    // output 0 alone without a subject.
    void BuildRule(int32_t passId) override;
};

class CInstRuleOptional final : public CInstRuleBase
{
public:
    static constexpr int16_t kTypeId = 264;
    CInstRuleOptional(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;

protected:
    void BuildRule(int32_t passId) override;
};

class CInstRuleOr final : public CInstRuleElement
{
public:
    static constexpr int16_t kTypeId = 246;
    CInstRuleOr(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;

protected:
    // The rule of output 0, else that of output 1; with only one linked, that rule.
    void BuildRule(int32_t passId) override;
};

class CInstRulePlus final : public CInstRuleElement
{
public:
    static constexpr int16_t kTypeId = 255;
    CInstRulePlus(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;

protected:
    void BuildRule(int32_t passId) override;
};
