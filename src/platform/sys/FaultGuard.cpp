#include "platform/sys/FaultGuard.h"

#include "platform/sys/LibraryConfinement.h"
#include "platform/sys/SignalHandlers.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform
{
namespace
{

// The faults of the code, then the watchdog's stop: every signal whose handler is ours.
constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, kCodeStopSignal};
constexpr size_t kGuardedSignalCount = std::size(kGuardedSignals);
// Threads beyond this many run guarded code without a watchdog.
constexpr size_t kWatchSlotCount = 64;
constexpr size_t kAltStackSize = 64 * 1024;

// One guarded call in progress on this thread. The trampoline writes stackPointer (first, at
// offset 0) before it enters the code; 0 means the code has not been entered.
struct GuardFrame
{
    uintptr_t stackPointer = 0;
    void (*recovery)() = nullptr; // where the handler resumes a faulted call
    uintptr_t codeStart = 0;      // the called buffer, the only place a stop may land
    uintptr_t codeEnd = 0;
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

// A guarded thread as the watchdog sees it. runs counts the thread's outermost guarded runs up
// twice each, once on entry and once on return, so it is odd while a run is under way; stopRun
// is the odd count of the run the watchdog asks to stop (0: none). Only the thread writes runs;
// the watchdog reads it and writes stopRun, and the stop handler reads both.
struct WatchSlot
{
    std::atomic<pid_t> thread{0}; // 0 while the slot is free
    std::atomic<uint32_t> runs{0};
    std::atomic<uint32_t> stopRun{0};
};
WatchSlot g_watchSlots[kWatchSlotCount];

// What the watchdog saw of each slot at its last ticks; only its own thread touches them.
uint32_t g_watchedRuns[kWatchSlotCount];
uint32_t g_watchedTicks[kWatchSlotCount];

// Read by the signal handler, so it must be reachable without a call that could allocate:
// the initial-exec model puts it in static TLS, at a fixed offset from the thread pointer.
struct ThreadGuard
{
    GuardFrame* activeFrame;
    WatchSlot* slot; // null when every slot was taken
    bool prepared;
};
thread_local ThreadGuard t_guard
    __attribute__((tls_model("initial-exec"))) = {nullptr, nullptr, false};

// The watch slot this thread took, given back when the thread ends.
struct SlotClaim
{
    WatchSlot* slot = nullptr;

    void Take()
    {
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        for (WatchSlot& candidate : g_watchSlots)
        {
            pid_t free = 0;
            if (candidate.thread.compare_exchange_strong(free, self, std::memory_order_acq_rel))
            {
                slot = &candidate;
                return;
            }
        }
    }

    ~SlotClaim()
    {
        if (!slot)
            return;
        t_guard.slot = nullptr;
        slot->stopRun.store(0, std::memory_order_relaxed);
        slot->runs.store(0, std::memory_order_relaxed);
        slot->thread.store(0, std::memory_order_release);
    }
};
thread_local SlotClaim t_slotClaim;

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
void StopHandler(int signal, siginfo_t* info, void* context);

using Handler = void (*)(int, siginfo_t*, void*);

Handler HandlerFor(int signal)
{
    return signal == kCodeStopSignal ? StopHandler : FaultHandler;
}

bool IsOurs(int signal, const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == HandlerFor(signal);
}

// Leaves the guarded run of frame at its recovery path, with fault as what is reported.
void AbandonRun(GuardFrame* frame, greg_t* registers)
{
    frame->fault.instructionAddress = reinterpret_cast<const void*>(registers[REG_RIP]);
    // The code may have wrecked its stack pointer: unwind from the trampoline's own.
    registers[REG_RSP] = static_cast<greg_t>(frame->stackPointer);
    registers[REG_RIP] = reinterpret_cast<greg_t>(frame->recovery);
    // A fault on the way back out is not the code's any more.
    frame->stackPointer = 0;
}

size_t SignalIndex(int signal)
{
    for (size_t i = 0; i < kGuardedSignalCount; ++i)
        if (kGuardedSignals[i] == signal)
            return i;
    return 0;
}

// Hands a signal that is not ours on: on a thread of a confined library (the script
// interpreter) to that library's own action, anywhere else to the handler that was installed
// before ours, as if ours had never been there.
void ChainToPrevious(int signal, siginfo_t* info, void* context)
{
    if (DispatchConfinedSignal(signal, info, context))
        return;
    RunSignalAction(g_previous[SignalIndex(signal)], signal, info, context);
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
        frame->fault.dataAddress = info->si_addr;
        frame->fault.signal = signal;
        frame->fault.signalCode = info->si_code;
        frame->fault.timedOut = false;
        AbandonRun(frame, static_cast<ucontext_t*>(context)->uc_mcontext.gregs);
    }
    else
    {
        ChainToPrevious(signal, info, context);
    }
    errno = savedErrno;
}

// The watchdog's stop, on the alternate stack. It abandons the run only when it interrupted the
// run the watchdog asked to stop with the instruction pointer inside the buffer that run
// called; elsewhere (the guard's loop, a library the code called) it leaves the thread alone
// and the watchdog asks again at its next tick. A signal the watchdog did not send is chained.
void StopHandler(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    WatchSlot* slot = t_guard.slot;
    const uint32_t stopRun = slot ? slot->stopRun.load(std::memory_order_acquire) : 0;
    const bool fromWatchdog = info && info->si_code == SI_TKILL && info->si_pid == getpid();
    if (stopRun == 0 || !fromWatchdog)
    {
        ChainToPrevious(signal, info, context);
        errno = savedErrno;
        return;
    }
    GuardFrame* frame = t_guard.activeFrame;
    if (frame && frame->stackPointer != 0 && context &&
        slot->runs.load(std::memory_order_relaxed) == stopRun)
    {
        greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
        const auto pc = static_cast<uintptr_t>(registers[REG_RIP]);
        if (pc >= frame->codeStart && pc < frame->codeEnd)
        {
            slot->stopRun.store(0, std::memory_order_relaxed);
            frame->fault.dataAddress = nullptr;
            frame->fault.signal = signal;
            frame->fault.signalCode = info->si_code;
            frame->fault.timedOut = true;
            AbandonRun(frame, registers);
        }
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
    t_slotClaim.Take();
    guard.slot = t_slotClaim.slot;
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
        if (IsOurs(kGuardedSignals[i], current))
            continue;
        g_previous[i] = current;
        struct sigaction ours = {};
        ours.sa_sigaction = HandlerFor(kGuardedSignals[i]);
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // The stop may also reach a thread of the host when chained: its calls go on.
        if (kGuardedSignals[i] == kCodeStopSignal)
            ours.sa_flags |= SA_RESTART;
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
        if (sigaction(signal, nullptr, &current) != 0 || !IsOurs(signal, current))
            return false;
    }
    return true;
}

int StopOverrunningCode(uint32_t ticksAllowed)
{
    int asked = 0;
    for (size_t i = 0; i < kWatchSlotCount; ++i)
    {
        WatchSlot& slot = g_watchSlots[i];
        const pid_t thread = slot.thread.load(std::memory_order_acquire);
        const uint32_t runs = slot.runs.load(std::memory_order_relaxed);
        if (thread == 0 || (runs & 1) == 0 || runs != g_watchedRuns[i])
        {
            // Idle, or a new run since the last tick: its time starts now.
            g_watchedRuns[i] = runs;
            g_watchedTicks[i] = 0;
            slot.stopRun.store(0, std::memory_order_relaxed);
            continue;
        }
        if (++g_watchedTicks[i] < ticksAllowed)
            continue;
        slot.stopRun.store(runs, std::memory_order_release);
        syscall(SYS_tgkill, getpid(), thread, kCodeStopSignal);
        ++asked;
    }
    return asked;
}

namespace
{

// Runs enter inside a guard frame of this thread whose faults resume at recovery, and answers
// what enter answered: 1 means the guard resumed after a fault, which fills in fault.
// The outermost run of a thread counts in its watch slot, so that the watchdog can time it.
template <typename Enter>
int RunInGuardFrame(void (*recovery)(), const void* code, size_t codeSize, CodeFault* fault,
                    Enter&& enter)
{
    ThreadGuard& guard = t_guard;
    if (!guard.prepared)
        PrepareThread(guard);
    GuardFrame frame;
    frame.recovery = recovery;
    frame.codeStart = reinterpret_cast<uintptr_t>(code);
    frame.codeEnd = frame.codeStart + codeSize;
    frame.previous = guard.activeFrame;
    WatchSlot* slot = frame.previous ? nullptr : guard.slot;
    guard.activeFrame = &frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Only this thread writes its count: a load and a store, no read-modify-write.
    if (slot)
        slot->runs.store(slot->runs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    int result = enter(&frame.stackPointer);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (slot)
        slot->runs.store(slot->runs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.activeFrame = frame.previous;
    if (result == 1 && fault)
        *fault = frame.fault;
    return result;
}

} // namespace

bool CallGuardedCode(const void* code, void* dataBlock, uint32_t samplePosition, CodeFault* fault,
                     size_t codeSize)
{
    return RunInGuardFrame(&VelmorantGeneratedCodeRecovery, code, codeSize, fault,
                           [&](uintptr_t* stackPointer) {
                               return VelmorantEnterGeneratedCode(code, dataBlock, samplePosition,
                                                                  stackPointer);
                           }) == 0;
}

BlockRunResult RunGuardedBlock(GeneratedBlockRun& run, CodeFault* fault)
{
    switch (RunInGuardFrame(&VelmorantGeneratedBlockRecovery, run.code, run.codeSize, fault,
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
