/*
 * Advances the position by what CopyStage returns, so successive calls lay their pieces end to
 * end.
 */
#include "graph/StreamCodeEmission.h"

#include "asm/CompiledCode.h"

void AppendCodeStage(std::unique_ptr<CCompiledCode> piece, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition)
{
    if (!piece || codeBuffer == nullptr)
        return;
    codePosition += static_cast<int32_t>(piece->CopyStage(codeBuffer + codePosition, stage));
}
