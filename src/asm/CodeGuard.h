#pragma once
// The one way the system calls generated code, and the process-wide record of the last fault
// inside it.
//
// Every call is guarded, in every run mode: a fault in user DSP code or in an assembler
// component must not take the host down, nor may code that never returns: the process's code
// watchdog stops a run that goes on for longer than its time limit, as a fault. Run mode 0
// also skips every call while a fault is recorded, so that faulty code stops until the engine
// clears the record. The callers stop calling code of their own that faulted until it is built
// anew (IAudioOutputProcessing).
//
// A fault is recorded on the thread that ran the code, which may be an audio thread: the
// record takes plain atomic stores and its debugger line waits in a small queue, written to
// the log by the watchdog's thread (WriteGeneratedCodeFaultLines); a call that faulted on any
// other thread writes the line at once.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform
{
struct CodeFault;
struct GeneratedBlockRun;
} // namespace platform

// The record of the last fault. faultAddress is 0 while no fault is recorded; it is written
// last, so a reader that sees it set also sees the code and size that go with it.
struct GeneratedCodeFault
{
    std::atomic<const void*> code{nullptr};         // start of the buffer whose call faulted
    std::atomic<uint32_t> codeSize{0};              // its size in bytes, as its caller keeps it
    std::atomic<const void*> faultAddress{nullptr}; // the faulting instruction
};

GeneratedCodeFault* GetGeneratedCodeFault();
void ClearGeneratedCodeFault();

// Records a fault of the call of code (codeSize bytes): stores code, codeSize and the
// faulting instruction's address, in that order, and queues the debugger line "Assembler
// Exception at 0x" with the address in 16 hexadecimal digits. Neither waits nor allocates.
// Returns 1.
int ReportGeneratedCodeFault(const void* code, uint32_t codeSize, const platform::CodeFault& fault);

// Writes the queued debugger lines to the log, one per fault, oldest first; when more faults
// came than the queue holds, one line says how many were left out. Not for an audio thread.
void WriteGeneratedCodeFaultLines();

// Calls code with ecx in ECX and dataBlock in RDX. A fault abandons the call, is reported
// through ReportGeneratedCodeFault (its line written at once off an audio thread) and the
// caller goes on as if the code had returned. In run
// mode 0 the call is skipped while a fault is recorded. Callers set the code's x87 control
// word around their block of calls (platform::ScopedCodeFpuControl). False when the code
// faulted (or was stopped).
bool CallGeneratedCode(const void* code, int32_t codeSize, void* dataBlock, int32_t ecx);

enum class GeneratedBlockEnd
{
    kDone,         // every frame ran
    kLeftPosition, // run.frame - 1 was the last frame, and its playback position left its range
    kFaulted       // run.frame faulted (or was stopped), in its call or its writes; reported
};

// Runs the frames of run (platform::RunGuardedBlock) with the guard of CallGeneratedCode. A
// fault is reported and ends the run at the frame that faulted, for the caller to decide how
// the block goes on. In run mode 0 no call is made while a fault is recorded.
GeneratedBlockEnd RunGeneratedBlock(platform::GeneratedBlockRun& run, int32_t codeSize);

// Keeps the process's code watchdog running, with the fault lines as its tick task, for as
// long as it lives.
class GeneratedCodeWatch
{
public:
    GeneratedCodeWatch();
    ~GeneratedCodeWatch();
    GeneratedCodeWatch(const GeneratedCodeWatch&) = delete;
    GeneratedCodeWatch& operator=(const GeneratedCodeWatch&) = delete;
};
