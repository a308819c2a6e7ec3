// DSP code translated into assembly text, and that text assembled, as a code component does.

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "dsp/DspTranslator.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text =
        TranslateDspCode(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), kTargetX64));
    return 0;
}
