#include "platform/sys/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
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

// Spawns the program with standard input empty and standard output and error both on
// outputDescriptor. False when it could not be started.
bool Spawn(std::vector<std::string> arguments, const std::string& workingFolder,
           int outputDescriptor, pid_t& child)
{
    if (arguments.empty() || arguments[0].empty())
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputDescriptor, STDERR_FILENO);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    std::vector<char*> argv = ArgumentPointers(arguments);
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0;
}

void Reap(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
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
    if (arguments.empty() || arguments[0].empty())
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
    if (started)
        Reap(child);
    return started;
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
