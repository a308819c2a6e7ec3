#include "editor/code/DspFormatter.h"

#include "dsp/DspTranslator.h"
#include "editor/code/CodeSpan.h"

int32_t CDspFormatter::Check(const std::string& text, CSpanList&)
{
    DspTranslationResult result;
    try
    {
        TranslateDspCode(text, &result);
    }
    catch (...)
    {
        // Not a syntax error: the translator failed on a text it could read.
        return -1;
    }
    if (result.parsed)
        return -1;
    // Reading stops after the last whole statement: the error lies in the token that follows.
    return SkipBlanksAndComments(text, result.errorPosition);
}
