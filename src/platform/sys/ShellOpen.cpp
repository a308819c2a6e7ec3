#include "platform/sys/ShellOpen.h"

#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace platform
{

namespace
{

// Starts xdg-open on the target; a thread of its own reaps it, so nothing waits for the
// program it starts.
bool StartDesktopOpener(const ShellOpenRequest& request)
{
    if (request.target.empty())
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!request.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
    std::string program = "xdg-open";
    // The target is one argument; "--" would be taken as a file name by xdg-open, so a
    // target that looks like an option is made a path.
    std::string target = request.target.front() == '-' ? "./" + request.target : request.target;
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t child = 0;
    int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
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
