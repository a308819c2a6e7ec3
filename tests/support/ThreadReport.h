#pragma once
// Reads the threads that the command-line host lists with --report-threads, by name: before
// closing ("thread while loaded: ") and after unloading ("thread: "). After unloading it lists
// its own, the parked script interpreter's (its thread and, once it has waited for work,
// Ruby's timer thread, which takes its name; the interpreter starts without holding up the
// plug-in, so a short run may end before it does) and any other. Every other thread the
// plug-in starts bears a name of its own beginning with "vlm-".

#include <string>

struct ThreadReport
{
    int host = 0;
    int interpreter = 0;
    int plugin = 0; // the plug-in's threads other than the interpreter's
    int other = 0;
    std::string pluginNames; // one line each
};

inline ThreadReport ReadThreadReport(const std::string& output,
                                     const std::string& prefix = "thread: ")
{
    ThreadReport report;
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
        else if (name.rfind("vlm-", 0) == 0)
        {
            ++report.plugin;
            report.pluginNames += name + "\n";
        }
        else
            ++report.other;
    }
    return report;
}

// The threads of the plug-in while its instances were open.
inline ThreadReport ReadLoadedThreadReport(const std::string& output)
{
    return ReadThreadReport(output, "thread while loaded: ");
}

// After the last instance only the host's thread and the parked interpreter's are left.
inline bool OnlyTheHostAndTheInterpreterAreLeft(const std::string& output)
{
    ThreadReport report = ReadThreadReport(output);
    return report.host == 1 && report.interpreter >= 1 && report.interpreter <= 2 &&
           report.plugin == 0 && report.other == 0;
}
