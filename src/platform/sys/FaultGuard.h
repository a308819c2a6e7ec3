#pragma once
// Calls into generated machine code, and the guard that catches its faults.
//
// Generated code is entered through a small trampoline (GeneratedCode.S) with the sample
// position in ECX and the data block's address in RDX. Handlers for SIGSEGV, SIGBUS, SIGFPE
// and SIGILL, running on an alternate stack of each calling thread, tell a fault inside a
// guarded call from any other by a thread-local guard frame: a fault inside one abandons the
// call and resumes at the trampoline's recovery path; any other fault goes on to the handler
// that was installed before ours (the host's, the script interpreter's, or the default).

#include <cstdint>

namespace platform
{

// What the guard learnt about a fault inside a guarded call.
struct CodeFault
{
    const void* instructionAddress = nullptr; // the faulting instruction
    const void* dataAddress = nullptr;        // the address the instruction touched, if any
    int signal = 0;
    int signalCode = 0; // si_code: SEGV_MAPERR, FPE_INTDIV, ILL_ILLOPN...
};

// Calls code with samplePosition in ECX and dataBlock in RDX. Returns true when the code
// returned; false when it faulted, with fault (when given) filled in. The caller's rbx and rbp
// survive whatever the code does to them, and a wrecked stack pointer is recovered. The first
// call on a thread gives it an alternate signal stack (unless it has one) and installs the
// handlers once per process.
bool CallGuardedCode(const void* code, void* dataBlock, uint32_t samplePosition,
                     CodeFault* fault = nullptr);

// Installs the handlers, taking whatever is installed now as the handlers to chain to. Safe to
// call again: when someone has replaced a handler of ours since (a script interpreter starting
// later does), ours goes back on top of theirs. Returns false when a handler could not be set.
bool InstallFaultGuard();
// True while our handler is the one installed for every guarded signal.
bool IsFaultGuardInstalled();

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
