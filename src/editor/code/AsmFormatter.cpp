#include "editor/code/AsmFormatter.h"

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "editor/code/CodeSpan.h"

#include <memory>

int32_t CAsmFormatter::Check(const std::string& text, CSpanList&)
{
    int errorPosition = -1;
    try
    {
        // The text is checked as the code component assembles it, for this processor.
        std::unique_ptr<CCompiledCode> code(
            CAsmCompiler::AssembleCode(text.c_str(), kTargetX64, &errorPosition));
    }
    catch (...)
    {
        return -1;
    }
    if (errorPosition < 0)
        return -1;
    // Matching stops after the last whole statement: the error lies in the token that follows.
    return SkipBlanksAndComments(text, errorPosition);
}
