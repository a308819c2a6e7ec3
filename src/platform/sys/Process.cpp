#include "platform/sys/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{

namespace
{

std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// Spawns the program with standard input empty, standard output and error both on
// outputDescriptor and no other descriptor of ours, default signal handling and an empty
// signal mask, whatever the host has set. False when it could not be started.
bool Spawn(std::vector<std::string> arguments, const std::string& workingFolder,
           int outputDescriptor, pid_t& child)
{
    if (arguments.empty() || arguments[0].empty())
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bool prepared =
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDOUT_FILENO) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDERR_FILENO) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    if (prepared && !workingFolder.empty())
        prepared = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0;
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
    std::vector<char*> argv = ArgumentPointers(arguments);
    const bool started =
        prepared && posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// The exit status of the child once it has ended.
int Reap(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

// Runs the program, hands each piece of its output to consume, and reaps it.
bool RunProcess(const std::vector<std::string>& arguments, const std::string& workingFolder,
                const std::function<void(const char*, size_t)>& consume)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    pid_t child = 0;
    const bool started = Spawn(arguments, workingFolder, pipeEnds[1], child);
    close(pipeEnds[1]);
    if (!started)
    {
        close(pipeEnds[0]);
        return false;
    }
    char buffer[4096];
    for (;;)
    {
        ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        consume(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    Reap(child);
    return true;
}

// Whether program names an executable file: looked up on PATH as posix_spawnp does when it has
// no '/', else taken from the working folder when relative.
bool IsRunnable(const std::string& program, const std::string& workingFolder)
{
    auto isExecutableFile = [](const std::string& path)
    {
        struct stat status = {};
        return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program.front() == '/' || workingFolder.empty()
                                    ? program
                                    : workingFolder + "/" + program);
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/bin:/usr/bin";
    for (size_t start = 0;;)
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (isExecutableFile((folder.empty() ? "." : folder) + "/" + program))
            return true;
        if (end == folders.size())
            return false;
        start = end + 1;
    }
}

} // namespace

bool RunProcessCaptureOutput(const std::vector<std::string>& arguments,
                             const std::string& workingFolder, std::string& output,
                             const std::function<void()>& afterEachRead)
{
    return RunProcess(arguments, workingFolder,
                      [&](const char* piece, size_t length)
                      {
                          output.append(piece, length);
                          if (afterEachRead)
                              afterEachRead();
                      });
}

bool RunProcessDiscardOutput(const std::vector<std::string>& arguments,
                             const std::string& workingFolder)
{
    return RunProcess(arguments, workingFolder, [](const char*, size_t) {});
}

bool StartProcessDetached(const std::vector<std::string>& arguments,
                          const std::string& workingFolder)
{
    // setsid starts the program after we have stopped waiting for it: a program that cannot
    // run is found here.
    if (arguments.empty() || arguments[0].empty() || !IsRunnable(arguments[0], workingFolder))
        return false;
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return false;
    // setsid forks the program off and ends at once; the program then belongs to no process
    // of ours, so the short wait below is the only reaping needed.
    std::vector<std::string> starter = {"setsid", "--fork", "--"};
    starter.insert(starter.end(), arguments.begin(), arguments.end());
    pid_t child = 0;
    const bool started = Spawn(std::move(starter), workingFolder, nowhere, child);
    close(nowhere);
    if (!started)
        return false;
    const int status = Reap(child);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> arguments;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size())
        return arguments;

    // The program name: quotes group, backslashes are path separators.
    std::string program;
    bool quoted = false;
    for (; i < line.size() && (quoted || !isBlank(line[i])); ++i)
    {
        if (line[i] == '"')
            quoted = !quoted;
        else
            program += line[i];
    }
    arguments.push_back(program);

    for (;;)
    {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::string argument;
        quoted = false;
        while (i < line.size() && (quoted || !isBlank(line[i])))
        {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\')
            {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"')
            {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    argument += '"';
                else if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                {
                    argument += '"';
                    ++i;
                }
                else
                    quoted = !quoted;
                ++i;
            }
            else
            {
                argument.append(backslashes, '\\');
                if (i < line.size() && (quoted || !isBlank(line[i])))
                    argument += line[i++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace platform
