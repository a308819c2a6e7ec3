#pragma once
// A JACK server of its own for one test: jackd with the dummy driver (48000 Hz unless asked
// otherwise, 256 frames) under a name no other server of the process uses; the server ends
// with the object. Tests skip with a message when jackd is not installed.

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class JackServer
{
public:
    static constexpr const char* kProgram = "/usr/bin/jackd";
    static constexpr int kRate = 48000;
    static constexpr int kFrames = 256;

    static bool IsInstalled() { return access(kProgram, X_OK) == 0; }

    explicit JackServer(int rate = kRate)
        : m_name("velmorant-test-" + std::to_string(getpid()) + "-" + std::to_string(NextNumber()))
    {
        int fds[2];
        if (!IsInstalled() || pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            const std::string rateText = std::to_string(rate);
            const std::string frames = std::to_string(kFrames);
            execl(kProgram, kProgram, "--no-realtime", "-n", m_name.c_str(), "-d", "dummy", "-r",
                  rateText.c_str(), "-p", frames.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        m_output = fds[0];
        fcntl(m_output, F_SETFL, O_NONBLOCK);
    }
    ~JackServer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const std::string& GetName() const { return m_name; }

    // A client of the server's name, once the server takes clients (20 s at most); null when
    // it never does. Between tries it waits for the server to say something.
    jack_client_t* Connect(const char* clientName)
    {
        if (m_pid <= 0)
            return nullptr;
        // The tries before the server is up would each print a complaint.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            jack_status_t status{};
            jack_client_t* client = jack_client_open(
                clientName, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                &status, m_name.c_str());
            if (client)
                return client;
            pollfd poller{m_output, POLLIN, 0};
            poll(&poller, 1, 50);
            char buffer[256];
            while (read(m_output, buffer, sizeof(buffer)) > 0)
            {
            }
        }
        return nullptr;
    }

private:
    static int NextNumber()
    {
        static int number = 0;
        return number++;
    }

    std::string m_name;
    pid_t m_pid = -1;
    int m_output = -1;
};
