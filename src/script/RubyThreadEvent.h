#pragma once
// Work for the script interpreter thread. Any thread makes an event and hands it to
// CRubyInterpreter::RunEvent, which owns it from then on and runs it on the interpreter
// thread. Events run in the order in which they were made: each takes the next number of a
// process-wide sequence.

#include <cstdint>
#include <functional>
#include <string>

// A value word of the script interpreter: 8 is nil, 0 false, 20 true; anything else is an
// immediate number or symbol, or a reference to an object that the interpreter owns. Touched
// only on the interpreter thread.
using ScriptValue = uint64_t;
constexpr ScriptValue kScriptNil = 8;
constexpr ScriptValue kScriptFalse = 0;
constexpr ScriptValue kScriptTrue = 20;

class CInstRubyEdit;
class IScriptComponent;

class CRubyThreadEvent
{
public:
    // component: the script component the event works for; null for other components' work.
    explicit CRubyThreadEvent(CInstRubyEdit* component = nullptr);
    virtual ~CRubyThreadEvent() = default;
    CRubyThreadEvent(const CRubyThreadEvent&) = delete;
    CRubyThreadEvent& operator=(const CRubyThreadEvent&) = delete;

    virtual std::string GetName() const { return "None"; }
    // Whether the event may run while its component is in the error state.
    virtual bool MayRunInErrorState() const { return false; }
    // The work, on the interpreter thread.
    virtual void Run() {}

    // Taken from the process-wide sequence when the event is made.
    int32_t m_sequence;
    CInstRubyEdit* m_component;
    // The script component whose members the event reads: its component, or the one a read of
    // outputs works on. A collected component is deleted only once no queued event uses it, so
    // that a call whose caller stopped waiting never runs on a freed component.
    CInstRubyEdit* m_usedComponent;
};

// Calls a function on the interpreter thread; an empty function throws std::bad_function_call,
// which the host catches.
class CRubyThreadEventCustom : public CRubyThreadEvent
{
public:
    CRubyThreadEventCustom(std::string name, std::function<void()> callable,
                           CInstRubyEdit* component = nullptr, bool mayRunInErrorState = false)
        : CRubyThreadEvent(component), m_callable(std::move(callable)),
          m_mayRunInErrorState(mayRunInErrorState), m_name(std::move(name))
    {
    }
    std::string GetName() const override { return m_name; }
    bool MayRunInErrorState() const override { return m_mayRunInErrorState; }
    void Run() override { m_callable(); }

private:
    std::function<void()> m_callable;
    bool m_mayRunInErrorState;
    std::string m_name;
};

// Runs a method that a script scheduled; the script component does the call.
class CRubyThreadEventRunScheduledMethod : public CRubyThreadEvent
{
public:
    explicit CRubyThreadEventRunScheduledMethod(IScriptComponent* script) : m_script(script) {}
    // "RunScheduledMethod-" and the method's name.
    std::string GetName() const override { return "RunScheduledMethod-" + m_methodName; }
    // Calls the method with the array's elements, then lets the array go when it was kept
    // under a key; nothing when the component went away.
    void Run() override;

    IScriptComponent* m_script;
    std::string m_methodName;
    // An array of the method's arguments.
    ScriptValue m_arguments = kScriptNil;
    int32_t m_pendingKey = -1;
};

// Sets an output of a script component to a value and releases the pending value.
class CRubyThreadEventSetOutValue : public CRubyThreadEvent
{
public:
    CRubyThreadEventSetOutValue(IScriptComponent* script, int32_t outputIndex, int32_t pendingKey,
                                ScriptValue value)
        : m_script(script), m_outputIndex(outputIndex), m_pendingKey(pendingKey), m_value(value)
    {
    }
    std::string GetName() const override { return "SetOutValue"; }

    IScriptComponent* m_script;
    int32_t m_outputIndex;
    int32_t m_pendingKey;
    ScriptValue m_value;
};
