#pragma once
// Running a signal's action by hand: what a handler of ours does with a signal that belongs to
// someone else (the host, or a library confined to threads of its own).

#include <signal.h>

namespace platform
{

// True for the signals whose default action is to ignore them.
bool IsIgnoredByDefault(int signal);

// Runs action for a signal delivered to the calling thread as the kernel would have: calls
// its handler with its mask added for the call, ignores the signal, or takes the default
// action (a signal whose default ends the process ends it, as if no handler of ours had been
// there; a fault cannot be ignored). Async-signal-safe.
void RunSignalAction(const struct sigaction& action, int signal, siginfo_t* info, void* context);

} // namespace platform
