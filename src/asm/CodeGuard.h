#pragma once
// The one way the system calls generated code, and the process-wide record of the last fault
// inside it.
//
// Every call is guarded, in every run mode: a fault in user DSP code or in an assembler
// component must not take the host down. Run mode 0 also skips every call while a fault is
// recorded, so that faulty code stops until the engine clears the record; the other run modes
// go on calling.

#include <atomic>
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
// faulting instruction's address, in that order, and writes "Assembler Exception at 0x"
// with the address in 16 hexadecimal digits to the debugger output. Returns 1.
int ReportGeneratedCodeFault(const void* code, uint32_t codeSize, const platform::CodeFault& fault);

// Calls code with ecx in ECX and dataBlock in RDX. A fault abandons the call, is reported
// through ReportGeneratedCodeFault and the caller goes on as if the code had returned. In run
// mode 0 the call is skipped while a fault is recorded. Callers set the code's x87 control
// word around their block of calls (platform::ScopedCodeFpuControl).
void CallGeneratedCode(const void* code, int32_t codeSize, void* dataBlock, int32_t ecx);

// Runs the frames of run (platform::RunGuardedBlock) with the guard of CallGeneratedCode: a
// fault is reported, the faulted frame goes on after its call and the block goes on with the
// next frame; in run mode 0 no call is made while a fault is recorded. Returns true when every
// frame ran; false after a frame whose playback position left its range, for the caller to
// follow it and call again.
bool RunGeneratedBlock(platform::GeneratedBlockRun& run, int32_t codeSize);
