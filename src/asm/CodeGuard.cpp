#include "asm/CodeGuard.h"

#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/FaultGuard.h"

namespace
{

GeneratedCodeFault g_generatedCodeFault;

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
    platform::Log(platform::Format(
        "Assembler Exception at 0x%016llX",
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(fault.instructionAddress))));
    return 1;
}

void CallGeneratedCode(const void* code, int32_t codeSize, void* dataBlock, int32_t ecx)
{
    if (!code)
        return;
    if (GetRunMode() == 0 &&
        g_generatedCodeFault.faultAddress.load(std::memory_order_relaxed) != nullptr)
        return;
    platform::CodeFault fault;
    if (!platform::CallGuardedCode(code, dataBlock, static_cast<uint32_t>(ecx), &fault))
        ReportGeneratedCodeFault(code, static_cast<uint32_t>(codeSize), fault);
}

bool RunGeneratedBlock(platform::GeneratedBlockRun& run, int32_t codeSize)
{
    int64_t lastFault = run.frame - 1;
    for (;;)
    {
        // Checked per entry rather than per call: inside the block only this loop records a fault.
        if (!run.code || (GetRunMode() == 0 && g_generatedCodeFault.faultAddress.load(
                                                   std::memory_order_relaxed) != nullptr))
            run.callFrom = run.frameEnd;
        platform::CodeFault fault;
        switch (platform::RunGuardedBlock(run, &fault))
        {
        case platform::BlockRunResult::kDone:
            return true;
        case platform::BlockRunResult::kLeftPosition:
            return false;
        case platform::BlockRunResult::kFaulted:
            ReportGeneratedCodeFault(run.code, static_cast<uint32_t>(codeSize), fault);
            // A frame that faults again without a call faults in its writes: the rest of the
            // block is given up rather than faulting for ever.
            if (run.frame <= lastFault)
            {
                run.frame = run.frameEnd;
                return true;
            }
            lastFault = run.frame;
            run.callFrom = run.frame + 1;
            break;
        }
    }
}
