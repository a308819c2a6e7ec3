#include "platform/sys/SignalHandlers.h"

#include <pthread.h>

namespace platform
{
namespace
{

// A fault raised by the instruction that ran: returning from its handler runs it again.
bool IsSynchronousFault(int signal, const siginfo_t* info)
{
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL ||
                       signal == SIGFPE || signal == SIGTRAP || signal == SIGSYS;
    return fault && info && info->si_code > 0;
}

} // namespace

bool IsIgnoredByDefault(int signal)
{
    return signal == SIGCHLD || signal == SIGURG || signal == SIGWINCH || signal == SIGCONT;
}

void RunSignalAction(const struct sigaction& action, int signal, siginfo_t* info, void* context)
{
    const bool takesInfo = action.sa_flags & SA_SIGINFO;
    const bool ignored = !takesInfo && action.sa_handler == SIG_IGN;
    const bool byDefault =
        takesInfo ? action.sa_sigaction == nullptr : action.sa_handler == SIG_DFL;
    if (ignored && !IsSynchronousFault(signal, info))
        return;
    if (ignored || byDefault)
    {
        if (IsIgnoredByDefault(signal))
            return;
        // The default action: the signal stays blocked until the running handler returns, then
        // it is delivered again with the default action (a fault runs its instruction again).
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &action.sa_mask, &saved);
    if (takesInfo)
        action.sa_sigaction(signal, info, context);
    else
        action.sa_handler(signal);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

} // namespace platform
