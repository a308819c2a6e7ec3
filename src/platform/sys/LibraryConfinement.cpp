#include "platform/sys/LibraryConfinement.h"

#include "platform/sys/FaultGuard.h"
#include "platform/sys/LibraryImports.h"
#include "platform/sys/NativeThread.h"
#include "platform/sys/SignalHandlers.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

extern char** environ;

namespace platform
{
namespace
{

// The signal the library wakes its threads with, and the one it travels as.
constexpr int kLibraryWakeSignal = SIGVTALRM;
constexpr int kWakeSignal = kCodeStopSignal;
// Signals raised by what the thread itself does, which stay deliverable on confined threads;
// the wake signal too. Every other signal is the host's business.
constexpr int kThreadSignals[] = {SIGSEGV, SIGBUS, SIGILL,  SIGFPE,
                                  SIGTRAP, SIGSYS, SIGABRT, kWakeSignal};
// How often a wait for any child of the library is looked at again.
constexpr int kAnyChildPollMs = 50;

// Read by signal handlers: static TLS at a fixed offset (see FaultGuard.cpp).
thread_local bool t_confined __attribute__((tls_model("initial-exec"))) = false;
// The thread has a working folder of its own: a change of it moves no other thread.
thread_local bool t_ownFolder = false;

std::atomic<pid_t> g_processId{0};
const char* g_libraryName = nullptr;
sigset_t g_blockedOnConfinedThreads;

bool InOwnProcess()
{
    return getpid() == g_processId.load(std::memory_order_relaxed);
}

// The library's table of signal actions. An entry starts as the default action, or ignored
// where the process ignores the signal, since that is what the library would have found.
struct LibraryActionTable
{
    struct sigaction actions[NSIG];
    bool known[NSIG];
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
};
LibraryActionTable g_libraryActions;

// Holds the table; the thread's signals stay blocked meanwhile, so a handler on this thread
// cannot wait for the table that its own thread holds.
class ActionTableLock
{
public:
    ActionTableLock()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &m_saved);
        while (g_libraryActions.busy.test_and_set(std::memory_order_acquire))
            sched_yield();
    }
    ~ActionTableLock()
    {
        g_libraryActions.busy.clear(std::memory_order_release);
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    ActionTableLock(const ActionTableLock&) = delete;
    ActionTableLock& operator=(const ActionTableLock&) = delete;

private:
    sigset_t m_saved;
};

// Under ActionTableLock.
struct sigaction& LibraryActionEntry(int signal)
{
    if (!g_libraryActions.known[signal])
    {
        struct sigaction current = {};
        sigaction(signal, nullptr, &current);
        struct sigaction& entry = g_libraryActions.actions[signal];
        entry = {};
        sigemptyset(&entry.sa_mask);
        const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
        entry.sa_handler = ignored ? SIG_IGN : SIG_DFL;
        g_libraryActions.known[signal] = true;
    }
    return g_libraryActions.actions[signal];
}

// Async-signal-safe read of an entry: a copy made without the lock (the library sets its
// actions while it starts and on a script's trap, so a torn copy is not a concern here).
struct sigaction LibraryAction(int signal)
{
    struct sigaction action = {};
    if (signal > 0 && signal < NSIG && g_libraryActions.known[signal])
        action = g_libraryActions.actions[signal];
    return action;
}

// Replacements of the library's imports -------------------------------------------------------

int ConfinedSigaction(int signal, const struct sigaction* action, struct sigaction* previous)
{
    if (!InOwnProcess())
        return sigaction(signal, action, previous);
    if (signal <= 0 || signal >= NSIG || (action && (signal == SIGKILL || signal == SIGSTOP)))
    {
        errno = EINVAL;
        return -1;
    }
    ActionTableLock lock;
    struct sigaction& entry = LibraryActionEntry(signal);
    if (previous)
        *previous = entry;
    if (action)
        entry = *action;
    return 0;
}

using SignalFunction = void (*)(int);

SignalFunction ConfinedSignal(int signal, SignalFunction handler)
{
    if (!InOwnProcess())
        return ::signal(signal, handler);
    // What signal() installs: restarting calls, the signal blocked in its own handler.
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (signal > 0 && signal < NSIG)
        sigaddset(&action.sa_mask, signal);
    struct sigaction previous = {};
    if (ConfinedSigaction(signal, &action, &previous) != 0)
        return SIG_ERR;
    return previous.sa_handler;
}

// A mask that a confined thread sets keeps the host's signals blocked.
sigset_t ConfinedMask(int how, const sigset_t* set)
{
    sigset_t adjusted = *set;
    if (how == SIG_SETMASK)
        sigorset(&adjusted, &adjusted, &g_blockedOnConfinedThreads);
    else if (how == SIG_UNBLOCK)
        for (int signal = 1; signal < NSIG; ++signal)
            if (sigismember(&g_blockedOnConfinedThreads, signal) == 1)
                sigdelset(&adjusted, signal);
    return adjusted;
}

int ConfinedThreadMask(int how, const sigset_t* set, sigset_t* previous)
{
    if (!set || !t_confined || !InOwnProcess())
        return pthread_sigmask(how, set, previous);
    sigset_t adjusted = ConfinedMask(how, set);
    return pthread_sigmask(how, &adjusted, previous);
}

int ConfinedProcessMask(int how, const sigset_t* set, sigset_t* previous)
{
    if (!set || !t_confined || !InOwnProcess())
        return sigprocmask(how, set, previous);
    sigset_t adjusted = ConfinedMask(how, set);
    return sigprocmask(how, &adjusted, previous);
}

int ConfinedThreadKill(pthread_t thread, int signal)
{
    if (signal == kLibraryWakeSignal && InOwnProcess())
        signal = kWakeSignal;
    return pthread_kill(thread, signal);
}

// A timer that signals the process is aimed at the thread that makes it, with the wake signal.
int ConfinedTimerCreate(clockid_t clock, struct sigevent* event, timer_t* timer)
{
    if (event && event->sigev_notify == SIGEV_SIGNAL && event->sigev_signo == kLibraryWakeSignal &&
        t_confined && InOwnProcess())
    {
        struct sigevent directed = *event;
        directed.sigev_signo = kWakeSignal;
        directed.sigev_notify = SIGEV_THREAD_ID;
        directed.sigev_notify_thread_id = gettid();
        return timer_create(clock, &directed, timer);
    }
    return timer_create(clock, event, timer);
}

struct ConfinedThreadStart
{
    void* (*routine)(void*);
    void* argument;
};

void* RunConfinedThread(void* data)
{
    ConfinedThreadStart start = *static_cast<ConfinedThreadStart*>(data);
    delete static_cast<ConfinedThreadStart*>(data);
    t_confined = true;
    // A working folder of its own, a copy of its starter's: the library moves each of its
    // threads to the folder that thread's work belongs in (SetConfinedThreadFolder).
    t_ownFolder = unshare(CLONE_FS) == 0;
    return start.routine(start.argument);
}

int ConfinedThreadCreate(pthread_t* thread, const pthread_attr_t* attributes,
                         void* (*routine)(void*), void* argument)
{
    auto* start = new (std::nothrow) ConfinedThreadStart{routine, argument};
    if (!start)
        return EAGAIN;
    int result = pthread_create(thread, attributes, RunConfinedThread, start);
    if (result != 0)
        delete start;
    return result;
}

// Child processes -----------------------------------------------------------------------------

// Runs the library's SIGCHLD action when a child it waits for ends: through a descriptor of
// the child where one can be had, else by looking again at short intervals while the library
// waits for any child. The thread starts with the first wait and stays to the end of the
// process.
class ChildExitWatch
{
public:
    void Watch(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
        {
            m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (m_wakeFd < 0)
                return;
            StartNamedThread("vlm-child-watch", [this] { Run(); }).detach();
            m_started = true;
        }
        if (pid > 0 && !m_children.count(pid))
        {
            int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (descriptor >= 0)
                m_children[pid] = descriptor;
            else if (errno == ESRCH)
                m_endedUnseen = true; // gone already: the library looks again at once
            else
                m_anyChild = true;
        }
        else if (pid <= 0)
        {
            m_anyChild = true;
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(m_wakeFd, &one, sizeof(one));
    }

private:
    void Run()
    {
        std::vector<pollfd> descriptors;
        std::vector<pid_t> pids;
        for (;;)
        {
            bool notify = false;
            int timeout = -1;
            {
                std::lock_guard lock(m_mutex);
                notify = m_endedUnseen;
                m_endedUnseen = false;
                descriptors.assign(1, pollfd{m_wakeFd, POLLIN, 0});
                pids.clear();
                for (const auto& [pid, descriptor] : m_children)
                {
                    descriptors.push_back(pollfd{descriptor, POLLIN, 0});
                    pids.push_back(pid);
                }
                if (m_anyChild)
                    timeout = kAnyChildPollMs;
            }
            if (notify)
                NotifyLibrary();
            int ready = poll(descriptors.data(), descriptors.size(), timeout);
            if (ready < 0)
                continue;
            notify = false;
            std::lock_guard lock(m_mutex);
            if (descriptors[0].revents)
            {
                uint64_t count;
                [[maybe_unused]] ssize_t read = ::read(m_wakeFd, &count, sizeof(count));
            }
            for (size_t i = 1; i < descriptors.size(); ++i)
            {
                if (!descriptors[i].revents)
                    continue;
                close(descriptors[i].fd);
                m_children.erase(pids[i - 1]);
                notify = true;
            }
            // A wait for any child is looked at once more; the library asks again if it still
            // waits.
            if (ready == 0 && m_anyChild)
            {
                m_anyChild = false;
                notify = true;
            }
            m_endedUnseen |= notify;
        }
    }

    // The library's SIGCHLD action, run as the kernel would run it for the signal.
    static void NotifyLibrary()
    {
        struct sigaction action = LibraryAction(SIGCHLD);
        const bool takesInfo = action.sa_flags & SA_SIGINFO;
        if (takesInfo ? action.sa_sigaction == nullptr
                      : action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)
            return;
        siginfo_t info = {};
        info.si_signo = SIGCHLD;
        info.si_code = CLD_EXITED;
        RunSignalAction(action, SIGCHLD, &info, nullptr);
    }

    std::mutex m_mutex;
    std::map<pid_t, int> m_children;
    int m_wakeFd = -1;
    bool m_started = false;
    bool m_anyChild = false;
    bool m_endedUnseen = false;
};

ChildExitWatch& GetChildExitWatch()
{
    static ChildExitWatch& watch = *new ChildExitWatch;
    return watch;
}

pid_t ConfinedWaitpid(pid_t pid, int* status, int options)
{
    pid_t result = waitpid(pid, status, options);
    if (result == 0 && (options & WNOHANG) && InOwnProcess())
        GetChildExitWatch().Watch(pid);
    return result;
}

// The environment during start-up -------------------------------------------------------------

char** g_startEnvironment = nullptr;

ImportRedirect g_environmentImports[] = {
    {"environ", &g_startEnvironment, nullptr},
    {"__environ", &g_startEnvironment, nullptr},
};

ImportRedirect g_imports[] = {
    {"sigaction", reinterpret_cast<void*>(&ConfinedSigaction), nullptr},
    {"signal", reinterpret_cast<void*>(&ConfinedSignal), nullptr},
    {"pthread_sigmask", reinterpret_cast<void*>(&ConfinedThreadMask), nullptr},
    {"sigprocmask", reinterpret_cast<void*>(&ConfinedProcessMask), nullptr},
    {"pthread_kill", reinterpret_cast<void*>(&ConfinedThreadKill), nullptr},
    {"timer_create", reinterpret_cast<void*>(&ConfinedTimerCreate), nullptr},
    {"pthread_create", reinterpret_cast<void*>(&ConfinedThreadCreate), nullptr},
    {"waitpid", reinterpret_cast<void*>(&ConfinedWaitpid), nullptr},
};

} // namespace

bool ConfineLibrary(const char* libraryName)
{
    static const bool confined = [libraryName]
    {
        g_processId.store(getpid(), std::memory_order_relaxed);
        sigfillset(&g_blockedOnConfinedThreads);
        for (int signal : kThreadSignals)
            sigdelset(&g_blockedOnConfinedThreads, signal);
        // Its wake signal is caught by the fault guard, whose handler must be in place first.
        InstallFaultGuard();
        g_libraryName = libraryName;
        return RedirectLibraryImports(libraryName, g_imports);
    }();
    return confined;
}

bool EnterConfinedThread()
{
    pthread_sigmask(SIG_BLOCK, &g_blockedOnConfinedThreads, nullptr);
    t_confined = true;
    t_ownFolder = unshare(CLONE_FS) == 0;
    return t_ownFolder;
}

bool SetConfinedThreadFolder(const std::string& folder)
{
    // Without a folder of its own the change would move the host's threads too.
    return t_confined && t_ownFolder && chdir(folder.c_str()) == 0;
}

bool IsConfinedThread()
{
    return t_confined;
}

bool DispatchConfinedSignal(int signal, siginfo_t* info, void* context)
{
    if (!t_confined || !InOwnProcess())
        return false;
    if (signal == kWakeSignal)
    {
        const bool sentHere = info && ((info->si_code == SI_TKILL && info->si_pid == getpid()) ||
                                       info->si_code == SI_TIMER);
        if (!sentHere)
            return false;
        signal = kLibraryWakeSignal;
    }
    RunSignalAction(LibraryAction(signal), signal, info, context);
    return true;
}

ConfinedStartScope::ConfinedStartScope()
{
    if (!g_libraryName)
        return;
    g_startEnvironment = environ;
    m_redirected = RedirectLibraryImports(g_libraryName, g_environmentImports);
}

ConfinedStartScope::~ConfinedStartScope()
{
    if (!m_redirected)
        return;
    ImportRedirect back[std::size(g_environmentImports)];
    for (size_t i = 0; i < std::size(back); ++i)
        back[i] = {g_environmentImports[i].symbol, g_environmentImports[i].original, nullptr};
    RedirectLibraryImports(g_libraryName, back);
}

} // namespace platform
