#pragma once
// Reads the threads that the command-line host lists after unloading (--report-threads): its
// own, the parked script interpreter's (its thread and, once it has waited for work, Ruby's
// timer thread, which takes its name; the interpreter starts without holding up the plug-in,
// so a short run may end before it does) and any other.

#include <string>

struct ThreadReport
{
    int host = 0;
    int interpreter = 0;
    int other = 0;
};

inline ThreadReport ReadThreadReport(const std::string& output)
{
    ThreadReport report;
    const std::string prefix = "thread: ";
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
    {
        if (at > 0 && output[at - 1] != '\n')
            continue;
        const size_t end = output.find('\n', at);
        const std::string name = output.substr(at + prefix.size(), end - at - prefix.size());
        if (name == "velmorant-host")
            ++report.host;
        else if (name == "velmorant-ruby")
            ++report.interpreter;
        else
            ++report.other;
    }
    return report;
}

// After the last instance only the host's thread and the parked interpreter's are left.
inline bool OnlyTheHostAndTheInterpreterAreLeft(const std::string& output)
{
    ThreadReport report = ReadThreadReport(output);
    return report.host == 1 && report.interpreter >= 1 && report.interpreter <= 2 &&
           report.other == 0;
}
