#pragma once
// Keeps a library that runs on threads of its own (the script interpreter) from changing what
// the whole process shares, so that the host finds its process as it left it at every moment:
//
// - signals: the library's calls to sigaction and signal fill a table of its own and never
//   reach the process. A fault on one of its threads runs the action it set (the fault guard
//   hands it over); the wake-ups it sends to its threads (SIGVTALRM, by pthread_kill and by
//   its timer) travel as the guard's stop signal, which is already ours, and run its action
//   for SIGVTALRM there; when one of its child processes ends, its SIGCHLD action runs on a
//   watcher thread. Its threads keep the process's asynchronous signals blocked, so a signal
//   meant for the host is always taken on one of the host's threads;
// - working folder and umask: the thread that starts the library gets a filesystem context of
//   its own, and so does every thread the library starts (a copy of its starter's); no thread
//   of the host's shares one;
// - environment: while the library starts, it sees the process's environment through a
//   variable of its own (a start-up that copies the environment aside copies it there).
//
// A process that the library forks is its own: there the calls reach the system unchanged.

#include <string>

#include <signal.h>

namespace platform
{

// Redirects the imports of the loaded library whose file name starts with libraryName. Once
// per process: later calls answer what the first did. Call before the library starts.
bool ConfineLibrary(const char* libraryName);

// On the thread that starts the library, before it does: gives the thread a working folder and
// umask of its own (copies of the process's), blocks the asynchronous signals on it and marks
// it as the library's. False when the thread could not get a filesystem context of its own.
bool EnterConfinedThread();

// On the thread that entered or a thread the library started: makes the folder its working
// folder, which no other thread sees. False elsewhere, and when the folder cannot be entered.
bool SetConfinedThreadFolder(const std::string& folder);

// True on the thread that entered and on every thread the library started. Async-signal-safe.
bool IsConfinedThread();

// For the fault guard's handlers: on one of the library's threads, runs the library's own
// action for the signal and answers true; false elsewhere, and for a stop signal that the
// library did not send. Async-signal-safe.
bool DispatchConfinedSignal(int signal, siginfo_t* info, void* context);

// While one lives on the thread that starts the library, the library reads and writes the
// process's environment array through a variable of its own.
class ConfinedStartScope
{
public:
    ConfinedStartScope();
    ~ConfinedStartScope();
    ConfinedStartScope(const ConfinedStartScope&) = delete;
    ConfinedStartScope& operator=(const ConfinedStartScope&) = delete;

private:
    bool m_redirected = false;
};

} // namespace platform
