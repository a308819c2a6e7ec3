#pragma once
// The process-wide host of the script interpreter thread, as far as the engine uses it: events
// that must run on that thread go through RunEvent.

#include "script/RubyThreadEvent.h"

#include <functional>
#include <mutex>
#include <string>

class CRubyInterpreter
{
public:
    // The process-wide host, made on first use.
    static CRubyInterpreter& Instance();

    // Runs the event on the interpreter thread and returns when it has run. Until the
    // interpreter thread installs its runner, events run on the calling thread.
    void RunEvent(CRubyThreadEvent& event);

    using EventRunner = std::function<void(CRubyThreadEvent&)>;
    // Installs the function that carries events to the interpreter thread; returns the one
    // before. An empty runner runs events on the calling thread.
    EventRunner SetEventRunner(EventRunner runner);

    std::string m_baseFolder;

private:
    CRubyInterpreter() = default;
    std::mutex m_mutex;
    EventRunner m_runner;
};
