// DSP code translated into assembly text, and that text assembled, as a code component does;
// and the code coloured by the highlighter, as its editors and syntax check do.

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "dsp/DspTranslator.h"
#include "editor/code/highlight/DspFormatter.h"
#include "editor/code/highlight/SpanList.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dsp(reinterpret_cast<const char*>(data), size);
    const std::string text = TranslateDspCode(dsp);
    std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), kTargetX64));
    CSpanList spans;
    HighlightDspCode(dsp.c_str(), spans);
    return 0;
}
