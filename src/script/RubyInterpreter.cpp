#include "script/RubyInterpreter.h"

CRubyInterpreter& CRubyInterpreter::Instance()
{
    static CRubyInterpreter instance;
    return instance;
}

void CRubyInterpreter::RunEvent(CRubyThreadEvent& event)
{
    EventRunner runner;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        runner = m_runner;
    }
    if (runner)
        runner(event);
    else
        event.Run();
}

CRubyInterpreter::EventRunner CRubyInterpreter::SetEventRunner(EventRunner runner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::swap(runner, m_runner);
    return runner;
}
