// What starting the interpreter does to a process, each in a fresh child process.

#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"
#include "script/ScriptTestSupport.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int kHostSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};

void HostHandler(int) {}

void* MapInaccessiblePage()
{
    return mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// The interpreter's fault handler reports the fault and then aborts, or re-raises the fault
// with the default action where a sanitizer runs.
bool KilledByAbortOrFault(int status)
{
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGABRT || WTERMSIG(status) == SIGSEGV);
}

class InterpreterProcess : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(InterpreterProcess, StandardLibrariesLoad)
{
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
    if (!platform::IsFaultGuardInstalled())
        _exit(2);
    // mov eax, [rdx]; ret -- with rdx on a page that cannot be read.
    const uint8_t bytes[] = {0x8B, 0x02, 0xC3};
    platform::ExecutableMemory code;
    code.Resize(sizeof(bytes));
    std::memcpy(code.Data(), bytes, sizeof(bytes));
    code.MakeExecutable();
    platform::CodeFault fault;
    bool returned = platform::CallGuardedCode(code.Data(), MapInaccessiblePage(), 0, &fault);
    _exit(!returned && fault.signal == SIGSEGV ? 0 : 3);
}

TEST_F(InterpreterProcess, FaultInGeneratedCodeIsStillCaught)
{
    EXPECT_EXIT(RunFaultingCodeAfterStart(), testing::ExitedWithCode(0), "");
}

TEST_F(InterpreterProcess, FaultOutsideGeneratedCodeReachesTheInterpretersHandler)
{
    // Where AddressSanitizer runs, the child leaves faults to the handlers of the process, as
    // a host does: the interpreter hands a fault it reports on to the handler it found, which
    // would otherwise be the sanitizer's, called without the fault's context.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    ScopedEnvironmentVariable withoutSanitizerHandler(
        "ASAN_OPTIONS",
        std::string(sanitizerOptions ? sanitizerOptions : "") + ":handle_segv=0:handle_abort=0");
    EXPECT_EXIT(
        {
            StartScriptInterpreter();
            static_cast<void>(*static_cast<volatile int*>(MapInaccessiblePage()));
            _exit(0);
        },
        KilledByAbortOrFault, "Segmentation fault");
}

} // namespace
