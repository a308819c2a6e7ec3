#pragma once
// Work for the script interpreter thread. Other threads build an event and hand it to
// CRubyInterpreter::RunEvent, which runs it there.

#include <cstdint>
#include <functional>
#include <string>

// A value word of the script interpreter as timed events carry it: 4 is nil, 0 false, 2 true;
// anything else is an object reference that the interpreter owns.
using ScriptValue = uint64_t;
constexpr ScriptValue kScriptNil = 4;
constexpr ScriptValue kScriptFalse = 0;
constexpr ScriptValue kScriptTrue = 2;

class IScriptComponent;

class CRubyThreadEvent
{
public:
    explicit CRubyThreadEvent(std::string name) : m_name(std::move(name)) {}
    virtual ~CRubyThreadEvent() = default;
    CRubyThreadEvent(const CRubyThreadEvent&) = delete;
    CRubyThreadEvent& operator=(const CRubyThreadEvent&) = delete;

    // The work, on the interpreter thread.
    virtual void Run() = 0;
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

// Calls a function on the interpreter thread.
class CRubyThreadEventCustom : public CRubyThreadEvent
{
public:
    CRubyThreadEventCustom(std::string name, std::function<void()> callable)
        : CRubyThreadEvent(std::move(name)), m_callable(std::move(callable))
    {
    }
    void Run() override
    {
        if (m_callable)
            m_callable();
    }

private:
    std::function<void()> m_callable;
};

// Runs a method that a script scheduled; the script component does the call.
class CRubyThreadEventRunScheduledMethod : public CRubyThreadEvent
{
public:
    explicit CRubyThreadEventRunScheduledMethod(IScriptComponent* component)
        : CRubyThreadEvent("RunScheduledMethod"), m_component(component)
    {
    }
    void Run() override {}

    IScriptComponent* m_component;
    std::string m_methodName;
    // An array of the method's arguments.
    ScriptValue m_arguments = kScriptNil;
    int32_t m_pendingKey = -1;
};

// Sets an output of a script component to a value and releases the pending value.
class CRubyThreadEventSetOutValue : public CRubyThreadEvent
{
public:
    CRubyThreadEventSetOutValue(IScriptComponent* component, int32_t outputIndex,
                                int32_t pendingKey, ScriptValue value)
        : CRubyThreadEvent("SetOutValue"), m_component(component), m_outputIndex(outputIndex),
          m_pendingKey(pendingKey), m_value(value)
    {
    }
    void Run() override {}

    IScriptComponent* m_component;
    int32_t m_outputIndex;
    int32_t m_pendingKey;
    ScriptValue m_value;
};
