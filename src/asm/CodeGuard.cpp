#include "asm/CodeGuard.h"

#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/CodeWatchdog.h"
#include "platform/sys/FaultGuard.h"

#include <algorithm>
#include <mutex>

namespace
{

GeneratedCodeFault g_generatedCodeFault;

// The debugger lines not yet written: fault number n (counting from 0) queues its address in
// entry n % kQueuedLines and then marks the entry with n + 1, so the writer takes only entries
// that are complete.
constexpr uint32_t kQueuedLines = 16;
struct QueuedLine
{
    std::atomic<uint32_t> number{0};
    std::atomic<const void*> address{nullptr};
};
QueuedLine g_queuedLines[kQueuedLines];
std::atomic<uint32_t> g_faultsReported{0};
uint32_t g_faultsWritten = 0; // under WrittenMutex

std::mutex& WrittenMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

} // namespace

GeneratedCodeFault* GetGeneratedCodeFault()
{
    return &g_generatedCodeFault;
}

void ClearGeneratedCodeFault()
{
    g_generatedCodeFault.faultAddress.store(nullptr, std::memory_order_release);
    g_generatedCodeFault.code.store(nullptr, std::memory_order_relaxed);
    g_generatedCodeFault.codeSize.store(0, std::memory_order_relaxed);
}

int ReportGeneratedCodeFault(const void* code, uint32_t codeSize, const platform::CodeFault& fault)
{
    g_generatedCodeFault.code.store(code, std::memory_order_relaxed);
    g_generatedCodeFault.codeSize.store(codeSize, std::memory_order_relaxed);
    g_generatedCodeFault.faultAddress.store(fault.instructionAddress, std::memory_order_release);
    const uint32_t number = g_faultsReported.fetch_add(1, std::memory_order_relaxed);
    QueuedLine& line = g_queuedLines[number % kQueuedLines];
    line.address.store(fault.instructionAddress, std::memory_order_relaxed);
    line.number.store(number + 1, std::memory_order_release);
    return 1;
}

void WriteGeneratedCodeFaultLines()
{
    std::lock_guard lock(WrittenMutex());
    const uint32_t reported = g_faultsReported.load(std::memory_order_relaxed);
    if (reported - g_faultsWritten > kQueuedLines)
    {
        platform::LogF("%u more assembler exceptions", reported - g_faultsWritten - kQueuedLines);
        g_faultsWritten = reported - kQueuedLines;
    }
    while (g_faultsWritten != reported)
    {
        const QueuedLine& line = g_queuedLines[g_faultsWritten % kQueuedLines];
        // Not complete yet: the next call writes it.
        if (line.number.load(std::memory_order_acquire) != g_faultsWritten + 1)
            break;
        const void* address = line.address.load(std::memory_order_relaxed);
        platform::Log(platform::Format(
            "Assembler Exception at 0x%016llX",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address))));
        ++g_faultsWritten;
    }
}

namespace
{

// Records a fault of a guarded call. Off an audio thread its debugger line is written at
// once; an audio thread leaves it queued for the watchdog's thread, which the audio outputs
// keep running.
void RecordFault(const void* code, int32_t codeSize, const platform::CodeFault& fault)
{
    ReportGeneratedCodeFault(code, static_cast<uint32_t>(codeSize), fault);
    if (!platform::IsAudioThread())
        WriteGeneratedCodeFaultLines();
}

// In the editing run mode a recorded fault holds every generated code back until it is
// cleared.
bool IsHeldAfterFault()
{
    return GetRunMode() == 0 &&
           g_generatedCodeFault.faultAddress.load(std::memory_order_relaxed) != nullptr;
}

} // namespace

bool CallGeneratedCode(const void* code, int32_t codeSize, void* dataBlock, int32_t ecx)
{
    if (!code)
        return true;
    if (IsHeldAfterFault())
        return true;
    platform::CodeFault fault;
    if (platform::CallGuardedCode(code, dataBlock, static_cast<uint32_t>(ecx), &fault,
                                  static_cast<size_t>(std::max(codeSize, 0))))
        return true;
    RecordFault(code, codeSize, fault);
    return false;
}

GeneratedBlockEnd RunGeneratedBlock(platform::GeneratedBlockRun& run, int32_t codeSize)
{
    run.codeSize = static_cast<size_t>(std::max(codeSize, 0));
    // Checked per entry rather than per call: inside the block only this loop records a fault.
    if (!run.code || IsHeldAfterFault())
        run.callFrom = run.frameEnd;
    platform::CodeFault fault;
    switch (platform::RunGuardedBlock(run, &fault))
    {
    case platform::BlockRunResult::kDone:
        return GeneratedBlockEnd::kDone;
    case platform::BlockRunResult::kLeftPosition:
        return GeneratedBlockEnd::kLeftPosition;
    case platform::BlockRunResult::kFaulted:
        break;
    }
    RecordFault(run.code, codeSize, fault);
    return GeneratedBlockEnd::kFaulted;
}

GeneratedCodeWatch::GeneratedCodeWatch()
{
    platform::CodeWatchdog& watchdog = platform::CodeWatchdog::Get();
    watchdog.SetTickTask(&WriteGeneratedCodeFaultLines);
    watchdog.Acquire();
}

GeneratedCodeWatch::~GeneratedCodeWatch()
{
    platform::CodeWatchdog::Get().Release();
}
