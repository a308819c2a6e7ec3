// What starting the interpreter does to a process, each in a fresh child process.

#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"
#include "script/ScriptTestSupport.h"
#include "support/EnvironmentVariable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Each test runs its body in a child process through EXPECT_EXIT, and the child reports mostly by
// exit code: 0 when the checks held, another number for the check that failed, or 100 plus the
// signal where a host's handler took it. A body first sets up state as a host would, such as
// handlers, locale or working folder, then runs the interpreter, and at the end compares that
// state with what it noted before. The order matters, because the state has to be in place when
// the interpreter starts. Children leave through _exit, which skips static destructors and atexit
// handlers while other threads may still run.
extern char** environ;

namespace
{

// Ruby normally installs handlers of its own for these signals, so they are the ones a host would
// lose.
constexpr int kHostSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};

// Does nothing: the tests compare its address with the installed handler.
void HostHandler(int) {}

// The signals the fault guard takes over (its handlers pass on what is not theirs).
constexpr int kGuardSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, platform::kCodeStopSignal};

// The handler and flags of every signal but the guard's.
std::string Dispositions()
{
    // Kept as text so that two snapshots compare with one operator. An entry reads
    // number:handler:flags, so signal 1 at its default action with no flags gives "1:0:0 ".
    std::string text;
    for (int signal = 1; signal < NSIG; ++signal)
    {
        if (std::find(std::begin(kGuardSignals), std::end(kGuardSignals), signal) !=
            std::end(kGuardSignals))
            continue;
        // A null new action makes sigaction read only, so a thread can sample while the
        // interpreter starts. Numbers the C library refuses are left out of every snapshot alike
        // and cause no difference.
        struct sigaction action;
        if (sigaction(signal, nullptr, &action) != 0)
            continue;
        text += std::to_string(signal) + ":" +
                std::to_string(reinterpret_cast<uintptr_t>(action.sa_handler)) + ":" +
                std::to_string(action.sa_flags) + " ";
    }
    return text;
}

std::string WorkingFolder()
{
    // A failing getcwd gives an empty string.
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

mode_t CurrentUmask()
{
    // The mask can only be read by setting it, so the process has 022 between the two calls until
    // the old mask is put back.
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

void* MapInaccessiblePage()
{
    // PROT_NONE makes any read of the page fault. Nothing unmaps it, as the callers run in a child
    // that soon ends.
    return mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// The interpreter's fault handler reports the fault and then aborts, or re-raises the fault
// with the default action where a sanitizer runs.
bool KilledByAbortOrFault(int status)
{
    // A child that exits normally, even with 0, does not match, so surviving the fault fails the
    // test.
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGABRT || WTERMSIG(status) == SIGSEGV);
}

class InterpreterProcess : public testing::Test
{
protected:
    // The threadsafe style runs the test binary again for the child instead of only forking, so no
    // interpreter thread or state of the parent carries over. Code in front of EXPECT_EXIT
    // therefore runs in the child too.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(InterpreterProcess, StandardLibrariesLoad)
{
    // Four of the five libraries are also used, not just required; yaml only has to load. A load
    // that raises cannot give the expected text, so the child exits with 1.
    EXPECT_EXIT(
        {
            std::string loaded =
                EvaluateScript("%w[json set zlib openssl yaml].map { |name| require name }; "
                               "[JSON.generate([1]), Set.new([1]).size, Zlib.crc32('a'), "
                               "OpenSSL::Digest::SHA256.hexdigest('')[0, 8]].join(',')");
            _exit(loaded == "[1],1,3904355907,e3b0c442" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(InterpreterProcess, HostKeepsItsSignalHandlers)
{
    EXPECT_EXIT(
        {
            for (int signal : kHostSignals)
                std::signal(signal, HostHandler);
            StartScriptInterpreter();
            if (EvaluateScript("1") != "1")
                _exit(1);
            for (int signal : kHostSignals)
            {
                // The exit code names the first handler found replaced: SIGTERM, 15, gives 25.
                struct sigaction action;
                sigaction(signal, nullptr, &action);
                if (action.sa_handler != HostHandler)
                    _exit(10 + signal);
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Starts the interpreter, then runs code that reads an unreadable page under the guard: exits
// with 0 when the guard caught the fault.
[[noreturn]] void RunFaultingCodeAfterStart()
{
    StartScriptInterpreter();
    // Checked after the start, and with a code of its own, so a guard that is not installed is
    // told apart from one that missed the fault.
    if (!platform::IsFaultGuardInstalled())
        _exit(2);
    // mov eax, [rdx]; ret -- with rdx on a page that cannot be read.
    const uint8_t bytes[] = {0x8B, 0x02, 0xC3};
    platform::ExecutableMemory code;
    code.Resize(sizeof(bytes));
    std::memcpy(code.Data(), bytes, sizeof(bytes));
    code.MakeExecutable();
    platform::CodeFault fault;
    // Had the read worked, the code would simply return, and the child would exit with 3. A fault
    // reported as another signal ends the same way.
    bool returned = platform::CallGuardedCode(code.Data(), MapInaccessiblePage(), 0, &fault);
    _exit(!returned && fault.signal == SIGSEGV ? 0 : 3);
}

TEST_F(InterpreterProcess, FaultInGeneratedCodeIsStillCaught)
{
    EXPECT_EXIT(RunFaultingCodeAfterStart(), testing::ExitedWithCode(0), "");
}

TEST_F(InterpreterProcess, FaultOnTheInterpreterThreadReachesTheInterpretersHandler)
{
    // Where AddressSanitizer runs, the child leaves faults to the handlers of the process, as
    // a host does: the interpreter hands a fault it reports on to the handler it found, which
    // would otherwise be the sanitizer's, called without the fault's context.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Set before EXPECT_EXIT because a sanitizer reads its options when the child process starts.
    // Options already present are kept in front of the added ones.
    ScopedEnvironmentVariable withoutSanitizerHandler(
        "ASAN_OPTIONS",
        std::string(sanitizerOptions ? sanitizerOptions : "") + ":handle_segv=0:handle_abort=0");
    // The text must appear on the child's stderr. The signal alone would not do, since the default
    // action for SIGSEGV kills the child just the same without the interpreter's report.
    EXPECT_EXIT(
        {
            RunOnInterpreter(
                [] { static_cast<void>(*static_cast<volatile int*>(MapInaccessiblePage())); });
            _exit(0);
        },
        KilledByAbortOrFault, "Segmentation fault");
}

// A handler of the host's: exits with 100 plus the signal, so the test sees who took it.
void HostCrashHandler(int signal)
{
    // It must not return: after a real fault the same instruction would run again and fault again.
    // _exit may be called from a signal handler.
    _exit(100 + signal);
}

TEST_F(InterpreterProcess, FaultsOnTheHostsThreadsReachTheHostsHandler)
{
    struct Case
    {
        int signal;
        bool realFault; // an access to memory that cannot be read, instead of a raise
    } cases[] = {{SIGSEGV, false}, {SIGBUS, false},  {SIGILL, false},
                 {SIGFPE, false},  {SIGABRT, false}, {SIGSEGV, true}};
    for (const Case& c : cases)
    {
        // SIGSEGV comes up twice, so the trace also says which way it was caused.
        SCOPED_TRACE(std::to_string(c.signal) + (c.realFault ? " (a fault)" : ""));
        EXPECT_EXIT(
            {
                std::signal(c.signal, HostCrashHandler);
                if (EvaluateScript("[1].map { |x| x + 1 }.first") != "2")
                    _exit(1);
                std::thread(
                    [&c]
                    {
                        // raise signals the calling thread, so both branches hit this new host
                        // thread and not the interpreter's. The child gets to exit code 2 only if
                        // the host's handler did not end it.
                        if (c.realFault)
                            static_cast<void>(*static_cast<volatile int*>(MapInaccessiblePage()));
                        else
                            raise(c.signal);
                    })
                    .join();
                _exit(2);
            },
            testing::ExitedWithCode(100 + c.signal), "");
    }
}

TEST_F(InterpreterProcess, DispositionsStayTheProcessesWhileTheInterpreterStartsAndScriptsTrap)
{
    // The dispositions differ on purpose: a handler, SIG_IGN for SIGPIPE, and a handler for
    // SIGCHLD, which matters when the script runs a child process. The snapshot is taken once all
    // are set.
    EXPECT_EXIT(
        {
            for (int signal : kHostSignals)
                std::signal(signal, HostHandler);
            std::signal(SIGPIPE, SIG_IGN);
            std::signal(SIGCHLD, HostHandler);
            const std::string before = Dispositions();
            std::atomic<bool> sampling{true};
            std::atomic<int> samples{0};
            std::atomic<int> changed{0};
            std::thread sampler(
                [&]
                {
                    // Sampling during the start and the traps can catch a handler that is swapped
                    // and put back, which a comparison at the end would miss.
                    while (sampling.load())
                    {
                        // Adds 1 for a differing snapshot. The count of samples lets the test fail
                        // if the thread never looked.
                        changed += Dispositions() != before;
                        ++samples;
                    }
                });
            StartScriptInterpreter();
            const std::string traps =
                EvaluateScript("trap('INT') { }; trap('TERM', 'IGNORE'); trap('CHLD') { }; "
                               "Signal.trap('USR1', 'DEFAULT'); `true`; 'trapped'");
            sampling = false;
            sampler.join();
            if (traps != "trapped")
                _exit(1);
            if (samples.load() == 0 || changed.load() != 0 || Dispositions() != before)
                _exit(2);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Set by the host's handler on the thread that took the signal.
std::atomic<int> g_hostSignals{0};
// A signal can be delivered to any thread that does not block it, so the handler has to note where
// it ran.
std::atomic<bool> g_takenOnInterpreterThread{false};

void CountingHostHandler(int)
{
    // The flag is set before the count goes up, so a waiter that sees the new count also sees the
    // flag.
    if (CRubyInterpreter::Instance().IsInterpreterThread())
        g_takenOnInterpreterThread = true;
    ++g_hostSignals;
}

TEST_F(InterpreterProcess, SignalsForTheHostReachItWhileTheInterpreterStarts)
{
    EXPECT_EXIT(
        {
            std::signal(SIGINT, CountingHostHandler);
            StartScriptInterpreter();
            // Each signal is taken before the next is sent; the first ones come while the
            // interpreter starts.
            int sent = 0;
            for (; sent < 50; ++sent)
            {
                // Pending signals of one number merge into one, so sending without waiting would
                // lose some from the count.
                kill(getpid(), SIGINT);
                // With sent at 0 this waits for a count of 1. The bound, 10000 waits of 100
                // microseconds, is about a second, so a lost signal ends in exit code 2 and not in
                // a hang.
                for (int wait = 0; g_hostSignals.load() <= sent && wait < 10000; ++wait)
                    usleep(100);
            }
            if (EvaluateScript("1") != "1")
                _exit(1);
            kill(getpid(), SIGINT);
            ++sent;
            for (int wait = 0; g_hostSignals.load() < sent && wait < 10000; ++wait)
                usleep(100);
            _exit(g_hostSignals.load() == sent && !g_takenOnInterpreterThread ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(InterpreterProcess, ScriptsWorkInTheExtractionFolderAndTheProcessKeepsItsOwn)
{
    // The file stream is a temporary, so the data is written and closed before the script reads
    // it. Folder and mask are noted before the interpreter is used. The third script must still
    // see what the second one set: 0o077 prints as 63 in decimal. The host's folder is checked on
    // this thread and on a new one.
    EXPECT_EXIT(
        {
            TempFolder temp;
            std::ofstream(temp / "data.txt") << "from the container";
            const std::string folder = WorkingFolder();
            const mode_t mask = CurrentUmask();
            CRubyInterpreter::Instance().SetExtractionFolder(temp.Path());
            const std::string seen = EvaluateScript(
                "[Dir.pwd, File.read('data.txt'), Thread.new { Dir.pwd }.value].join('|')");
            if (seen != temp.Path() + "|from the container|" + temp.Path())
                _exit(1);
            // A script's own chdir and umask stay the scripts'.
            if (EvaluateScript("Dir.chdir('/'); File.umask(0o077); Dir.pwd") != "/")
                _exit(2);
            if (EvaluateScript("[Dir.pwd, File.umask].join(' ')") != "/ 63")
                _exit(3);
            std::string otherThread;
            std::thread([&] { otherThread = WorkingFolder(); }).join();
            if (WorkingFolder() != folder || otherThread != folder || CurrentUmask() != mask)
                _exit(4);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(InterpreterProcess, LocaleAndEnvironmentStayTheProcesses)
{
    // The locale name is copied because a later setlocale may overwrite the returned text.
    // Comparing the environ pointer finds a replaced array, and comparing the entries finds
    // changed contents.
    EXPECT_EXIT(
        {
            std::setlocale(LC_ALL, "C.UTF-8");
            const std::string locale = std::setlocale(LC_ALL, nullptr);
            char** const environment = environ;
            std::vector<std::string> entries;
            for (char** entry = environ; *entry; ++entry)
                entries.push_back(*entry);
            if (EvaluateScript("ENV.key?('PATH').to_s") != "true")
                _exit(1);
            std::vector<std::string> after;
            for (char** entry = environ; *entry; ++entry)
                after.push_back(*entry);
            _exit(std::setlocale(LC_ALL, nullptr) == locale && environ == environment &&
                          after == entries
                      ? 0
                      : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(InterpreterProcess, ScriptThreadsAreWokenAndChildProcessesAreWaitedFor)
{
    // Nobody writes to the pipe while its writer stays open, so the read ends only when the
    // timeout interrupts it after 0.2 seconds. The array is evaluated from left to right, so the
    // exit status at its end is that of the echo command.
    EXPECT_EXIT(
        {
            const std::string seen = EvaluateScript(R"(
                require 'timeout'
                reader, writer = IO.pipe
                woken = begin
                  Timeout.timeout(0.2) { reader.read }
                rescue Timeout::Error
                  'woken'
                end
                pid = spawn('true')
                Process.wait
                [woken, system('true'), `echo child`.strip, $?.exitstatus].join(' '))");
            _exit(seen == "woken true child 0" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
