#pragma once
// The handlers of the signals that a host keeps for itself. A library that installs handlers
// of its own while it starts (a script interpreter does) is started between Save and Restore,
// so the host gets its handlers back.

#include <signal.h>

#include <array>

namespace platform
{

class HostSignalHandlers
{
public:
    // INT, HUP, TERM, QUIT, ALRM, USR1 and USR2.
    static constexpr std::array<int, 7> kSignals = {SIGINT,  SIGHUP,  SIGTERM, SIGQUIT,
                                                    SIGALRM, SIGUSR1, SIGUSR2};

    // Notes the handlers installed now.
    void Save();
    // Puts the noted handlers back; nothing before Save.
    void Restore() const;

private:
    std::array<struct sigaction, kSignals.size()> m_actions{};
    bool m_saved = false;
};

} // namespace platform
