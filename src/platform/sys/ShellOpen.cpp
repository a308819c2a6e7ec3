#include "platform/sys/ShellOpen.h"

#include "platform/sys/Process.h"

#include <mutex>
#include <utility>
#include <vector>

namespace platform
{

namespace
{

// Starts xdg-open on the target (or the target itself when it has parameters) detached from
// us: it and what it starts belong to no thread or process of ours.
bool StartDesktopOpener(const ShellOpenRequest& request)
{
    if (request.target.empty())
        return false;
    // The target is one argument; "--" would be taken as a file name by xdg-open, so a
    // target that looks like an option is made a path.
    std::vector<std::string> arguments;
    if (request.parameters.empty())
        arguments.push_back("xdg-open");
    arguments.push_back(request.target.front() == '-' ? "./" + request.target : request.target);
    arguments.insert(arguments.end(), request.parameters.begin(), request.parameters.end());
    return StartProcessDetached(arguments, request.workingFolder);
}

struct OpenerState
{
    std::mutex mutex;
    ShellOpener opener = StartDesktopOpener;
};

OpenerState& State()
{
    static OpenerState& state = *new OpenerState;
    return state;
}

} // namespace

bool ShellOpen(const ShellOpenRequest& request)
{
    ShellOpener opener;
    {
        std::lock_guard lock(State().mutex);
        opener = State().opener;
    }
    return opener(request);
}

ShellOpener SetShellOpener(ShellOpener opener)
{
    std::lock_guard lock(State().mutex);
    return std::exchange(State().opener,
                         opener ? std::move(opener) : ShellOpener(StartDesktopOpener));
}

} // namespace platform
