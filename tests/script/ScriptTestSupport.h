#pragma once
// Runs work on the script interpreter thread of the test process, starting the interpreter on
// first use (it stays up until the process ends).

#include "script/RubyInterpreter.h"
#include "script/ScriptConversion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

inline void StartScriptInterpreter()
{
    CRubyInterpreter::Instance().StartThread();
}

// True when the work ran on the interpreter thread.
inline bool RunOnInterpreter(std::function<void()> work, CInstRubyEdit* component = nullptr)
{
    StartScriptInterpreter();
    return CRubyInterpreter::Instance().RunEvent(
        new CRubyThreadEventCustom("Test", std::move(work), component));
}

// The code's result as ScriptToString gives it, or "raised" when the code raised.
inline std::string EvaluateScript(const std::string& code)
{
    std::string text = "not run";
    RunOnInterpreter(
        [&]
        {
            int state = 0;
            ScriptValue result = EvalScriptText(code, &state);
            text = state != 0 ? "raised" : ScriptToString(result);
        });
    return text;
}

// A line of script code and the text of its result.
struct ScriptCase
{
    const char* code;
    const char* expected;
};

// Checks the cases in order; globals that one sets stay for the next.
template <size_t Count> void ExpectScriptResults(const ScriptCase (&cases)[Count])
{
    for (const ScriptCase& c : cases)
        EXPECT_EQ(EvaluateScript(c.code), c.expected) << c.code;
}
