#pragma once
// Calls into generated machine code, and the guard that catches its faults.
//
// Generated code is entered through a small trampoline (GeneratedCode.S) with the sample
// position in ECX and the data block's address in RDX. Handlers for SIGSEGV, SIGBUS, SIGFPE
// and SIGILL, running on an alternate stack of each calling thread, tell a fault inside a
// guarded call from any other by a thread-local guard frame: a fault inside one abandons the
// call and resumes at the trampoline's recovery path; any other fault on a thread of the
// script interpreter goes to the interpreter's own handler (LibraryConfinement), and any other
// fault anywhere else to the handler that was installed before ours (the host's, or the
// default), as if ours were not there.
//
// Code that never returns is stopped the same way: each guarded thread counts its guarded runs
// in a slot of a process-wide table, and a watchdog (CodeWatchdog) that finds a run still
// under way after its time limit sends the thread kCodeStopSignal. The handler abandons the
// run only when it interrupted that very run with the instruction pointer inside the code
// buffer the run called, so a stop never lands in host code or in the guard's own; otherwise
// it does nothing and the watchdog tries again at its next tick.

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace platform
{

// What the guard learnt about a fault inside a guarded call.
struct CodeFault
{
    const void* instructionAddress = nullptr; // the faulting instruction
    const void* dataAddress = nullptr;        // the address the instruction touched, if any
    int signal = 0;
    int signalCode = 0;    // si_code: SEGV_MAPERR, FPE_INTDIV, ILL_ILLOPN...
    bool timedOut = false; // stopped by the watchdog (signal is then kCodeStopSignal)
};

// The signal by which the watchdog stops code that runs too long. Its default action is to
// ignore it, so one that arrives where no handler of ours is installed harms nothing.
inline constexpr int kCodeStopSignal = SIGURG;

// Calls code with samplePosition in ECX and dataBlock in RDX. Returns true when the code
// returned; false when it faulted, with fault (when given) filled in. The caller's rbx and rbp
// survive whatever the code does to them, and a wrecked stack pointer is recovered. The first
// call on a thread gives it an alternate signal stack (unless it has one) and installs the
// handlers once per process. The watchdog can stop the code only with its size given.
bool CallGuardedCode(const void* code, void* dataBlock, uint32_t samplePosition,
                     CodeFault* fault = nullptr, size_t codeSize = 0);

// One output value copied into a host buffer each frame: destination[frame] = *source.
struct FrameWrite
{
    const float* source;
    float* destination; // the buffer's frame 0
};

// The state of a guarded block loop (RunGuardedBlock), which it reads and advances in place.
// The loop stores its counters at the start of each frame, so after a fault they are those of
// the frame that faulted. The layout is shared with GeneratedCode.S.
struct GeneratedBlockRun
{
    const void* code = nullptr;
    void* dataBlock = nullptr;
    const FrameWrite* writes = nullptr;
    int64_t writeCount = 0;
    int64_t frame = 0;    // the next frame to run
    int64_t frameEnd = 0; // one past the last frame
    int64_t callFrom = 0; // the code is called only for frames from here on
    int32_t samplePosition = 0;
    int32_t framePosition = 0;
    int32_t accumulate = 0; // add into the destinations instead of replacing
    int32_t playing = 0;    // advance the frame and the playback positions
    float* framePositionLane = nullptr;
    double* position = nullptr; // the playback position and its float copy
    float* positionFloat = nullptr;
    double positionStep = 0.0;
    // The loop stops after a frame whose position leaves [positionLow, positionHigh].
    double positionLow = 0.0;
    double positionHigh = 0.0;
    size_t codeSize = 0; // the size of the buffer at code, where the watchdog may stop it
};

enum class BlockRunResult
{
    kDone,        // every frame ran
    kFaulted,     // run.frame faulted, in its call or its writes; fault says how
    kLeftPosition // run.frame - 1 was the last frame, and its position left the range
};

// Runs the frames of run inside one guard frame, with the same guard as CallGuardedCode. Per
// frame, in this order: the code (from run.callFrom on), the frame writes, the sample position
// plus 1 and, while playing, the frame position plus 1 (stored as a float into
// *framePositionLane) and the playback position plus positionStep (with its float copy).
BlockRunResult RunGuardedBlock(GeneratedBlockRun& run, CodeFault* fault = nullptr);

// Installs the handlers, taking whatever is installed now as the handlers to chain to. Safe to
// call again: when someone has replaced a handler of ours since, ours goes back on top of
// theirs. Returns false when a handler could not be set.
bool InstallFaultGuard();
// True while our handler is the one installed for every guarded signal.
bool IsFaultGuardInstalled();

// One tick of the watchdog, on its own thread: asks every guarded thread whose current run has
// been under way since ticksAllowed ticks to stop. Returns the number of threads asked.
int StopOverrunningCode(uint32_t ticksAllowed);

// Sets the x87 control word that generated code expects (53-bit precision, round to nearest,
// all exceptions masked) for the lifetime of the object, and gives the host its own back
// after. Made once per block around the per-sample calls, not once per call.
class ScopedCodeFpuControl
{
public:
    static constexpr uint16_t kCodeControlWord = 0x027F;

    ScopedCodeFpuControl();
    ~ScopedCodeFpuControl();
    ScopedCodeFpuControl(const ScopedCodeFpuControl&) = delete;
    ScopedCodeFpuControl& operator=(const ScopedCodeFpuControl&) = delete;

private:
    uint16_t m_hostControlWord;
};

uint16_t GetFpuControlWord();
void SetFpuControlWord(uint16_t controlWord);

} // namespace platform

// The trampoline and its recovery path (GeneratedCode.S). frame points at a word that
// receives the stack pointer from which the recovery path unwinds; the return value is 0
// when the code returned and 1 when the guard resumed at the recovery path.
extern "C" int VelmorantEnterGeneratedCode(const void* code, void* dataBlock,
                                           uint32_t samplePosition, uintptr_t* frame);
extern "C" void VelmorantGeneratedCodeRecovery();
// The block loop (RunGuardedBlock) and its recovery path: 0 done, 1 recovered from a fault,
// 2 the playback position left its range.
extern "C" int VelmorantRunGeneratedBlock(platform::GeneratedBlockRun* run, uintptr_t* frame);
extern "C" void VelmorantGeneratedBlockRecovery();
