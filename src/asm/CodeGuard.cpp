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
