#pragma once
// Runs a program of the build (a tool, the command-line host) without a shell and collects
// what it prints, for tests that drive the programs as a user would.

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProgramRun
{
    int status; // the exit status; -1 when the program did not exit normally
    std::string output;
    long maxResidentKilobytes = 0; // the program's peak resident memory
};

struct RunOptions
{
    // Standard error goes to the output too, after standard output's share.
    bool withStandardError = false;
    // With true, the plug-in logs to standard error (VELMORANT_LOG); with false the variable
    // is removed, so a caller's environment cannot change what the test sees.
    bool pluginLog = false;
};

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             RunOptions options = {})
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {-1, ""};
    pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        if (options.withStandardError)
            dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (options.pluginLog)
            setenv("VELMORANT_LOG", "1", 1);
        else
            unsetenv("VELMORANT_LOG");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output, usage.ru_maxrss};
}
