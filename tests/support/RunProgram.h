#pragma once
// Runs a program of the build (a tool, the command-line host) without a shell and collects
// what it prints, for tests that drive the programs as a user would.

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProgramRun
{
    int status; // the exit status; -1 when the program did not exit normally
    std::string output;
    std::string error;             // standard error, when captured apart
    long maxResidentKilobytes = 0; // the program's peak resident memory
    double cpuSeconds = 0.0;       // the program's user and system time
};

struct RunOptions
{
    // Standard error goes to the output too, after standard output's share.
    bool withStandardError = false;
    // Standard error is collected in ProgramRun::error.
    bool captureStandardError = false;
    // With true, the plug-in logs to standard error (VELMORANT_LOG); with false the variable
    // is removed, so a caller's environment cannot change what the test sees.
    bool pluginLog = false;
};

// In the child: the environment the options ask for, then the program in place of the child.
[[noreturn]] inline void ExecuteProgram(const std::string& program,
                                        const std::vector<std::string>& args, RunOptions options)
{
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

// Waits for the program; its exit status, -1 when it did not exit normally.
inline int WaitForProgram(pid_t child, long* maxResidentKilobytes = nullptr,
                          double* cpuSeconds = nullptr)
{
    int status = 0;
    rusage usage{};
    // A signal for the test process interrupts the wait; the status is read only once the
    // child has really been reaped.
    pid_t reaped;
    do
        reaped = wait4(child, &status, 0, &usage);
    while (reaped < 0 && errno == EINTR);
    if (reaped != child)
        return -1;
    if (maxResidentKilobytes != nullptr)
        *maxResidentKilobytes = usage.ru_maxrss;
    if (cpuSeconds != nullptr)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             RunOptions options = {})
{
    int outputPipe[2];
    int errorPipe[2] = {-1, -1};
    if (pipe(outputPipe) != 0)
        return {-1, "", ""};
    if (options.captureStandardError && pipe(errorPipe) != 0)
        return {-1, "", ""};
    pid_t child = fork();
    if (child == 0)
    {
        dup2(outputPipe[1], STDOUT_FILENO);
        if (options.withStandardError)
            dup2(outputPipe[1], STDERR_FILENO);
        else if (options.captureStandardError)
            dup2(errorPipe[1], STDERR_FILENO);
        for (int end : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
            if (end >= 0)
                close(end);
        ExecuteProgram(program, args, options);
    }
    close(outputPipe[1]);
    if (errorPipe[1] >= 0)
        close(errorPipe[1]);
    // Both pipes are read as they fill, so that neither blocks the program.
    ProgramRun run{-1, "", ""};
    pollfd ends[2] = {{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.output, &run.error};
    int open = errorPipe[0] >= 0 ? 2 : 1;
    while (open > 0)
    {
        if (poll(ends, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i)
        {
            if (ends[i].fd < 0 || ends[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
            if (got > 0)
                texts[i]->append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
            {
                close(ends[i].fd);
                ends[i].fd = -1;
                --open;
            }
        }
    }
    run.status = WaitForProgram(child, &run.maxResidentKilobytes, &run.cpuSeconds);
    return run;
}

// Runs the program with a pseudo-terminal as its standard input, output and error, as a user
// at a terminal would; the output is all it wrote there.
inline ProgramRun RunProgramInTerminal(const std::string& program,
                                       const std::vector<std::string>& args,
                                       RunOptions options = {})
{
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        return {-1, "", ""};
    if (child == 0)
        ExecuteProgram(program, args, options);
    ProgramRun run{-1, "", ""};
    char buffer[4096];
    // Reading ends with EIO once the program has closed its side.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) != 0;)
    {
        if (got > 0)
            run.output.append(buffer, size_t(got));
        else if (errno != EINTR)
            break;
    }
    close(terminal);
    run.status = WaitForProgram(child);
    return run;
}
