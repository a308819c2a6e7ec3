#include "platform/sys/ShellOpen.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace platform
{

namespace
{

// Starts xdg-open on the target (or the target itself when it has parameters) through
// "setsid --fork", which hands it to a session of its own and returns at once: the short wait
// for setsid reaps it, and the opener and what it starts belong to no thread or process of
// ours. The child gets only the standard streams,
// default signal handling and an empty signal mask, whatever the host has set.
bool StartDesktopOpener(const ShellOpenRequest& request)
{
    if (request.target.empty())
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool prepared =
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    if (prepared && !request.workingFolder.empty())
        prepared =
            posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str()) == 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    prepared =
        prepared && posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    // The target is one argument; "--" would be taken as a file name by xdg-open, so a
    // target that looks like an option is made a path.
    std::vector<std::string> arguments = {"setsid", "--fork"};
    if (request.parameters.empty())
        arguments.push_back("xdg-open");
    arguments.push_back(request.target.front() == '-' ? "./" + request.target : request.target);
    arguments.insert(arguments.end(), request.parameters.begin(), request.parameters.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const bool started =
        prepared && posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
