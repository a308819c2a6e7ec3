#include "platform/sys/FaultGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform
{
namespace
{

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kGuardedSignalCount = std::size(kGuardedSignals);
constexpr size_t kAltStackSize = 64 * 1024;

// One guarded call in progress on this thread. The trampoline writes stackPointer (first, at
// offset 0) before it enters the code; 0 means the code has not been entered.
struct GuardFrame
{
    uintptr_t stackPointer = 0;
    void (*recovery)() = nullptr; // where the handler resumes a faulted call
    CodeFault fault;
    GuardFrame* previous = nullptr;
};

static_assert(offsetof(GeneratedBlockRun, code) == 0);
static_assert(offsetof(GeneratedBlockRun, dataBlock) == 8);
static_assert(offsetof(GeneratedBlockRun, writes) == 16);
static_assert(offsetof(GeneratedBlockRun, writeCount) == 24);
static_assert(offsetof(GeneratedBlockRun, frame) == 32);
static_assert(offsetof(GeneratedBlockRun, frameEnd) == 40);
static_assert(offsetof(GeneratedBlockRun, callFrom) == 48);
static_assert(offsetof(GeneratedBlockRun, samplePosition) == 56);
static_assert(offsetof(GeneratedBlockRun, framePosition) == 60);
static_assert(offsetof(GeneratedBlockRun, accumulate) == 64);
static_assert(offsetof(GeneratedBlockRun, playing) == 68);
static_assert(offsetof(GeneratedBlockRun, framePositionLane) == 72);
static_assert(offsetof(GeneratedBlockRun, position) == 80);
static_assert(offsetof(GeneratedBlockRun, positionFloat) == 88);
static_assert(offsetof(GeneratedBlockRun, positionStep) == 96);
static_assert(offsetof(GeneratedBlockRun, positionLow) == 104);
static_assert(offsetof(GeneratedBlockRun, positionHigh) == 112);
static_assert(sizeof(FrameWrite) == 16 && offsetof(FrameWrite, destination) == 8);

// Read by the signal handler, so it must be reachable without a call that could allocate:
// the initial-exec model puts it in static TLS, at a fixed offset from the thread pointer.
struct ThreadGuard
{
    GuardFrame* activeFrame;
    bool prepared;
};
thread_local ThreadGuard t_guard __attribute__((tls_model("initial-exec"))) = {nullptr, false};

// The alternate signal stack this thread got from us, unmapped when the thread ends.
struct AltStack
{
    void* memory = nullptr;
    size_t size = 0;
    void* stackBase = nullptr;

    void Allocate()
    {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t stackSize = kAltStackSize;
        long minimum = sysconf(_SC_MINSIGSTKSZ);
        if (minimum > 0 && static_cast<size_t>(minimum) * 4 > stackSize)
            stackSize = (static_cast<size_t>(minimum) * 4 + page - 1) / page * page;
        // One inaccessible page below the stack turns an overflow into a fault.
        size_t total = stackSize + page;
        void* pages =
            mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return;
        mprotect(pages, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(pages) + page;
        stack.ss_size = stackSize;
        if (sigaltstack(&stack, nullptr) != 0)
        {
            munmap(pages, total);
            return;
        }
        memory = pages;
        size = total;
        stackBase = stack.ss_sp;
    }

    ~AltStack()
    {
        if (!memory)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == stackBase &&
            !(current.ss_flags & SS_DISABLE))
        {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(memory, size);
    }
};
thread_local AltStack t_altStack;

// The handlers that were installed before ours, in the order of kGuardedSignals.
struct sigaction g_previous[kGuardedSignalCount];
std::atomic<bool> g_installed{false};

std::mutex& InstallMutex()
{
    static std::mutex mutex;
    return mutex;
}

void FaultHandler(int signal, siginfo_t* info, void* context);

bool IsOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == FaultHandler;
}

size_t SignalIndex(int signal)
{
    for (size_t i = 0; i < kGuardedSignalCount; ++i)
        if (kGuardedSignals[i] == signal)
            return i;
    return 0;
}

// Hands a fault that is not ours to the handler that was there before.
void ChainToPrevious(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = g_previous[SignalIndex(signal)];
    bool synchronous = info && info->si_code > 0;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN && !synchronous)
        return;
    if ((previous.sa_flags & SA_SIGINFO)
            ? previous.sa_sigaction == nullptr
            : previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN)
    {
        // The default action: terminate as if we had never been here. The signal stays
        // blocked until the handler returns, then it is delivered with the default action.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &previous.sa_mask, &saved);
    if (previous.sa_flags & SA_SIGINFO)
        previous.sa_sigaction(signal, info, context);
    else
        previous.sa_handler(signal);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Runs on the alternate stack; only async-signal-safe work: plain stores, sigaction, raise.
void FaultHandler(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    GuardFrame* frame = t_guard.activeFrame;
    // Signals sent by kill or raise (si_code <= 0) are never a fault of the code.
    bool synchronous = info && info->si_code > 0;
    if (frame && frame->stackPointer != 0 && synchronous && context)
    {
        greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
        frame->fault.instructionAddress = reinterpret_cast<const void*>(registers[REG_RIP]);
        frame->fault.dataAddress = info->si_addr;
        frame->fault.signal = signal;
        frame->fault.signalCode = info->si_code;
        // The code may have wrecked its stack pointer: unwind from the trampoline's own.
        registers[REG_RSP] = static_cast<greg_t>(frame->stackPointer);
        registers[REG_RIP] = reinterpret_cast<greg_t>(frame->recovery);
        // A fault on the way back out is not the code's any more.
        frame->stackPointer = 0;
    }
    else
    {
        ChainToPrevious(signal, info, context);
    }
    errno = savedErrno;
}

void PrepareThread(ThreadGuard& guard)
{
    if (!g_installed.load(std::memory_order_acquire))
        InstallFaultGuard();
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE))
        t_altStack.Allocate();
    guard.prepared = true;
}

} // namespace

bool InstallFaultGuard()
{
    std::lock_guard lock(InstallMutex());
    bool complete = true;
    for (size_t i = 0; i < kGuardedSignalCount; ++i)
    {
        struct sigaction current = {};
        if (sigaction(kGuardedSignals[i], nullptr, &current) != 0)
        {
            complete = false;
            continue;
        }
        if (IsOurs(current))
            continue;
        g_previous[i] = current;
        struct sigaction ours = {};
        ours.sa_sigaction = FaultHandler;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        if (sigaction(kGuardedSignals[i], &ours, nullptr) != 0)
            complete = false;
    }
    g_installed.store(true, std::memory_order_release);
    return complete;
}

bool IsFaultGuardInstalled()
{
    for (int signal : kGuardedSignals)
    {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0 || !IsOurs(current))
            return false;
    }
    return true;
}

namespace
{

// Runs enter inside a guard frame of this thread whose faults resume at recovery, and answers
// what enter answered: 1 means the guard resumed after a fault, which fills in fault.
template <typename Enter> int RunInGuardFrame(void (*recovery)(), CodeFault* fault, Enter&& enter)
{
    ThreadGuard& guard = t_guard;
    if (!guard.prepared)
        PrepareThread(guard);
    GuardFrame frame;
    frame.recovery = recovery;
    frame.previous = guard.activeFrame;
    guard.activeFrame = &frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    int result = enter(&frame.stackPointer);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.activeFrame = frame.previous;
    if (result == 1 && fault)
        *fault = frame.fault;
    return result;
}

} // namespace

bool CallGuardedCode(const void* code, void* dataBlock, uint32_t samplePosition, CodeFault* fault)
{
    return RunInGuardFrame(&VelmorantGeneratedCodeRecovery, fault,
                           [&](uintptr_t* stackPointer) {
                               return VelmorantEnterGeneratedCode(code, dataBlock, samplePosition,
                                                                  stackPointer);
                           }) == 0;
}

BlockRunResult RunGuardedBlock(GeneratedBlockRun& run, CodeFault* fault)
{
    switch (RunInGuardFrame(&VelmorantGeneratedBlockRecovery, fault,
                            [&](uintptr_t* stackPointer)
                            { return VelmorantRunGeneratedBlock(&run, stackPointer); }))
    {
    case 0:
        return BlockRunResult::kDone;
    case 1:
        return BlockRunResult::kFaulted;
    default:
        return BlockRunResult::kLeftPosition;
    }
}

uint16_t GetFpuControlWord()
{
    uint16_t controlWord;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    return controlWord;
}

void SetFpuControlWord(uint16_t controlWord)
{
    asm volatile("fldcw %0" : : "m"(controlWord));
}

ScopedCodeFpuControl::ScopedCodeFpuControl() : m_hostControlWord(GetFpuControlWord())
{
    SetFpuControlWord(kCodeControlWord);
}

ScopedCodeFpuControl::~ScopedCodeFpuControl()
{
    SetFpuControlWord(m_hostControlWord);
}

} // namespace platform
