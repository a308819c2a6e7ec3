// Assembly text assembled for both targets, as a code component and a stored code object's
// reassembly do.

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int target : {kTargetX86, kTargetX64})
        std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(text.c_str(), target));
    return 0;
}
