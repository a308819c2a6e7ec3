#pragma once
// A virtual X server for one test: Xvfb picks a free display number itself and writes it
// to a pipe once it accepts clients; the server ends with the object. Tests skip with a
// message when Xvfb is not installed.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer
{
public:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";

    static bool IsInstalled() { return access(kProgram, X_OK) == 0; }

    // Starts a 640 x 480 screen of 24-bit colour; GetDisplayName is empty when it failed.
    XvfbServer()
    {
        int fds[2];
        if (!IsInstalled() || pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl(kProgram, kProgram, "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        // The server writes the number and a line break when it is ready; 60 s at most, since
        // a loaded machine starts it slowly. A signal that interrupts the wait does not end it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        pollfd poller{fds[0], POLLIN, 0};
        char c = 0;
        while (c != '\n')
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            const int ready = poll(&poller, 1, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            ssize_t got = ready > 0 ? read(fds[0], &c, 1) : -1;
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1)
                break;
            if (c != '\n')
                number += c;
        }
        close(fds[0]);
        if (!number.empty() && c == '\n')
            m_display = ":" + number;
    }
    ~XvfbServer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& GetDisplayName() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};
